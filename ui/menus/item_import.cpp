// Picture, brush, layer and model files made items of the pens, strips and
// masks libraries: every file made lies in the library's current folder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup/app_main.h"
#include "io/exchange/mesh_codec_lists.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/str.h"
#include "comms/io/zip_archive.h"
#include "paint/pens/brush_dabs.h"
#include "paint/libraries/model_stamps.h"
#include "paint/pens/obj2pen.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pattern_pens.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pen_styles.h"
#include "ui/file_commands/file_commands.h"
#include "ui/file_commands/pen_packages.h"
#include "ui/kit/input_routing.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"
#include "voxel/tool/tool_services.h"

namespace ui {

namespace {

// Turns a file chosen or dropped by the user into library items: pens, strips, masks or models.
// ImportShapes picks a route by extension: a layered picture is converted to a clip, a model
// becomes a stamp through a dialog, a brush file is split into pictures, and other files are
// copied. AddPen then loads the result and appends it to the pen or strip list. ImportPenFile and
// ImportStripFile count on that append, since they take the last list entry as the new current
// item. Masks share the file helpers but are registered with their library by path alone.
enum class Target { Pens, Strips, Masks };

// "C:\Pens\leaf.tga" gives "leaf". The separator is located in the full path but applied to the
// shortened one, so this relies on PathWithoutExtension cutting nothing before the file name.
std::string NameOf(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return paint::PathWithoutExtension(path.c_str()).substr(sep == std::string::npos ? 0 : sep + 1);
}

// Gives what PathWithoutExtension took off, dot included, so that folder, NameOf and this join
// back into a full file name. "leaf.tga" gives ".tga", and "" comes back when there is no
// extension.
std::string ExtensionOf(const std::string& path) {
    const std::string stem = paint::PathWithoutExtension(path.c_str());
    return path.substr(stem.size());
}

// The text compared with must carry its dot, as ExtensionOf returns it.
bool Is(const std::string& extension, const char* what) { return comms::StrICmp(extension.c_str(), what) == 0; }

// Reads the whole file into memory. A file that does not open gives the same empty string as a
// file with no bytes.
std::string FileBytes(const std::string& path) {
    std::string bytes;
    if (FILE* f = OpenFile(path.c_str(), "rb")) {
        char buffer[65536];
        // fread returns the count really read, so the short last block is appended at its true
        // length, and a count of 0 ends the loop at the end of the file or on a read error.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        CloseFile(f);
    }
    return bytes;
}

// Both names hold the same bytes (or name the same file).
bool SameFileBytes(const std::string& a, const std::string& b) { return a == b || FileBytes(a) == FileBytes(b); }

// Callers append a file name straight to the result, so the path has to end with a separator.
// Masks are served by the default branch.
std::string FolderOf(Target t) {
    switch (t) {
        case Target::Pens: return paint::PensLibrary().CurrentFolderPath();
        case Target::Strips: return paint::StripsLibrary().CurrentFolderPath();
        default: return paint::MasksLibrary().CurrentFolderPath();
    }
}

// A pattern pen (strip pen) over the file, appended with its preview made;
// null, with nothing appended, when its picture does not load.
paint::PatternPen* AddPen(Target t, const std::string& file, bool keepLoaded) {
    paint::PatternPen* pen = t == Target::Strips ? new paint::StripPen : new paint::PatternPen;
    // The file name has to be set before LoadItemData, which loads the picture from it; HasTexels
    // then tells whether that worked.
    pen->Clip.FileName.Set(file.c_str());
    pen->LoadItemData();
    if (!pen->Clip.HasTexels()) {
        comms::LogMessage("Item import : %s does not load", file.c_str());
        // The pen is not in a list yet, so it is still owned here and has to be deleted.
        delete pen;
        return nullptr;
    }
    // The farther of the level the loader set and the opposite one: 255 for
    // the clips, brushes and models that load at level 0.
    pen->Level = std::max(pen->Level, 255 - pen->Level);
    pen->LevelFlag = 0;
    (t == Target::Strips ? paint::StripList : paint::PenList).Add(pen);
    if (t == Target::Pens) pen->GetColorPreview();
    // ImportPenFile asks for this when the pen is not made current, so importing a whole folder of
    // pens does not keep all their pictures in memory.
    if (!keepLoaded) pen->FreeItemData();
    return pen;
}

// A model made a stamp through the orientation dialog; the stamp's path, or
// empty when it was not accepted.
std::string ModelStamp(const std::string& model, const std::string& folder, const char* extension) {
    paint::Obj2Pen stamp;
    if (!stamp.RunDialog(model.c_str())) return {};
    char name[2048];
    // The low 16 bits of the tick count become four hex digits: chair.obj at tick 0x1234ABCD gives
    // "chair_ABCD.mclp". The same model imported again at another tick thus gets another file. The
    // extension is passed without its dot, as the format supplies it.
    std::snprintf(name, sizeof name, "%s%s_%.04X.%s", folder.c_str(), NameOf(model).c_str(),
                  unsigned(app::Ticks() & 0xFFFFu), extension);
    stamp.SaveStamp(name);
    return name;
}

// The pictures of a brush file written into the folder.
std::vector<std::string> BrushPictures(const std::string& brushes, const std::string& folder) {
    const std::string base = NameOf(brushes);
    // The extractor returns a count, not names, so the loop below rebuilds them. Its pattern has
    // to match the names the extractor writes.
    const int n = ExtractAbrBrushes(brushes.c_str(), folder.c_str());
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        char name[2048];
        // Three brushes in leaves.abr give leaves_000.tga, leaves_001.tga and leaves_002.tga. A
        // count of zero or less gives an empty list.
        std::snprintf(name, sizeof name, "%s%s_%03d.tga", folder.c_str(), base.c_str(), i);
        files.push_back(name);
    }
    return files;
}

// The file copied into the folder under its own name; a different file of
// that name already there is kept, and the copy takes the first free name
// N_000 .. N_999 instead. Empty when nothing was copied.
std::string CopyInto(const std::string& file, const std::string& folder) {
    const std::string name = NameOf(file), extension = ExtensionOf(file);
    std::string target = folder + name + extension;
    // A name in use is no obstacle when it holds the same bytes, so importing one file twice does
    // not pile up copies.
    if (paint::FileExistsAndReadable(target.c_str()) && !SameFileBytes(file, target)) {
        // An empty target means "no name found yet"; it keeps the loop going and is tested again
        // after it.
        target.clear();
        for (int i = 0; i < 1000 && target.empty(); ++i) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "_%03d", i);
            const std::string candidate = folder + name + suffix + extension;
            // A numbered file with the same bytes is accepted as well. If leaf.tga differs from
            // the source but leaf_000.tga equals it, leaf_000.tga is the target and leaf_001.tga
            // is not made.
            if (!paint::FileExistsAndReadable(candidate.c_str()) || SameFileBytes(file, candidate)) target = candidate;
        }
        if (target.empty()) return {};
    }
    if (!CopyFileResolved(file.c_str(), target.c_str(), false)) return {};
    return target;
}

