#pragma once
// RetopoTool: the tool of the "Retopo" room. It is the UV tool working on
// the retopology mesh: the same mesh record, pointer handling, drawing and
// undo, steered through its own work modes and their predicates, its scene
// chunk "RTP1" and store files of kind "Retopo", the status line with the
// mesh statistics, the selection painted by the brush, the exports of the
// mesh and its merges into the paint model.

#include <cstdint>
#include <string>

#include "retopo/uv/uv_map_tool.h"

namespace scene {
class PaintScene;
}

namespace voxel {
class VolumeObject;
}

namespace ui {
class TextMenu;
}

namespace retopo {

// The work mode of each entry of the mode list (its seventeen modes, the
// headings left out), and the order of Up/Down cycling.
extern const int ModeListOrder[17];
extern const int ModeCycleTable[14];

class RetopoTool : public UV_map_Tool {
    QUIL_REFLECTED(RetopoTool)
public:
    RetopoTool();

    static constexpr uint32_t kSceneChunkTag = 0x52545031u;  // "RTP1"

    // ---- framework answers
    float GetOrderKey() override { return 14.5f; }
    void OnActivate() override;
    void OnDeactivate() override;
    const char* GetHintKey() override { return "RetopoTool"; }
    // The mesh is built over the sculpture: the volumes are picked here.
    bool PicksVoxelSurface() override { return true; }
    const char* GetNameKey() override { return "RetopoTool"; }
    const char* GetRoomName() override { return "Retopo"; }
    paint::ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    int GetPenPanelState() override;
    int GetMenuState() override;
    bool ShowsTexturesMenu() override { return false; }
    bool ShiftPressConstrains() override { return GetWorkMode() == 12; }
    bool SnapsCursorToSurface() override { return true; }
    void GetObjectTransform(comms::cMat4* out) override;
    void GetFocusBounds(float out[6]) override;
    // The stroke mode keeps the pointer, as does a held placement gizmo.
    bool IsPointerOverHandle() override { return GetWorkMode() == 12 || UV_map_Tool::IsPointerOverHandle(); }

    // ---- modes
    Enumerator* GetModeList() override;
    int SetMode(int i) override;
    int GetModeIndex() override;
    // Moves the stored mode step places along ModeCycleTable; a mode that is
    // not in the table stays. Always true (the key is taken).
    bool CycleMode(int step);
    bool StepWorkMode(int step) override { return CycleMode(step); }
    bool PicksEdges() override;
    bool PicksVertices() override;
    bool PicksFaces() override;
    bool PreviewsEdgeRing() override;
    bool PreviewsEdgeLoop() override;
    bool KeepsSelection() override;
    bool IsAddPointsMode() override { return GetWorkMode() == 14; }
    bool IsAddCapsMode() override { return GetWorkMode() == 15; }
    // The brush paints: selection and UV modes.
    bool UsesBrush();

    // ---- state: the mesh record, then the drawn strokes
    void GetStoreKind(_str* kind, _str* extension) override;
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;
    uint32_t GetSceneChunkTag() override { return kSceneChunkTag; }
    void WriteSceneChunk(BinStream* stream) override;
    void ReadSceneChunk(BinStream* stream) override;
    // Reads the payload of the chunk or of a store file. A record that does
    // not read leaves a cleared mesh; false then.
    bool ReadToolState(BinStream& stream);

    // ---- status line and selection painting (retopo_status.cpp)
    void GetStatisticsLine(char* buffer, int capacity) override;
    void DoDab(float x, float y, float width, float height) override;
    // The point the view turns around (retopo_pick_point.cpp): the
    // sculpture under the pointer, else the retopology mesh's hovered
    // element, the last drawn stroke or the mesh's ray pick.
    void PickAt(float x, float y) override;

    // ---- exports (retopo_exports.cpp): each asks for a file first
    void ExportRawMesh();
    void ExportSelected();
    void ExportGroups();
    // The per-group export into the files path-without-extension + "_" +
    // group name + "." + extension; the faces' shown bytes are restored.
    void ExportGroupsTo(const char* path);

    // ---- merges into the paint model (retopo_merges.cpp)
    int MergeIntoScene(int mode);
    int MergeHullIntoScene(int mode);
    int MergePatchIntoScene(int ptex);
    int MergePatchIntoSceneDP();
    int MergeForDisplacement();
    int MergeForDPNM();

    // ---- pen panel and option bar (retopo_pen_panel.cpp)
    void BuildPenPanel() override;

    // ---- context commands (retopo_commands.cpp)
    // The command list of the stored mode, filled once per run; in the UV
    // modes (below 3) the "RTPUV" command buttons.
    Enumerator* GetCommandList() override;
    // Runs the entry at index among the list's numbered entries; the entry
    // is found by its text, so a list filled before a change of
    // ShowBetaTools still runs what it shows.
    void RunCommand(int index) override;
    // The command of that name (an entry text of the lists); false when no
    // command has it.
    bool RunCommandByName(const char* name);
    // The hide tool's commands; nothing while the tool is not active. Growing
    // and shrinking change one ring of faces and push no undo step.
    void OnUnhideObject() override;
    void OnInvertHide() override;
    void OnExpandHide() override;
    void OnContractHide() override;
    void OnDeleteHidden() override;
    // "SelectTriangles" 3, "SelectQuads" 4, "SelectNGons" 5 (more than 4
    // corners): the faces join the selection (Shift) or replace it, and the
    // tool selects and operates on faces.
    void SelectFacesByCornerCount(int kind);
    void ClearSelection();
    // "SnapRT": the selected vertices (selecting vertices in mode 13) or
    // every used vertex, snapped onto the sculpture in parallel.
    void SnapToSurface();
    // The voxel tool brackets a merge with these; one saved value, no nesting.
    void OverrideMergeSelectedOnly(bool value);
    void RestoreMergeSelectedOnly();

