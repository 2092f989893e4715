#pragma once
// Volume statistics in scene units (area, enclosed volume, size, holes) and
// the curvature upkeep of every volume.

#include <string>
#include <variant>
#include <vector>

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;

struct VolumeStatsSum {
    float area = 0;
    float volume = 0;
    comms::cVec3 boundsMin{1e30f, 1e30f, 1e30f};
    comms::cVec3 boundsMax{-1e30f, -1e30f, -1e30f};
    bool Empty() const { return boundsMin.x > boundsMax.x; }
};

struct VolumeHoleReport {
    int count = 0, shortest = 0, longest = 0;
};

// Adds the volume's surface, mapped by m (lattice to world) and divided by
// the scene scale, to the sum; fills the hole report when given.
void AccumulateVolumeStats(VolumeObject& volume, const comms::cMat4& m, VolumeStatsSum& sum, VolumeHoleReport* holes);

// The text of a printf-like format from the language tables filled with the
// arguments in order. Only the conversions d i u f F e E g G s (with flags,
// width and precision) consume an argument, each converted to the kind the
// conversion asks for; anything else is copied as it stands, so a damaged
// table text can never read past its arguments.
using FormatArg = std::variant<double, std::string>;
std::string FillFormat(const char* format, const std::vector<FormatArg>& args);

// The statistics message of the current volume and of all volumes.
std::string VolumeStatisticsText();

// The curvature of every surface-mode volume whose table is empty, and the
// emptying of every volume's table.
void ComputeMissingCurvature();
void ClearAllCurvature();

}  // namespace voxel
