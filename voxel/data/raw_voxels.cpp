// The raw voxel import: header recognition, the layout guess and the
// sample reader that merges a file into a volume.
#include "voxel/data/raw_voxels.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "paint/tools/progress_box.h"
#include "voxel/settings/param_records.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "platform/win32/diskfile.h"

namespace voxel {

namespace {

// Carries lattice samples between raw files and a volume, with X running fastest, then Y, then Z.
// Import takes the layout from a tagged header, or from a guess the user confirms in a dialog,
// checks it against the file length and merges the samples into the current volume, centred on the
// lattice origin. Export finds the box of the inside cells and writes it row by row behind the
// same five-word header. Layouts use a bit index of 0, 1 or 2, while the header and the writer use
// the bit count 8, 16 or 32.
constexpr uint32_t kRawTag = MakeFourCC("RVOX");
// One slice of 256 by 256 samples at one byte each, the unit of the layout guess.
constexpr int64_t kGuessUnit = 65536;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Gives -1 for a null path, a missing file or anything but a regular file, which is below every
// possible need and so fails the length check.
int64_t FileBytes(const char* path) {
    struct stat st;
    return path && ::stat(win32::DiskPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
}

// Takes the bit index, not the bit count; anything other than 0 and 1 counts as four bytes.
int BytesPerSample(int bitsIndex) { return bitsIndex == 0 ? 1 : bitsIndex == 1 ? 2 : 4; }

// Decoders of one file value to 0..65535.
uint16_t Decode8(uint8_t v, float factor) {
    // With factor 1 a byte of 128 becomes 128 * 257 = 32896; with factor 2 it would be 65792 and
    // is held at 65535.
    const double s = double(v) * factor * 65535.0 / 255.0;
    return uint16_t(std::min(s, 65535.0));
}
uint16_t Decode16(uint16_t v, float factor) {
    // A factor this close to 1 leaves the value exactly as stored, with no rounding through
    // double.
    if (factor >= 0.999f && factor <= 1.0001f) return v;
    return uint16_t(std::min(double(v) * factor, 65535.0));
}
uint16_t Decode32(float v, float factor) {
    double s = double(v) * factor;
    if (!(s > 0)) s = 0;  // also NaN
    if (s > 1) s = 1;
    // Truncates: 0.5 gives 32767.
    return uint16_t(s * 65535.0);
}

// Packs 21 bits per axis into 63 bits. Negative coordinates wrap within their field, so -1 becomes
// 0x1FFFFF, and keys stay distinct for cells from -2^20 to 2^20 - 1.
uint64_t CellKey(int32_t x, int32_t y, int32_t z) {
    return (uint64_t(uint32_t(x) & 0x1FFFFF) << 42) | (uint64_t(uint32_t(y) & 0x1FFFFF) << 21) |
           uint64_t(uint32_t(z) & 0x1FFFFF);
}

// The cells a raw read wrote, finished (border samples from the upper
// neighbours, compacted when uniform) once the sweep has left them behind.
class CellSweep {
public:
    explicit CellSweep(VolumeObject& v) : v_(v) {}
    void Touch(int32_t cx, int32_t cy, int32_t cz) {
        // Neighbouring samples mostly share a cell, so the repeat is caught before the set is
        // searched.
        if (cx == lx_ && cy == ly_ && cz == lz_) return;
        lx_ = cx, ly_ = cy, lz_ = cz;
        // A cell stays in seen_ after it is finished and is not opened again, so Finish must be
        // given a limit below which no more samples will be written.
        if (seen_.insert(CellKey(cx, cy, cz)).second) open_.push_back({cx, cy, cz});
    }
    // Finishes the open cells whose z lies below zLimit (all with INT32_MAX).
    void Finish(int32_t zLimit) {
        // Cells still open are moved to the front of the same vector, then the tail is cut off.
        size_t kept = 0;
        for (const Coord& c : open_) {
            if (c.z < zLimit) {
                // The border is filled before compacting, so the uniformity test sees the cell
                // with its final border samples.
                v_.SyncHighBorder(c.x, c.y, c.z, nullptr);
                if (VoxelCell* cell = v_.FindCell(c.x, c.y, c.z)) cell->CompactIfUniform(true, false);
            } else {
                open_[kept++] = c;
            }
        }
        open_.resize(kept);
    }

private:
    struct Coord {
        int32_t x, y, z;
    };
    VolumeObject& v_;
    std::unordered_set<uint64_t> seen_;
    std::vector<Coord> open_;
    // Start values no swept cell has, so the first Touch is not mistaken for a repeat.
    int32_t lx_ = INT32_MIN, ly_ = INT32_MIN, lz_ = INT32_MIN;
};

// The file dialog of both raw commands in the folder remembered under
// "SAVERAW" (the user data folder the first time); true on a choice, the
// folder then remembered.
bool ChooseRawVoxelFile(ui::BasicFileDialog& dialog, const char* description, const char* pattern) {
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kSaveRawFolderKey, folder);
    dialog.SetFilter(description, pattern);
    dialog.SetDefaultExtension("rawvox");
    // A cancelled dialog leaves the remembered folder as it was.
    if (!ui::RunFileDialog(dialog, folder, false)) return false;
    ui::SetRememberedFolder(ui::kSaveRawFolderKey, folder);
    return true;
}

}  // namespace

// Returns true only for a complete tagged header, and bits is then a bit count. On false the
// outputs may still hold a guess, where bits is an index and headerSize is untouched.
bool ReadRawVoxelHeader(const char* path, int& headerSize, int& bits, int& sizeX, int& sizeY, int& sizeZ) {
    File f(path ? std::fopen(win32::DiskPath(path).c_str(), "rb") : nullptr);
    if (!f) return false;
    uint32_t head[5] = {0, 0, 0, 0, 0};
    const size_t got = std::fread(head, 4, 5, f.get());
    if (got >= 1 && head[0] == kRawTag) {
        if (got < 5) {
            comms::LogMessage("%s: the raw voxel header is cut short\n", path);
            return false;
        }
        sizeX = int(head[1]), sizeY = int(head[2]), sizeZ = int(head[3]), bits = int(head[4]);
        headerSize = kRawVoxelHeaderBytes;
        return true;
    }
    const int64_t n = FileBytes(path);
    // An odd number of units is read as 8-bit slices, an even one as 16-bit. A file of 16777216
    // bytes has 256 units and is guessed as 256 x 256 x 128 at 16 bits.
    if (n > 0 && n % kGuessUnit == 0) {
        const int64_t k = n / kGuessUnit;
        sizeX = sizeY = 256;
        if (k & 1) {
            sizeZ = int(std::min<int64_t>(k, INT32_MAX));
            bits = 0;
        } else {
            sizeZ = int(std::min<int64_t>(k / 2, INT32_MAX));
            bits = 1;
        }
    }
    return false;
}

// For 8, 16 and 32 gives 0, 1 and 2, the index BytesPerSample expects.
int RawBitsIndex(int bitCount) { return bitCount <= 8 ? 0 : bitCount <= 16 ? 1 : 2; }

// Returns an empty string when the layout fits, otherwise the message key. The negated test on
// SlicePosition also turns down NaN, and a file longer than the layout needs is accepted.
std::string CheckRawVoxelParams(const char* path, const ImportVoxParams& p) {
    if (p.SizeX <= 0 || p.SizeY <= 0 || p.SizeZ <= 0 || p.HeaderSize < 0 || p.Bits < 0 || p.Bits > 2 ||
        !(p.SlicePosition > 0))
        return "INCORRECT_VOXIMP_PARAMS";
    const int64_t need = int64_t(p.HeaderSize) + int64_t(p.SizeX) * int64_t(p.SizeY) * int64_t(p.SizeZ) *
                                                     int64_t(BytesPerSample(p.Bits));
    // Sizes past 2^21 samples an axis would overflow; no file holds them.
    if (p.SizeX > (1 << 21) || p.SizeY > (1 << 21) || p.SizeZ > (1 << 21) || FileBytes(path) < need)
        return "INCORRECT_VOXIMP_PARAMS";
    return {};
}

void VolumeObject::ReadRawVoxels(const char* path, int headerSize, int bits, int sizeX, int sizeY, int sizeZ,
                                 float factor) {
    File f(path ? std::fopen(win32::DiskPath(path).c_str(), "rb") : nullptr);
    if (!f || sizeX <= 0 || sizeY <= 0 || sizeZ <= 0 || headerSize < 0) return;
    if (std::fseek(f.get(), long(headerSize), SEEK_SET) != 0) return;
    const int bytes = BytesPerSample(bits);
    std::vector<uint8_t> row(size_t(sizeX) * size_t(bytes));
    // Sample sizeX / 2 lands on lattice 0, so a size of 256 covers -128 to 127.
    const int32_t ox = sizeX / 2, oy = sizeY / 2, oz = sizeZ / 2;
    SampleCache cache;
    CellSweep sweep(*this);
    for (int k = 0; k < sizeZ; ++k) {
        const int32_t lz = k - oz;
        for (int j = 0; j < sizeY; ++j) {
            // A short row ends the read; rows merged before it stay, and their cells are still
            // finished.
            if (std::fread(row.data(), 1, row.size(), f.get()) != row.size()) {
                comms::LogMessage("%s: the raw voxel file ends early\n", path);
                sweep.Finish(INT32_MAX);
                return;
            }
            const int32_t ly = j - oy;
            for (int i = 0; i < sizeX; ++i) {
                const int32_t lx = i - ox;
                uint16_t value;
                const uint8_t* at = row.data() + size_t(i) * size_t(bytes);
                if (bytes == 1) {
                    value = Decode8(*at, factor);
                } else if (bytes == 2) {
                    uint16_t v;
                    std::memcpy(&v, at, 2);
                    value = Decode16(v, factor);
                } else {
                    float v;
                    std::memcpy(&v, at, 4);
                    value = Decode32(v, factor);
                }
                uint16_t* slot = GetLatticeSampleForWrite(lx, ly, lz, cache);
                // The shift rounds towards minus infinity, so lattice -1 falls in cell -1 and not
                // in cell 0.
                sweep.Touch(lx >> cellEdgeLog2, ly >> cellEdgeLog2, lz >> cellEdgeLog2);
                // The larger value wins, so an import adds to what the volume holds and never
                // lowers a sample.
                if (value > *slot) *slot = value;
            }
        }
        // Cells well behind the sweep are finished while reading goes on.
        if ((lz & 7) == 1) sweep.Finish((lz >> 3) - 2);
    }
    // The last layers have no later slice to push them behind the sweep, so they are finished
    // here.
    sweep.Finish(INT32_MAX);
}

bool ImportRawVoxelFile(VolumeObject& volume, const char* path, const ImportVoxParams& params) {
    const std::string problem = CheckRawVoxelParams(path, params);
    if (!problem.empty()) {
        comms::LogMessage("%s: the raw voxel parameters do not fit the file\n", path ? path : "");
        return false;
    }
    // The factor scales samples so that SlicePosition maps to 50: a position of 25 doubles them,
    // 100 halves them. The check above has ruled out zero.
    volume.ReadRawVoxels(path, params.HeaderSize, params.Bits, params.SizeX, params.SizeY, params.SizeZ,
                         50.0f / params.SlicePosition);
    return true;
}

bool ImportRawVoxels() {
    if (!CurrentVolume) return false;
    ui::OpenFileDialog dialog;
    if (!ChooseRawVoxelFile(dialog, "raw voxels data", "*.raw;*.rawvox;*.;*.*")) return false;
    const std::string path = dialog.GetFileName() ? dialog.GetFileName() : "";
    if (path.empty()) return false;
    // Static, so the next import starts from the last layout; a file that allows no guess shows
    // those values in the dialog.
    static ImportVoxParams params;
    int headerSize = params.HeaderSize, bits = params.Bits;
    int sx = params.SizeX, sy = params.SizeY, sz = params.SizeZ;
    if (ReadRawVoxelHeader(path.c_str(), headerSize, bits, sx, sy, sz)) {
        params.HeaderSize = headerSize;
        // A bit count other than 8, 16 or 32 becomes -1, which CheckRawVoxelParams then rejects.
        params.Bits = bits == 8 || bits == 16 || bits == 32 ? RawBitsIndex(bits) : -1;
        params.SizeX = sx, params.SizeY = sy, params.SizeZ = sz;
    } else {
        params.HeaderSize = headerSize, params.Bits = bits;
        params.SizeX = sx, params.SizeY = sy, params.SizeZ = sz;
        if (ui::ShowModalDialog(" ", "RAW_IMPORT_HINT", ui::DialogButtonsOkCancel, 0, &params) != 1) return false;
    }
    if (!CheckRawVoxelParams(path.c_str(), params).empty()) {
        ui::ShowModalDialog(" ", "INCORRECT_VOXIMP_PARAMS", ui::DialogButtonsOk, 0);
        // The parameters outlive this call, so a rejected index is put back to 16-bit before the
        // dialog can show it again.
        if (params.Bits < 0 || params.Bits > 2) params.Bits = 1;
        return false;
    }
    return ImportRawVoxelFile(*CurrentVolume, path.c_str(), params);
}

bool RawVoxelExtent(VolumeObject& volume, RawVoxelBox& box) {
    // The bounds start reversed; if no cell carries kCellInside they stay so, and the test below
    // reports an empty volume.
    int32_t lo[3] = {100000, 100000, 100000}, hi[3] = {-100000, -100000, -100000};
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!(cell->flags & kCellInside)) return;
        const int32_t c[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
    });
    if (lo[0] > hi[0]) return false;
    const int64_t edge = volume.cellEdge;
    box.x0 = int32_t(lo[0] * edge), box.y0 = int32_t(lo[1] * edge), box.z0 = int32_t(lo[2] * edge);
    // The last cell counts in full: cells -1 to 1 with an edge of 8 give x0 = -8 and a size of 2 *
    // 8 + 8 = 24.
    box.sizeX = (int64_t(hi[0]) - lo[0]) * edge + edge;
    box.sizeY = (int64_t(hi[1]) - lo[1]) * edge + edge;
    box.sizeZ = (int64_t(hi[2]) - lo[2]) * edge + edge;
    return true;
}

