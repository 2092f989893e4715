#pragma once
// The reader of the bridge's "import.txt": another application writes the
// file into one of the exchange folders; a watcher thread notices it, and
// the frame step reads it, deletes it and runs the command it names
// (import a model for painting, open or save a scene, import into the voxel
// or retopology room, add a model to a library). The file is text of fewer
// than 8192 bytes: line 1 the model path, line 2 the result path, line 3 the
// mode keyword ("[ppp]" when absent), option keys from line 4 on (empty
// lines do not count). Model paths are file names only, never handed to a
// shell.

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// The path the application that handed over the current model waits on for
// the result; empty when the model did not come through the bridge.
extern std::string BridgeResultPath;
// Raised by the watcher when an import file can be opened; cleared by the
// frame step before it reads the files.
extern std::atomic<bool> BridgeImportPending;
// Options of the current command: the model importers skip their questions,
// the export skips its options dialog, the texture files go to the folder.
extern bool BridgeSkipImport;
extern bool BridgeSkipExport;
extern std::string BridgeTexOutputFolder;
// Raised while a command's action runs.
extern bool BridgeImportRunning;
// The full paths of "import.txt" in the exchange folders, in folder order.
extern std::vector<std::string> BridgeImportPaths;

// Files of this size or larger are never read.
constexpr int kBridgeFileLimit = 8192;

struct BridgeCommand {
    std::string modelPath;
    std::string resultPath;
    std::string mode = "[ppp]";
    // Lines 4 and later.
    std::vector<std::string> optionLines;
};
// Splits the text at CR and LF, drops empty lines and the trailing blanks of
// each; false for an empty text.
bool ParseBridgeText(const std::string& text, BridgeCommand* command);

// The options of a command's option lines, in the order they apply.
struct BridgeOptions {
    bool skipImport = false;
    bool skipExport = false;
    bool hasTexOutput = false;
    std::string texOutput;
    // Member name and value: integers ("=" then a number as atoi reads it,
    // -1 counts as absent) and names of a value list (checked against it).
    std::vector<std::pair<std::string, int>> integers;
    std::vector<std::pair<std::string, std::string>> names;
};
BridgeOptions ReadBridgeOptions(const std::vector<std::string>& optionLines);

// What a mode keyword does; kNone for a keyword that is not known.
enum class BridgeAction {
    kNone, kPerPixel, kMicroVertex, kPtex, kUV, kReference, kOpenScene, kSaveScene, kSaveLayerScene,
    kMergeLayerScene, kRetopo, kVoxels, kPen, kStamp, kSplineProfile, kAutoRetopo
};
BridgeAction BridgeModeAction(const std::string& mode);
// The mode asks merge, new scene or replace first; the mode keeps line 2 as
// the result path.
bool BridgeModeAsksMerge(const std::string& mode);
bool BridgeModeKeepsResultPath(const std::string& mode);

// The watcher: one pass tries every path in order while the pending flag is
// clear (a path that opens raises it; the others are still tried), then it
// sleeps a second; a raised flag means no path is opened at all. `probe`
// answers whether a path can be opened for reading. The loop ends only when
// `stop` is given and set.
bool ProbeFileOpens(const char* path);
void BridgeWatchPass(const std::vector<std::string>& paths, bool (*probe)(const char*));
void BridgeWatchLoop(const std::vector<std::string>& paths, bool (*probe)(const char*), const std::atomic<bool>* stop);
// The thread body over its own copy of the search paths, so that the
// program's end (which destroys BridgeImportPaths) never pulls them away
// under it; never returns.
[[noreturn]] void BridgeWatchThread(std::vector<std::string> paths);

// The option texts of an import file. The text after the first `key` up to
// the next "]", at most 63 characters; empty when the key or the bracket is
// missing.
std::string GetBracketText(const std::string& text, const char* key);
// The integer after the first `key` as atoi reads it; -1 when the key is
// missing.
int GetBracketInt(const std::string& text, const char* key);
// True when the name equals one entry of the list (ended by an empty name or
// a null) exactly.
bool IsNameInList(const char* name, const char* const* list);

// Once per frame: the first call registers the exchange folders and starts
// the watcher; later calls do nothing unless the watcher raised the flag.
void ReadBridgeImportFile();
// One pass over the registered paths (what a raised flag starts).
void RunBridgeImportPass();
// One import file; false when the user cancelled, which ends the pass.
bool ProcessBridgeImportFile(const std::string& path);

}  // namespace ui
