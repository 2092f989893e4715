#pragma once
// The answers of the per-pixel model import question: one program-wide
// DPSettings record, edited in place by the "ImportForDP" dialog, whose
// "UVSets" rows (ImpUV2) give each texture set its texture size.

#include <utility>

#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"

namespace io {

// The texture size of one texture set painted per pixel: each axis an entry
// of "DPTEXTURE_SIZE_ENUM" (i >= 1 stands for 32 << i) or, at 0, a custom
// pixel count.
class ImpUV2 : public BaseClass {
    QUIL_REFLECTED(ImpUV2)
    _str UVSetName;
    int TEXTURE_SIZE_X = 5;
    int CUSTOM_SIZE_X = 256;
    int TEXTURE_SIZE_Y = 5;
    int CUSTOM_SIZE_Y = 256;

    // 1, plus 2 while the width is custom, plus 4 while the height is.
    int GetMemberMask() override;
    // The resolved sizes in pixels, limited to 1..16384.
    int Width() const;
    int Height() const;
};

class DPSettings : public BaseClass {
    QUIL_REFLECTED(DPSettings)
    int InitialSubdivision = 0;
    int UVMapping = 0;
    int UVSetSubdivision = 0;
    bool ImportTilesAsUVSets = false;
    bool Triangulate = false;
    bool WeldVertices = false;
    bool InvertNormals = false;
    bool LockNormals = false;
    bool AUTO_SMOOTH_GROUPS = false;
    float AUTO_SMOOTH_LIMIT_ANGLE = 30.0f;
    ClassArray<ImpUV2> UVSets;

    // Files that keep Z up (STL and PLY as Blender and most CAD programs
    // write them) are offered the turn that stands the model upright facing
    // the front: (x, y, z) to (x, z, -y).
    bool StandZUpright = false;

    // Set from the imported model before each question: it carries the mark
    // that subdivided vertices snap onto the sculpted surface.
    bool SnapMark = false;
    // Set before each question: the file is one that keeps Z up.
    bool OfferZUp = false;
    // The first row as it was last seen (not a member).
    ImpUV2 FirstRowCopy;

    // 4096, plus 2048 with the snap mark, plus 8 with smoothing groups (else
    // 1), plus 16384 when Z up is offered.
    int GetMemberMask() override;
};

// The program-wide answers.
DPSettings& ImportSettings();
// Keeps the model at its file position (shared with the other import
// option records).
extern bool Global_DontCentrify;

// Texture sizes that override the question for render target i (filled by
// the game-item export; normally empty).
extern DynArray<std::pair<int, int>> ForcedTextureSizes;
// The largest texture width and height of the last import.
extern int LargestTextureWidth;
extern int LargestTextureHeight;

// While the "ImportForDP" question is shown.
extern bool ImportDialogOpen;

// Texture-size index n as pixels: 32 << n (custom at 0), limited to 1..16384.
int TextureSizeOfIndex(int index, int custom);
// The smallest n >= 1 with 32 << n >= pixels (stops at 30).
int TextureSizeIndexFor(int pixels);

// Empties and refills the four lists of the question: "DPTEXTURE_SIZE_ENUM",
// "INSUBD" (for faces), "UV_SMOOTHING" and "UVMapping".
void FillImportEnumerators(int faces);

}  // namespace io