// Here bits is the bit count, not the index kept in the dialog parameters.
bool WriteRawVoxels(VolumeObject& volume, const char* path, int bits, bool withHeader) {
    if (!path || !*path || (bits != 8 && bits != 16 && bits != 32)) return false;
    RawVoxelBox box;
    if (!RawVoxelExtent(volume, box)) {
        comms::LogMessage("%s: the volume holds no voxels; no raw file was written\n", path);
        return false;
    }
    const int bytes = bits / 8;
    const int64_t need =
        (withHeader ? kRawVoxelHeaderBytes : 0) + box.sizeX * box.sizeY * box.sizeZ * int64_t(bytes);
    if (need > int64_t(INT32_MAX)) {
        comms::LogMessage("%s: the raw block would take %lld bytes, more than a raw file holds\n", path,
                          static_cast<long long>(need));
        return false;
    }
    // Set up ahead of the writing and asked only after SaveAs, so the result covers the save
    // itself.
    SaveErrorCheck check;
    FILE_WriteBinStream file(nullptr, false);
    if (withHeader) {
        // The word order must match ReadRawVoxelHeader: tag, X, Y, Z, bit count. The box corner is
        // not stored, so a block of 24 samples starting at 0 is read back at -12 to 11.
        file.WriteDWORD(int(kRawTag));
        file.WriteDWORD(int(box.sizeX));
        file.WriteDWORD(int(box.sizeY));
        file.WriteDWORD(int(box.sizeZ));
        file.WriteDWORD(bits);
    }
    std::vector<uint8_t> row(size_t(box.sizeX) * size_t(bytes));
    SampleCache cache;
    for (int64_t k = 0; k < box.sizeZ; ++k) {
        paint::ShowProgress(int(k), int(box.sizeZ), nullptr);
        for (int64_t j = 0; j < box.sizeY; ++j) {
            uint8_t* out = row.data();
            for (int64_t i = 0; i < box.sizeX; ++i) {
                const uint16_t s = volume.GetLatticeSample(box.x0 + int32_t(i), box.y0 + int32_t(j),
                                                           box.z0 + int32_t(k), cache, false);
                // Eight bits keep the high byte: 32896 is written as 128, which Decode8 turns back
                // into 32896 at factor 1.
                if (bytes == 1) {
                    *out++ = uint8_t(s >> 8);
                } else if (bytes == 2) {
                    std::memcpy(out, &s, 2);
                    out += 2;
                } else {
                    // Scaled to 0..1, the range Decode32 expects.
                    const float f = float(s) / 65535.0f;
                    std::memcpy(out, &f, 4);
                    out += 4;
                }
            }
            file.Write(row.data(), int(row.size()));
        }
    }
    file.SaveAs(path);
    return check.Succeeded();
}

