/*
 * Turns the files of a folder into pens and strips, and keeps the current pen, the current strip
 * and the mixed-pen indices in step with the two global lists. In a load, ClearItems writes the
 * old pens' settings and empties the list, AddItem appends a shape for a file, and OnLoaded reads
 * settings into the pens then present, so the three belong in that order. The lists hold raw
 * pointers, while the selection and the mix refer to pens by position. The free functions at the
 * end give other code access to the same lists.
 */
#include "paint/libraries/pen_library.h"

#include <cmath>
#include <cstring>
#include <string>

#include "ClassEngine/dstring.h"
#include "app/input/input_queries.h"
#include "comms/core/str.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/curvy_shape.h"
#include "paint/pens/pattern_pens.h"

namespace paint {

DynArray<BasicPenShape*> PenList;
DynArray<BasicPenShape*> StripList;
DynArray<int> MixedPenList;

namespace {

// The position in this table is the index GetExtension takes. Reordering it can change which of
// several files with one base name becomes the pen, because AddItem keeps the first it is given.
const char* const kPenExtensions[] = {"tga", "bmp", "jpg", "mclp", "png", "tiff", "tif", "psd", "curv"};


// The result keeps its trailing separator, so "textures\patterns\a.tga" gives
// "textures\patterns\"; a bare file name or null gives an empty string.
std::string FolderOf(const char* path) {
    const std::string s = path ? path : "";
    const size_t sep = s.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : s.substr(0, sep + 1);
}

// The text buffer of the generated curve-pen paths.
std::string& CurvePathText() {
    // Static, so the pointer GetItemFile hands out outlives the call; the next curve pen asked for
    // overwrites the text.
    static std::string text;
    return text;
}

// True when a pattern pen of the list already stands for the base name.
bool HasPatternNamed(const DynArray<BasicPenShape*>& list, const std::string& stem) {
    // The comparison ignores case and extension, so "Leaf.TGA" and "leaf.png" in one folder count
    // as the same pen. Entries that are no pattern pen, null ones included, fail the cast and are
    // passed over.
    for (BasicPenShape* s : list) {
        auto* p = dynamic_cast<PatternPen*>(s);
        if (p && comms::StrICmp(PathWithoutExtension(p->Clip.FileName.c_str()).c_str(), stem.c_str()) == 0) return true;
    }
    return false;
}

// Deletes the shapes but leaves the current pointers and the mixed indices alone; the caller has
// to reset those, as both ClearItems methods do.
void FreeAll(DynArray<BasicPenShape*>& list) {
    for (BasicPenShape* s : list) {
        if (!s) continue;
        s->FreeItemData();
        delete s;
    }
    list.Free();
}

// The two lists own their pens for the life of the program, and the pens go
// with it (defined after the lists, so this runs while they still exist).
struct PenListsOwner {
    ~PenListsOwner() {
        for (DynArray<BasicPenShape*>* list : {&PenList, &StripList}) {
            for (BasicPenShape* s : *list) delete s;
            list->Free();
        }
        CurrentPen = nullptr;
        CurrentStrip = nullptr;
    }
} penListsOwner;

// Keeps the mixed-pen indices on their pens when entry i leaves the list.
void DropMixedIndex(int i) {
    // Runs from the back so that a removal does not shift entries still to be visited. With {1, 3,
    // 5} and pen 3 leaving, 5 becomes 4, the 3 is removed and 1 stays, giving {1, 4}. Repeated
    // entries for the same pen all go.
    for (int k = MixedPenList.Count() - 1; k >= 0; --k) {
        if (MixedPenList[k] == i)
            MixedPenList.RemoveRange(k, 1);
        else if (MixedPenList[k] > i)
            --MixedPenList[k];
    }
}

// Writes the object's XML to path unless the file holds that text already
// (a folder load saves every pen it drops; most are unchanged).
void SaveSettingsFile(BaseClass& object, const std::string& path) {
    // The object is first written to memory and compared as text with the file; a file that cannot
    // be read counts as different and is written.
    _str text;
    object.SaveXmlToString(&text);
    DString old;
    if (old.LoadFromFile(path.c_str()) >= 0 && std::strcmp(old.TextOr(""), text.c_str()) == 0) return;
    object.SaveXmlFile(path.c_str());
}

// Gives the path of a curve pen without extension, or an empty string for a pen with no name,
// which callers take as "has no file". A pen without a folder is assigned the current one here,
// and keeps it from then on.
std::string CurveStem(CurvyShape& pen) {
    if (!pen.Name.c_str()[0]) return {};
    if (pen.Folder.empty()) pen.Folder = PensLibrary().CurrentFolderPath();
    return pen.FileStem();
}

}  // namespace

// --- pens ---

PensFolder::~PensFolder() = default;

const char* PensFolder::GetBasePath() { return "textures\\patterns\\"; }

const char* PensFolder::GetExtension(int i) {
    return i >= 0 && i < int(std::size(kPenExtensions)) ? kPenExtensions[i] : nullptr;
}

const char* PensFolder::GetSidecarExtension(int i) { return i == 0 ? "xml" : nullptr; }

void PensFolder::ClearItems() {
    // Must come before FreeAll: edits made to the pens since the last save exist only in the
    // objects about to be deleted.
    SavePenSettings();
    FreeAll(PenList);
    // The indices refer to positions in the list just freed and would pick unrelated pens in the
    // new one.
    MixedPenList.Free();
    // These six take indices 0 to 5, so the first pen made from a file gets index 6. Entry 0 is
    // also the fallback when the current pen is deleted.
    PenList.Add(new SimplePen);
    PenList.Add(new ConePen);
    PenList.Add(new SharpPen);
    PenList.Add(new SpherePen);
    PenList.Add(new VolcanoPen);
    PenList.Add(new PlanePen);
    CurrentPenIndex = 0;
    CurrentPen = PenList[0];
}

void PensFolder::AddItem(const char* file) {
    if (!file || !*file) return;
    // Tested before the file type is looked at, so a ".curv" file is also passed over when a
    // pattern pen already has its base name.
    if (HasPatternNamed(PenList, PathWithoutExtension(file))) return;
    if (std::strstr(file, ".curv")) {
        auto* pen = new CurvyShape;
        pen->LoadXmlFile(file);
        // Set after the XML is read, so the folder the file really lies in wins over anything the
        // load left there; CurveStem later builds the save path from it.
        pen->Folder = FolderOf(file);
        PenList.Add(pen);
        return;
    }
    auto* pen = new PatternPen;
    PenList.Add(pen);
    pen->Clip.FileName.Set(file);
    // The pen enters the list without picture data; LoadItemData brings it in once the pen is
    // selected.
    pen->FreeItemData();
}

// Null for a bad index, a built-in pen or an unnamed curve pen. A curve pen's path is assembled on
// demand from its folder and name.
const char* PensFolder::GetItemFile(int i) {
    if (i < 0 || i >= PenList.Count()) return nullptr;
    if (auto* p = dynamic_cast<PatternPen*>(PenList[i])) return p->Clip.FileName.c_str();
    if (auto* c = dynamic_cast<CurvyShape*>(PenList[i])) {
        const std::string stem = CurveStem(*c);
        if (stem.empty()) return nullptr;
        CurvePathText() = stem + ".curv";
        return CurvePathText().c_str();
    }
    return nullptr;
}

void PensFolder::DeleteItem(int i) {
    if (i < 0 || i >= PenList.Count()) return;
    BasicPenShape* gone = PenList[i];
    // The selection moves to entry 0 before the pen is deleted, so CurrentPen does not point at
    // freed memory. When entry 0 is itself the one leaving, loading it is skipped and the block
    // after the removal chooses its successor.
    if (i == CurrentPenIndex) {
        CurrentPenIndex = 0;
        CurrentPen = PenList[0];
        if (CurrentPen != gone) CurrentPen->LoadItemData();
    }
    gone->FreeItemData();
    delete gone;
    PenList.RemoveRange(i, 1);
    // Follows the removal at once, since the pens behind entry i have now moved down by one.
    DropMixedIndex(i);
    if (CurrentPen == gone) {
        // Entry 0 itself went: the new first entry takes its place.
        CurrentPenIndex = 0;
        CurrentPen = PenList.Count() > 0 ? PenList[0] : nullptr;
        if (CurrentPen) CurrentPen->LoadItemData();
    }
}

void PensFolder::OnLoaded() { LoadPenSettings(); }

int PensFolder::ItemCount() { return PenList.Count(); }

// --- strips ---

StripsFolder::~StripsFolder() = default;

const char* StripsFolder::GetBasePath() { return "textures\\strips\\"; }

const char* StripsFolder::GetSidecarExtension(int) { return nullptr; }

void StripsFolder::ClearItems() {
    FreeAll(StripList);
    // Entry 0 has no clip, so GetItemFile and StripFileName report no file for it.
    StripList.Add(new BasicPenShape);
    CurrentStripIndex = 0;
    CurrentStrip = StripList[0];
}

void StripsFolder::AddItem(const char* file) {
    if (!file || !*file) return;
    if (HasPatternNamed(StripList, PathWithoutExtension(file))) return;
    auto* strip = new StripPen;
    strip->Clip.FileName.Set(file);
    StripList.Add(strip);
    strip->FreeItemData();
}

const char* StripsFolder::GetItemFile(int i) {
    if (i < 0 || i >= StripList.Count()) return nullptr;
    if (auto* p = dynamic_cast<PatternPen*>(StripList[i])) return p->Clip.FileName.c_str();
    return nullptr;
}

void StripsFolder::DeleteItem(int i) {
    if (i < 0 || i >= StripList.Count()) return;
    BasicPenShape* gone = StripList[i];
    // Works like the pens' DeleteItem, except that the strip taking over is not loaded here.
    if (i == CurrentStripIndex) {
        CurrentStripIndex = 0;
        CurrentStrip = StripList[0];
    }
    gone->FreeItemData();
    delete gone;
    StripList.RemoveRange(i, 1);
    if (CurrentStrip == gone) {
        CurrentStripIndex = 0;
        CurrentStrip = StripList.Count() > 0 ? StripList[0] : nullptr;
    }
}

int StripsFolder::ItemCount() { return StripList.Count(); }

PensFolder& PensLibrary() {
    static PensFolder library;
    return library;
}

StripsFolder& StripsLibrary() {
    static StripsFolder library;
    return library;
}

// --- settings ---

void SavePenSettings() {
    for (BasicPenShape* s : PenList) {
        if (auto* p = dynamic_cast<PatternPen*>(s)) {
            if (!p->Clip.FileName.c_str()[0]) continue;
            SaveSettingsFile(*p, PathWithoutExtension(p->Clip.FileName.c_str()) + ".xml");
        } else if (auto* c = dynamic_cast<CurvyShape*>(s)) {
            const std::string stem = CurveStem(*c);
            if (stem.empty()) continue;
            SaveSettingsFile(*c, stem + ".curv");
            // The same text goes to both files: AddItem reads the ".curv" one back when the folder
            // is loaded.
            SaveSettingsFile(*c, stem + ".xml");
        }
    }
}

void LoadPenSettings() {
    for (BasicPenShape* s : PenList) {
        auto* p = dynamic_cast<PatternPen*>(s);
        // Curve pens are left out because AddItem has already read them from their own file.
        if (!p || !p->Clip.FileName.c_str()[0]) continue;
        p->LoadXmlFile((PathWithoutExtension(p->Clip.FileName.c_str()) + ".xml").c_str());
        if (p->DepthModulator == 0.0f) p->DepthModulator = 1.0f;
        if (std::fabs(p->Jitter) > 5.0f) p->Jitter = 0.0f;
    }
}

void ReleaseAllPenData() {
    for (BasicPenShape* s : PenList)
        if (s) s->FreeItemData();
}

void SelectPenForMix(int i, bool add) {
    if (i < 0 || i >= PenList.Count()) return;
    if (!add) {
        // Starting a new mix frees the data of the whole list first, so that just the pens picked
        // from here on are loaded.
        ReleaseAllPenData();
        MixedPenList.Free();
    }
    MixedPenList.Add(i);
    PenList[i]->LoadItemData();
}

void AddCurvePen(CurvyShape* pen) {
    if (!pen) return;
    pen->Folder = PensLibrary().CurrentFolderPath();
    pen->MemberMask = 2;
    PenList.Add(pen);
    // The old pen's data is released while CurrentPen still points at it; after the switch it
    // could no longer be reached this way.
    if (CurrentPen) CurrentPen->FreeItemData();
    CurrentPenIndex = PenList.Count() - 1;
    CurrentPen = pen;
    pen->LoadItemData();
}

// --- the library services of the presets and the library commands ---

int PenShapeCount() { return PenList.Count(); }
BasicPenShape* PenShapeAt(int index) { return index >= 0 && index < PenList.Count() ? PenList[index] : nullptr; }
int StripCount() { return StripList.Count(); }
BasicPenShape* StripAt(int index) { return index >= 0 && index < StripList.Count() ? StripList[index] : nullptr; }

// A pattern pen answers with its full path, a curve pen with its bare name. Built-in pens and bad
// indices give an empty string, since casting a null shape yields null.
std::string PenFileName(int index) {
    BasicPenShape* s = PenShapeAt(index);
    if (auto* p = dynamic_cast<PatternPen*>(s)) return p->Clip.FileName.c_str();
    if (auto* c = dynamic_cast<CurvyShape*>(s)) return c->Name.c_str();
    return {};
}

std::string StripFileName(int index) {
    if (auto* p = dynamic_cast<PatternPen*>(StripAt(index))) return p->Clip.FileName.c_str();
    return {};
}

std::vector<int> RandomPenSet() { return std::vector<int>(MixedPenList.begin(), MixedPenList.end()); }

// Indices outside the present list are dropped silently, so a stored set may come back shorter.
// The pens are not loaded here, unlike in SelectPenForMix.
void SetRandomPenSet(const std::vector<int>& indices) {
    MixedPenList.Free();
    for (int i : indices)
        if (i >= 0 && i < PenList.Count()) MixedPenList.Add(i);
}

int MixedPenCount() { return MixedPenList.Count(); }

void ActivatePenShape(BasicPenShape* shape) {
    if (shape) shape->LoadItemData();
}

void DeactivatePenShape(BasicPenShape* shape) {
    if (shape) shape->FreeItemData();
}

void DeactivateAllPenShapes() { ReleaseAllPenData(); }

void ResetPenShapes() {
    // Released before the selection changes, then entry 0 is loaded; with an empty list CurrentPen
    // becomes null and the activation does nothing.
    DeactivatePenShape(CurrentPen);
    MixedPenList.Free();
    CurrentPenIndex = 0;
    CurrentPen = PenShapeAt(0);
    ActivatePenShape(CurrentPen);
}

void ErasePenShape(int index) { PensLibrary().DeleteItem(index); }
void EraseStrip(int index) { StripsLibrary().DeleteItem(index); }

// With Ctrl or Shift held the pen joins the mix; otherwise it replaces it.
void MarkPenInLibrary(int index) { SelectPenForMix(index, app::IsCtrlPressed() || app::IsShiftPressed()); }

bool IsCurvePen(BasicPenShape* shape) { return dynamic_cast<CurvyShape*>(shape) != nullptr; }

void SetCurvePenEditing(BasicPenShape* shape, bool editing) {
    if (auto* c = dynamic_cast<CurvyShape*>(shape)) c->MemberMask = editing ? 5 : 2;
}

void RebuildCurvePen(BasicPenShape* shape) {
    if (auto* c = dynamic_cast<CurvyShape*>(shape)) c->LoadItemData();
}

// Shapes other than pattern pens, and null, answer -1.
int PatternPenTexture(BasicPenShape* shape) {
    auto* p = dynamic_cast<PatternPen*>(shape);
    return p ? p->ColorPreviewTexture : -1;
}

void SetPatternPenTexture(BasicPenShape* shape, int texture) {
    if (auto* p = dynamic_cast<PatternPen*>(shape)) p->ColorPreviewTexture = texture;
}

}  // namespace paint
