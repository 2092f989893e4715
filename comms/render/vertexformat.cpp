/*
 * Assembles vertex layouts by appending elements to a description, and finds where an element lies
 * by summing the sizes of those before it. Small helpers add position, colour, normal and texture
 * elements, and the builders chain them, so the order of the calls is the order in vertex memory.
 * Two parallel tables pair the standard builders with the global handles, and
 * RegisterVertexFormats walks both to fill the handles in. The scene builders at the end stand
 * outside those tables.
 */
#include "comms/render/vertexformat.h"

#include "comms/render/render.h"

namespace comms {

int VF_PosColor = -1, VF_PosColorTex = -1, VF_PosColorTex2 = -1, VF_PosColorTexBillboard = -1, VF_PosNormal = -1,
    VF_PosNormalColor = -1, VF_PosNormalTex = -1, VF_Pos = -1, VF_Pos4 = -1, VF_PosTex = -1,
    VF_PosNormalTexTangent = -1, VF_PosNormalTexTangentSkin = -1, VF_MorphSkin3 = -1;

// An unknown type counts as 0 bytes, so in the offset sums below such an element takes no room.
int GetComponentSize(int componentType) {
    return componentType == VCT_Float ? 4 : componentType == VCT_UByte ? 1 : 0;
}

// Bytes pass just as four generic components, the form AddColor makes. Blend indices and weights
// must be four floats, and a normal, tangent or bitangent three.
bool IsValidVertexElement(const VertexElement& e) {
    const bool isFloat = e.componentType == VCT_Float;
    const int n = e.componentCount;
    switch (e.kind) {
        case VEK_Generic: return (isFloat && n >= 1 && n <= 4) || (e.componentType == VCT_UByte && n == 4);
        case VEK_Position: return isFloat && (n == 3 || n == 4);
        case VEK_Normal:
        case VEK_Tangent:
        case VEK_Bitangent: return isFloat && n == 3;
        case VEK_TexCoord: return isFloat && n >= 2 && n <= 4;
        case VEK_BlendIndices:
        case VEK_BlendWeights: return isFloat && n == 4;
        default: return false;
    }
}

int VertexFormatDesc::AddElement(const char* name, int kind, int componentType, int componentCount) {
    VertexElement e;
    e.name = name;
    e.kind = kind;
    e.componentType = componentType;
    e.componentCount = componentCount;
    return elements.Add(e);
}

// An index past the end gives the stride, a negative one 0. In the BuildPosColorTex layout Pos
// takes 12 bytes and Color 4, so element 2 starts at 16 and the stride is 24.
int VertexFormatDesc::OffsetOf(int i) const {
    int offset = 0;
    for (int j = 0; j < i && j < elements.count; ++j)
        offset += GetComponentSize(elements[j].componentType) * elements[j].componentCount;
    return offset;
}

// Matches the kind and never the name, and leaves both outputs untouched when it returns false.
bool VertexFormatDesc::FindElement(int kind, int* offset, int* componentCount) const {
    int at = 0;
    for (int i = 0; i < elements.count; ++i) {
        const VertexElement& e = elements[i];
        if (e.kind == kind) {
            if (offset) *offset = at;
            if (componentCount) *componentCount = e.componentCount;
            return true;
        }
        at += GetComponentSize(e.componentType) * e.componentCount;
    }
    return false;
}

namespace {
void AddPos(VertexFormatDesc& d) { d.AddElement("Pos", VEK_Position, VCT_Float, 3); }
void AddColor(VertexFormatDesc& d, const char* name = "Color") { d.AddElement(name, VEK_Generic, VCT_UByte, 4); }
void AddNormal(VertexFormatDesc& d) { d.AddElement("Normal", VEK_Normal, VCT_Float, 3); }
void AddTex(VertexFormatDesc& d, const char* name = "TexCoord") { d.AddElement(name, VEK_TexCoord, VCT_Float, 2); }

void BuildPosColor(VertexFormatDesc& d) { AddPos(d), AddColor(d); }
void BuildPosColorTex(VertexFormatDesc& d) { AddPos(d), AddColor(d), AddTex(d); }
void BuildPosColorTex2(VertexFormatDesc& d) {
    AddPos(d), AddColor(d), AddTex(d, "TexCoord0");
    d.AddElement("TexCoord1", VEK_Generic, VCT_Float, 2);
}
void BuildPosColorTexBillboard(VertexFormatDesc& d) {
    AddPos(d), AddColor(d), AddTex(d);
    d.AddElement("RightUp", VEK_Generic, VCT_Float, 2);
    d.AddElement("Forward", VEK_Generic, VCT_Float, 3);
}
void BuildPosNormal(VertexFormatDesc& d) { AddPos(d), AddNormal(d); }
void BuildPosNormalColor(VertexFormatDesc& d) { AddPos(d), AddNormal(d), AddColor(d); }
void BuildPosNormalTex(VertexFormatDesc& d) { AddPos(d), AddNormal(d), AddTex(d); }
void BuildPos(VertexFormatDesc& d) { AddPos(d); }
void BuildPos4(VertexFormatDesc& d) { d.AddElement("Pos", VEK_Position, VCT_Float, 4); }
void BuildPosTex(VertexFormatDesc& d) { AddPos(d), AddTex(d); }
// Three positions of 12 bytes and six groups of 16 make a stride of 132. Pos0 alone has the
// position kind, so FindElement reports the first of the three.
void BuildMorphSkin3(VertexFormatDesc& d) {
    d.AddElement("Pos0", VEK_Position, VCT_Float, 3);
    d.AddElement("Pos1", VEK_Generic, VCT_Float, 3);
    d.AddElement("Pos2", VEK_Generic, VCT_Float, 3);
    const char* names[] = {"Indices0", "Weights0", "Indices1", "Weights1", "Indices2", "Weights2"};
    for (const char* n : names) d.AddElement(n, VEK_Generic, VCT_Float, 4);
}

// Entry i must belong to entry i of kHandles; reordering one table alone would store a handle
// under another format's variable.
const VertexFormatBuilder kBuilders[kStandardVertexFormatCount] = {
    BuildPosColor, BuildPosColorTex, BuildPosColorTex2, BuildPosColorTexBillboard, BuildPosNormal,
    BuildPosNormalColor, BuildPosNormalTex, BuildPos, BuildPos4, BuildPosTex,
    BuildTangentVertexFormat, BuildSkinnedTangentVertexFormat, BuildMorphSkin3};
int* const kHandles[kStandardVertexFormatCount] = {
    &VF_PosColor, &VF_PosColorTex, &VF_PosColorTex2, &VF_PosColorTexBillboard, &VF_PosNormal,
    &VF_PosNormalColor, &VF_PosNormalTex, &VF_Pos, &VF_Pos4, &VF_PosTex,
    &VF_PosNormalTexTangent, &VF_PosNormalTexTangentSkin, &VF_MorphSkin3};
}  // namespace

void BuildTangentVertexFormat(VertexFormatDesc& d) {
    AddPos(d), AddNormal(d), AddTex(d);
    d.AddElement("Tangent", VEK_Tangent, VCT_Float, 3);
    d.AddElement("BiTangent", VEK_Bitangent, VCT_Float, 3);
}
void BuildSkinnedTangentVertexFormat(VertexFormatDesc& d) {
    BuildTangentVertexFormat(d);
    d.AddElement("Indices", VEK_BlendIndices, VCT_Float, 4);
    d.AddElement("Weights", VEK_BlendWeights, VCT_Float, 4);
}

VertexFormatBuilder GetStandardVertexFormatBuilder(int i) {
    return i >= 0 && i < kStandardVertexFormatCount ? kBuilders[i] : nullptr;
}

void RegisterVertexFormats() {
    for (int i = 0; i < kStandardVertexFormatCount; ++i) {
        // Made anew in each pass because the builders append: a shared description would carry the
        // earlier formats' elements along.
        VertexFormatDesc d;
        kBuilders[i](d);
        *kHandles[i] = cRender::RegisterVertexFormat(&d);
    }
}

// Holds no position: 8 bytes of texture coordinate and three colours make a stride of 20.
void BuildSceneUvColorSpecularFormat(VertexFormatDesc& d) {
    AddTex(d), AddColor(d), AddColor(d, "Specular"), AddColor(d, "Color2");
}
void BuildScenePosUvColorSpecularFormat(VertexFormatDesc& d) {
    AddPos(d), AddTex(d), AddColor(d), AddColor(d, "Specular");
}
// N, T and B are four generic bytes each, so FindElement does not find them as normal, tangent or
// bitangent.
void BuildScenePosUvTangentFrameFormat(VertexFormatDesc& d) {
    AddPos(d), AddTex(d), AddColor(d, "N"), AddColor(d, "T"), AddColor(d, "B");
}
void BuildScenePosPackedNormalColorsFormat(VertexFormatDesc& d) {
    AddPos(d), AddColor(d, "Normal"), AddColor(d), AddColor(d, "Color2");
}
void BuildVoxelSurfaceFormat(VertexFormatDesc& d) {
    AddPos(d);
    d.AddElement("Normal", VEK_Generic, VCT_Float, 3);
    AddColor(d), AddColor(d, "Color2");
}

}  // namespace comms
