// The "ShowStatistics" command and the small counts of a volume.
#include "voxel/extensions/volume_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "paint/tools/length_units.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_ops.h"
#include "voxel/tool/param_commands.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

void AccumulateVolumeStats(VolumeObject& volume, const cMat4& m, VolumeStatsSum& sum, VolumeHoleReport* holes) {
    const float s = paint::GeneralPen::SceneScale > 0 ? paint::GeneralPen::SceneScale : 1.0f;
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        const CellMesh& mesh = *cell->mesh;
        const int n = mesh.vertices.Count();
        for (int t = 0; t + 2 < mesh.indices.Count(); t += 3) {
            cVec3 q[3];
            bool valid = true;
            for (int k = 0; k < 3; ++k) {
                const int i = mesh.indices[t + k];
                if (i >= n) {
                    valid = false;
                    break;
                }
                const float* p = mesh.vertices[i].position;
                q[k] = PointThroughMatrix(m, cVec3(p[0], p[1], p[2]));
            }
            if (!valid) continue;
            const cVec3 h = cVec3::Cross(q[1] - q[0], q[2] - q[0]) * 0.5f;
            sum.area += h.Length() / (s * s);
            sum.volume += (q[0].z + q[1].z + q[2].z) / 3.0f * h.z / (s * s * s);
            for (const cVec3& p : q)
                for (int a = 0; a < 3; ++a) {
                    sum.boundsMin[a] = std::min(sum.boundsMin[a], p[a] / s);
                    sum.boundsMax[a] = std::max(sum.boundsMax[a], p[a] / s);
                }
        }
    });
    if (holes) {
        *holes = {};
        if (volume.surfaceMode) volume.CountSurfaceHoles(holes->longest, holes->shortest, holes->count);
    }
}

std::string FillFormat(const char* format, const std::vector<FormatArg>& args) {
    std::string out;
    size_t next = 0;
    const char* p = format ? format : "";
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // %[flags][width][.precision]conversion, widths of two digits at most.
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0", *q)) ++q;
        int digits = 0;
        while (*q >= '0' && *q <= '9' && digits < 2) ++q, ++digits;
        if (*q == '.') {
            ++q;
            digits = 0;
            while (*q >= '0' && *q <= '9' && digits < 2) ++q, ++digits;
        }
        while (*q == 'l' || *q == 'h') ++q;
        const char c = *q;
        if (!c || !std::strchr("diufFeEgGs", c)) {
            out += *p++;
            continue;
        }
        std::string spec(p, size_t(q - p));
        spec.erase(std::remove_if(spec.begin(), spec.end(), [](char ch) { return ch == 'l' || ch == 'h'; }), spec.end());
        const FormatArg* a = next < args.size() ? &args[next] : nullptr;
        ++next;
        char buffer[512];
        if (c == 's') {
            std::string text;
            if (a && std::holds_alternative<std::string>(*a)) text = std::get<std::string>(*a);
            else if (a) text = std::to_string(std::get<double>(*a));
            std::snprintf(buffer, sizeof buffer, (spec + "s").c_str(), text.c_str());
        } else {
            const double v = a && std::holds_alternative<double>(*a) ? std::get<double>(*a) : 0.0;
            if (c == 'd' || c == 'i' || c == 'u')
                std::snprintf(buffer, sizeof buffer, (spec + "lld").c_str(),
                              (long long)(std::isfinite(v) && std::fabs(v) < 9e18 ? std::llround(v) : 0));
            else
                std::snprintf(buffer, sizeof buffer, (spec + c).c_str(), v);
        }
        out += buffer;
        p = q + 1;
    }
    return out;
}

std::string VolumeStatisticsText() {
    VolumeStatsSum current, total;
    VolumeHoleReport holes;
    VoxTreeBranch* branch = CurrentVoxTreeBranch();
    if (CurrentVolume)
        AccumulateVolumeStats(*CurrentVolume, branch ? BranchWorldMatrix(branch) : CurrentVolume->volumeToWorld, current,
                              &holes);
    InstanceList instances;
    VoxLayerTree.CollectInstances(instances, false, false);
    for (int i = 0; i < instances.Count(); ++i)
        if (instances[i].volume) AccumulateVolumeStats(*instances[i].volume, instances[i].transform, total, nullptr);
    const std::string holeText =
        holes.count == 0 ? std::string(ui::GetLocalizedText("NoHolesThere"))
                         : FillFormat(ui::GetLocalizedText("HolesStats"),
                                      {double(holes.count), double(holes.shortest), double(holes.longest)});
    for (VolumeStatsSum* sum : {&current, &total})
        if (sum->Empty()) sum->boundsMin = sum->boundsMax = cVec3(0, 0, 0);
    const std::string unit = paint::UnitName();
    const auto size = [](const VolumeStatsSum& s, int a) { return double(s.boundsMax[a] - s.boundsMin[a]); };
    return FillFormat(ui::GetLocalizedText("VolumeStats"),
                      {double(current.area), unit, double(current.volume), unit, size(current, 0), size(current, 1),
                       size(current, 2), unit, holeText, double(total.area), unit, double(total.volume), unit,
                       size(total, 0), size(total, 1), size(total, 2), unit});
}

void ShowVolumeStatistics() {
    const std::string text = VolumeStatisticsText();
    // The message is the caption, shown as it stands.
    ui::ShowModalDialog(" ", ("#" + text).c_str(), ui::DialogButtonsOk, 0);
}

int VolumeObject::CountSurfaceVertices() {
    int n = 0;
    ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) n += cell->mesh->vertices.Count();
    });
    return n;
}

void VolumeObject::RehashCrowdedTables() {
    cells.GrowIfLoaded();
    coarseDirty.GrowIfLoaded();
    cellDirty.GrowIfLoaded();
    redrawGrid.GrowIfLoaded();
    blockMeshes.GrowIfLoaded();
    vertexValues.GrowIfLoaded();
    for (int i = 0; i < octree.levels.Count(); ++i)
        if (ABOcTreeLevel* level = octree.levels[i]) {
            level->nodes.GrowIfLoaded();
            level->parentMarks.GrowIfLoaded();
        }
}

}  // namespace voxel
