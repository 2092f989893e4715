#pragma once
// The built-in chunks of the native scene file, shared by its writer and its
// reader. A file is the tag "MESH", a version word (1) and chunks until the
// end: each a u32 four-character tag, a u32 payload size and the payload.

#include <cstdint>

#include "ClassEngine/pool.h"

namespace scene {

namespace chunk {
inline constexpr uint32_t kMesh = MakeFourCC("MESH");
inline constexpr uint32_t kRndr = MakeFourCC("RNDR");
inline constexpr uint32_t kNsyz = MakeFourCC("NSYZ");
inline constexpr uint32_t kNbln = MakeFourCC("NBLN");
inline constexpr uint32_t kMssk = MakeFourCC("MSSK");
inline constexpr uint32_t kPauv = MakeFourCC("PAUV");
inline constexpr uint32_t kMeas = MakeFourCC("MEAS");
inline constexpr uint32_t kCamp = MakeFourCC("CAMP");
inline constexpr uint32_t kLnrm = MakeFourCC("LNRM");
inline constexpr uint32_t kEpth = MakeFourCC("EPTH");
inline constexpr uint32_t kSypl = MakeFourCC("SYPL");
inline constexpr uint32_t kSspc = MakeFourCC("SSPC");
inline constexpr uint32_t kLr01 = MakeFourCC("LR01");
inline constexpr uint32_t kMtls = MakeFourCC("MTLS");
inline constexpr uint32_t kMtex = MakeFourCC("MTEX");
inline constexpr uint32_t kObjs = MakeFourCC("OBJS");
inline constexpr uint32_t kRnts = MakeFourCC("RNTS");
inline constexpr uint32_t kUvst = MakeFourCC("UVST");
inline constexpr uint32_t kSubd = MakeFourCC("SUBD");
inline constexpr uint32_t kVmap = MakeFourCC("VMAP");
inline constexpr uint32_t kVmtp = MakeFourCC("VMTP");
inline constexpr uint32_t kPos0 = MakeFourCC("POS0");
inline constexpr uint32_t kUvs0 = MakeFourCC("UVS0");
inline constexpr uint32_t kSar7 = MakeFourCC("SAR7");
inline constexpr uint32_t kSar6 = MakeFourCC("SAR6");
inline constexpr uint32_t kSar5 = MakeFourCC("SAR5");
inline constexpr uint32_t kMaq2 = MakeFourCC("MAQ2");
inline constexpr uint32_t kMaq1 = MakeFourCC("MAQ1");
inline constexpr uint32_t kPbf1 = MakeFourCC("PBF1");
inline constexpr uint32_t kSurf = MakeFourCC("SURF");
inline constexpr uint32_t kSur1 = MakeFourCC("SUR1");
inline constexpr uint32_t kSur2 = MakeFourCC("SUR2");
inline constexpr uint32_t kSur3 = MakeFourCC("SUR3");
inline constexpr uint32_t kSur4 = MakeFourCC("SUR4");
inline constexpr uint32_t kSur5 = MakeFourCC("SUR5");
inline constexpr uint32_t kSur6 = MakeFourCC("SUR6");
inline constexpr uint32_t kSur7 = MakeFourCC("SUR7");
inline constexpr uint32_t kSur9 = MakeFourCC("SUR9");
// Written into the crash backup alone, after every other chunk: u32 length + 1
// and the full path of the scene file the backup was kept from. A reader that
// does not know it skips it as any unknown chunk.
inline constexpr uint32_t kOrgn = MakeFourCC("ORGN");
}  // namespace chunk

// The "CAMP" payload: the active camera.
inline constexpr int kCameraChunkBytes = 68;
// Bytes of a face corner in geometry chunks before "SUR4" (without the
// second texture coordinate).
inline constexpr int kOldCornerBytes = 40;

}  // namespace scene
