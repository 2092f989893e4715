// What an edit of a layer, material or sub-object in a panel does to the
// faces of the scene.

#include <cstring>

#include "app/input/input_queries.h"
#include "paint/layers/layers.h"
#include "scene/model/cell_bounds.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/layer_commands.h"

namespace scene {

namespace {

// The elements that were visible before one was shown alone: empty while no
// element is shown alone; otherwise a null marker, then those elements.
DynArray<OneMaterial*> MaterialSoloList;
DynArray<OneSubObject*> SubObjectSoloList;

bool Locked(const OneMaterial* m) { return m && m->Locked; }
bool Locked(const OneSubObject* o) { return o && o->Locked; }

template <class T>
T* ElementAt(ClassArray<T>& list, int i) {
    return i >= 0 && i < list.Count() ? list[i] : nullptr;
}

// A face is paintable exactly when neither its sub-object nor its material is
// locked (an index naming no element counts as unlocked).
void SetPaintable(PaintScene& s, FacePatch& f) {
    f.Paintable = !Locked(ElementAt(s.SubObjects, f.SubObject)) && !Locked(ElementAt(s.Materials, f.Material));
}

template <class T>
bool InList(const DynArray<T*>& list, const T* element) {
    for (const T* e : list)
        if (e == element) return true;
    return false;
}

// The shared body of the material and sub-object hooks; field names the face
// member that refers to elements of this kind.
template <class T>
bool ApplyElementChange(ClassArray<T> PaintScene::*listOf, uint16_t FacePatch::*field, DynArray<T*>& solo, T& element,
                        const char* member, bool alt) {
    PaintScene& s = *CurrentPaintScene;
    ClassArray<T>& list = s.*listOf;
    int p = -1;
    for (int i = 0; i < list.Count() && p < 0; ++i)
        if (list[i] == &element) p = i;
    if (p < 0) return true;

    if (!member || std::strcmp(member, "Visible") != 0) {
        for (FacePatch& f : s.Faces)
            if (f.*field == p) SetPaintable(s, f);
        return true;
    }
    if (alt) {
        element.Visible = true;
        if (solo.Count() > 0) {
            for (int i = 0; i < list.Count(); ++i)
                if (list[i]) list[i]->Visible = InList(solo, list[i]);
            solo.Free();
        } else {
            solo.Add(nullptr);
            for (int i = 0; i < list.Count(); ++i)
                if (list[i] && list[i]->Visible) solo.Add(list[i]);
            for (int i = 0; i < list.Count(); ++i)
                if (list[i] && i != p) list[i]->Visible = false;
        }
    }
    for (FacePatch& f : s.Faces) {
        if (const T* e = ElementAt(list, f.*field)) f.Visible = e->Visible ? 1 : 0;
        SetPaintable(s, f);
    }
    UniHash<UniKey3, CellDrawEntry*>::Iterator it;
    s.CellDrawEntries.Begin(it);
    while (CellDrawEntry** e = s.CellDrawEntries.NextValue(it))
        if (*e) (*e)->Built = 0;
    CellBoundsStale = true;
    s.CreateMeshes();
    return true;
}

}  // namespace

bool ApplyMaterialChange(OneMaterial& material, const char* member, bool alt) {
    return ApplyElementChange(&PaintScene::Materials, &FacePatch::Material, MaterialSoloList, material, member, alt);
}

bool ApplySubObjectChange(OneSubObject& subObject, const char* member, bool alt) {
    return ApplyElementChange(&PaintScene::SubObjects, &FacePatch::SubObject, SubObjectSoloList, subObject, member,
                              alt);
}

bool OneMaterial::OnMemberChanged(void*, void*, void*, void* member) {
    return ApplyMaterialChange(*this, static_cast<const char*>(member), app::IsAltPressed());
}

bool OneSubObject::OnMemberChanged(void*, void*, void*, void* member) {
    return ApplySubObjectChange(*this, static_cast<const char*>(member), app::IsAltPressed());
}

bool OneLayerInfo::OnMemberChanged(void*, void*, void*, void* member) {
    const char* name = static_cast<const char*>(member);
    if (!name || std::strcmp(name, "Name") != 0) paint::RecompositeLayer(AppScene, LayerID);
    ui::NoteLayerRecordEdit(*this);
    return false;
}

}  // namespace scene
