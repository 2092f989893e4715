// The unwrap, packing and seam commands of the UV mapping tool: how they
// drive the chart unwrapper, the islands and the packer (which charts take
// part, the scales, the raster sizes and the rectangles).

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "retopo/mesh/tool_modes.h"
#include "retopo/uv/abf/unwrap_chart.h"
#include "retopo/uv/chart_preview.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/islands.h"
#include "retopo/uv/uv_dialog_records.h"
#include "retopo/uv/uv_layout_ops.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_rect.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"

namespace retopo {

namespace {

// Flattens the charts of the current UV set, evens out their scale and packs them on a raster 512
// wide before the result goes back to charts or mesh. UVs first become islands in an IslandSet;
// where islands are rescaled, the factor is the square root of an area ratio; PackFine then places
// them, and the placed layout is fitted into a rectangle of UV space. The packer's precision and
// failed-island mark are globals, so they are set around each packing call. The rectangle prompt
// shares its bounds through UVRectParams, and this flag tells UVRectPromptShown whether the dialog
// is up.
bool g_rectPromptOpen = false;

// The packer's finer scale search around one command's packing call.
bool PackFine(IslandSet& set, bool rotate) {
    // The precision is a global that outlives the call, so it goes back to 8 before returning;
    // Pack must not be left by another path in between.
    PackScalePrecision = 64.0f;
    const bool packed = set.Pack(rotate);
    PackScalePrecision = 8.0f;
    return packed;
}

// Keeps raster pixels square in texture terms: an aspect of 0.5 gives 512 x 256. A zero, negative,
// infinite or NaN aspect gives a height of 1, so the raster never has an empty side.
int RasterHeight(float aspect) {
    const float h = 512.0f * aspect;
    return std::isfinite(h) && h >= 1.0f ? int(h) : 1;
}

// The summed length of the cross products of two triangle edges, in space
// and in UV.
void IslandMeasures(const OneCluster& island, double& surface, double& uv) {
    // Both sums are twice the true area (a right triangle with unit legs adds 1, not 0.5). The
    // caller only uses ratios in which that factor cancels out.
    surface = uv = 0;
    const int n = int(island.vertices.size());
    for (const IslandTriangle& t : island.triangles) {
        bool valid = true;
        // A triangle with a corner outside the vertex list is left out of both sums, so the two
        // measures still describe the same triangles.
        for (int k = 0; k < 3; ++k) valid = valid && t.Corner[k] >= 0 && t.Corner[k] < n;
        if (!valid) continue;
        const IslandVertex& a = island.vertices[size_t(t.Corner[0])];
        const IslandVertex& b = island.vertices[size_t(t.Corner[1])];
        const IslandVertex& c = island.vertices[size_t(t.Corner[2])];
        surface += comms::cVec3::Cross(b.position - a.position, c.position - a.position).Length();
        // The absolute value is taken per triangle, so mirrored triangles add to the area instead
        // of cancelling the others.
        uv += std::fabs(double(b.u - a.u) * double(c.v - a.v) - double(b.v - a.v) * double(c.u - a.u));
    }
}

}  // namespace

std::vector<comms::cVec2> ChartUVs(const UnwrapCluster& chart) {
    std::vector<comms::cVec2> uvs(size_t(std::max(chart.vertices.count, 0)));
    for (int i = 0; i < chart.vertices.count; ++i) uvs[size_t(i)] = chart.vertices[i].uv;
    return uvs;
}

void SetChartUVs(UnwrapCluster& chart, const std::vector<comms::cVec2>& uvs) {
    // Stops at the shorter of the two lists; vertices beyond the end of uvs keep what they had.
    for (int i = 0; i < chart.vertices.count && size_t(i) < uvs.size(); ++i) chart.vertices[i].uv = uvs[size_t(i)];
}

bool FlattenedSoundly(const UnwrapCluster& chart) {
    for (int i = 0; i < chart.vertices.count; ++i)
        if (!std::isfinite(chart.vertices[i].uv.x) || !std::isfinite(chart.vertices[i].uv.y)) return false;
    // Sums twice the UV area of the triangles without regard to their winding. A chart collapsed
    // to a point or a line gives 0 and fails, while one that overlaps itself still passes: this
    // tests for collapse, not for folds.
    double covered = 0;
    for (int f = 0; f < chart.faces.count; ++f) {
        const ChartEdge* e = chart.faces[f].edge;
        if (!e || !e->next || !e->next->next) continue;
        const comms::cVec2 a = e->vertex->uv, b = e->next->vertex->uv, c = e->next->next->vertex->uv;
        covered += std::fabs(double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x));
    }
    return covered > 0 && std::isfinite(covered);
}

