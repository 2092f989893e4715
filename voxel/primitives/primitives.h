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
    int GetVariantIndex() override { return SubIndex; }
    // A pending cage size reloads the cage; the deformed surface is drawn;
    // a variant picked in the "SUBPRIM" list becomes the current entry of
    // the active mode.
    void DrawPreview() override;
    // The deformed surface subdivided until it holds about a third of its
    // area estimate times the detail level squared in vertices, merged.
    void MergeIntoVolume(VolumeObject* volume, int mode) override;
    // The loaded surface read again, the cage points put where the point
    // store keeps them.
    void ReloadShape() override;
    // The "SUBPRIM" list: the variants of this preset in the primitives list
    // (empty for a preset of one).
    void BuildVariantList() override;
    // The preset names and list indices, into another free-form shape only.
    void CopyIdentityTo(BasePrim& other) override;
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

protected:
    // The cage size of an axis that a reload keeps: the loaded lattice's
    // here, the user shape's own setting in CustomFFP.
    virtual int CageResolutionOfShape(int axis);
    virtual void OnCageReloaded() {}
    // The buttons' steps: an asked distance along the direction, an asked
    // factor on one half extent (or all three for -1), an asked angle in
    // radians about the axis through the centre.
    void MoveBy(const comms::cVec3& direction);
    void ScaleBy(int axis);
    void RotateAround(const comms::cVec3& axis);

public:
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
    // rebuild and drops the recorded subdivision. False.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
    // Reads the cage of the folder (its "Surface.obj", or a model file
    // named directly) on a lattice of the resolutions given.
    bool LoadCage(const char* folder, int resolutionX, int resolutionY, int resolutionZ);

protected:
    int CageResolutionOfShape(int axis) override;
    void OnCageReloaded() override;
};

// The number prompt of the shapes' buttons: the text input box at the
// pointer with the initial text; the typed number, or fallback when
// cancelled.
float AskPrimitiveNumber(const char* initial, float fallback);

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

// Appends to a list the shapes of a kind: 0 the primitives list (the nine
// built-in shapes, then the presets of "FreeFormPrimitives"), 1 the pose
// list ("PosePrimitives"), 2 the merge list ("MergePrimitives"). Each
// preset folder under "ToolsPresets/<kind>/Volume/" and ".../Surface/" is
// one entry, or one per variant sub-folder; nothing is loaded here. A
// built-in shape whose class is not registered is left out (logged).
void FillPrimitiveList(ClassArray<BasePrim>& list, int kind);
// The preset folders' listings are kept while the folders do not change;
// this lets every one be read again at the next build.
void ForgetPresetFolderListings();
constexpr int kBuiltInShapeCount = 9;
// The class names of the built-in shapes, in list order.
extern const char* const kBuiltInShapes[kBuiltInShapeCount];
// The three preset folder kinds, by list number.
extern const char* const kPresetKinds[3];
// The lists have been built once.
extern bool PrimitiveListsBuilt;
// How many times the lists have been built in this run.
extern int PrimitiveListBuilds;

// Gives a mesh the default "Object" entries when its named lists are empty.
void EnsureDefaultObjectEntries(comms::PolyMesh& mesh);
// A closed sphere of radius 1 about the origin, denser as the subdivision
// count grows (capped at a sane maximum).
void BuildUnitSphereMesh(comms::PolyMesh& mesh, int subdivisions);

// Puts the held primitive back into the list in place of the first entry
// that matches it (that entry is released with the holder); without such an entry
// the held primitive is released. The holder is empty afterwards.
void ReturnPrimitiveToList(ClassPtr<BasePrim>& holder, ClassArray<BasePrim>& list);

// An oriented box: the box primitive, the voxel tool's box handle (in the
// placer's object mode, carrying the transform of the merge object) and the
// box of the retopology tool's placement dialog. The box is its placer's
// (CP); the owner performs and clears the requests.
class CubPrim : public BasePrim {
    QUIL_REFLECTED(CubPrim)
public:
    CubPrim();

    // The centre as it was when the panel last asked which rows to show.
    comms::cVec3 ShownPos{0, 0, 0};
    CubePlacer CP;
    // Held for owners; the box itself leaves them empty.
    ClassPtr<BasePrim> Owned;
    ClassArray<BasePrim> OwnedList;
    // Set by "ResetSpace" and "ResetAxis"; the owner reacts and clears them.
    bool ResetSpaceRequest = false;
    bool AxesReset = false;
    // Only the position, scale, rotate and axis reset rows are shown.
    bool TransformOnly = false;
    // 1 local centre, 2 centre of mass, 3 bound centre, 4 main axis; the
    // owner performs it on its next step and sets 0.
    int32_t PivotRequest = 0;
    // The axis rows are shown.
    bool AxisDirectionShown = false;

    CubePlacer* GetPlacer() override { return &CP; }
    // "ToolsPresets//Cube.obj" along the axes times the half extents.
    void DrawPreview() override;
    void PushToPlacer() override;
    // The box refined to edges no longer than 1 / detail, merged through its
    // placement.
    void MergeIntoVolume(VolumeObject* volume, int mode) override;
    // 0x08 transform only, 0x53 object mode, else 0x81 or 0x101 by
    // AxisDirectionShown; +0x10000 while the current volume is in surface
    // mode. Takes ShownPos.
    int GetMemberMask() override;
    // The box laid out again, its attached object brought into line, Changed
    // raised; in LocalSpace (moving more than the gizmo) the centre returns
    // to ShownPos.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;

