// The reader of the bridge's "import.txt" and the watcher thread that looks
// for it once a second.
#include "ui/menus/bridge_import.h"

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "app/startup/app_main.h"
#include "platform/win32/window.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/mainloop.h"
#include "comms/core/threads.h"
#include "comms/io/meshio.h"
#include "io/exchange/model_import.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "ui/commands/commands.h"
#include "ui/file_commands/file_commands.h"
#include "ui/menus/file_menu.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/user_folders.h"
#include "voxel/data/volume_file.h"
#include "voxel/layers/merge_files.h"
#include "voxel/tool/room_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"
#include "platform/win32/diskfile.h"

namespace ui {

// Carries a command from another application into the program through a small text file. On its
// first call ReadBridgeImportFile collects the search paths and starts a detached thread, which
// probes its own copy of them and raises an atomic flag. A later frame sees the flag and runs the
// pass, so parsing, dialogs and scene changes happen on the frame's side and not in the watcher.
// For each file the text is split into lines, its options are applied, the file is deleted, the
// user may be asked about the existing scene, and the mode keyword selects the action.
std::string BridgeResultPath;
std::atomic<bool> BridgeImportPending{false};
bool BridgeSkipImport = false;
bool BridgeSkipExport = false;
std::string BridgeTexOutputFolder;
bool BridgeImportRunning = false;
std::vector<std::string> BridgeImportPaths;

namespace {

// Keys with an integer after "=": the export options, the mesh codecs' axis
// swap and the voxel merge settings, in the order they apply.
const char* const kIntegerKeys[] = {
    "ExportColor",         "ExportSpecular",        "ExportNormalmap",        "ExportDispl",
    "ExportSpecularColor", "ExportEmissive",        "ExportEmissivePower",    "PickSourcePositions",
    "PickDepthFromLayer0", "CoarseMesh",            "SwapYZ",                 "ApplyMeasurementScale",
    "ExportUVSetsAsTiles", "MergeToSeparateVolumes", "MergeToSeparateInstances", "RespectNegativeVolumes",
    "MergeAsSkin",         "MergeWithoutVoxelizing"};

// The array has room for seven names and the ending empty one, and the two longest extension lists
// fill it completely. One more extension there needs a larger array. In shorter lists the unused
// places are null, which also ends a list.
struct NameKey {
    const char* member;
    const char* values[8];  // ended by an empty name
};
// Names are compared exactly, case included, so "png" is dropped where "PNG" is accepted.
const NameKey kNameKeys[] = {
    {"DisplDepth", {"8 bits", "16 bits", "32 bits", ""}},
    {"DisplNorm", {"GREYBASED", "ZEROBASED", "ZEROBASED_NORM", "ZEROBASED_ABS", ""}},
    // The lists of the three depths together: the one that applies follows
    // the depth the export dialog settles on.
    {"DisplExt", {"BMP", "TGA", "PNG", "TIF", "TIFF", "EXR", ""}},
    {"ColorFileExtension", {"TGA", "BMP", "PNG", "JPG", "TIF", "TIFF", "EXR", ""}},
    {"SpecNormExtension", {"TGA", "BMP", "PNG", "JPG", "TIF", "TIFF", "EXR", ""}},
    {"ExportResolution", {"LOW-POLY", "MID-POLY", ""}},
};
// The longest value GetBracketText gives.
constexpr size_t kBracketTextLimit = 63;

// rfind with position 0 is a prefix test. A new integer key that begins with "Merge" is therefore
// sent to the voxel merge settings without further change here.
bool IsMergeSetting(const std::string& member) { return member.rfind("Merge", 0) == 0 || member == "RespectNegativeVolumes"; }

// strchr also finds the ending zero of the blanks, so trailing zero bytes are cut off too.
std::string TrimEnd(std::string text, const char* blanks) {
    while (!text.empty() && std::strchr(blanks, text.back())) text.pop_back();
    return text;
}

std::string Slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The skip flags and the folder are set but not cleared here, so the caller resets them before
// each command. Integers have three destinations: the mesh codecs' axis swap, the voxel merge
// settings and the export options.
void ApplyBridgeOptions(const BridgeOptions& options) {
    if (options.skipImport) BridgeSkipImport = true;
    if (options.skipExport) BridgeSkipExport = true;
    if (options.hasTexOutput) BridgeTexOutputFolder = options.texOutput;
    for (const auto& [member, value] : options.integers) {
        if (member == "SwapYZ")
            comms::cMeshIO::m_SwapYZ = value != 0;
        else if (IsMergeSetting(member))
            voxel::SetMergeOption(member.c_str(), value);
        else
            io::SetExportOption(member.c_str(), value);
    }
    for (const auto& [member, name] : options.names) io::SetExportOptionName(member.c_str(), name.c_str());
}

// The whole file when it can be opened and holds 1 to 8191 bytes; a file
// that cannot be opened gives false, a bad size an empty text.
bool ReadImportText(const std::string& path, std::string* text) {
    std::ifstream file(win32::DiskPath(path.c_str()), std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    text->clear();
    // The upper bound is exclusive: 8191 bytes are read, 8192 are not. The empty text left in that
    // case makes ParseBridgeText give false.
    if (size > 0 && size < kBridgeFileLimit) {
        file.seekg(0);
        text->resize(size_t(size));
        file.read(text->data(), size);
        // A short read keeps just the bytes that arrived.
        text->resize(size_t(file.gcount()));
        // The text ends at its first zero byte.
        text->resize(std::strlen(text->c_str()));
    }
    return true;
}

// The model path is also the destination of the two save actions. When merging, target is a
// temporary scene and mergeTarget the live one; otherwise target is the live scene and mergeTarget
// null. The retopology, voxel and library actions use neither.
void RunBridgeAction(BridgeAction action, const std::string& model, scene::PaintScene& target,
                     scene::PaintScene* mergeTarget, bool replaced) {
    const char* m = model.c_str();
    switch (action) {
        case BridgeAction::kOpenScene: scene::LoadSceneFile(target, m); break;
        case BridgeAction::kSaveScene: scene::SaveSceneFile(target, m); break;
        case BridgeAction::kSaveLayerScene:
            // A failed save is logged and does not stop the pass.
            if (!voxel::SaveCurrentLayerFile(m)) comms::LogMessage("[SaveCurQX]: no current voxel layer saved to %s", m);
            break;
        case BridgeAction::kMergeLayerScene:
            if (voxel::VoxTreeBranch* layer = voxel::CurrentVoxTreeBranch()) voxel::AskAndMergeSceneVolumes(layer);
            else comms::LogMessage("[MergeQX]: there is no current voxel layer to merge into.");
            break;
        case BridgeAction::kPerPixel:
            // ReplaceSceneGeometry has already taken the model in, so importing it again is
            // skipped. Replacing is offered for "[ppp]" alone, which is why no other case tests
            // the flag.
            if (!replaced) target.ImportModel(mergeTarget, m);
            break;
        case BridgeAction::kMicroVertex: target.ImportModelForMicroVertices(m, mergeTarget, false); break;
        case BridgeAction::kPtex: target.ImportModelForMicroVertices(m, mergeTarget, true); break;
        case BridgeAction::kUV: target.ImportModel(mergeTarget, m); break;
        case BridgeAction::kReference: target.ImportReferenceModel(nullptr, m); break;
        case BridgeAction::kRetopo:
            paint::ActivateToolByName("RetopoTool");
            // The undo step is pushed before the import, so that it holds the mesh as it was
            // without the new part.
            retopo::PushRetopoUndo(0);
            retopo::ImportMeshFileToRetopo(m);
            ShowTimedHint(GetLocalizedText("MERGEOBJ_KEY_HINT"), 4000);
            break;
        case BridgeAction::kVoxels: {
            paint::ActivateToolByName("VOX_SCULPT_TOOL");
            // Transforms left from an earlier merge are cleared first. The new volume, the tool
            // mode and the merge mode must all be in place before MergeMeshFile runs.
            voxel::ResetMergeTransforms();
            voxel::VoxelSculptTool& tool = voxel::GetVoxelTool();
            tool.AddNewVolume();
            tool.SelectMode(31, true);
            voxel::MergeMode = 1;
            voxel::MergeMeshFile(m, false);
            break;
        }
        case BridgeAction::kPen: ImportPenFile(m, true); break;
        case BridgeAction::kStamp: AddModelToStampFolder(m, 0); break;
        case BridgeAction::kSplineProfile: voxel::ImportSplineProfileFile(m); break;
        case BridgeAction::kAutoRetopo: voxel::AutoRetopoFromFile(m); break;
        case BridgeAction::kNone: break;
    }
}

// ResetState goes to whatever tool is active, so the UV tool has to be activated before it.
// Switching to "StdPen" and back then activates the UV tool a second time after its reset, and the
// title is updated last to match the final tool.
void OpenUVToolAfresh() {
    paint::ActivateToolByName("uv_mapper_tool");
    if (paint::BasicTool* tool = paint::GetActiveTool()) tool->ResetState();
    paint::ActivateToolByName("StdPen");
    paint::ActivateToolByName("uv_mapper_tool");
    app::UpdateBannerAndTitle();
}

}  // namespace

// Lines are counted after empty ones are dropped, so a blank line cannot stand for a missing
// result path: "a.obj", blank, "[uv]" makes "[uv]" the result path and leaves the mode at "[ppp]".
// Leading blanks are kept and would keep a keyword from matching.
bool ParseBridgeText(const std::string& text, BridgeCommand* command) {
    *command = BridgeCommand{};
    std::vector<std::string> lines;
    size_t start = 0;
    // The index runs one past the end so that a last line without a line break is also taken. CR
    // LF yields an empty piece between the two characters, which is dropped.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        std::string line = TrimEnd(text.substr(start, i - start), " \t");
        if (!line.empty()) lines.push_back(std::move(line));
        start = i + 1;
    }
    if (lines.empty()) return false;
    command->modelPath = Slashes(lines[0]);
    if (lines.size() > 1) command->resultPath = Slashes(lines[1]);
    if (lines.size() > 2) command->mode = lines[2];
    for (size_t i = 3; i < lines.size(); ++i) command->optionLines.push_back(lines[i]);
    return true;
}

// Every key is searched for in every line, so one line may hold several options, though a key
// repeated within a line counts once. Results follow line order first and then the order of the
// key tables.
BridgeOptions ReadBridgeOptions(const std::vector<std::string>& optionLines) {
    BridgeOptions out;
    for (const std::string& line : optionLines) {
        if (line.find("[SkipImport]") != std::string::npos) out.skipImport = true;
        if (line.find("[SkipExport]") != std::string::npos) out.skipExport = true;
        if (const size_t at = line.find("[TexOutput:"); at != std::string::npos) {
            out.hasTexOutput = true;
            // Takes the whole rest of the line, so this option must come last on it:
            // "[TexOutput:D:/t] [SkipExport]" gives the folder "D:/t] [SkipExport". Brackets
            // inside a path survive for the same reason.
            out.texOutput = TrimEnd(line.substr(at + std::strlen("[TexOutput:")), "] \t");
        }
        for (const char* member : kIntegerKeys) {
            // The opening bracket and "=" are part of the search text, so "[ExportSpecular=" does
            // not match inside "[ExportSpecularColor=1]".
            const std::string key = std::string("[") + member + "=";
            const int value = GetBracketInt(line, key.c_str());
            if (value != -1) out.integers.emplace_back(member, value);
        }
        for (const NameKey& option : kNameKeys) {
            const std::string key = std::string("[") + option.member + "=";
            const std::string name = GetBracketText(line, key.c_str());
            // A name outside the list is dropped silently and the stored option keeps its value.
            if (!name.empty() && IsNameInList(name.c_str(), option.values)) out.names.emplace_back(option.member, name);
        }
    }
    return out;
}

// Opening the file, rather than testing that it exists, means a file that cannot be read yet
// counts as not found.
bool ProbeFileOpens(const char* path) {
    std::FILE* file = std::fopen(win32::DiskPath(path ? path : "").c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

void BridgeWatchPass(const std::vector<std::string>& paths, bool (*probe)(const char*)) {
    if (BridgeImportPending.load()) return;
    bool found = false;
    // The probe stands on the left of the "or"; the other way round, the first hit would stop the
    // remaining paths from being tried.
    for (const std::string& path : paths) found = probe(path.c_str()) || found;
    if (!found) return;
    // The flag is raised before the message is posted, so that the frame woken by it finds the
    // flag set.
    BridgeImportPending.store(true);
    // A program at rest waits for a message: this one wakes it for the import.
    win32::PostMessage(nullptr, win32::WM_NULL, 0, 0);
}

// The stop flag is looked at between passes, so setting it takes effect after up to about a second
// of sleep.
void BridgeWatchLoop(const std::vector<std::string>& paths, bool (*probe)(const char*), const std::atomic<bool>* stop) {
    while (!stop || !stop->load()) {
        BridgeWatchPass(paths, probe);
        comms::SleepMs(1000);
    }
}

void BridgeWatchThread(std::vector<std::string> paths) {
    // Started by the pinned main thread: on the program's processors.
    comms::UseProcessAffinity();
    BridgeWatchLoop(paths, &ProbeFileOpens, nullptr);
    std::abort();  // the loop has no end without a stop flag
}

// With the key "[DisplDepth=" the text "[DisplDepth=16 bits]" gives "16 bits". A longer value is
// cut at the limit, not refused.
std::string GetBracketText(const std::string& text, const char* key) {
    if (!key || !*key) return {};
    const size_t at = text.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + std::strlen(key);
    const size_t end = text.find(']', from);
    if (end == std::string::npos) return {};
    return text.substr(from, std::min(end - from, kBracketTextLimit));
}

// No closing bracket is needed, and a value without digits reads as 0, so "[SwapYZ=yes]" switches
// the swap off. A written -1 cannot be told from a missing key.
int GetBracketInt(const std::string& text, const char* key) {
    if (!key || !*key) return -1;
    const size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    // atoi's reading, with a number too large for an int held at its limit.
    const long value = std::strtol(text.c_str() + at + std::strlen(key), nullptr, 10);
    // Where long is wider than int, 3000000000 becomes 2147483647 here; where both have 32 bits,
    // strtol has already stopped at that limit.
    return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The loop stops ahead of the empty entry, so an empty name does not match.
bool IsNameInList(const char* name, const char* const* list) {
    if (!name || !list) return false;
    for (; *list && **list; ++list)
        if (std::strcmp(name, *list) == 0) return true;
    return false;
}

// The whole line must equal the keyword, case included. "[prim]" and "[rtpattern]" lead to the
// same action.
BridgeAction BridgeModeAction(const std::string& mode) {
    struct Row {
        const char* keyword;
        BridgeAction action;
    };
    static const Row kRows[] = {{"[ppp]", BridgeAction::kPerPixel},      {"[mv]", BridgeAction::kMicroVertex},
                                {"[ptex]", BridgeAction::kPtex},         {"[uv]", BridgeAction::kUV},
                                {"[ref]", BridgeAction::kReference},     {"[QX]", BridgeAction::kOpenScene},
                                {"[SaveQX]", BridgeAction::kSaveScene},  {"[SaveCurQX]", BridgeAction::kSaveLayerScene},
                                {"[MergeQX]", BridgeAction::kMergeLayerScene}, {"[retopo]", BridgeAction::kRetopo},
                                {"[vox]", BridgeAction::kVoxels},        {"[alpha]", BridgeAction::kPen},
                                {"[prim]", BridgeAction::kStamp},        {"[rtpattern]", BridgeAction::kStamp},
                                {"[curv]", BridgeAction::kSplineProfile}, {"[autopo]", BridgeAction::kAutoRetopo}};
    for (const Row& row : kRows)
        if (mode == row.keyword) return row.action;
    return BridgeAction::kNone;
}

// These are the modes whose actions load into the target scene. "[SaveQX]" uses the target too but
// writes it out, so there is nothing to merge.
bool BridgeModeAsksMerge(const std::string& mode) {
    for (const char* m : {"[ppp]", "[mv]", "[ptex]", "[uv]", "[ref]", "[QX]"})
        if (mode == m) return true;
    return false;
}

bool BridgeModeKeepsResultPath(const std::string& mode) {
    for (const char* m : {"[ppp]", "[mv]", "[ptex]", "[uv]", "[retopo]", "[vox]", "[autopo]"})
        if (mode == m) return true;
    return false;
}

bool ProcessBridgeImportFile(const std::string& path) {
    std::string text;
    // This return and the one after parsing come before the file is removed, so a file that is
    // still empty stays and can be read by a later pass.
    if (!ReadImportText(path, &text)) return true;
    comms::LogMessage("Exact path: %s\nContence:\n%s\n", path.c_str(), text.c_str());
    BridgeCommand command;
    if (!ParseBridgeText(text, &command)) return true;
    BridgeSkipImport = false;
    BridgeSkipExport = false;
    BridgeTexOutputFolder.clear();
    // The stored options are loaded first, so the command's keys change just the ones they name;
    // the result is then stored again.
    io::LoadExportOptions();
    ApplyBridgeOptions(ReadBridgeOptions(command.optionLines));
    io::SaveExportOptions();
    // Removed before the question and the import, so a command the user cancels is not found
    // again.
    comms::cIO::RemoveFile(path.c_str());
    if (command.modelPath.empty()) return true;

    std::unique_ptr<scene::PaintScene> temporary;
    scene::PaintScene* target = &scene::AppScene;
    scene::PaintScene* mergeTarget = nullptr;
    bool replaced = false;
    if (BridgeModeAsksMerge(command.mode) && (scene::AppScene.Faces.Count() > 0 || voxel::HasCurrentVolume())) {
        const bool offerReplace = command.mode == "[ppp]" && AnyUVSetMarked();
        // Answers count the buttons from 1. With the replace button, 3 is replace and 4 cancel;
        // without it, 3 is cancel and reaches the last branch because offerReplace is false. Any
        // other answer cancels as well.
        std::vector<const char*> buttons = {"Merge", "NewScane"};
        if (offerReplace) buttons.push_back("ReplaceGeometry");
        buttons.push_back("Cancel");
        const int answer = ShowModalDialogKeys(offerReplace ? "MERGE_OR_NEW_OR_REPLACE" : "MERGE_OR_NEW", " ",
                                               buttons.data(), int(buttons.size()), 0, nullptr, nullptr, nullptr, 0);
        if (answer == 1) {
            temporary = std::make_unique<scene::PaintScene>();
            target = temporary.get();
            mergeTarget = &scene::AppScene;
        } else if (answer == 2) {
            // A save that did not happen stops here: the import would clear the scene.
            if (!AskSaveBeforeClear(true)) {
                BridgeSkipImport = false;
                return false;
            }
        } else if (offerReplace && answer == 3) {
            ReplaceSceneGeometry(command.modelPath.c_str());
            replaced = true;
        } else {
            BridgeSkipImport = false;
            return false;
        }
    }
    const BridgeAction action = BridgeModeAction(command.mode);
    // The temporary scene is destroyed on return. Should the action make it the current scene, the
    // pointer would be left dangling without this copy to restore.
    scene::PaintScene* context = scene::CurrentPaintScene;
    BridgeImportRunning = true;
    // For the other modes the path of the earlier command stays in place.
    if (BridgeModeKeepsResultPath(command.mode)) BridgeResultPath = command.resultPath;
    RunBridgeAction(action, command.modelPath, *target, mergeTarget, replaced);
    BridgeImportRunning = false;
    // Must follow the action, which fills the temporary scene, and come before that scene is
    // destroyed.
    if (mergeTarget) scene::AppScene.MergeFrom(*temporary);
    scene::CurrentPaintScene = context;
    // Lowered here and on both cancel paths, since it concerns this import alone. BridgeSkipExport
    // and the texture folder stay set for a later export, until the next command resets them.
    BridgeSkipImport = false;
    if (action == BridgeAction::kUV) OpenUVToolAfresh();
    app::Frame().rebuildRequest = true;
    return true;
}

void RunBridgeImportPass() {
    BridgeImportPending.store(false);
    comms::LogMessage("Pairgate bridge found import.txt");
    // Gives the other application a moment to finish writing; the frame waits meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // After a cancel, files in the remaining folders are not deleted, so the watcher can find them
    // again.
    for (const std::string& path : BridgeImportPaths)
        if (!ProcessBridgeImportFile(path)) break;
    // The watcher may have raised the flag again while a file was still waiting to be read.
    // Clearing it loses nothing: a file that is still there, or has just arrived, is found by the
    // next probe.
    BridgeImportPending.store(false);
}

void ReadBridgeImportFile() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        for (int i = 0;; ++i) {
            const std::optional<std::string> path = GetExchangePath("import.txt", i);
            if (!path) break;
            BridgeImportPaths.push_back(*path);
            if (const std::optional<std::string> folder = GetExchangePath("", i))
                comms::cIO::CreateFolders(folder->c_str());
            comms::LogMessage("Pairgate search path registered: %s", path->c_str());
        }
        // Started after the loop because the thread copies the list: a path added later would not
        // be watched. It is detached since its body does not return and could not be joined.
        std::thread(BridgeWatchThread, BridgeImportPaths).detach();
    }
    if (BridgeImportPending.load()) RunBridgeImportPass();
}

}  // namespace ui
