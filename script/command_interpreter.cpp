// The command texts of the start-menu items: chains of keyword commands, or
// script code run as the body of main().
#include <cstring>
#include <string>

#include "ClassEngine/dstring.h"
#include "comms/core/log.h"
#include "comms/core/parsefloat.h"
#include "script/commands.h"
#include "script/script_engine.h"
#include "voxel/cells/cell_mesh.h"
#include "script/start_menu.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/start_window.h"
#include "ui/menus/file_menu.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/widget_tree.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/model/paint_scene.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/spatial.h"

namespace script {

namespace {

constexpr size_t kArgumentCapacity = 512;
constexpr size_t kScriptNameCapacity = 256;
constexpr size_t kModeNameCapacity = 32;

bool TakePrefix(const char*& cursor, const char* keyword) {
    const size_t n = std::strlen(keyword);
    if (std::strncmp(cursor, keyword, n) != 0) return false;
    cursor += n;
    return true;
}

// Up to 511 characters, cut at the first ';' (the cursor then stands just
// past it), else to the end of the text.
std::string TakeArgument(const char*& cursor) {
    const size_t avail = std::strlen(cursor);
    const size_t copied = std::min(avail, kArgumentCapacity - 1);
    std::string arg(cursor, copied);
    const size_t semi = arg.find(';');
    if (semi != std::string::npos) {
        arg.resize(semi);
        cursor += semi + 1;
    } else {
        cursor += avail;
    }
    return arg;
}

bool RunScriptSnippet(const std::string& text) {
    const std::string source = "void main(){\n" + text + "\n}";
    return RunScriptText(source.c_str(), "main");
}

bool LooksLikeScript(const char* text) {
    return std::strstr(text, "()") || std::strstr(text, "(\"") || std::strstr(text, ");");
}

void ImportKeyword(const char*& cursor, PaintImport kind) { ImportForPainting(kind, TakeArgument(cursor)); }

// The options of "merge:" and the file; false when the text ends inside an
// option.
bool MergeKeyword(const char*& cursor) {
    ResetMergeOptions();
    if (TakePrefix(cursor, "[voxelize=true]")) voxel::MergeWithoutVoxelizing = false;
    if (TakePrefix(cursor, "[voxelize=false]")) voxel::MergeWithoutVoxelizing = true;
    if (TakePrefix(cursor, "[separate=true]")) voxel::MergeToSeparateVolumes = true;
    if (TakePrefix(cursor, "[separate=false]")) voxel::MergeToSeparateVolumes = false;
    if (TakePrefix(cursor, "[respectneg=true]")) voxel::RespectNegativeVolumes = true;
    if (TakePrefix(cursor, "[respectneg=false]")) voxel::RespectNegativeVolumes = false;
    if (TakePrefix(cursor, "[as_skin=true]")) voxel::MergeAsSkin = true;
    if (TakePrefix(cursor, "[as_skin=false]")) voxel::MergeAsSkin = false;
    if (TakePrefix(cursor, "[skin=")) {
        voxel::InSkinThickness = comms::ParseFloat(cursor);
        voxel::OutSkinThickness = 0;
        const char* close = std::strchr(cursor, ']');
        if (!close) return false;
        cursor = close;
    }
    MergeFile(TakeArgument(cursor));
    return true;
}

// The keywords of one position, in their test order; false when the whole
// interpretation ends.
bool KeywordsAt(const char*& cursor) {
    if (TakePrefix(cursor, "back:")) StartMenuBack(1);
    if (TakePrefix(cursor, "open:")) {
        // Its argument takes the ';': the pass ends here, and the skip
        // that follows eats the next character.
        OpenSceneOrPage(TakeArgument(cursor));
        return true;
    }
    if (TakePrefix(cursor, "ppp:")) ImportKeyword(cursor, PaintImport::PerPixel);
    if (TakePrefix(cursor, "mv:")) ImportKeyword(cursor, PaintImport::MicroVertex);
    if (TakePrefix(cursor, "ptex:")) ImportKeyword(cursor, PaintImport::Ptex);
    if (TakePrefix(cursor, "imagemesh:")) ui::ImportImageAsMesh();
    if (TakePrefix(cursor, "refmesh:")) ImportKeyword(cursor, PaintImport::Reference);
    if (TakePrefix(cursor, "vertexpaint:")) ui::ImportForVertexPainting();
    if (TakePrefix(cursor, "autopo:")) ui::ImportForAutoRetopo();
    if (TakePrefix(cursor, "surf:")) AllVisibleVolumesToSurface();
    if (TakePrefix(cursor, "repair:")) {
        const bool voxels = TakePrefix(cursor, "vox:");
        const bool shell = TakePrefix(cursor, "shell:");
        RepairImport(voxels, shell);
        if (TakePrefix(cursor, "bass:")) SelectVoxelMode(25);
        if (TakePrefix(cursor, "undercut:")) SelectVoxelMode(26);
    }
    if (TakePrefix(cursor, "activate:")) {
        const char* semi = std::strchr(cursor, ';');
        if (semi) {
            const size_t n = size_t(semi - cursor);
            if (n < kModeNameCapacity)
                ActivateVoxelModeByName(std::string(cursor, n).c_str());
            else
                comms::LogMessage("Command refused: a mode name of %zu characters", n);
            cursor = semi + 1;
        }
    }
    if (TakePrefix(cursor, "retopo:")) paint::ActivateToolByName("RetopoTool");
    if (TakePrefix(cursor, "retopopen:")) RetopoPenImport();
    if (TakePrefix(cursor, "uv:")) paint::ActivateToolByName("uv_mapper_tool");
    if (TakePrefix(cursor, "recentqx:")) OpenRecentScene();
    if (TakePrefix(cursor, "vox:")) {
        // The new sculpture's steps are no tool's.
        const voxel::StepsOfNoTool started;
        StartNewVoxelVolume();
        if (TakePrefix(cursor, "surf:")) CurrentVolumeToSurface();
        if (TakePrefix(cursor, "sphere:")) SphereAt(0, 0, 0, comms::ParseFloat(TakeArgument(cursor).c_str()), false);
        if (TakePrefix(cursor, "surf:")) AllVisibleVolumesToSurface();
        if (TakePrefix(cursor, "merge:") && !MergeKeyword(cursor)) return false;
        if (TakePrefix(cursor, "prim:")) {
            static const char* const kWords[] = {"cube", "cylinder", "sphere", "tube",
                                                  "cone", "ellipse",  "n-gon",  "gear"};
            for (const char* w : kWords)
                if (TakePrefix(cursor, w)) SelectPrimitiveShape(w);
        }
        if (TakePrefix(cursor, "[mapply]")) ApplyVoxelToolAlternate();
        if (TakePrefix(cursor, "[apply]")) ApplyVoxelTool();
        // The new sculpture is framed as an opened model is.
        if (voxel::CurrentVolume) voxel::FrameVolume(*voxel::CurrentVolume);
    }
    return true;
}

}  // namespace

namespace {

// Nothing to work on: no paint model, no sculpture with anything in it, no
// retopology mesh.
bool NothingOpen() {
    if (scene::AppScene.Faces.Count() > 0 || !retopo::RetopoMeshIsEmpty()) return false;
    voxel::VolumeObject* v = voxel::CurrentVolume;
    if (!v) return true;
    bool held = false;
    voxel::ForEachVolumeCell(*v, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
        held = held || (cell->flags & voxel::kCellInside) || (cell->mesh && cell->mesh->vertices.Count() > 0);
    });
    return !held;
}

void RunCommandText(const std::string& command);

}  // namespace

