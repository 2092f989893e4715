#pragma once
// The material record of the mesh codecs: the material entry of a polygon
// mesh, embedded in the paint model's materials. A plain record without
// virtual operations; copying copies every field, texture slots included.

#include <cstdint>
#include <string>

#include "comms/core/list.h"
#include "comms/core/str.h"

namespace comms {

class NamedBuffer;

// Opaque data that a codec keeps with a material and writes back.
struct cMeshDataBlock {
    uint32_t tag = 0;
    cList<uint8_t> bytes;
};

struct cMeshTextureSlot {
    cStr Path;           // empty: no texture
    int32_t Kind = 0;    // the slot's number in the preset materials
    uint32_t Flags = 1;
    uint32_t Spare = 0;
    int32_t Offset[2] = {0, 0};
    float Scale[2] = {1, 1};
};

// Slot meanings in the exchange formats: 0 diffuse colour map, 1 specular
// map, 2 bump or displacement map, 3 normal map; 4-7 are carried along.
constexpr int kMeshTextureSlots = 8;

class cMeshMaterial {
public:
    cStr Name;
    float Color[4] = {1, 1, 1, 1};
    float Ambient[4] = {0, 0, 0, 0};
    float Diffuse[4] = {1, 1, 1, 1};
    float Specular[4] = {0, 0, 0, 0};
    float Glossiness[4] = {1, 1, 1, 1};
    float Luminosity = 0;
    float Reflection = 0;
    float Spare1 = 0;
    float Transparency = 0;
    float Translucency = 0;
    float Shininess = 0;
    float Spare2 = 1;
    bool Smoothing = false;
    float SmoothingAngle = 0.52358335f;  // radians
    cList<cMeshDataBlock> ExtraBlocks;
    cMeshTextureSlot TextureSlots[kMeshTextureSlots];

    // The default material of a mesh made in memory.
    cMeshMaterial() = default;
    // A preset material: the given name, colours and shininess, Color
    // 1/255 grey, Glossiness (0, 0, 0, 1), and texture slot i of kind i.
    cMeshMaterial(const char* name, const float ambient[4], const float diffuse[4], const float specular[4],
                  float shininess);

    // Copies the name, the five colours, the seven floats and the smoothing
    // fields, and appends copies of the data blocks to the target's; the
    // target's texture slots stay as they are.
    void CopyPropertiesTo(cMeshMaterial& target) const;

    // The binary record (the scene file's "MTEX" payload), little-endian:
    // block count, the blocks (tag, byte count, bytes), version 1, the five
    // colours, the seven floats, the smoothing byte and the smoothing angle.
    // Neither the name nor the texture slots are part of it.
    void WriteBinary(NamedBuffer& out) const;
    // Appends the blocks read to ExtraBlocks; a version other than 1 ends the
    // record after the blocks. Values past the end read as 0, and a block
    // longer than the bytes left ends the blocks.
    void ReadBinary(NamedBuffer& in);
};

// One colour as four floats, R, G, B, A; a colour past the end reads as 0.
void WriteColor4(const float c[4], NamedBuffer& out);
void ReadColor4(float c[4], NamedBuffer& in);

// How a model file names one of its maps. A texture slot's text may begin
// with map options ("-bm 0.5 "); the rest is the map's path, whose folders
// may be parted by "\\" as the engine builds them.
struct MapReference {
    std::string options;   // the leading options with their blank, or empty
    std::string fullPath;  // the path with "/" between folders
    std::string fromModel; // relative to the model's folder when the map lies in it or below, else fullPath
};
MapReference ReferToMap(const char* slotText, const char* modelPath);

// The convention of the tangent-space normal maps (texture slot 3) of the
// model being written, in words ("OpenGL, green up (+Y)"), or empty: the
// model export sets it around its save when it wrote a normal map itself,
// and the writers say it beside the map where their format has room for it
// (the MTL as a comment, the FBX texture as a property). Nothing reads it
// back.
extern std::string ExportedNormalMapConvention;

// Where the map that a model file names lies: from the folder of modelPath
// (the model file, or its folder with the separator at the end), then as the name stands
// when it is absolute, then as alsoTried (the full name a file may keep
// beside the relative one), then the file name alone beside the model. A
// name that holds map options ("-bm ") is kept as it is; a map found nowhere
// keeps the name as given (see MapFileIsMissing).
std::string FindMapFile(const std::string& named, const std::string& modelPath, const std::string& alsoTried = "");
// True when a texture slot names a map that cannot be read (options aside).
bool MapFileIsMissing(const char* slotText);

}  // namespace comms
