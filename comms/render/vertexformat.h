#pragma once
// Vertex layouts as lists of named elements, packed without gaps in one
// stream, and the standard formats the renderer registers at creation.

#include "comms/core/list.h"
#include "comms/core/str.h"

namespace comms {

enum VertexElementKind : int {
    VEK_Generic = 0, VEK_Position, VEK_Normal, VEK_TexCoord, VEK_Tangent, VEK_Bitangent, VEK_BlendIndices, VEK_BlendWeights
};
enum VertexComponentType : int { VCT_Float = 0, VCT_UByte = 1 };

struct VertexElement {
    cStr name;
    int kind = 0;
    int componentType = 0;
    int componentCount = 0;
};

// 4 for floats, 1 for unsigned bytes, 0 for anything else.
int GetComponentSize(int componentType);
bool IsValidVertexElement(const VertexElement& e);

struct VertexFormatDesc {
    cList<VertexElement> elements;

    int AddElement(const char* name, int kind, int componentType, int componentCount);
    // Byte offset of element i (the stride for i = count).
    int OffsetOf(int i) const;
    int Stride() const { return OffsetOf(elements.count); }
    // The first element of that kind: its offset and component count (either
    // output may be null). False when none has the kind.
    bool FindElement(int kind, int* offset, int* componentCount) const;
};

// The standard formats' handles: -1 until registered.
extern int VF_PosColor, VF_PosColorTex, VF_PosColorTex2, VF_PosColorTexBillboard, VF_PosNormal, VF_PosNormalColor,
    VF_PosNormalTex, VF_Pos, VF_Pos4, VF_PosTex, VF_PosNormalTexTangent, VF_PosNormalTexTangentSkin, VF_MorphSkin3;

constexpr int kStandardVertexFormatCount = 13;
// Builders of the thirteen standard formats in registration order.
using VertexFormatBuilder = void (*)(VertexFormatDesc& out);
VertexFormatBuilder GetStandardVertexFormatBuilder(int i);
void BuildTangentVertexFormat(VertexFormatDesc& out);
void BuildSkinnedTangentVertexFormat(VertexFormatDesc& out);
// Registers the thirteen standard formats with the renderer and keeps their
// handles (a refused format keeps -1).
void RegisterVertexFormats();

// The scene's formats (registered by the application's start-up).
void BuildSceneUvColorSpecularFormat(VertexFormatDesc& out);
void BuildScenePosUvColorSpecularFormat(VertexFormatDesc& out);
void BuildScenePosUvTangentFrameFormat(VertexFormatDesc& out);
void BuildScenePosPackedNormalColorsFormat(VertexFormatDesc& out);
void BuildVoxelSurfaceFormat(VertexFormatDesc& out);

}  // namespace comms
