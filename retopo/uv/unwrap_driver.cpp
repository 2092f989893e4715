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
    int M = -1;
    for (int f = 0; f < Faces.NValues; ++f)
        if (FaceVerts.Get(f)) M = std::max(M, Faces[f].Cluster);
    std::vector<char> marked(size_t(std::max(M, 0)) + 1, 0);
    for (int f : SelFaces) {
        if (f < 0 || f >= Faces.NValues) continue;
        const int c = Faces[f].Cluster;
        if (c >= 1 && c <= M) marked[size_t(c)] = 1;
    }
    double SUV = 0, S3 = 0;
    for (int f = 0; f < Faces.NValues; ++f) {
        if (Faces[f].UVSet != CurUVSet || !FaceUVs.Get(f)) continue;
        SUV += GetFaceUVArea(f);
        S3 += GetFaceArea(f);
    }
    const float aspect = std::isfinite(UVAspect) && UVAspect > 0 ? std::sqrt(UVAspect) : 1.0f;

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