void NoteUnwrapFailure(ClusteredMesh& mesh, int uvSet) {
    std::vector<int>& failed = mesh.UnwrapFailedSets;
    if (std::find(failed.begin(), failed.end(), uvSet) == failed.end()) failed.push_back(uvSet);
}

bool ReportUnwrapFailures(const ClusteredMesh& mesh) {
    // The hint about cut charts is independent of failures: it can appear while the function
    // returns false.
    if (mesh.UnwrapCutCharts > 0) ui::ShowTimedHint(ui::GetLocalizedText("UNWRAP_SEAMS_PLACED"), 6000);
    if (mesh.UnwrapFailedSets.empty()) return false;
    std::string names;
    for (int set : mesh.UnwrapFailedSets) {
        std::string name;
        if (set >= 0 && set < mesh.UVSets.Count() && mesh.UVSets[set]) name = mesh.UVSets[set]->Name.c_str();
        // A set without a usable name is shown by its number counted from 1, so index 0 reads "1".
        if (name.empty()) name = std::to_string(set + 1);
        // The first name gets a leading space and later ones a comma, so sets A and B read as "A",
        // "B" after the message text.
        names += (names.empty() ? " \"" : ", \"") + name + "\"";
    }
    const std::string text = std::string("#") + ui::GetLocalizedText("UNWRAP_FAILED_SETS") + names;
    ui::ShowModalDialog(text.c_str(), " ", ui::DialogButtonsOk, 0);
    return true;
}

void AppendChartIsland(IslandSet& set, const UnwrapCluster& chart, int index, bool active) {
    OneCluster* island = new OneCluster();
    island->active = island->wanted = active;
    // Every chart vertex is added, in chart order, because the triangle corners below are chart
    // indices and PackChartsInto copies the packed positions back by the same index.
    for (int i = 0; i < chart.vertices.count; ++i) {
        const ChartVertex& cv = chart.vertices[i];
        IslandVertex v;
        v.callerWord = 10000000;
        v.sourceVertex = cv.sourceVertex;
        v.position = cv.position;
        // The packed position starts out equal to the UV, so an island that is not packed still
        // carries its present layout.
        v.u = v.sourceU = v.packedX = cv.uv.x;
        v.v = v.sourceV = v.packedY = cv.uv.y;
        island->AddVertex(v);
    }
    for (int f = 0; f < chart.faces.count; ++f) {
        const ChartFace& face = chart.faces[f];
        const ChartEdge* e = face.edge;
        if (!e || !e->next || !e->next->next) continue;
        IslandTriangle t;
        // The distance from the start of the vertex array is the index, which requires each edge
        // to point into this chart's own array.
        t.Corner[0] = int32_t(e->vertex - chart.vertices.items);
        t.Corner[1] = int32_t(e->next->vertex - chart.vertices.items);
        t.Corner[2] = int32_t(e->next->next->vertex - chart.vertices.items);
        t.Island = index;
        t.SourceFace = face.sourceFace;
        island->AddTriangle(t);
    }
    set.islands.push_back(island);
}

// ---------------------------------------------------------------------------
// Charts, islands and packing

