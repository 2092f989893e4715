/*
 * Asks the user what to fill, then runs one fill pass over every face of that choice. A command
 * rebuilds the list behind its dialog, turns the chosen value into a material, sub-object or
 * volume, and hands it to FillLayerPart. That function borrows the pen's global settings for the
 * pass, so a guard object must exist before the first of them changes and puts them back on
 * return. The pattern space and the modifier are set up before the writers run, since these read
 * them at each point.
 */
#include "paint/fill/fill_whole_area.h"

#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "paint/pens/pen_styles.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/fill/fill_preview.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "paint/fill/noise_tables.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"

namespace paint {

int LastHighlightedMaterial = -1;
int LastHighlightedObject = -1;

namespace {

scene::PaintScene& Scene() { return scene::AppScene; }

// The value of each "MTLLIST" entry's material.
std::vector<int>& MaterialOfValue() {
    // Outlives the dialog: the list builder fills it and ChooseFillMaterial translates the chosen
    // value through it.
    static std::vector<int> materials;
    return materials;
}

// The dialogs' per-frame highlight.
void MaterialCycle(int) { OnFillMaterialPicked(); }
void ObjectCycle(int) { OnFillObjectPicked(); }

// The temporary record exists only for the registration; the dialog edits the lasting record
// passed to it.
template <class T>
void RegisterDialogRecord() {
    T* temporary = new T();
    BaseClass::RegisterPrototype(temporary, nullptr);
    delete temporary;
}

// Everything a whole-area fill changes on the pen, put back on every way out.
class SavedPen {
public:
    // Takes the values as they are at construction, so it must be created before any of them is
    // changed.
    SavedPen()
        : depth_(ui::opt::GeneralPen.DeepDegree),
          radius_(ui::opt::GeneralPen.PenRadius),
          dabRadius_(Stroke.Radius),
          strokeMode_(StrokeMode) {}
    ~SavedPen() {
        // Only after UseShapeZero: RestorePenShape reads values that UseDefaultPenShape stored,
        // which would otherwise stem from an earlier use.
        if (shape_) RestorePenShape();
        // Back-face culling is switched on here whatever it was before, not restored to a saved
        // value.
        Stroke.CullBackfaces = true;
        // When the other tools share the fill's pattern, the modifier has to stay active after the
        // fill.
        if (!FillTool::UseInOtherTools) {
            ActiveFillModificator = nullptr;
            FillInTextureSpace = false;
        }
        ui::opt::GeneralPen.DeepDegree = depth_;
        ui::opt::GeneralPen.PenRadius = radius_;
        Stroke.Radius = dabRadius_;
        StrokeMode = strokeMode_;
    }
    SavedPen(const SavedPen&) = delete;
    SavedPen& operator=(const SavedPen&) = delete;
    void UseShapeZero() {
        UseDefaultPenShape();
        shape_ = true;
    }

private:
    float depth_, radius_, dabRadius_;
    int strokeMode_;
    bool shape_ = false;
};

}  // namespace

// Three samples of one lattice at shifted and stretched positions, so the components differ from
// each other. Subtracting 0.5 centres them: a sample of 0.5 means no shift.
comms::cVec3 NoiseJitter(float x, float y, float z) {
    PrepareNoiseTables();
    const NoiseLattice& n = NoiseVolume();
    return {n.Sample(x, y, z) - 0.5f, n.Sample(1.21f * x, y + 0.73f, z + 0.312f) - 0.5f,
            n.Sample(x + 0.234f, 1.123f * y, 1.134f * z + 0.234f) - 0.5f};
}

int BuildFillMaterialList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("MTLLIST");
    e->Clear();
    std::vector<int>& materials = MaterialOfValue();
    materials.clear();
    ClassArray<scene::OneMaterial>& list = Scene().Materials;
    for (int i = 0; i < list.Count(); ++i) {
        const scene::OneMaterial* m = list[i];
        e->Add((std::string("#") + (m ? m->Name.c_str() : "")).c_str(), int(materials.size()));
        materials.push_back(i);
    }
    return int(materials.size());
}

// Volume values start at -2 to keep -1 free for "any object": volume 0 is -2, volume 3 is -5.
int BuildFillObjectList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("OBJSLIST");
    e->Clear();
    int count = 0;
    ClassArray<scene::OneSubObject>& objects = Scene().SubObjects;
    for (int i = 0; i < objects.Count(); ++i, ++count) {
        const scene::OneSubObject* o = objects[i];
        e->Add((std::string("#") + (o ? o->Name.c_str() : "")).c_str(), i);
    }
    if (ui::ShowVoxelsInPaintRoom && ui::opt::ShowBetaTools) {
        for (int i = 0; i < voxel::VolumeList.Count(); ++i, ++count) {
            const voxel::VolumeObject* v = voxel::VolumeList[i];
            const std::string text = "#(" + std::to_string(i + 1) + ") " + (v ? v->name.c_str() : "");
            e->Add(text.c_str(), -2 - i);
        }
    }
    return count;
}