bool ExportRawVoxelObject() {
    ui::SaveFileDialog dialog;
    if (!ChooseRawVoxelFile(dialog, "raw voxels", "*.rawvox")) return false;
    const std::string path = dialog.GetFileName() ? dialog.GetFileName() : "";
    if (path.empty() || !CurrentVolume) return false;
    static ExportVoxParams params;
    if (ui::ShowModalDialog(" ", "RAW_EXPORT_HINT", ui::DialogButtonsOkCancel, 0, &params) != 1) return false;
    // Turns the dialog's index into the bit count WriteRawVoxels takes; anything but 0 and 2 means
    // 16.
    const int bits = params.Bits == 0 ? 8 : params.Bits == 2 ? 32 : 16;
    // The surface job must end before the cells are measured and read.
    WaitForSurfaceJob();
    RawVoxelBox box;
    // Checked here as well because WriteRawVoxels only logs an empty volume, while the user needs
    // a message.
    if (!RawVoxelExtent(*CurrentVolume, box)) {
        ui::ShowModalDialog(" ", "RAW_EXPORT_EMPTY", ui::DialogButtonsOk, 0);
        return false;
    }
    return WriteRawVoxels(*CurrentVolume, path.c_str(), bits, true);
}

}  // namespace voxel

// The members the import dialog shows and edits. Bits is a choice from BitnessNames, stored as the
// index.
QUIL_MEMBERS(voxel::ImportVoxParams)
RegisterMember(this, GetTypeHandler<_index>(), &Bits, "Bits", voxel::BitnessNames(), GetClassName(), 0, 1);
QUIL_MEMBER(_int, SizeX);
QUIL_MEMBER(_int, SizeY);
QUIL_MEMBER(_int, SizeZ);
QUIL_MEMBER(_int, HeaderSize);
// The user sets the position and not the factor; 50 leaves samples unscaled.
AddMember<CtrlFSlider>(&SlicePosition, "SlicePosition", MemberTypeName<float>(), sizeof(float),
                       new FloatSliderRange{0.0f, 100.0f, 50.0f, 1.0f, 0});
QUIL_MEMBERS_END