void PackChartsInto(const std::vector<UnwrapCluster*>& charts, const float rect[4], float aspect) {
    double total = 0;
    for (const UnwrapCluster* chart : charts) total += chart->GetSurfaceArea();
    // Written as a negated test so that a NaN total leaves here too, before it can divide the
    // scales; the charts' UVs are then untouched.
    if (!(total > 0)) return;
    IslandSet set;
    set.width = 512;
    set.height = RasterHeight(aspect);
    for (size_t k = 0; k < charts.size(); ++k) {
        UnwrapCluster& chart = *charts[k];
        chart.MoveUVToOrigin();
        const double surface = chart.GetSurfaceArea(), uv = chart.GetUVArea();
        if (surface > 0 && uv > 0) {
            // Area grows with the square of the scale, hence the root. With surface 3 of a total
            // of 4 and UV area 12, s is sqrt(3 / 12 / 4) = 0.25, and the UV area becomes 12 *
            // 0.0625 = 0.75, the chart's share of the surface.
            const float s = float(std::sqrt(surface / uv / total));
            if (std::isfinite(s) && s > 0) chart.ScaleUV(s);
        }
        chart.OffsetUV(float(k), 0.0f);
        AppendChartIsland(set, chart, int(k), true);
    }
    PackFailedIsland = -1;
    PackFine(set, true);
    PackFailedIsland = -1;
    // Into the rectangle as the write-back fits a packed layout.
    float minU = 1e30f, minV = 1e30f, maxU = -1e30f, maxV = -1e30f;
    for (const OneCluster* island : set.islands)
        for (const IslandVertex& v : island->vertices) {
            minU = std::min(minU, v.packedX), maxU = std::max(maxU, v.packedX);
            minV = std::min(minV, v.packedY), maxV = std::max(maxV, v.packedY);
        }
    const float W = float(set.width), H = float(std::max(set.height, 1));
    // One scale serves both axes, so shapes are not stretched, and the tighter axis decides. For a
    // 512 x 512 raster, a 0.5 x 0.5 rectangle and a layout 512 x 256, the ratios are 2 and 1;
    // dividing by 2 gives a result 0.5 wide and 0.25 high.
    float scale = std::max((maxU - minU) / (W * rect[2]), (maxV - minV) / (H * rect[3]));
    // Without any vertex the bounds stay inverted and the scale is negative; a layout of no extent
    // gives 0. Both fall back to 1, which avoids the division by zero below.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    // The packer orders the islands by size: each finds its chart by the
    // index its triangles carry.
    for (const OneCluster* packed : set.islands) {
        if (packed->triangles.empty()) continue;
        // A negative island index turns into a huge unsigned value, so the one range test below
        // rejects it as well.
        const size_t k = size_t(packed->triangles[0].Island);
        if (k >= charts.size()) continue;
        UnwrapCluster& chart = *charts[k];
        const OneCluster& island = *packed;
        for (int i = 0; i < chart.vertices.count && size_t(i) < island.vertices.size(); ++i) {
            const IslandVertex& v = island.vertices[size_t(i)];
            chart.vertices[i].uv = comms::cVec2((v.packedX - minU) / scale / W + rect[0], (v.packedY - minV) / scale / H + rect[1]);
        }
    }
}


