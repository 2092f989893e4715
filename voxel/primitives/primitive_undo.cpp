// The undo step of the primitive being placed ("VPRM"): the held primitive
// as XML text and the selection flags of its placer's handles, written
// before the primitive changes and loaded back into the holder on undo.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/xmlnode.h"
#include "comms/core/log.h"
#include "scene/file/undo_store.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr uint32_t kPrimitiveTag = MakeFourCC("VPRM");
constexpr uint32_t kPrimitiveModeRecord = 8192;
constexpr uint32_t kGizmoModeRecord = 16384;
constexpr int kPrimitiveIndexLimit = 8192;

void WriteHolder(MemoryBinStream& s, ClassPtr<BasePrim>& holder) {
    XmlNode node;
    holder.SaveToXml(&node, &holder, nullptr);
    DString text;
    node.Write(text, 0);
    s.WriteDWORD(text.length + 1);
    if (text.length > 0) s.Write(text.text, text.length);
    const char zero = 0;
    s.Write(&zero, 1);
    // The selection of the placer's handles; their positions come back from
    // the shape's members.
    WidgetsScheme* placer = holder.object ? holder.object->GetPlacer() : nullptr;
    const int n = placer ? placer->handles.Count() : 0;
    s.WriteDWORD(n);
    for (int i = 0; i < n; ++i) {
        const char selected = placer->handles[i]->Selected ? 1 : 0;
        s.Write(&selected, 1);
    }
}

// The stored members the shape does not know were skipped by the loader;
// they are logged, the rest has loaded.
void LogUnknownMembers(XmlNode& holderNode, BasePrim& shape) {
    for (int i = 0; i < holderNode.ChildCount(); ++i) {
        XmlNode* record = holderNode.Child(i);
        if (!record || std::strcmp(record->GetTag(), shape.GetClassName()) != 0) continue;
        for (int k = 0; k < record->ChildCount(); ++k) {
            XmlNode* member = record->Child(k);
            BaseClass* handler = nullptr;
            void* address = nullptr;
            void* extra = nullptr;
            if (member && !shape.FindMemberByName(member->GetTag(), handler, address, extra, &shape))
                comms::LogMessage("Unknown identifier %s of class %s.\n", member->GetTag(), shape.GetClassName());
        }
    }
}

// The stored primitive put back into its holder: the shape reloads its
// geometry, the placer takes the stored members and the handles their
// stored selection. Flags beyond the step's end or the placer's handles are
// not read; the remaining handles keep their selection.
BasePrim* LoadHolder(ClassPtr<BasePrim>& holder, XmlNode& node, BinStream& in) {
    // The holder makes the stored shape by its class name.
    GetTypeHandler<FreeFormPrim>();
    GetTypeHandler<CustomFFP>();
    ErrorCollector silent;
    holder.LoadFromXml(&node, &holder, &silent, nullptr);
    BasePrim* p = holder.object;
    if (!p) return nullptr;
    LogUnknownMembers(node, *p);
    p->ReloadShape();
    p->PushToPlacer();
    if (in.Size() - in.ReadPos() < 4) return p;
    const int n = int(in.ReadDWORD());
    WidgetsScheme* placer = p->GetPlacer();
    const int handles = placer ? placer->handles.Count() : 0;
    for (int i = 0; i < n && i < handles && in.Size() - in.ReadPos() >= 1; ++i) {
        char selected = 0;
        if (in.Read(&selected, 1) != 1) break;
        placer->handles[i]->Selected = selected != 0;
    }
    return p;
}

class VoxPrimUndo final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kPrimitiveTag; }
    void Apply(BinStream& in) override {
        if (in.Size() - in.ReadPos() < 8) {
            comms::LogMessage("Primitive undo step cut short\n");
            return;
        }
        const uint32_t kind = in.ReadDWORD();
        const int32_t length = int32_t(in.ReadDWORD());
        if (length <= 0 || length > in.Size() - in.ReadPos()) {
            comms::LogMessage("Primitive undo step: a text of %d bytes does not fit the step\n", length);
            return;
        }
        std::vector<char> text(size_t(length) + 1, 0);
        if (in.Read(text.data(), length) != length) return;
        XmlNode node;
        if (node.Parse(text.data()) < 0) {
            comms::LogMessage("Primitive undo step: the stored text is not readable\n");
            return;
        }
        if (kind & kPrimitiveModeRecord) {
            const int64_t index = int64_t(kind) - kPrimitiveModeRecord;
            if (index != CurrentPrimitiveIndex && index >= 0 && index < PrimitiveList.Count()) {
                CurrentPrimitiveIndex = int(index);
                ApplyPendingPrimitive();
            }
            LoadHolder(CurrentPrimitive, node, in);
            return;
        }
        // The gizmo's free-form shape; the record names no preset.
        if (BasePrim* p = LoadHolder(GetVoxelTool().SHandler.FreeForm, node, in)) {
            p->Hidden = 1;
            if (WidgetsScheme* placer = p->GetPlacer()) placer->showInactive = 1;
        }
    }
};

}  // namespace

void PrimitiveUndo::Write() {
    ClassPtr<BasePrim>* holder = nullptr;
    uint32_t kind = 0;
    if (CurrentVoxMode == 38 && CurrentPrimitive.object) {
        // The reader tells the two kinds apart by bit 13 alone.
        if (CurrentPrimitiveIndex < 0 || CurrentPrimitiveIndex >= kPrimitiveIndexLimit) {
            comms::LogMessage("Primitive undo step not written: list entry %d is out of the record's range\n",
                              CurrentPrimitiveIndex);
            return;
        }
        holder = &CurrentPrimitive;
        kind = kPrimitiveModeRecord + uint32_t(CurrentPrimitiveIndex);
    } else if (CurrentVoxMode == 16 && GetVoxelTool().SHandler.FreeForm.object) {
        // The transform gizmo keeps one free-form shape, without a list index.
        holder = &GetVoxelTool().SHandler.FreeForm;
        kind = kGizmoModeRecord;
    }
    if (!holder) return;
    MemoryBinStream s;
    s.WriteDWORD(int(kPrimitiveTag));
    s.WriteDWORD(int(kind));
    WriteHolder(s, *holder);
    scene::PushUndoChunk(s);
}

scene::BasicUndoMaker* NewVoxPrimUndo() { return new VoxPrimUndo(); }

void FreeFormPrim::PushToPlacer() {
    CP.SetBox(CP.Pos, CP.AxisX, CP.AxisY, CP.AxisZ, CP.SideA, CP.SideB, CP.SideC);
    CP.GetFrame(CP.previousFrame);
    CP.changed = 1;
}

}  // namespace voxel
