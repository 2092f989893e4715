// The undo step of the primitive being placed ("VPRM"): the held primitive
// as XML text and the selection flags of its placer's handles, written
// before the primitive changes and loaded back into the holder on undo.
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

void WriteHolder(MemoryBinStream& s, ClassPtr<BasePrim>& holder) {
    XmlNode node;
    holder.SaveToXml(&node, &holder, nullptr);
    DString text;
    node.Write(text, 0);
    s.WriteDWORD(text.length + 1);
    if (text.length > 0) s.Write(text.text, text.length);
    const char zero = 0;
    s.Write(&zero, 1);
    // The placer's handles join it with the handle framework: none to record.
    s.WriteDWORD(0);
}

// The stored primitive put back into its holder; the placer takes the box
// from the members and the stored handle flags find no handles yet.
void LoadHolder(ClassPtr<BasePrim>& holder, XmlNode& node, BinStream& in) {
    // The holder makes the stored shape by its class name.
    GetTypeHandler<FreeFormPrim>();
    GetTypeHandler<CustomFFP>();
    ErrorCollector errors;
    holder.LoadFromXml(&node, &holder, &errors, nullptr);
    if (BasePrim* p = holder.object) p->PushToPlacer();
    if (in.Size() - in.ReadPos() >= 4) in.ReadDWORD();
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
            const int index = int(kind - kPrimitiveModeRecord);
            if (index != CurrentPrimitiveIndex && index >= 0 && index < PrimitiveList.Count()) {
                CurrentPrimitiveIndex = index;
                ApplyPendingPrimitive();
            }
            LoadHolder(CurrentPrimitive, node, in);
            return;
        }
        StrightHandlers& gizmo = GetVoxelTool().SHandler;
        LoadHolder(gizmo.FreeForm, node, in);
        if (BasePrim* p = gizmo.FreeForm.object) {
            p->Hidden = 1;
            if (CubePlacer* placer = p->GetPlacer()) placer->showInactive = 1;
        }
    }
};

}  // namespace

void PrimitiveUndo::Write() {
    ClassPtr<BasePrim>* holder = nullptr;
    uint32_t kind = 0;
    if (CurrentVoxMode == 38 && CurrentPrimitive.object) {
        holder = &CurrentPrimitive;
        kind = kPrimitiveModeRecord + uint32_t(CurrentPrimitiveIndex & 8191);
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
