#pragma once
// BakeParams: the settings of the texture bake, shown in the bake dialog and
// kept in the bake preset. Which members the dialog shows follows the active
// tool and two of the record's own switches (GetMemberMask).

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"

namespace paint {

class BakeParams : public BaseClass {
    QUIL_REFLECTED(BakeParams)
public:
    BakeParams() = default;
    // 512 while the active tool is "RetopoTool", else 1024; plus 8 with
    // UseCurrentLoPolyMesh, else 4; plus 1 with SmoothMesh, else 2.
    int GetMemberMask() override;

    bool UseCurrentLoPolyMesh = false;
    bool UseOriginalPositions = false;
    _str MeshName;
    bool SmoothMesh = false;
    bool PreservePositionsWhileSmoothing = false;
    bool PreferOuterDetails = false;
    int UvSmoothType = 0;  // "UV_SMOOTHING"
    int TexSizeX = 1;      // "TEXTURE_SIZE_ENUM": 512 << index texels
    int TexSizeY = 1;
    float InScanDepth = 12.0f;
    float OutScanDepth = 12.0f;
    bool CreatePadding = true;
    _str ColorMap;
    _str SpecMap;
    _str TangentNormalMap;
    bool StoreSpecularToTSNM = false;
    _str WorldSpaceNormalMap;
    bool StoreSpecularToWSNM = false;
    _str DisplcementMap;
    int DispNormType = 0;  // "VMAPTYPE"
    // Not dialog members: set by the retopology merge that projects normals,
    // and the displacement kind (0 scalar; nothing sets 1).
    bool ProjectNormals = false;
    int DisplacementKind = 0;

    int TextureWidth() const { return 512 << Clamped(TexSizeX); }
    int TextureHeight() const { return 512 << Clamped(TexSizeY); }

private:
    // Sizes above 8192 are not offered; a preset that names one gets 8192.
    static int Clamped(int i) { return i < 0 ? 0 : (i > 4 ? 4 : i); }
};

}  // namespace paint