// The pens (strips) a file gives; the last one made, or null.
paint::PatternPen* ImportShapes(Target t, const std::string& path, bool keepLoaded) {
    const std::string folder = FolderOf(t), extension = ExtensionOf(path);
    // This route does not go through AddPen: the texels come from the import itself and are saved
    // as a clip in the library folder.
    if (Is(extension, ".psd")) {
        paint::PatternPen* pen = t == Target::Strips ? new paint::StripPen : new paint::PatternPen;
        const std::string clip = folder + NameOf(path) + ".mclp";
        // The pen refers to the saved clip, not to the chosen picture, so that LoadItemData can
        // bring the texels back from the library folder after FreeItemData.
        pen->Clip.FileName.Set(clip.c_str());
        pen->Clip.ImportPsd(path.c_str());
        // The texels are checked first, so an import that gave nothing writes no clip. The pen
        // enters the list only after the save has succeeded.
        if (!pen->Clip.HasTexels() || !pen->Clip.Save(clip.c_str())) {
            delete pen;
            return nullptr;
        }
        // The same level and flag that AddPen gives to a clip loaded at level 0.
        pen->Level = 255;
        pen->LevelFlag = 0;
        (t == Target::Strips ? paint::StripList : paint::PenList).Add(pen);
        if (t == Target::Pens) pen->GetColorPreview();
        if (!keepLoaded) pen->FreeItemData();
        return pen;
    }
    // An .fbx file is made a stamp for pens; for strips it takes the plain copy route at the end.
    if (Is(extension, ".obj") || Is(extension, ".lwo") || (t == Target::Pens && Is(extension, ".fbx"))) {
        const std::string stamp = ModelStamp(path, folder, "mclp");
        return stamp.empty() ? nullptr : AddPen(t, stamp, keepLoaded);
    }
    if (Is(extension, ".abr")) {
        paint::PatternPen* last = nullptr;
        // One brush file can append several pens. Pictures that do not load are skipped, and null
        // is returned when none of them loaded.
        for (const std::string& f : BrushPictures(path, folder))
            if (paint::PatternPen* pen = AddPen(t, f, keepLoaded)) last = pen;
        return last;
    }
    const std::string copy = CopyInto(path, folder);
    return copy.empty() ? nullptr : AddPen(t, copy, keepLoaded);
}

}  // namespace

