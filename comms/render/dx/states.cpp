// Vertex declarations, find-or-create blend and depth states, and the shader
// binding that texture binding relies on.

#include <cstring>

#include "comms/core/text_primitives.h"
#include "comms/render/dx/render_dx.h"
#include "comms/render/vertexformat.h"

namespace comms {

using dx::G;

// ---- Vertex formats

int cRenderDX::RegisterVertexFormat(const VertexFormatDesc* desc) {
    dx::Globals& g = G();
    if (!desc || !g.device) return -1;
    cList<d3d9::VertexElement> decl;
    int texcoord = 0;
    for (int i = 0; i < desc->elements.count; ++i) {
        const VertexElement& e = desc->elements[i];
        if (!IsValidVertexElement(e)) return -1;
        d3d9::VertexElement d;
        d.stream = 0;
        d.offset = uint16_t(desc->OffsetOf(i));
        d.type = e.componentType == VCT_UByte ? uint8_t(d3d9::DECLTYPE_UBYTE4N)
                                              : uint8_t(d3d9::DECLTYPE_FLOAT1 + e.componentCount - 1);
        d.method = d3d9::DECLMETHOD_DEFAULT;
        if (e.kind == VEK_Position) {
            d.usage = d3d9::DECLUSAGE_POSITION;
            d.usageIndex = 0;
        } else {
            d.usage = d3d9::DECLUSAGE_TEXCOORD;
            d.usageIndex = uint8_t(texcoord++);
        }
        decl.Add(d);
    }
    decl.Add(d3d9::DeclEnd());
    dx::VertexFormatRecord r;
    if (d3d9::Failed(g.device->CreateVertexDeclaration(decl.items, &r.declaration))) return -1;
    r.stride = desc->Stride();
    return g.vertexFormats.Add(r);
}

int cRenderDX::GetVertexSize(int vertexFormat) {
    const auto& list = G().vertexFormats;
    return vertexFormat >= 0 && vertexFormat < list.count ? list[vertexFormat].stride : 0;
}

namespace dx {
void SetVertexDeclarationCached(int vertexFormat) {
    Globals& g = G();
    if (vertexFormat == g.currentVertexFormat || vertexFormat < 0 || vertexFormat >= g.vertexFormats.count || !g.device)
        return;
    g.device->SetVertexDeclaration(g.vertexFormats[vertexFormat].declaration);
    g.currentVertexFormat = vertexFormat;
}
}  // namespace dx

// ---- Blend and depth states

int cRenderDX::CreateBlendState(int source, int destination, int operation, int writeMask) {
    cList<dx::BlendRecord>& list = G().blends;
    for (int i = 0; i < list.count; ++i) {
        const dx::BlendRecord& b = list[i];
        if (b.source == source && b.destination == destination && b.operation == operation && b.writeMask == writeMask)
            return i;
    }
    dx::BlendRecord b;
    b.source = source, b.destination = destination, b.operation = operation, b.writeMask = writeMask;
    b.enabled = !(source == BlendOne && destination == BlendZero);
    return list.Add(b);
}

int cRenderDX::CreateDepthState(bool test, bool write, int compare) {
    cList<dx::DepthRecord>& list = G().depths;
    for (int i = 0; i < list.count; ++i)
        if (list[i].test == test && list[i].write == write && list[i].compare == compare) return i;
    dx::DepthRecord d;
    d.test = test, d.write = write, d.compare = compare;
    return list.Add(d);
}

}  // namespace comms
