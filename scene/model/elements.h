#pragma once
// The reflected element records of the paint model: materials, texture sets
// and their material entries, sub-objects, render targets, vertex-map types
// and the face lists of the sub-objects. The scene keeps each kind in a
// ClassArray; faces refer to them by their index there.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/list.h"

namespace comms {
class cMeshMaterial;
}

namespace scene {

class MicroVertexGrid;
struct PtexPlaneOccupancy;

// One material.
class OneMaterial : public BaseClass {
    QUIL_REFLECTED(OneMaterial)
    OneMaterial() = default;
    OneMaterial(const OneMaterial&) = delete;
    OneMaterial& operator=(const OneMaterial&) = delete;
    ~OneMaterial() override;

    // The material record of the model file the material came from (owned;
    // null when the material was not read from a model file).
    comms::cMeshMaterial* SourceMaterial = nullptr;
    _str Name;         // unique in the scene
    _str TexName;      // file of the source material's first texture slot
    _str TexName2;     // second slot
    _str TexName3;     // third slot
    _str ExtraText;    // a further text of the source material
    BaseClass* Attached = nullptr;  // owned, deleted with the material
    bool Visible = true;
    bool Locked = false;
    int RTIndex = 0;
    bool UseLimitAngle = false;
    float LimitAngle = 0.0f;
    // Texture size of the material's faces (0 until the model build sets it).
    int TexWidth = 0;
    int TexHeight = 0;

    // Command: deletes the faces of this material after asking.
    void DeleteElm();
    // A member edited in a panel (d: its name): see ApplyMaterialChange.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
};

// One material painted into a texture set.
class OneMtlInUVSet : public BaseClass {
    QUIL_REFLECTED(OneMtlInUVSet)
    int MtlIndex = 0;  // into the scene's Materials, shown by the "MTLTYPE" list

    // Command: removes this entry from its texture set's list.
    void DeleteUVMtl();
};

// One texture set (UV set); set i and render target i describe one texture.
class RTUVSet : public BaseClass {
    QUIL_REFLECTED(RTUVSet)
    RTUVSet() = default;
    RTUVSet(const RTUVSet&) = delete;
    RTUVSet& operator=(const RTUVSet&) = delete;

    _str Name;
    _str SecondName;  // carried and copied with the set, not registered
    int TexSizeX = 2048;
    int TexSizeY = 2048;
    ClassArray<OneMtlInUVSet> MtlsList;

    // Command: appends a new material entry with MtlIndex 0.
    void AddMaterial();
};

// One sub-object.
class OneSubObject : public BaseClass {
    QUIL_REFLECTED(OneSubObject)
    _str Name;  // unique in the scene
    bool Visible = true;
    bool Locked = false;

    // Command: deletes the faces of this sub-object after asking.
    void DeleteElm();
    // A member edited in a panel (d: its name): see ApplySubObjectChange.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
};

// One render target, with its texel store when it is painted per texel.
class MRenderTarget : public BaseClass {
    QUIL_REFLECTED(MRenderTarget)
    MRenderTarget() = default;
    MRenderTarget(const MRenderTarget&) = delete;
    MRenderTarget& operator=(const MRenderTarget&) = delete;
    // Deletes the grid; the GPU textures are released by the scene before.
    ~MRenderTarget() override;

    _str Name;
    int rtSizeX = 0;
    int rtSizeY = 0;
    int Textures[3] = {-1, -1, -1};  // renderer texture handles, -1 none
    int SubPatchLevel = 0;
    bool DrawMicrovertices = false;
    bool SkipNormalmap = false;
    // The target shows an external texture: the scene neither creates, clears
    // nor deletes its GPU textures.
    bool UseExternalTexture = false;
    MicroVertexGrid* Grid = nullptr;  // owned
    void* GridCompanion = nullptr;    // cleared with the grid
    _str ExtTextureName;
    _str ExtraText1, ExtraText2, ExtraText3;  // carried with the target
    // Occupancy of the texels of a Ptex plane (owned); null for every render
    // target that is not a Ptex plane.
    PtexPlaneOccupancy* PtexOccupancy = nullptr;

    // Deletes the texel store and clears its companion pointer.
    void DeleteGrid();
};

// One vertex-map type of the source model.
class VMapType : public BaseClass {
    QUIL_REFLECTED(VMapType)
    _str Name;
    int Type = 0;  // the type code of the map as the model file gave it
};

// The face list of one sub-object; nothing reflected, never shown or saved.
class SubFaceList : public BaseClass {
public:
    static constexpr const char* kClassName = "SubFaceList";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override;
    ClassRecord* GetClassRecord() override;

    // Cells per side of the polygon's grid (both c; see BuildPolygonGrids).
    int GridWidth = 0;
    int GridHeight = 0;
    comms::cList<int> Faces;
    comms::cList<int> Vertices;
    comms::cList<int> NormalIndices;
    comms::cList<int> CornerIndices;
};

// Rebuilds the "MTLTYPE" list from the scene's materials: "#" + name, valued
// by the material's index.
class PaintScene;
void RebuildMaterialTypeList(PaintScene& scene);

// What an edit of a material's member does to the faces of the scene being
// processed (nothing when the material is not in it): "Visible" shows or
// hides the material's faces (with alt, the material alone, and the next such
// change brings the earlier visibility back) and rebuilds the meshes; any
// other member renews the paintable flags of its faces from the Locked
// members. Always true. OnMemberChanged passes the Alt key's state.
bool ApplyMaterialChange(OneMaterial& material, const char* member, bool alt);
// The same for a sub-object and its faces.
bool ApplySubObjectChange(OneSubObject& subObject, const char* member, bool alt);

// Deletes every face of the application's scene whose material (kind 0) or
// sub-object (kind 1) is index, then refreshes the lists that show the
// scene's elements (scene/file/face_deletion.cpp).
void DeleteElementFaces(int kind, int index);

}  // namespace scene
