#pragma once
// The shape records the voxel tool places as primitives, the primitive list
// of its options panel and the primitive being edited. This holds the part of
// the shapes the tool's settings upkeep uses; the shapes themselves, their
// placers and the preset folders join it with the primitives.

#include <cstdint>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "comms/core/str.h"
#include "voxel/primitives/placers.h"
#include "voxel/settings/tables.h"

namespace comms {
class BaseMesh;
class PolyMesh;
}  // namespace comms
namespace scene {
class BasicUndoMaker;
}

namespace voxel {

class VolumeObject;

// The base of every shape the primitives mode places: where it is, how large
// and how turned (in the parameters of the placer it embeds), its preview
// and its merge into a volume. The placement road drives the current shape
// through the first twelve virtual operations below, in this order.
class BasePrim : public BaseClass {
public:
    static constexpr const char* kClassName = "BasePrim";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new BasePrim(); }

    int32_t GeneralIndex = 0;  // position among the built-in shapes and preset folders
    int32_t BaseIndex = 0;     // list index of the first entry of the shape's preset group
    int32_t SubIndex = 0;      // variant within the preset group
    int32_t CurIndex = 0;      // the shape's own list index

    // "BasePrim::DetailsLevel": the tessellation detail of every shape; read
    // through GetPrimDetailsLevel.
    static float DetailsLevel;
    // The preview is not drawn (a shape restored by the gizmo's undo step).
    uint8_t Hidden = 0;
    // Cleared at construction; no shape reads it.
    uint8_t SpareFlag = 0;
    _str Name;

    // 1. The placer that edits the shape; none for a shape without one.
    virtual WidgetsScheme* GetPlacer() { return nullptr; }
    // 2. The shape's preview drawn for the frame.
    virtual void DrawPreview() {}
    // 3. The placer's handles take the shape's parameters (after an undo
    // step).
    virtual void PushToPlacer() {}
    // 4. Merges the shape into the volume: mode 0 adds, 1 and 2 cut.
    virtual void MergeIntoVolume(VolumeObject* volume, int mode) { (void)volume, (void)mode; }
    // 5. The key of the shape's preset and of its options-panel button:
    // "prm_" followed by the class name.
    virtual void GetPresetKey(comms::cStr& out);
    // 6. The variant's part of the key; none for most shapes.
    virtual void GetPresetSubKey(comms::cStr& out) { out.Set(""); }
    // 7. The variant picked within the preset group.
    virtual int GetVariantIndex() { return 0; }
    // 8. Lists the variants of the preset group.
    virtual void BuildVariantList() {}
    // 9. Reads the shape's stored geometry again (after an undo step).
    virtual void ReloadShape() {}
    // 10. The shape merges as a closed mesh (a sphere outside surface mode
    // is stamped instead).
    virtual bool MergesAsMesh() { return true; }
    // 11. The four list indices into the other shape.
    virtual void CopyIdentityTo(BasePrim& other);
    // 12. The caption of the shape's group of buttons.
    virtual const char* GetGroupName() { return ""; }

    // The shape gets no button in the options panel.
    virtual bool HasNoButton() { return false; }
    // Two primitives match when their names are equal.
    virtual const char* GetPrimitiveName() { return GetClassName(); }
    // Takes over another primitive of the same class: its stored settings
    // and list indices.
    virtual void CopyPrimitive(BasePrim& from);
    // The primitive leaves the list to be edited.
    virtual void OnLeaveList() {}
    // The primitive becomes the one being edited, and its placer follows it.
    virtual void OnActivated() {}
    virtual void UpdatePlacer() {}

    // The same preset key and sub key.
    bool IsSameShape(BasePrim& other);
    // The preview draw of every shape: nothing while Hidden; else the mesh
    // through "raw" in two grey passes, depth test off (0.3, alpha 0.3) and
    // on (0.5, alpha 0.7).
    void DrawPreviewMesh(comms::BaseMesh* mesh, const comms::cMat4& transform);
    // One frame of the shape's placer: its handles dragged, picked and
    // drawn, then the shape's parameters read back from them.
    void ProcessPlacer();
    // A primary press offered to the shape's placer; true when it grabbed a
    // handle.
    bool PlacerPress();
    // The key offered to the shape's placer (Space types the value of a
    // dragged handle); true when it took the key.
    bool PlacerKey(int key);
    // The shape's placer reports a handle under the pointer.
    bool PlacerHovered();
};

