/*
 * Describes the scene's element records to the reflection layer and carries out the commands their
 * panels offer. Each member block first warms up the value handlers, then sets the pending flags
 * directly before the registration they are meant for, because a handler's first lookup would wipe
 * them. The delete commands of materials and sub-objects turn the record into its index in the
 * application scene, ask the user, and pass that index to DeleteElementFaces. Texture set entries
 * refer to materials by index, and the "MTLTYPE" list built at the end gives those indices
 * readable names.
 */
#include "scene/model/elements.h"

#include <cstdio>

#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/ptex_occupancy.h"
#include "comms/io/meshmaterial.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/scene_list_panels.h"

namespace scene {

namespace {

// Looks the value handlers up before any flag is pending: a first lookup
// registers the handler's prototype, which resets pending flags.
void PrepareHandlers() {
    // These are the value types registered in this file. A block that starts using another type
    // needs its lookup here, or the first registration could lose its flags.
    GetTypeHandler<_str>();
    GetTypeHandler<_bool>();
    GetTypeHandler<_int>();
    GetTypeHandler<_float>();
    GetTypeHandler<_index>();
    GetTypeHandler<Delimiter>();
}

// The pending registration flags, by position: 1 list, 2 hidden in panels,
// 3 static storage, 4 not saved.
void PendingFlags124(bool f1, bool f2, bool f4) {
    // Flag 3 keeps its value. The other three are overwritten, so passing false also clears one
    // that was set earlier.
    PendingMemberFlags& p = PendingFlags();
    p.listFlag = f1;
    p.hiddenInPanel = f2;
    p.noSave = f4;
}

// A separator line, registered with flags 3 and 4.
void AddDelimiter(BaseClass* owner, const char* name) {
    // All separators register the one shared GlobalDelimiter object, not storage inside the owner,
    // hence the static flag.
    SetPendingStatic();
    SetPendingNoSave();
    ::RegisterMember<Delimiter>(owner, &GlobalDelimiter(), name);
}

template <class T>
void AddCommand(T* owner, const char* name, void (T::*function)()) {
    // One command object per class, kept with the member table; its storage
    // is the record itself, on which the command runs.
    auto* command = new _method<T>(owner, function);
    owner->RegisterMember(owner, command, owner, name, nullptr, owner->GetClassName(), 0, -1);
}

// Asks before deleting the faces of element `index` of the application
// scene; kind 0 materials, 1 sub-objects.
void AskAndDeleteFaces(int kind, int index, const char* textKey) {
    // IndexIn gives -1 for a record that is not in the application scene; the user is then not
    // asked at all.
    if (index < 0) return;
    // Only an explicit "Yes" deletes; a closed dialog keeps the element.
    if (ui::ShowModalDialog("NOT_UNDOABLE", textKey, ui::DialogButtonsYesNo, 0) != 1) return;
    DeleteElementFaces(kind, index);
    if (kind == 0)
        ui::RebuildMaterialsPanel();
    else
        ui::RebuildSubObjectsPanel();
}

template <class T>
int IndexIn(ClassArray<T>& array, const T* element) {
    // Compares addresses, so two records with equal contents stay distinct.
    for (int i = 0; i < array.Count(); ++i)
        if (array[i] == element) return i;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// OneMaterial

OneMaterial::~OneMaterial() {
    // Both objects are owned, and either may be null. The destructor stands here because the
    // header only forward-declares cMeshMaterial, and deleting it needs the full type.
    delete Attached;
    Attached = nullptr;
    delete SourceMaterial;
    SourceMaterial = nullptr;
}

QUIL_MEMBERS(OneMaterial)
PrepareHandlers();
// Name is registered twice: here under its own name, saved but hidden in panels, and further down
// under an empty label, shown but not saved. The panel can thus edit it without a second copy
// being saved.
PendingFlags124(false, true, false);
QUIL_STR_MEMBER(Name);
AddDelimiter(this, "4");
QUIL_MEMBER(_bool, Visible);
QUIL_MEMBER(_bool, Locked);
AddCommand(this, "&OneMaterial::DeleteElm", &OneMaterial::DeleteElm);
PendingFlags124(false, false, true);
::RegisterMember<_str>(this, &Name, "");
// From here to RTIndex the members are saved but hidden. The flags are set again before each one
// and must stay paired with it.
PendingFlags124(false, true, false);
QUIL_STR_MEMBER(TexName);
PendingFlags124(false, true, false);
QUIL_MEMBER(_bool, UseLimitAngle);
PendingFlags124(false, true, false);
QUIL_MEMBER(_float, LimitAngle);
PendingFlags124(false, true, false);
QUIL_MEMBER(_int, RTIndex);
QUIL_MEMBERS_END

void OneMaterial::DeleteElm() {
    AskAndDeleteFaces(0, IndexIn(AppScene.Materials, this), "DELETE_MATERIAL");
}

// ---------------------------------------------------------------------------
// OneMtlInUVSet, RTUVSet

QUIL_MEMBERS(OneMtlInUVSet)
PrepareHandlers();
AddDelimiter(this, "2433");
AddDelimiter(this, "*MtlIndex");
// Edited as a choice from the list RebuildMaterialTypeList fills, so the stored number is a
// position in Materials.
AddIndexMember(&MtlIndex, "$MtlIndex", "MTLTYPE");
AddCommand(this, "&OneMtlInUVSet::DeleteUVMtl", &OneMtlInUVSet::DeleteUVMtl);
QUIL_MEMBERS_END

void OneMtlInUVSet::DeleteUVMtl() {
    auto* list = dynamic_cast<ClassArray<OneMtlInUVSet>*>(parent);
    if (!list) return;
    int i = IndexIn(*list, this);
    // The entry is gone after this call, so nothing that touches its members may follow.
    if (i >= 0) list->RemoveMember(i);  // deletes this entry
}

QUIL_MEMBERS(RTUVSet)
PrepareHandlers();
QUIL_STR_MEMBER(Name);
// The registered name differs from the field's; a lookup by name has to use this one.
AddMember<_int>(&TexSizeX, "uvTexSizeX", "int", sizeof(int));
AddMember<_int>(&TexSizeY, "uvTexSizeY", "int", sizeof(int));
AddDelimiter(this, "MatList");
AddDelimiter(this, "162");
QUIL_OBJECT_MEMBER(MtlsList);
AddCommand(this, "&RTUVSet::AddMaterial", &RTUVSet::AddMaterial);
AddDelimiter(this, "D");
QUIL_MEMBERS_END

void RTUVSet::AddMaterial() {
    // Entries are not checked for duplicates: running the command twice adds two entries for
    // material 0.
    auto* entry = new OneMtlInUVSet();
    entry->MtlIndex = 0;
    MtlsList.Add(entry);
}

// ---------------------------------------------------------------------------
// OneSubObject

QUIL_MEMBERS(OneSubObject)
PrepareHandlers();
PendingFlags124(false, true, false);
QUIL_STR_MEMBER(Name);
AddDelimiter(this, "4");
QUIL_MEMBER(_bool, Visible);
QUIL_MEMBER(_bool, Locked);
AddCommand(this, "&OneSubObject::DeleteElm", &OneSubObject::DeleteElm);
PendingFlags124(false, false, true);
::RegisterMember<_str>(this, &Name, "");
QUIL_MEMBERS_END

void OneSubObject::DeleteElm() {
    AskAndDeleteFaces(1, IndexIn(AppScene.SubObjects, this), "DELETE_OBJECT");
}

// ---------------------------------------------------------------------------
// MRenderTarget

MRenderTarget::~MRenderTarget() {
    DeleteGrid();
    delete PtexOccupancy;
}

void MRenderTarget::DeleteGrid() {
    // The companion is cleared but not deleted here. With Grid set to null, a second call does
    // nothing.
    delete Grid;
    Grid = nullptr;
    GridCompanion = nullptr;
}

// The texture handles, the grid and the Ptex occupancy are left unregistered, so they stay out of
// reflection.
QUIL_MEMBERS(MRenderTarget)
PrepareHandlers();
QUIL_STR_MEMBER(Name);
QUIL_MEMBER(_int, rtSizeX);
QUIL_MEMBER(_int, rtSizeY);
QUIL_MEMBER(_int, SubPatchLevel);
QUIL_MEMBER(_bool, DrawMicrovertices);
QUIL_MEMBER(_bool, SkipNormalmap);
QUIL_MEMBER(_bool, UseExternalTexture);
QUIL_STR_MEMBER(ExtTextureName);
QUIL_MEMBERS_END

// ---------------------------------------------------------------------------
// VMapType, SubFaceList

QUIL_MEMBERS(VMapType)
PrepareHandlers();
QUIL_STR_MEMBER(Name);
QUIL_MEMBER(_int, Type);
QUIL_MEMBERS_END

BaseClass* SubFaceList::CreateInstance() { return new SubFaceList(); }

// The record is looked up by class name on the first call and then shared by all instances.
ClassRecord* SubFaceList::GetClassRecord() {
    static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);
    return record;
}

// ---------------------------------------------------------------------------

void RebuildMaterialTypeList(PaintScene& scene) {
    // A null material still gets an entry, so that values and indices stay equal: Skin, null,
    // Metal become "#Skin" = 0, "#" = 1, "#Metal" = 2.
    Enumerator* list = EnumeratorRegistry::GetOrCreate("MTLTYPE");
    list->Clear();
    for (int i = 0; i < scene.Materials.Count(); ++i) {
        _str text("#");
        text.Append(scene.Materials[i] ? scene.Materials[i]->Name.c_str() : "");
        list->Add(text.c_str(), i);
    }
}

}  // namespace scene
