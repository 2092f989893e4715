#pragma once
// Raw voxel files: a dense block of samples, x fastest, then y, then z,
// optionally after the 20-byte header {u32 "RVOX", u32 X, Y, Z, u32 bits}.
// Samples are 8-bit (s >> 8), 16-bit (s) or 32-bit floats (s / 65535).

#include <cstdint>
#include <string>

#include "ClassEngine/baseclass.h"

namespace voxel {

class VolumeObject;

constexpr int kRawVoxelHeaderBytes = 20;

// The parameters of a raw import, shown when the file does not describe
// itself ("RAW_IMPORT_HINT"). Bits is the index into "BITNESS".
class ImportVoxParams : public BaseClass {
    QUIL_REFLECTED(ImportVoxParams)
public:
    int Bits = 1;
    int SizeX = 8;
    int SizeY = 8;
    int SizeZ = 8;
    int HeaderSize = 0;
    float SlicePosition = 50.0f;
};

// True only when the file starts with "RVOX": then the sizes and the bit
// count come from the header and headerSize is 20. Otherwise, for a file
// whose size is a multiple of 65,536 (k of them), the guess 256 x 256 and
// either k slices of 8-bit (bits index 0, k odd) or k / 2 slices of 16-bit
// (index 1); false. Any other file leaves the outputs as they were.
bool ReadRawVoxelHeader(const char* path, int& headerSize, int& bits, int& sizeX, int& sizeY, int& sizeZ);

// The "Bits" index of a bit count: 8 -> 0, 16 -> 1, 32 or more -> 2.
int RawBitsIndex(int bitCount);

// Checks the parameters against the file: sizes above 0, a known bits
// index, a slice position above 0 and a file holding the header and every
// sample (64-bit arithmetic). Empty when fine, else the message key.
std::string CheckRawVoxelParams(const char* path, const ImportVoxParams& params);

// The raw import into a volume with checked parameters: the samples,
// centred on the origin, scaled by 50 / SlicePosition; each lattice point
// keeps the larger of its value and the file's. False with a log line when
// the parameters do not fit the file.
bool ImportRawVoxelFile(VolumeObject& volume, const char* path, const ImportVoxParams& params);

// The lattice box a raw export covers: over the cells holding a sample of
// 0x8000 or more, from the lowest cell's first lattice point over
// (max - min) x 8 + 8 points an axis. False when no cell holds one.
struct RawVoxelBox {
    int32_t x0 = 0, y0 = 0, z0 = 0;
    int64_t sizeX = 0, sizeY = 0, sizeZ = 0;
};
bool RawVoxelExtent(VolumeObject& volume, RawVoxelBox& box);

// Writes the volume's samples over that box as a raw file of 8, 16 or 32
// bits a sample (with the "RVOX" header when asked), through a temporary
// file moved over the target; true once the file is in place. False, and
// nothing written, for an empty volume, another bit count, a file past
// 2 GiB or a failed write.
bool WriteRawVoxels(VolumeObject& volume, const char* path, int bits, bool withHeader);

}  // namespace voxel