    // ---- import, placement and baking (retopo_placement.cpp)
    // Open dialog (folder key "OPENOBJ"), then the file is placed.
    void ImportRawMesh();
    void TransformSelection();
    void CloneSelection();
    void ExtrudeFree(bool place);
    // Extrudes and places the selection with the gizmo's second axis along
    // the mean normal of the selected faces; nothing when they cancel out.
    void ExtrudeAlongNormal();
    void SpinEdges();
    void SpinEdgesBack();
    void BevelEdges();
    // "seSelSharp": the crease angle dialog, then the sharp edges join the
    // edge selection.
    void SelectSharpEdgesCommand();
    void BakeTexture();
    // The import runs for the command interpreter: no hint, placement
    // accepted at once.
    bool QuietImport = false;

    // ---- room menu and popups (retopo_room_menu.cpp)
    int AddRoomMenus(ui::BaseWidget* bar, int count) override;
    void AddActiveMenuItems(ui::BaseWidget* menu, const char* menuName) override;

    // Not read by this tool; kept as the retopology default sets it.
    bool SecondFlag = true;
    ui::BaseWidget* PreviewWidget = nullptr;
    ui::BaseWidget* ModeMenuWidget = nullptr;
};

// The one retopology tool.
RetopoTool& GlobalRetopoTool();
// Enters it into the tool registry as "RetopoTool".
void RegisterRetopoTool();

// The selection's mirror images join it: faces, vertices and edges
// (nothing without symmetry).
void MirrorSelection(ClusteredMesh& mesh);

// The gizmo axes of the last ExtrudeAlongNormal: rows 0-2 are the axes
// a, n, b (tests).
extern comms::cMat4 LastExtrudeAxes;
// "Baking_parameters": the scan-depth dialog (RunScanDepthDialog), the
// mesh's wire switch kept.
void EditBakingParameters();
// A mesh without UV sets gets one named "Default".
void EnsureDefaultUVSet(ClusteredMesh& mesh);
// The entries of the "Retopo" menu, in order; none for a null menu. The
// Ptex merges only withPtex (the room passes whether the Ptex commands are
// offered: no "ToolsPresets/noptex.txt").
void BuildRetopoMenu(ui::TextMenu* menu, bool withPtex);
// The "RetopoGroups" popup: the floating groups panel, opened or closed.
void ToggleRetopoGroupsPanel();

// The merge toggles of the room's menu.
extern bool MergeSelectedOnly;
extern bool MergeCoarsedMesh;
// The merges bake each group's faces only from the volumes named as the
// group (the merge file's materials are "<group>_<UV set>").
extern bool UseNamesCorrespondence;
// The volume of the last layer "ExportProjectedQuads" processed.
extern voxel::VolumeObject* LastProjectedVolume;

// The model's vertices pushed offset / scale along their smooth normals;
// nothing for an offset of 0.
void OffsetSceneAlongNormals(scene::PaintScene& model, float offset, float scale);

// The status text of the mesh for the tool's state (the counters refreshed
// every 16th call), written into at most capacity bytes.
void FormatRetopoStatus(RetopoTool& tool, char* out, int capacity);
// The mesh save dialog: one filter per encodable codec, "obj" by default,
// starting in the folder remembered under key (else initialFolder); false
// on cancel.
bool RunMeshSaveDialog(const char* key, const char* initialFolder, std::string* path);
// The mesh open dialog: one filter per decodable codec, in the folder
// remembered under "OPENOBJ" (else the user data folder); false on cancel.
bool RunMeshOpenDialog(std::string* path);
// Saves a polygon mesh of the retopology mesh as a model file (the codec by
// the extension). The mesh's materials carry their UV set's name where a
// map would go; a text of a slot that names no file beside the model is
// left out of the file, so that nothing reading it asks for such a map.
bool SaveRetopoModelFile(comms::PolyMesh& mesh, const std::string& path);
// A group name made safe as part of a file name: "/", "\", ":" and ".."
// become "_".
_str SafeFilePart(const char* name);

// The occlusion that a normal-map bake left in the specular bytes of the
// model's normal layer, moved into the occlusion layer as opaque grey: the
// bytes above 127 average to 128 over the whole model (bytes unchanged
// when none is), and the specular bytes are emptied.
void NormaliseBakedOcclusion(scene::PaintScene& model, int normalLayer, int occlusionLayer);

// Every group of the retopology mesh has a voxel layer whose name begins
// its name; the message lists those without one.
int CheckGroupsCorrespondence();

}  // namespace retopo