// makeCurrent also decides whether the new pen keeps its picture loaded. False comes back for a
// null or empty path and when no pen was made.
bool ImportPenFile(const char* path, bool makeCurrent) {
    if (!path || !*path) return false;
    paint::PatternPen* pen = ImportShapes(Target::Pens, path, makeCurrent);
    if (!pen) return false;
    if (makeCurrent) {
        // The pen being replaced gives up its picture, unless it is the very pen just made.
        if (paint::CurrentPen && paint::CurrentPen != pen) paint::CurrentPen->FreeItemData();
        paint::MixedPenList.Free();
        // AddPen and the clip route append at the end, so the last entry is the new pen, or the
        // last one that loaded from a brush file.
        paint::CurrentPenIndex = paint::PenList.Count() - 1;
        paint::CurrentPen = paint::PenList[paint::CurrentPenIndex];
        paint::CurrentPen->LoadItemData();
    }
    return true;
}

// Unlike a pen, a strip becomes current on any successful import. When a folder is imported, the
// last strip that loads is the one left current.
bool ImportStripFile(const char* path) {
    if (!path || !*path) return false;
    paint::PatternPen* strip = ImportShapes(Target::Strips, path, true);
    if (!strip) return false;
    if (paint::CurrentStrip && paint::CurrentStrip != strip) paint::CurrentStrip->FreeItemData();
    paint::CurrentStripIndex = paint::StripList.Count() - 1;
    paint::CurrentStrip = paint::StripList[paint::CurrentStripIndex];
    paint::CurrentStrip->LoadItemData();
    return true;
}

bool ImportMaskFile(const char* path) {
    if (!path || !*path) return false;
    const std::string file = path, folder = FolderOf(Target::Masks), extension = ExtensionOf(file);
    std::vector<std::string> made;
    if (Is(extension, ".obj") || Is(extension, ".lwo")) {
        // Masks keep their stamps as .tga pictures, where pens and strips ask for .mclp.
        const std::string stamp = ModelStamp(file, folder, "tga");
        if (!stamp.empty()) made.push_back(stamp);
    } else if (Is(extension, ".abr")) {
        made = BrushPictures(file, folder);
    } else {
        const std::string copy = CopyInto(file, folder);
        if (!copy.empty()) made.push_back(copy);
    }
    // Masks are handed over by path without being loaded here. True therefore means that a file
    // was produced and passed on, not that its picture loads.
    for (const std::string& m : made) paint::MasksLibrary().AddItem(m.c_str());
    return !made.empty();
}

// Panels number their grids differently from the libraries: -4, -3 and -2 are libraries 0, 1 and
// 2, which leaves 0, 1 and 2 free for the three model libraries. Any other number, -1 included,
// means library 3, the masks.
int LibraryKindOfPanel(int kind) {
    switch (kind) {
        case -4: return 0;
        case -3: return 1;
        case -2: return 2;
        case 0: return paint::kModelStampLibrary;
        case 1: return paint::kSplineModelLibrary;
        case 2: return paint::kRetopoModelLibrary;
        default: return 3;
    }
}

