// The unwrap of the selected charts and the background preview of one chart.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "retopo/uv/abf/unwrap_chart.h"
#include "retopo/uv/chart_preview.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/islands.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_layout_ops.h"
#include "retopo/uv/uv_map_tool.h"

namespace retopo {

void ClusteredMesh::UnwrapSelectedCharts(int mode) {
    UnwrapFailedSets.clear();
    UnwrapCutCharts = 0;
    int M = -1;
    for (int f = 0; f < Faces.NValues; ++f)
        if (FaceVerts.Get(f)) M = std::max(M, Faces[f].Cluster);
    std::vector<char> marked(size_t(std::max(M, 0)) + 1, 0);
    for (int f : SelFaces) {
        if (f < 0 || f >= Faces.NValues) continue;
        const int c = Faces[f].Cluster;
        if (c >= 1 && c <= M) marked[size_t(c)] = 1;
    }
    // A closed chart (a whole closed surface without seams) has no border to
    // open it by: flattened as it stands it folds onto itself. It is cut by
    // the automatic seams first, and its pieces are flattened. A projection
    // keeps the chart as it is.
    std::vector<int> pieceOf;
    if (mode != 2) {
        UnwrapCutCharts = CutClosedCharts(marked, &pieceOf);
        if (UnwrapCutCharts > 0) {
            for (int f = 0; f < Faces.NValues; ++f)
                if (FaceVerts.Get(f)) M = std::max(M, Faces[f].Cluster);
            marked.resize(size_t(std::max(M, 0)) + 1, 0);
        }
    }
    double SUV = 0, S3 = 0;
    for (int f = 0; f < Faces.NValues; ++f) {
        if (Faces[f].UVSet != CurUVSet || !FaceUVs.Get(f)) continue;
        SUV += GetFaceUVArea(f);
        S3 += GetFaceArea(f);
    }
    const float aspect = std::isfinite(UVAspect) && UVAspect > 0 ? std::sqrt(UVAspect) : 1.0f;

    // The pieces of each cut chart, laid out together once flattened, and
    // the uv area and centre that chart had.
    struct CutChart {
        std::vector<UnwrapCluster*> pieces;
        double area = 0, u = 0, v = 0;
    };
    std::vector<CutChart> cut(pieceOf.size());
    std::vector<UnwrapCluster*> fresh;
    auto cutFrom = [&](int n) { return size_t(n) < pieceOf.size() ? pieceOf[size_t(n)] : 0; };

    std::vector<std::unique_ptr<UnwrapCluster>> charts;
    for (int n = 1; n <= M; ++n) {
        charts.push_back(std::make_unique<UnwrapCluster>());
        UnwrapCluster& chart = *charts.back();
        FillUnwrapCluster(*this, n, chart);
        if (!marked[size_t(n)] || chart.faces.count == 0) continue;
        comms::cVec2 c0(0, 0), c1(0, 0);
        chart.GetUVCentre(c0);
        const float A0 = chart.GetUVArea();
        chart.Prepare();
        const std::vector<comms::cVec2> former = ChartUVs(chart);
        bool flattened = chart.GetSurfaceArea() > 0;
        if (mode == 1)
            flattened = chart.UnwrapConformal(false) && flattened;
        else if (mode == 2)
            chart.ProjectPlanar();
        else
            flattened = chart.UnwrapConformal(true) && flattened;
        // A failed solve leaves every uv at the origin: the chart keeps its
        // former layout instead of collapsing onto one point, and its set is
        // named to the user.
        if (!flattened || !FlattenedSoundly(chart)) {
            SetChartUVs(chart, former);
            NoteUnwrapFailure(*this, chart.uvSet);
        }
        chart.AlignToMinAreaRect();
        if (const int from = cutFrom(n)) {
            // The former uvs of a chart that had to be cut lay folded: its
            // pieces are laid out together below.
            CutChart& c = cut[size_t(from)];
            c.pieces.push_back(&chart);
            if (A0 > 0 && std::isfinite(A0)) c.area += A0, c.u += double(c0.x) * A0, c.v += double(c0.y) * A0;
            continue;
        }
        if (!(SUV > 0) && chart.GetSurfaceArea() > 0) {
            // The first unwrap of a set without any layout: the charts have
            // no place and size of their own to keep, and each kept to the
            // origin would lie on all the others. They are packed together
            // below.
            fresh.push_back(&chart);
            continue;
        }
        chart.GetUVCentre(c1);
        const float A1 = chart.GetUVArea();
        chart.OffsetUV(-c1.x, -c1.y);
        if (A1 > 0 && A0 > 0) {
            chart.ScaleUV(std::sqrt(A0 / A1));
        } else {
            const float A3 = chart.GetSurfaceArea();
            if (A3 > 0 && A1 > 0) {
                // Without a density of the set (no uv area, or no mapped
                // face) the chart keeps its flattened size.
                const double density = SUV > 0 && S3 > 0 ? double(A3) * SUV / double(A1) / S3 : 1.0;
                const float factor = float(std::sqrt(density));
                chart.ScaleUV(std::isfinite(factor) && factor > 0 ? factor : 1.0f);
                chart.MoveUVToOrigin();
            }
        }
        for (int i = 0; i < chart.vertices.count; ++i) {
            chart.vertices[i].uv.x *= aspect;
            chart.vertices[i].uv.y /= aspect;
        }
        chart.OffsetUV(c0.x, c0.y);
        chart.AlignToPreviousUV(*this);
    }

    // The pieces of a cut chart are packed into the unit square with the
    // charts of a set that had no layout, or when no other chart of the set
    // had one; else into a square of the cut chart's former uv area where
    // its layout lay.
    double cutArea = 0;
    for (const CutChart& c : cut) cutArea += c.area;
    const bool others = SUV - cutArea > 1e-6 * std::max(SUV, 1.0);
    for (const CutChart& c : cut) {
        if (c.pieces.empty()) continue;
        if (!others) {
            fresh.insert(fresh.end(), c.pieces.begin(), c.pieces.end());
            continue;
        }
        // Without a former area, the pieces take the set's density and lie
        // from the origin, as a chart without one does.
        double area = c.area, u = c.area > 0 ? c.u / c.area : 0, v = c.area > 0 ? c.v / c.area : 0;
        if (!(area > 0)) {
            double surface = 0;
            for (const UnwrapCluster* piece : c.pieces) surface += piece->GetSurfaceArea();
            area = S3 > 0 ? surface * SUV / S3 : 0;
            u = v = std::sqrt(area) / 2;
        }
        const float side = float(std::sqrt(area));
        if (!(side > 0) || !std::isfinite(side) || !std::isfinite(u) || !std::isfinite(v)) {
            fresh.insert(fresh.end(), c.pieces.begin(), c.pieces.end());
            continue;
        }
        const float rect[4] = {float(u) - side / 2, float(v) - side / 2, side, side};
        PackChartsInto(c.pieces, rect, UVAspect);
    }
    if (!fresh.empty()) PackChartsInto(fresh, kDefaultUVRect, UVAspect);

    IslandSet set;
    set.width = set.height = 1;
    for (int k = 0; k < int(charts.size()); ++k) AppendChartIsland(set, *charts[size_t(k)], k, true);
    PackFailedIsland = -1;
    const float rect[4] = {0, 0, 0, 0};
    ApplyIslandUVs(set, rect);
    PackFailedIsland = -1;
}

// ---------------------------------------------------------------------------
// ChartPreviewJob

ChartPreviewJob::~ChartPreviewJob() {
    Join();
    delete chart;
    delete work;
}

void ChartPreviewJob::Join() {
    if (worker) comms::ThreadJoin(&worker);
}

void ChartPreviewJob::Start(int id, UV_map_Tool* owner) {
    if (busy.load() || !owner) return;
    Join();
    delete work;
    work = nullptr;
    delete chart;
    chart = nullptr;
    busy = true;
    Keep = true;
    chartId = id;
    tool = owner;
    ClusteredMesh& mesh = owner->Mesh;
    work = new UnwrapCluster();
    FillUnwrapCluster(mesh, id, *work);
    chartFaces = CountChartFaces(mesh, id);
    faceCount = mesh.Faces.NValues;
    stretch.clear();
    worker = comms::ThreadStart(&ChartPreviewJob::Run, this, false);
    if (!worker) Run(this);  // no thread: the preview is made here
    thread = int64_t(reinterpret_cast<intptr_t>(worker));
}

uint32_t ChartPreviewJob::Run(void* parameter) {
    ChartPreviewJob& job = *static_cast<ChartPreviewJob*>(parameter);
    ChartPreview* result = nullptr;
    try {
        result = FlattenChartPreview(*job.work, job.chartFaces, job.stretch);
    } catch (...) {
        result = nullptr;
    }
    job.chart = result;
    job.busy.store(false);
    return 0;
}

bool ChartPreviewJob::Adopt() {
    if (busy.load() || !tool) return false;
    Join();
    ChartPreview* result = chart;
    chart = nullptr;
    if (!result) return false;
    ClusteredMesh& mesh = tool->Mesh;
    if (!Keep || mesh.Faces.NValues != faceCount || chartId < 1 || mesh.Clusters.NValues < chartId) {
        delete result;
        return false;
    }
    ClusterRec& rec = mesh.Clusters[chartId - 1];
    delete rec.Cache;
    rec.Cache = result;
    ApplyPreviewStretch(mesh, chartId, stretch);
    return true;
}

}  // namespace retopo