// DetailsLevel repaired on every read (0 to 1, below 0.01 to 0.01, above 32
// to 32); the repaired value while the current volume is in surface mode,
// else 1.
float GetPrimDetailsLevel();
// A current volume exists and is in surface mode.
bool IsCurrentVolumeInSurfaceMode();

// One row of the free-form point editor: the point's index (not stored)
// and its position ("Pt.x", "Pt.y", "Pt.z", shown as one row of three).
class Pt3D : public BaseClass {
    QUIL_REFLECTED(Pt3D)
public:
    int32_t Row = 0;
    float x = 0, y = 0, z = 0;
};

// The primitive being placed merged into the current volume (merge mode 0
// adds, 1 and 2 cut) and the changed cells' bounds recorded; nothing
// without a current primitive or volume.
void ApplyCurrentPrimitive(int mode);

// A shape whose cage of control points is subdivided into a smooth shape.
// Its reflected members show the shape's settings; which of them exist at a
// moment is decided by GetMemberMask: 1 frame gizmo, 2 position and axes, 4
// size, 8 shape, 0x10 inner radius, 0x20 thickness, 0x400 fitting, 0x800
// whole-shape transform, 0x1000 second gizmo, 0x10000 detail level.
class FreeFormPrim : public BasePrim {
    QUIL_REFLECTED(FreeFormPrim)
public:
    _str ffName;     // the cage's preset
    _str ffSubName;  // its variant
    FreeFormPlacer CP;
    uint8_t resetSpaceRequest = 0;
    uint8_t toLocalCentreRequest = 0;
    // The frame is being edited in the frame dialog.
    uint8_t frameEdit = 0;
    int32_t SubPrim = 0;  // the variant picked in the "SUBPRIM" list

    // "ff" followed by the preset; the sub key is the variant.
    void GetPresetKey(comms::cStr& out) override;
    void GetPresetSubKey(comms::cStr& out) override;
    // A variant (SubIndex not 0) gets no button of its own.
    bool HasNoButton() override { return SubIndex != 0; }
    // "Surfaces" for an open surface, else "FreeForm".
    const char* GetGroupName() override { return CP.IsSurf ? "Surfaces" : "FreeForm"; }
    FreeFormPlacer* GetPlacer() override { return &CP; }
    void PushToPlacer() override;
    int GetMemberMask() override;
    // Any member: the box is set again from the stored values, the placer
    // accumulates the change and is marked for rebuilding. True.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;

    // The cage box back to its start: world axes, centre at the origin,
    // half sizes 50.
    void ResetFrame();
    // "ResetAxis": world axes, centre and sizes kept. "ResetPosition": the
    // centre at the origin. "ResetSize": half sizes 50. Each writes an undo
    // step of the primitive first.
    void ResetAxis();
    void ResetPosition();
    void ResetSize();
    // "ResetSpace", "ToLocalCenter": requests that the primitive code carries
    // out on its next update.
    void ResetSpace() { resetSpaceRequest = 1; }
    void ToLocalCenter() { toLocalCentreRequest = 1; }
    // The buttons of the primitive code: the shape reset, the numeric point
    // editor, the stored points restored, and moving, scaling and turning
    // the whole shape by an entered amount.
    void ResetPrim();
    void EditPoints();
    void ResetPoints();
    void MoveX();
    void MoveY();
    void MoveZ();
    void Scale();
    void ScaleX();
    void ScaleY();
    void ScaleZ();
    void Rotate();
    void RotateX();
    void RotateY();
    void RotateZ();
    // "Fit": the cage box refitted along its axes around the marked surface
    // (voxel/data/cage_fit.cpp); an undo step first.
    void Fit();
    // "Fit2": the frame reset, new axes from the direction in which the
    // marking grows, then the fit; false (the frame left reset) when no
    // marked vertex counts.
    bool Fit2();
    void Fit2Command() { Fit2(); }
    // Selects the cage handles of the shape's placer whose window position
    // lies inside the current selection mask, or deselects them while Ctrl
    // is held; the connector handles keep their selection.
    void SelectHandlesInMask();
};