namespace {

// With full set, cuts, flattens, rescales and packs the charts of the current UV set; otherwise
// only rebuilds the islands from the UVs the charts already have and applies them. Both ways build
// a chart for every cluster number, so the islands also cover the other UV sets, marked inactive.
void UnwrapCharts(ClusteredMesh& mesh, bool full) {
    if (full) {
        mesh.UnwrapFailedSets.clear();
        // The closed charts of the set are cut open first: without a border
        // a chart folds onto itself.
        std::vector<char> wanted;
        for (int f = 0; f < mesh.Faces.NValues; ++f) {
            const int c = mesh.Faces[f].Cluster;
            // Cluster numbers start at 1; a lower number means the face belongs to no chart. The
            // list is indexed by cluster number, so entry 0 stays unused.
            if (c < 1 || mesh.Faces[f].UVSet != mesh.CurUVSet || !mesh.FaceVerts.Get(f)) continue;
            if (size_t(c) >= wanted.size()) wanted.resize(size_t(c) + 1, 0);
            wanted[size_t(c)] = 1;
        }
        mesh.UnwrapCutCharts = mesh.CutClosedCharts(wanted);
    }
    int n = 0;
    for (int f = 0; f < mesh.Faces.NValues; ++f)
        if (mesh.FaceVerts.Get(f)) n = std::max(n, mesh.Faces[f].Cluster);

    std::vector<std::unique_ptr<UnwrapCluster>> charts;
    double total = 0;
    // Cluster k is stored at charts[k - 1] even when it has no faces. Skipping empty ones would
    // shift the index that each island's triangles carry.
    for (int k = 1; k <= n; ++k) {
        charts.push_back(std::make_unique<UnwrapCluster>());
        UnwrapCluster& chart = *charts.back();
        FillUnwrapCluster(mesh, k, chart);
        if (!full || chart.faces.count == 0 || chart.uvSet != mesh.CurUVSet) continue;
        chart.Prepare();
        // Taken after Prepare and before the solve overwrites the UVs, so the fallback below
        // restores values for the same vertex list.
        const std::vector<comms::cVec2> former = ChartUVs(chart);
        // Without two pins every vertex lies on one point: nothing to
        // flatten.
        bool flattened = chart.GetSurfaceArea() > 0;
        // The solve stands to the left of the && and so runs even for a chart without surface;
        // such a chart still ends up unflattened and takes the fallback.
        if (chart.pinA && chart.pinB)
            flattened = chart.UnwrapConformal(true) && flattened;
        else
            chart.ProjectPlanar();
        if (!flattened || !FlattenedSoundly(chart)) {
            // A failed solve leaves every uv at the origin, and a chart at
            // one point packs into nothing: the chart keeps the shape it had,
            // or its projection onto its plane when it had none.
            SetChartUVs(chart, former);
            if (!FlattenedSoundly(chart)) chart.ProjectPlanar();
            NoteUnwrapFailure(mesh, chart.uvSet);
        }
        chart.AlignToMinAreaRect();
        chart.MoveUVToOrigin();
        // Only charts flattened in this run count towards the total, so the shares computed below
        // are shares of the current UV set.
        total += chart.GetSurfaceArea();
    }
    if (full && total > 0) {
        for (size_t k = 0; k < charts.size(); ++k) {
            UnwrapCluster& chart = *charts[k];
            if (chart.faces.count == 0 || chart.uvSet != mesh.CurUVSet) continue;
            const double surface = chart.GetSurfaceArea(), uv = chart.GetUVArea();
            if (!(surface > 0) || !(uv > 0)) continue;
            // The charts' uv areas sum to 1 in the proportions of their
            // surfaces; each starts beside the one before.
            const float s = float(std::sqrt(surface / uv / total));
            if (std::isfinite(s) && s > 0) chart.ScaleUV(s);
            chart.OffsetUV(float(k), 0.0f);
        }
    }

    IslandSet set;
    set.width = 512;
    set.height = RasterHeight(mesh.UVAspect);
    for (size_t k = 0; k < charts.size(); ++k)
        AppendChartIsland(set, *charts[k], int(k), charts[k]->uvSet == mesh.CurUVSet);
    PackFailedIsland = -1;
    if (full)
        PackFine(set, true);
    else
        set.width = 1;  // the islands keep their uvs
    mesh.ApplyIslandUVs(set, kDefaultUVRect);
    PackFailedIsland = -1;
}

}  // namespace

void ClusteredMesh::UnwrapAndPackCharts() { UnwrapCharts(*this, true); }
// Neither solves nor cuts, and leaves the failure list of the last full unwrap as it is.
void ClusteredMesh::RereadIslands() { UnwrapCharts(*this, false); }

void ClusteredMesh::AutoScaleCharts() {
    IslandSet set;
    BuildUVIslands(&set);
    const size_t n = set.islands.size();
    std::vector<double> surface(n, 0), uv(n, 0);
    double totalSurface = 0, totalUV = 0;
    for (size_t i = 0; i < n; ++i) {
        // Inactive islands are measured too, so the average density below is that of all islands,
        // though only active ones are rescaled.
        IslandMeasures(*set.islands[i], surface[i], uv[i]);
        totalSurface += surface[i];
        totalUV += uv[i];
    }
    if (totalSurface > 0 && totalUV > 0) {
        auto near1 = [](double r) { return r > 0.99999 && r < 1.00001; };
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                if (!(surface[i] > 0 && surface[j] > 0 && uv[i] > 0 && uv[j] > 0)) continue;
                // Congruent islands measured a few digits apart take one scale.
                if (near1(surface[i] / surface[j]) && near1(uv[i] / uv[j])) {
                    // Taking over both measures, not just one, makes the two scales exactly equal,
                    // so matching parts do not differ by rounding.
                    surface[i] = surface[j];
                    uv[i] = uv[j];
                }
            }
        for (size_t i = 0; i < n; ++i) {
            OneCluster& island = *set.islands[i];
            if (!island.active || !(uv[i] > 0)) continue;
            // Brings each island to the average UV area per surface, keeping the total about the
            // same. With surface 4, UV area 1 and both totals 8, s is sqrt(4 / 1 * 8 / 8) = 2 and
            // the UV area becomes 4.
            const float s = float(std::sqrt(surface[i] / uv[i] * totalUV / totalSurface));
            if (!std::isfinite(s)) continue;
            for (IslandVertex& v : island.vertices) {
                v.u *= s;
                // V also takes the aspect, since the raster is 512 * UVAspect high: both axes then
                // use the same unit while packing.
                v.v *= s * UVAspect;
                v.packedX = v.u;
                v.packedY = v.v;
            }
        }
    }
    set.width = 512;
    set.height = RasterHeight(UVAspect);
    PackFailedIsland = -1;
    PackFine(set, false);
    ApplyIslandUVs(set, kDefaultUVRect);
    PackFailedIsland = -1;
    Changed = true;
}

