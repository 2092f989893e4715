#pragma once
// The payloads of the per-volume savers for an explicit list of volumes:
// the vertex ids ("MVSV"), the colour layers ("CVSV") and the surface cache
// parts ("OLCO"), each with the list's length as its volume count.

#include "ClassEngine/dynarray.h"

class BinStream;

namespace voxel {

class VolumeObject;

void WriteMeshInVCellPayload(BinStream& stream, const DynArray<VolumeObject*>& volumes);
void WriteColorInVCellPayload(BinStream& stream, const DynArray<VolumeObject*>& volumes);
void WriteOldColorPayload(BinStream& stream, const DynArray<VolumeObject*>& volumes);

}  // namespace voxel