// A free-form shape of the user's own, kept in a folder with "/Cage.txt"
// and "/Params.txt", on a lattice of CageX x CageY x CageZ points.
class CustomFFP : public FreeFormPrim {
    QUIL_REFLECTED(CustomFFP)
public:
    CustomFFP();
    // The cage globals and the smoothing global as this shape last saw them.
    int32_t seenCage[3];
    bool seenSmooth;
    // "SmoothPrimitive": the cage is subdivided smoothly.
    static bool SmoothPrimitive;
    // A cage global that changed is clamped to 2 .. 8 and becomes this
    // shape's cage size on that axis; a changed smoothing setting asks for a
    // rebuild (and, switched on, drops the recorded subdivision). False.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
    // Reads the cage of the folder at the lattice resolutions given.
    bool LoadCage(const char* folder, int resolutionX, int resolutionY, int resolutionZ);
};

// The lattice resolutions of a user cage ("CageX", "CageY", "CageZ"; 2
// each by default).
extern int CageResolution[3];
// The user free-form shape waiting to be taken into the list (a folder
// name; empty when none), and the one taken last.
extern std::string PendingCustomPrimitive;
extern std::string LastCustomPrimitive;

// Brings the pending primitive (CurrentPrimitive) into the list: it takes
// the place of the first entry that matches it, and is released with what it
// replaced. In tool mode 38 the primitive being edited stays pending while
// the list holds a fresh copy of it; a pending user shape replaces the
// user shapes of the list and becomes current.
void ApplyPendingPrimitive();

// The undo step of the primitive being placed ("VPRM"): written before the
// primitive or the selection of its handles changes, in mode 38 for the held
// primitive and in mode 16 for the transform gizmo's free-form shape;
// nothing in other modes or with an empty holder.
struct PrimitiveUndo {
    static void Write();
};
// The undo store's maker of "VPRM" steps.
scene::BasicUndoMaker* NewVoxPrimUndo();

// The per-frame step of the primitives: the held primitive agrees with the
// list's current entry (ApplyPendingPrimitive), and in mode 38 the held
// shape draws its preview and runs its placer.
void PrimitivePlacerFrame();

// The primitives of the options panel, in button order.
extern ClassArray<BasePrim> PrimitiveList;
extern int CurrentPrimitiveIndex;
// The model file of the custom primitive; empty while a built-in one is used.
extern std::string CustomPrimitiveModel;
// The copy of a primitive that the placing gizmo and its undo record work on.
extern ClassPtr<BasePrim> CurrentPrimitive;

// Fills the primitive list with the built-in shapes and the preset folders
// of a kind (0: the shapes of the options panel).
void FillPrimitiveList(int kind);
// Appends the free-form presets of the kind's preset folders ("Volume"
// before "Surface") to the list the kind fills.
void AppendPresetPrimitives(int kind);

// Gives a mesh the default "Object" entries when its named lists are empty.
void EnsureDefaultObjectEntries(comms::PolyMesh& mesh);
// A closed sphere of radius 1 about the origin, denser as the subdivision
// count grows (capped at a sane maximum).
void BuildUnitSphereMesh(comms::PolyMesh& mesh, int subdivisions);

// Puts the held primitive back into the list in place of the first entry
// that matches it (that entry is released with the holder); without such an entry
// the held primitive is released. The holder is empty afterwards.
void ReturnPrimitiveToList(ClassPtr<BasePrim>& holder, ClassArray<BasePrim>& list);

// An oriented box: the box primitive, the voxel tool's box handle (placed
// with the primitive and instance modes) and the box of the move, scale and
// rotate gizmos of other tools. The box is its placer's (CP); the owner
// reads and clears the requests.
class CubPrim : public BasePrim {
    QUIL_REFLECTED(CubPrim)
public:
    CubPrim();