bool ChooseFillMaterial(int* material) {
    RegisterDialogRecord<SelMtl2>();
    const int count = BuildFillMaterialList();
    if (count == 0) return false;
    SelMtl2& choice = FillMaterialChoice();
    // A remembered choice may no longer fit the rebuilt list; it then falls to the last entry, so
    // with 3 materials -1 becomes 2.
    if (choice.MATERIAL < 0 || choice.MATERIAL >= count) choice.MATERIAL = count - 1;
    if (ui::ShowModalDialog("SEL_MTL_FILL_HEADER", "SEL_MTL", ui::DialogButtonsOkCancel, 0, &choice, nullptr,
                            MaterialCycle) != 1)
        return false;
    const std::vector<int>& materials = MaterialOfValue();
    if (choice.MATERIAL < 0 || choice.MATERIAL >= int(materials.size())) return false;
    if (material) *material = materials[size_t(choice.MATERIAL)];
    return true;
}

bool ChooseFillObject(int* object) {
    // A cancelled dialog leaves -1 behind, which FillLayerPart takes as any object, so callers
    // must check the result first.
    if (object) *object = -1;
    RegisterDialogRecord<SelObj2>();
    if (BuildFillObjectList() > 1) {
        SelObj2& choice = FillObjectChoice();
        if (ui::ShowModalDialog("SEL_OBJ_FILL_HEADER", "SEL_OBJ", ui::DialogButtonsOkCancel, 0, &choice, nullptr,
                                ObjectCycle) != 1)
            return false;
        if (object) *object = choice.OBJECT;
        return true;
    }
    if (object) *object = 0;
    return true;
}

void FillLayerPart(int material, int object) {
    // Called for its side effect alone; the jitter itself is dropped.
    NoiseJitter(0.0f, 0.0f, 0.0f);
    scene::PaintScene& s = Scene();
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        return;
    }
    // Everything changed on the pen from here on is undone when this goes out of scope.
    SavedPen saved;
    // An active invert turns the depth around for this pass only.
    if (IsInvertActive()) ui::opt::GeneralPen.DeepDegree = -ui::opt::GeneralPen.DeepDegree;
    const float r = CurrentPenStyleIndex != 0 ? 20.0f : 7.0f;
    ui::opt::GeneralPen.PenRadius = r;
    Stroke.Radius = r;
    StrokeMode = 2;
    // Without the flag, anisotropy counts only in lines mode.
    SetupPatternSpace(false);

    Stroke.CullBackfaces = false;
    // The result says whether the pattern is mapped by texture coordinates, not whether a modifier
    // is active.
    FillContext.TexturePositions = ActivateFillModificator();
    const bool freeze = GetFillTool().FillWithFreeze;
    FillContext.FreezeMode = freeze;
    saved.UseShapeZero();

    GatherObjectFaces(material, object);
    // A volume entry fills that volume alone; a sub-object no volume.
    const int volumes = object == -1 ? -1 : (object <= -2 ? -2 - object : -2);
    // For the volume argument, object -1 gives -1, sub-object 3 gives -2 and value -4 gives volume
    // 2.
    if (freeze)
        RunModificatorOnWholeFaces(FillPointFreeze, false, volumes);
    else
        RunModificatorOnWholeFaces(FillPointColor, ui::opt::EnableChannels[0], volumes);
}

// ---------------------------------------------------------------------------
// The commands

void FillTool::ApplyToAll() {
    // Tested before the question, so the user does not confirm a fill that cannot run.
    if (CurrentLayerIsHidden(Scene())) {
        ui::WarnInvisibleLayer();
        return;
    }
    if (ui::ShowModalDialog("FILL_QUEST", "FILL_THE_WHOLE_LAYER", ui::DialogButtonsYesNo, 0) == 1)
        FillLayerPart(-1, -1);
}

void FillTool::ApplyToMaterial() {
    LastHighlightedMaterial = -1;
    int material = -1;
    if (ChooseFillMaterial(&material)) FillLayerPart(material, -1);
    // Runs after a cancel too, as the open dialog may have changed the highlighted material.
    InvalidateFillPreview();
}

void FillTool::ApplyToObject() {
    LastHighlightedObject = -1;
    // With a single sub-object and no volume there is nothing to choose, so the command becomes
    // the whole-layer fill with its own question.
    if (Scene().SubObjects.Count() > 1 || voxel::VolumeList.Count() > 0) {
        int object = -1;
        if (ChooseFillObject(&object)) FillLayerPart(-1, object);
    } else {
        ApplyToAll();
    }
    InvalidateFillPreview();
}

}  // namespace paint
