#include "scene/file/undo_store.h"
#include "scene/file/undo_drop.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "comms/io/paint_caches.h"
#include "app/services/small_services.h"
#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "paint/layers/layers.h"
#include "paint/tools/stroke_shapes.h"
#include "platform/win32/diskfile.h"
#include "scene/model/paint_scene.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/user_folders.h"
#include "voxel/data/surface_jobs.h"

namespace scene {

uint32_t BasicUndoMaker::GetTag() { return 0; }
void BasicUndoMaker::Apply(BinStream&) {}

UndoStoreState& UndoStore() {
    static UndoStoreState state;
    return state;
}

namespace {

int (*g_freeDiskQuery)() = nullptr;

// Step files may still be completed by the asynchronous writer: every look
// at the folder waits for it first.
int64_t FileSizeOf(const std::string& path) {
    WaitForAsyncWrites();
    win32::FileHandle h = win32::FileOpenRead(path.c_str());
    if (h == win32::kInvalidFile) return 0;
    const int64_t size = win32::FileSize(h);
    win32::FileClose(h);
    return size > 0 ? size : 0;
}

void RemoveStepFile(const std::string& path) { win32::DeleteFile(path.c_str()); }

// The byte total counts each step file that exists once: a file written over
// an older one replaces its count, a deleted file takes its count away.
void CountStep(int number, int64_t bytes) {
    UndoStoreState& s = UndoStore();
    auto it = s.stepBytes.find(number);
    if (it != s.stepBytes.end()) s.byteTotal -= it->second;
    s.stepBytes[number] = bytes;
    s.byteTotal += bytes;
}

void ForgetStep(int number) {
    UndoStoreState& s = UndoStore();
    auto it = s.stepBytes.find(number);
    if (it == s.stepBytes.end()) return;
    s.byteTotal -= it->second;
    s.stepBytes.erase(it);
}

// The step number of a file name "%08d.dat"; -1 for any other name.
int StepNumberOf(const std::string& name) {
    if (name.size() != 12 || name.compare(8, 4, ".dat") != 0) return -1;
    int number = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = name[size_t(i)];
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Completes a record under `path`: a writer opened on that name is closed,
// anything else saves its content there. Step files live for this session
// only (the store is emptied at start), so they are not forced to the disk.
void StoreRecord(BinStream& stream, const std::string& path) {
    if (auto* writer = dynamic_cast<FILE_WriteBinStream*>(&stream); writer && !writer->Path().empty()) {
        writer->Close();
        return;
    }
    stream.SetDurable(false);
    stream.SaveAs(path.c_str());
}

// A push while a step is applied: the record lands beside the cursor.
void PushReverseStep(BinStream& stream) {
    UndoStoreState& s = UndoStore();
    if (s.redoing && s.cursor == 0) return;
    TrimUndoStore(kUndoMinFreeMegabytes);
    const int number = s.undoing ? s.groupOffset + s.cursor + 1 : s.groupOffset + s.cursor - 1;
    CountStep(number, stream.Size());
    StoreRecord(stream, UndoStepFileName(number));
    s.modified = 1;
}

// Hands an opened step to every maker of its tag.
void Dispatch(FILE_ReadBinStream& in, int number) {
    if (in.Size() <= 4) {
        if (in.Size() > 0) comms::LogMessage("Undo step %d holds no record (%d bytes)\n", number, in.Size());
        return;
    }
    const uint32_t tag = in.ReadDWORD();
    bool applied = false;
    for (BasicUndoMaker* maker : UndoStore().makers) {
        if (maker->GetTag() != tag) continue;
        maker->Apply(in);
        applied = true;
    }
    if (!applied) comms::LogMessage("Undo step %d: no maker for tag 0x%08X\n", number, tag);
}

}  // namespace

std::string UndoFolderPath() { return ui::GetUndoFolder(); }

std::string UndoStepFileName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.dat", number);
    return UndoFolderPath() + name;
}

int FreeDiskMegabytes() {
    if (g_freeDiskQuery) return g_freeDiskQuery();
    // The file system that holds the step files decides (the disk of the
    // undo folder, or of its nearest existing folder while it is not made),
    // not the one of the current folder: that may be another disk, and the
    // steps would then fill the undo disk unchecked.
    const std::string folder = win32::DiskPath(UndoFolderPath().c_str());
    const uint64_t megabytes = app::GetDiskFreeSpace(folder.empty() ? "/" : folder.c_str()) / 1000000u;
    return megabytes > uint64_t(INT_MAX) ? INT_MAX : int(megabytes);
}

void SetFreeDiskQueryForTesting(int (*query)()) { g_freeDiskQuery = query; }

void TrimUndoStore(int minFreeMegabytes) {
    UndoStoreState& s = UndoStore();
    if (s.trimHeld > 0) return;
    if (!(FreeDiskMegabytes() < minFreeMegabytes || s.byteTotal > kUndoHistoryLimit)) return;
    const std::string folder = UndoFolderPath();
    std::vector<std::string> names;
    WaitForAsyncWrites();
    win32::ListFolder(folder.c_str(), false, names);
    std::sort(names.begin(), names.end());
    bool redoSideReached = false;
    for (const std::string& name : names) {
        const int number = StepNumberOf(name);
        RemoveStepFile(folder + "/" + name);
        if (number >= 0) {
            ForgetStep(number);
            // The trimmed steps leave the history: undo stops above them.
            if (number < s.cursor) s.first = std::max(s.first, number + 1);
            redoSideReached |= number > s.cursor;
        }
        if (redoSideReached) break;
        if (FreeDiskMegabytes() > minFreeMegabytes && s.byteTotal < kUndoHistoryLimit) break;
    }
    if (!redoSideReached) return;
    // A redo chain with its nearest step gone cannot be walked any more; the
    // steps beyond the gap would otherwise be taken for redo steps later.
    for (const std::string& name : names) {
        const int number = StepNumberOf(name);
        if (number <= s.cursor) continue;
        RemoveStepFile(folder + "/" + name);
        ForgetStep(number);
    }
}

const char* NextUndoFileName() {
    static char buffer[1024];
    TrimUndoStore(kUndoMinFreeMegabytes);
    const UndoStoreState& s = UndoStore();
    // While a group of steps is applied its reverse records are shifted as
    // PushReverseStep shifts them: a writer opened on this name must land
    // where that push counts it.
    const int offset = s.undoing || s.redoing ? s.groupOffset : 0;
    const std::string name = UndoStepFileName(offset + s.cursor + s.undoing - s.redoing);
    std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
    return buffer;
}

void BeginStepGroup() { ++UndoStore().trimHeld; }

void EndStepGroup() {
    UndoStoreState& s = UndoStore();
    if (s.trimHeld > 0) --s.trimHeld;
}

void DropRedoSteps() {
    UndoStoreState& s = UndoStore();
    // The saved scene lay on the side now dropped: nothing leads back to it.
    if (s.savedAt > s.cursor) s.savedAt = -1;
    for (int number = s.cursor;; ++number) {
        const std::string path = UndoStepFileName(number);
        if (FileSizeOf(path) == 0) break;
        ForgetStep(number);
        RemoveStepFile(path);
    }
}

void PushUndoChunk(BinStream& stream) {
    UndoStoreState& s = UndoStore();
    AppScene.ChangeMark = 1;
    // The colours first seen per paint record belong to the step just ended.
    comms::ClearRecordColorCache();
    if (s.undoing || s.redoing) {
        PushReverseStep(stream);
        return;
    }
    // The store is emptied after this push: nothing to write.
    if (UndoPushesAreDropped()) return;
    TrimUndoStore(kUndoMinFreeMegabytes);
    // A new step below the saved scene replaces the way back up to it.
    if (s.savedAt > s.cursor) s.savedAt = -1;
    const std::string path = UndoStepFileName(s.cursor);
    CountStep(s.cursor, stream.Size());
    ++s.cursor;
    StoreRecord(stream, path);
    DropRedoSteps();
    s.modified = 1;
}

uint8_t UndoRequested = 0;

namespace {

// An undo or redo with the steps a group marker undoes or redoes inside it:
// the paint that one of them takes away with the layer list is kept for the
// reverse records of the others until the outermost one ends.
struct ApplyingSteps {
    static int& Depth() {
        static int depth = 0;
        return depth;
    }
    ApplyingSteps() {
        if (Depth()++ == 0) paint::KeepListBeforeUndo(AppScene);
    }
    ~ApplyingSteps() {
        if (--Depth() == 0) paint::FreeDetachedLayerData();
    }
};

// After an undo or redo moved the cursor, the scene is modified exactly when
// it is not back where it was saved.
void FollowSavedState(int cursorBefore) {
    UndoStoreState& s = UndoStore();
    if (s.cursor == cursorBefore) return;
    s.modified = s.cursor == s.savedAt ? 0 : 1;
}
}  // namespace

void UndoStep() {
    if (!paint::GetActiveTool()->AllowsUndo()) return;
    voxel::WaitForSurfaceJob();
    paint::FlushPendingStroke();
    const ApplyingSteps applying;
    UndoStoreState& s = UndoStore();
    const int cursorBefore = s.cursor;
    // A step its maker passes over takes the step below with it, in a loop.
    do {
        s.passOver = 0;
        if (s.cursor <= 0 || s.cursor <= s.first) break;
        --s.cursor;
        const int number = s.cursor;
        // The file stays on disk (it is overwritten by the next push or
        // redo), so its bytes stay counted.
        FILE_ReadBinStream in(UndoStepFileName(number).c_str());
        s.undoing = 1;
        comms::ClearRecordColorCache();
        Dispatch(in, number);
        s.undoing = 0;
        in.Close();
    } while (s.passOver);
    FollowSavedState(cursorBefore);
}

void RedoStep() {
    UndoStoreState& s = UndoStore();
    AppScene.ChangeMark = 1;
    paint::FlushPendingStroke();
    const ApplyingSteps applying;
    const int cursorBefore = s.cursor;
    do {
        s.passOver = 0;
        const int number = s.cursor + 1;
        ++s.cursor;
        const std::string path = UndoStepFileName(number);
        FILE_ReadBinStream in(path.c_str());
        if (in.Size() == 0) {
            --s.cursor;
            break;
        }
        ForgetStep(number);
        // The open reader keeps the data (buffered, or held open by the system).
        RemoveStepFile(path);
        s.redoing = 1;
        comms::ClearRecordColorCache();
        Dispatch(in, number);
        s.redoing = 0;
    } while (s.passOver);
    FollowSavedState(cursorBefore);
}

void PassOverUndoStep() { UndoStore().passOver = 1; }

void ClearUndoStore() {
    UndoStoreState& s = UndoStore();
    s.modified = 0;
    const std::string folder = UndoFolderPath();
    std::vector<std::string> names;
    WaitForAsyncWrites();
    win32::ListFolder(folder.c_str(), false, names);
    for (const std::string& name : names) RemoveStepFile(folder + "/" + name);
    s.byteTotal = 0;
    s.stepBytes.clear();
    s.cursor = 0;
    s.first = 0;
    s.savedAt = 0;
}

namespace {
int g_dropping = 0;  // live UndoPushesDropped scopes
}  // namespace

UndoPushesDropped::UndoPushesDropped() { ++g_dropping; }
UndoPushesDropped::~UndoPushesDropped() { --g_dropping; }
bool UndoPushesAreDropped() { return g_dropping > 0; }

void AddUndoMaker(BasicUndoMaker* maker) {
    if (!maker) return;
    UndoStoreState& s = UndoStore();
    const uint32_t tag = maker->GetTag();
    for (BasicUndoMaker* m : s.makers) {
        if (m->GetTag() == tag) {
            delete maker;
            return;
        }
    }
    s.makers.push_back(maker);
}

void RegisterUndoMakers() {
    ClearUndoStore();
    // A maker registered again under its tag is destroyed by AddUndoMaker.
    CreateUndoMakers();
}

void FreeUndoMakers() {
    UndoStoreState& s = UndoStore();
    for (BasicUndoMaker* m : s.makers) delete m;
    s.makers.clear();
}

bool IsSceneModified() { return UndoStore().modified != 0; }
void ClearSceneModified() {
    UndoStoreState& s = UndoStore();
    s.modified = 0;
    s.savedAt = s.cursor;
}
// A change that leaves no step: no undo brings the saved scene back.
void MarkSceneModified() {
    UndoStoreState& s = UndoStore();
    s.modified = 1;
    s.savedAt = -1;
}

std::string DescribeUndoHistory() {
    const UndoStoreState& s = UndoStore();
    char head[32];
    std::snprintf(head, sizeof head, "(%d) ", s.cursor);
    std::string text = head;
    WaitForAsyncWrites();
    for (int number = s.cursor - 1; number >= 1; --number) {
        if (text.size() > 50) break;
        win32::FileHandle h = win32::FileOpenRead(UndoStepFileName(number).c_str());
        if (h == win32::kInvalidFile) continue;
        char tag[4] = {};
        const int64_t got = win32::FileRead(h, tag, 4);
        win32::FileClose(h);
        for (int64_t i = 0; i < got; ++i) text += tag[i] ? tag[i] : '?';
        text += ' ';
    }
    return text;
}

void RedoCommand() {
    paint::FreeFaceBufferCache();
    RedoStep();
}

}  // namespace scene