bool AddModelToStampFolder(const char* path, int folder) {
    if (!path || !*path) return false;
    paint::ItemsFolder& library = paint::LibraryOfKind(LibraryKindOfPanel(folder));
    // The copy goes to the library's base path, not to its current folder. A missing base path
    // counts as empty.
    const std::string base = library.GetBasePath() ? library.GetBasePath() : "";
    const std::string name = NameOf(path), extension = ExtensionOf(path);
    std::string target = base + name + extension;
    // A name in use gets the first free number; with all of them taken the
    // copy is refused rather than written over a file of the library.
    for (int i = 0; i < 1000 && paint::FileExistsAndReadable(target.c_str()); ++i) {
        char numbered[16];
        std::snprintf(numbered, sizeof numbered, "_%03d", i);
        target = base + name + numbered + extension;
    }
    // The loop ends either on a free name or after 1000 tries, and this test tells the two apart.
    // With chair.obj and chair_000.obj present, the target is chair_001.obj. Contents are not
    // compared, so adding one model twice makes two files.
    if (paint::FileExistsAndReadable(target.c_str()) || !CopyFileResolved(path, target.c_str(), true)) {
        comms::LogMessage("AddModelToStampFolder : %s not copied", path);
        return false;
    }
    // The file lies in the base path, so it joins the item list when folder 0 is current; with
    // another folder current, that list is left alone.
    if (library.CurrentFolder == 0) library.AddItem(target.c_str());
    paint::CountModelLibraryChange();
    return true;
}

bool ChooseLibraryModelFile(std::string* path) {
    // Static, so the folder carries over from one call to the next.
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kSaveObjFolderKey, folder);
    OpenFileDialog dialog;
    // It has to start as an empty string, because the mesh extensions are appended to it.
    char extensions[1024] = "";
    app::AppendReadableMeshExtensions(extensions, sizeof extensions, "", ",");
    // The filter takes the list as it is: one entry per extension.
    dialog.SetFilter("", extensions);
    dialog.SetDefaultExtension("obj");
    // On cancel neither the remembered folder nor the caller's path is changed.
    if (!RunFileDialog(dialog, folder, false)) return false;
    SetRememberedFolder(kSaveObjFolderKey, folder);
    *path = dialog.GetFileName() ? dialog.GetFileName() : "";
    return !path->empty();
}

bool AddNewModelToLibrary(int kind) {
    std::string chosen;
    if (!ChooseLibraryModelFile(&chosen)) return false;
    return AddModelToStampFolder(chosen.c_str(), kind);
}

bool AddNewSplineProfile() {
    std::string chosen;
    if (!ChooseLibraryModelFile(&chosen)) return false;
    return voxel::ImportSplineProfileFile(chosen.c_str());
}

// The drop counts as handled in every case, even with no file or a failed import. Library 1 means
// strips, and any other number means pens.
bool DropFileOnPens(int library) {
    const std::string path = Input().DroppedFile;
    if (path.empty()) return true;
    // Packages are picked out first, because ImportShapes would take the unknown extension for a
    // picture and copy it into the library.
    if (Is(ExtensionOf(path), ".penpack")) {
        UnpackPenPackage(path.c_str(), library);
        return true;
    }
    if (library == 1)
        ImportStripFile(path.c_str());
    else
        ImportPenFile(path.c_str(), true);
    return true;
}

bool UnpackPenPackage(const char* path, int library) {
    return InstallPenPackageFile(library == 1 ? 1 : 0, path);
}

// True means the extension was recognised, not that the import succeeded. The list is narrower
// than what ImportMaskFile accepts: models and brush files are left unhandled here, and so is an
// empty path.
bool DropFileOnMasks() {
    const std::string path = Input().DroppedFile;
    const std::string extension = ExtensionOf(path);
    for (const char* e : {".bmp", ".png", ".jpg", ".dds", ".tga"})
        if (Is(extension, e)) {
            ImportMaskFile(path.c_str());
            return true;
        }
    return false;
}

}  // namespace ui
