// The pending primitive: a primitive prepared by an undo record, the input
// handling or a tool preset, brought into the voxel tool's primitive list.
#include <cstring>

#include "voxel/primitives/primitives.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Keeps one primitive out of the list for editing while mode 38 is on, and hands it back in other
// modes. Each frame PrimitivePlacerFrame calls ApplyPendingPrimitive, which compares the pending
// object with the list entry at CurrentPrimitiveIndex and swaps them only when the shape differs
// or a folder name waits in PendingCustomPrimitive. The swap order matters: the old object goes
// back, a custom shape is appended if asked for, then the current entry is taken out and a copy
// fills its slot.
int CageResolution[3] = {2, 2, 2};
std::string PendingCustomPrimitive;
std::string LastCustomPrimitive;

void BasePrim::CopyPrimitive(BasePrim& from) {
    // Copying onto itself would hand the same strings and box to their own setters, so it stops
    // here.
    if (&from == this) return;
    from.CopyTo(this, false);
    GeneralIndex = from.GeneralIndex;
    BaseIndex = from.BaseIndex;
    SubIndex = from.SubIndex;
    CurIndex = from.CurIndex;
    Name.Set(from.Name);
    // The cage box and free-form names are copied only when both sides are free-form; otherwise
    // the common part above is all.
    if (auto* f = dynamic_cast<FreeFormPrim*>(&from))
        if (auto* t = dynamic_cast<FreeFormPrim*>(this)) {
            t->ffName.Set(f->ffName);
            t->ffSubName.Set(f->ffSubName);
            t->SubPrim = f->SubPrim;
            t->CP.SurfacePath.Set(f->CP.SurfacePath);
            t->CP.IsSurf = f->CP.IsSurf;
            t->CP.SetBox(f->CP.Pos, f->CP.AxisX, f->CP.AxisY, f->CP.AxisZ, f->CP.SideA, f->CP.SideB, f->CP.SideC);
        }
}

namespace {

bool Matches(BasePrim* a, BasePrim* b) { return a && b && a->IsSameShape(*b); }

// The box of a free-form shape.
struct CageBox {
    comms::cVec3 centre, axes[3];
    float sides[3];
};

// The user shape of the folder, appended to the list and made current.
void AddCustomPrimitive(const std::string& folder, const CageBox* frame) {
    // Runs from the end so that a removal does not shift entries still to be visited; at most one
    // custom shape stays listed.
    for (int i = PrimitiveList.Count() - 1; i >= 0; --i)
        if (dynamic_cast<CustomFFP*>(PrimitiveList[i])) PrimitiveList.RemoveMember(i);
    auto* p = new CustomFFP();
    if (frame)
        p->CP.SetBox(frame->centre, frame->axes[0], frame->axes[1], frame->axes[2], frame->sides[0], frame->sides[1],
                     frame->sides[2]);
    p->ffName.Set(folder.c_str());
    p->Name.Set(folder.c_str());
    p->ffSubName.Set("");
    p->LoadCage(folder.c_str(), CageResolution[0], CageResolution[1], CageResolution[2]);
    const int index = PrimitiveList.Add(p);
    p->GeneralIndex = p->BaseIndex = p->CurIndex = index;
    p->Hidden = 0;
    CurrentPrimitiveIndex = index;
}

// The current entry goes into the pending pointer to be edited; a copy of
// it takes its place in the list.
void TakeCurrentForEditing() {
    const int i = CurrentPrimitiveIndex;
    if (i < 0 || i >= PrimitiveList.Count() || !PrimitiveList[i]) return;
    BasePrim* entry = PrimitiveList[i];
    auto* copy = dynamic_cast<BasePrim*>(entry->CreateInstance());
    if (!copy) return;
    copy->CopyPrimitive(*entry);
    // The slot is overwritten directly because the old entry lives on as the pending object.
    PrimitiveList.Values[i] = copy;
    copy->SetParentRecursive(&PrimitiveList);
    entry->OnLeaveList();
    entry->BuildVariantList();
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    CurrentPrimitive.object = entry;
    entry->SetParentRecursive(&CurrentPrimitive);
}

}  // namespace

void ApplyPendingPrimitive() {
    if (CurrentVoxMode != 38) {
        ReturnPrimitiveToList(CurrentPrimitive, PrimitiveList);
        return;
    }
    BasePrim* pending = CurrentPrimitive.object;
    // The box is saved before the pending object is given back, so a custom shape can appear where
    // the free-form one stood.
    CageBox frame{};
    bool keptFrame = false;
    if (auto* f = dynamic_cast<FreeFormPrim*>(pending)) {
        frame = CageBox{f->CP.Pos, {f->CP.AxisX, f->CP.AxisY, f->CP.AxisZ}, {f->CP.SideA, f->CP.SideB, f->CP.SideC}};
        keptFrame = true;
    }
    const int i = CurrentPrimitiveIndex;
    // The list holds a copy, not the pending object itself, so the test compares shapes instead of
    // pointers.
    const bool editingCurrent = pending && PendingCustomPrimitive.empty() && i >= 0 &&
                                i < PrimitiveList.Count() && Matches(PrimitiveList[i], pending);
    if (!editingCurrent) {
        LastCustomPrimitive = PendingCustomPrimitive;
        if (pending) ReturnPrimitiveToList(CurrentPrimitive, PrimitiveList);
        if (!PendingCustomPrimitive.empty()) AddCustomPrimitive(PendingCustomPrimitive, keptFrame ? &frame : nullptr);
        TakeCurrentForEditing();
        // Left set, the name would make the next frame rebuild the custom shape and discard the
        // edit.
        PendingCustomPrimitive.clear();
    }
    if (BasePrim* p = CurrentPrimitive.object) {
        p->OnActivated();
        p->UpdatePlacer();
    }
}

void PrimitivePlacerFrame() {
    ApplyPendingPrimitive();
    if (CurrentVoxMode != 38) return;
    if (BasePrim* p = CurrentPrimitive.object) {
        p->DrawPreview();
        p->ProcessPlacer();
    }
}

}  // namespace voxel