    // The closed box mesh of the merge (in box space, refined) and the
    // placement it merges with.
    void BuildMergeMesh(comms::PolyMesh& mesh, comms::cMat4& placement);
    // M (row vectors) applied to the box: in object mode the first, third
    // and fourth placement matrices become M x old; else an undo step and
    // the box's centre, axes and sides go through M.
    void ApplyTransform(const comms::cMat4& m);
    // R applied to the box: in object mode the same matrices become old x R
    // (a turn in world space); else as ApplyTransform.
    void ApplyRotation(const comms::cMat4& r);
    // The typed percentage over 100 (1 when cancelled) and the typed angle in
    // degrees (0 when cancelled), asked at the pointer.
    static float AskScaleFactor();
    static float AskAngle();

    // "X": the centre to the origin (in object mode moving only the gizmo).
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
    void ShowAxisDirection() { AxisDirectionShown = true; }
    void HideAxisDirection() { AxisDirectionShown = false; }
    void ResetSpace() { ResetSpaceRequest = true; }
    void ToLocalCenter() { PivotRequest = 1; }
    void ToCenterMass() { PivotRequest = 2; }
    void ToBoundCenter() { PivotRequest = 3; }
    void ToMainAxis() { PivotRequest = 4; }

    // The primitive undo step of the buttons, except in object mode.
    void PushUndo();

protected:
    void ScaleAlong(const comms::cVec3& factors);
    void RotateAbout(const comms::cVec3& axis);
};

// The voxel tool's transform gizmo: an axis between two pivots with a mode
// switch and the handles of the mode (move, rotate, scale) along it. A drag
// or typed values give a matrix the tool applies to the current volume. In
// free-form mode it edits a shape of its pose list through the shape's
// placer instead.
class StrightHandlers : public BaseClass {
    QUIL_REFLECTED(StrightHandlers)
public:
    StrightHandlers();
    ~StrightHandlers() override;

    // Part numbers: HoverPart 0 none, 1 mode switch, 2 first handle, 3
    // second handle, 4 pivot 1, 5 pivot 2, 6 third handle; DragPart is the
    // hover number minus 2, -1 while nothing is dragged.
    int32_t Mode = 0;  // 0 move, 1 rotate, 2 scale
    int32_t DragPart = -1;
    int32_t HoverPart = 0;
    float PressPos[2] = {0, 0};
    comms::cVec3 DragCurrent{0, 0, 0};
    comms::cVec3 DragStart{0, 0, 0};
    comms::cMat4 DragMatrix, CommittedMatrix, TotalMatrix;
    comms::cVec3 PivotPt1{0, 0, 0};
    comms::cVec3 PivotPt2{0, 50, 0};
    int32_t DragActive = 0;
    uint8_t Active = 0;     // shown and taking input (set by the voxel tool)
    uint8_t PivotOnly = 0;  // only the axis and its pivots
    uint8_t ShowAllMembers = 0;
    // The pointer was over a part at the last Process.
    bool hovered = false;
    bool enabled = false;
    float GizmoLength = 120;
    bool ScreenBased = true;
    bool ApplyToPivot2 = false;
    // The transform values; a drag or the panel sets them, every Process
    // turns them into DragMatrix.
    float DirectShift = 0;
    comms::cVec3 AbsoluteShift{0, 0, 0};
    float Spin = 0, Rotation = 0, Pitch = 0;
    float DirScale = 1, OvrScale = 1;
    bool UseFreeForm = false;
    int32_t FreeFormIndex = 0;
    ClassPtr<BasePrim> FreeForm;
    ClassArray<BasePrim> FreeFormList;
    // The merge list of free-form presets.
    ClassArray<BasePrim> MergeList;

    // The unit side vector kept facing the camera and the third vector (axis
    // x side), shared by all gizmos.
    static comms::cVec3 GizmoSide, GizmoThird;

    void ResetValues();
    void ResetMatrices();
    // The axis from p1 along the direction, of the length.
    void SetAxis(const comms::cVec3& p1, const comms::cVec3& direction, float length);
    void AlignToCamera();
    // Outside a drag the axis gets the gizmo length (a screen size with
    // ScreenBased); the side vectors are made square to it.
    void FitAxis();
    // A primary press: true when the gizmo took it.
    bool OnMouseDown();
    // The frame's step: drag, matrices, hover, draw.
    void Process();
    // DragMatrix from the transform values (axis, axis x side).
    void BuildDragMatrix(const comms::cVec3& axis, const comms::cVec3& sideCross);
    // The axis turned to +-X, +-Y, +-Z (keeping its side), or flipped.
    void ToX();
    void ToY();
    void ToZ();
    void FlipAxis();
    // The preset button pressed: its preset becomes the one edited.
    void SelectFreeForm();
    // The edited shape back into the pose list in place of its twin; the
    // edit slot empty.
    void StoreFreeForm();
    int GetMemberMask() override;
    // The reset of the gizmo's members returns the edited shape.
    void ResetMembers(void* a) override {
        (void)a;
        StoreFreeForm();
    }
    // The ray test of a part frame of a kind (the kind's mesh, or the
    // frame's bounding sphere).
    static float HitGizmoPart(const comms::cSeg& ray, const comms::cMat4& frame, int kind);
    static void DrawGizmoPart(const comms::cMat4& frame, uint32_t colour, int kind);

    // Empties the primitives, pose and merge lists, the current primitive
    // and the edit slot, and fills the three lists again.
    void BuildPrimitiveLists();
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

private:
    void FreeFormStep();
    void AxisTo(int axis);
};

}  // namespace voxel