    // The box handle's own state, read by the voxel tool and its undo step.
    comms::cVec3 position{0, 0, 0};   // "GizmoX", "GizmoY", "GizmoZ"
    comms::cVec3 size{1, 1, 1};
    comms::cVec3 orientation{0, 0, 1};
    comms::cMat4 matrix;
    uint8_t enabled = 0;
    uint8_t active = 0;   // the handle is being used

    CubePlacer CP;
    // The centre as it was when the panel last asked which rows to show.
    comms::cVec3 savedCentre{0, 0, 0};
    // Held for owners; the shapes themselves leave them empty.
    ClassPtr<BasePrim> Owned;
    ClassArray<BasePrim> OwnedList;
    uint8_t resetSpaceRequest = 0;
    // 1 local centre, 2 centre of mass, 3 bound centre, 4 main axis.
    int32_t pivotRequest = 0;
    uint8_t compact = 0;     // only the position row is shown
    uint8_t axisDetail = 0;  // the axis rows and the scale and turn buttons are shown

    CubePlacer* GetPlacer() override { return &CP; }
    // "ToolsPresets//Cube.obj" along the axes times the half extents.
    void DrawPreview() override;
    void PushToPlacer() override;
    // The box refined to edges no longer than 1 / detail, merged through its
    // placement.
    void MergeIntoVolume(VolumeObject* volume, int mode) override;
    int GetMemberMask() override;
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;

    // The closed box mesh of the merge (in box space, refined) and the
    // placement it merges with.
    void BuildMergeMesh(comms::PolyMesh& mesh, comms::cMat4& placement);
    // Applies a scale or turn about the centre: to the box, or in the
    // frozen-frame mode to the placer's accumulated matrices.
    void ApplyTransform(const comms::cMat4& t);

    // "X": the centre to the origin (a frozen gizmo moves only its handles).
    void CentreToOrigin();
    void ResetPosition();
    void ResetAxis();
    void ResetSize();
    void Scale();
    void ScaleX();
    void ScaleY();
    void ScaleZ();
    void Rotate();
    void RotateX();
    void RotateY();
    void RotateZ();
    void ShowAxisDirection() { axisDetail = 1; }
    void HideAxisDirection() { axisDetail = 0; }
    void ResetSpace() { resetSpaceRequest = 1; }
    void ToLocalCenter() { pivotRequest = 1; }
    void ToCenterMass() { pivotRequest = 2; }
    void ToBoundCenter() { pivotRequest = 3; }
    void ToMainAxis() { pivotRequest = 4; }

protected:
    // The undo step the buttons write first, except for a frozen gizmo.
    void WriteButtonUndo();
    void ScaleAlong(const comms::cVec3* axis);
    void RotateAbout(const comms::cVec3& axis);
};

// The number prompts of the shapes' buttons, asked at the pointer: the
// typed number, or the default when cancelled ("1.0" gives 1, "0.0" gives 0);
// the percentage prompt ("100.0") answers the fraction (1 when cancelled).
float PromptFactor();
float PromptAngle();
float PromptPercentage();

// The voxel tool's transform gizmo: the pose list and its edit slot.
class StrightHandlers : public BaseClass {
public:
    static constexpr const char* kClassName = "StrightHandlers";
    const char* GetClassName() const override { return kClassName; }
    StrightHandlers() {
        FreeFormList.SetParent(this);
        FreeForm.SetParent(this);
    }

    ClassArray<BasePrim> FreeFormList;
    ClassPtr<BasePrim> FreeForm;
    // The gizmo is shown and enabled; it reports the pointer over it.
    bool shown = false;
    bool enabled = false;
    bool hovered = false;
    // The gizmo edits the free-form shape of its edit slot instead of
    // showing its axis.
    bool UseFreeForm = false;

    // Space during a drag types the exact value; true when the key was
    // taken.
    bool OnKey(int key);
    // The selection stroke's dab (window x, y, radius, pressure, passed on
    // unused): in free-form mode the cage handles of the edited free-form
    // shape inside the stroke's area are selected.
    void SelectByStroke(float x, float y, float radius, float pressure);
    // Places the gizmo at the point, its axis towards the second point with
    // the length size (world space); a second point on the first keeps the
    // axis' direction.
    void PlaceAt(const comms::cVec3& point, const comms::cVec3& toward, float size);
};

}  // namespace voxel