void ClusteredMesh::PackIntoRect(bool rotate) {
    IslandSet set;
    BuildUVIslands(&set);
    float rect[4];
    // Up to here only the local islands exist, so a cancelled prompt or a rectangle without width
    // or height leaves the mesh unchanged.
    if (!AskUVRect(rect) || !(rect[2] > 0) || !(rect[3] > 0)) return;
    // The raster takes the rectangle's proportions, so the packer fills that shape: 0.5 x 0.25 at
    // aspect 1 gives 256 x 128. The lower limit of 1 keeps a very thin rectangle usable.
    set.width = std::max(1, int(512.0f * rect[2]));
    set.height = std::max(1, int(512.0f * UVAspect * rect[3]));
    for (OneCluster* island : set.islands)
        for (IslandVertex& v : island->vertices) v.v *= UVAspect;
    PackFailedIsland = -1;
    PackFine(set, rotate);
    // Back to the size of the whole UV square before the write-back, which receives the rectangle
    // separately; the smaller raster was only for packing.
    set.width = 512;
    set.height = RasterHeight(UVAspect);
    ApplyIslandUVs(set, rect);
    PackFailedIsland = -1;
}

bool UVRectPromptShown(float bounds[4]) {
    if (!g_rectPromptOpen) return false;
    const AskRect& r = UVRectParams();
    // The order is min and max per axis, unlike the x, y, width, height of AskUVRect. When the
    // prompt is closed, bounds is not written.
    bounds[0] = r.MinU, bounds[1] = r.MaxU, bounds[2] = r.MinV, bounds[3] = r.MaxV;
    return true;
}

bool AskUVRect(float out[4]) {
    AskRect& r = UVRectParams();
    float* kept = RememberedUVRect;
    // The dialog edits minimum and maximum while the remembered form is corner and size, so the
    // values are converted here and back after the answer.
    r.MinU = kept[0];
    r.MaxU = kept[0] + kept[2];
    r.MinV = kept[1];
    r.MaxV = kept[1] + kept[3];
    g_rectPromptOpen = true;
    const int answer = ui::ShowModalDialog("SelectRectToCack", " ", ui::DialogButtonsOkCancel, 0, &r);
    g_rectPromptOpen = false;
    // Cancelling leaves the remembered rectangle alone; edits left in the dialog's record are
    // overwritten from it at the next prompt.
    if (answer != 1) {
        std::fill(out, out + 4, 0.0f);
        return false;
    }
    if (r.MinU > r.MaxU) std::swap(r.MinU, r.MaxU);
    if (r.MinV > r.MaxV) std::swap(r.MinV, r.MaxV);
    kept[0] = r.MinU;
    kept[1] = r.MinV;
    // Equal bounds give a size of 0 and still count as an answer, so callers must test the size
    // themselves, as PackIntoRect does.
    kept[2] = r.MaxU - r.MinU;
    kept[3] = r.MaxV - r.MinV;
    std::copy(kept, kept + 4, out);
    return true;
}

void ClusteredMesh::ProjectSelectedChartsPlanar() {
    // Raised before the unwrap because the flag is read right after it as the verdict on this run;
    // an old false would bring up the notice for planar charts.
    AllChartsPlanar = true;
    UnwrapSelectedCharts(2);
    // A notice only: the projection stays.
    if (!AllChartsPlanar) ui::ShowModalDialog("Faces_not_planar", " ", ui::DialogButtonsOk, 0);
    AllChartsPlanar = true;
    Changed = true;
    ReportUnwrapFailures(*this);
}

}  // namespace retopo