void InterpretCommandText(const std::string& command) {
    RunCommandText(command);
    // The clicked item is gone (or a dialog was answered meanwhile): the hint
    // is that of what now lies under the pointer.
    ui::RefreshHover();
    // A tile whose dialog was cancelled, or that opened nothing, leaves the
    // user in an empty view: the start menu comes back, unless the command
    // showed a page of its own.
    ui::BaseWidget* root = ui::InterfaceRoot();
    const bool menuShown = root && (root->FindChild("STARTMENU", false) || ui::StartWindow());
    if (!command.empty() && !menuShown && NothingOpen()) ShowStartMenu();
}

namespace {

void RunCommandText(const std::string& command) {
    StartMenuPageToReopen().clear();
    SaveStartMenuBools();
    const std::string text = command;
    if (!text.empty()) CloseStartMenu();
    const char* cursor = text.c_str();
    while (*cursor) {
        if (std::strncmp(cursor, "script:", 7) == 0) {
            const char* name = cursor + 7;
            if (std::strlen(name) >= kScriptNameCapacity) {
                comms::LogMessage("Command refused: a script file name of %zu characters", std::strlen(name));
            } else {
                DString source;
                source.LoadFromFile(name);
                RunScriptText(source.TextOr(""), "main");
            }
        } else if (LooksLikeScript(cursor)) {
            comms::LogMessage("Interpreting command: %s", cursor);
            RunScriptSnippet(cursor);
            return;
        }
        if (TakePrefix(cursor, "cmd:")) {
            const std::string name = TakeArgument(cursor);
            if (ui::BaseWidget* w = FindWidgetByName(name.c_str()))
                ClickWidget(w);
            else
                comms::LogMessage("Command failed: %s", name.c_str());
            continue;
        }
        if (!KeywordsAt(cursor)) return;
        if (*cursor) ++cursor;
    }
}

}  // namespace

void InterpretCommand() {
    ui::BaseWidget* w = ui::GetCurrentWidget();
    InterpretCommandText(w ? w->AuxText : std::string());
}

}  // namespace script
