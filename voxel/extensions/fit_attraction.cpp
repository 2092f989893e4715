#include "voxel/extensions/fit_attraction.h"

#include <cmath>
#include <cstring>

#include "voxel/extensions/fit_extension.h"

namespace app {

using comms::cVec3;

AttSpace::AttSpace() {
    transform.SetIdentity();
    ZeroSums();
}

void AttSpace::ZeroSums() {
    for (int i = 0; i < kMaxWorkers; ++i) {
        force[i].Set(0, 0, 0);
        torque[i].Set(0, 0, 0);
        radial[i] = 0;
    }
}

void AttSpace::TotalSums(cVec3& forceSum, cVec3& torqueSum, float& radialSum) const {
    forceSum.Set(0, 0, 0);
    torqueSum.Set(0, 0, 0);
    radialSum = 0;
    for (int i = 0; i < kMaxWorkers; ++i) {
        forceSum += force[i];
        torqueSum += torque[i];
        radialSum += radial[i];
    }
}

void AttSpace::Run(int worker, int count) {
    if (!volume || !fit || count < 1) return;
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize)) return;
    int cursor = 0;
    const FitCellMesh* mesh = nullptr;
    for (int k = 0; volume->NextCell(cursor, mesh); ++k) {
        if (k % count != worker || !mesh) continue;
        if (colourPass)
            Colour(*mesh);
        else
            Attract(worker, *mesh);
    }
}

bool AttSpace::WorldPosition(const FitCellMesh& mesh, int vertex, cVec3& world) const {
    float p[3];
    std::memcpy(p, mesh.vertices + size_t(vertex) * size_t(mesh.vertexStride), sizeof p);
    const float* m = transform.m;
    world.Set(p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
              p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]);
    return std::isfinite(world.x) && std::isfinite(world.y) && std::isfinite(world.z);
}

namespace {

// floor(c + lo) .. floor(c + hi) per axis; false when a bound leaves the int range.
bool CellRange(const cVec3& c, float lo, float hi, int32_t from[3], int32_t to[3]) {
    constexpr float kLimit = 2147483520.0f;
    for (int i = 0; i < 3; ++i) {
        float a = std::floor(c[i] + lo), b = std::floor(c[i] + hi);
        if (!(a >= -kLimit && b <= kLimit)) return false;
        from[i] = int32_t(a);
        to[i] = int32_t(b);
    }
    return true;
}

// Every point of the cloud cells from..to (x outermost, z innermost; chain
// order within a cell).
template <class Visit>
void ForEachPoint(const FitPointCloud::Table& points, const int32_t from[3], const int32_t to[3], Visit&& visit) {
    for (int32_t x = from[0]; x <= to[0]; ++x)
        for (int32_t y = from[1]; y <= to[1]; ++y)
            for (int32_t z = from[2]; z <= to[2]; ++z) {
                FitPointCloud::Table::Iterator it;
                points.BeginKey(FitPointCloud::Key(x, y, z), it);
                while (const FitPoint* P = points.NextValue(it)) visit(*P);
            }
}

}  // namespace

void AttSpace::Attract(int worker, const FitCellMesh& mesh) {
    if (!mesh.vertices) return;
    const FitPointCloud::Table& points = fit->cloud.points;
    if (points.NodesInUse() == 0) return;
    const float inverse = 1.0f / cellSize;
    cVec3 forceSum = force[worker], torqueSum = torque[worker];
    float radialSum = radial[worker];
    for (int v = 0; v < mesh.vertexCount; v += 4) {
        cVec3 p;
        if (!WorldPosition(mesh, v, p)) continue;
        int32_t from[3], to[3];
        if (!CellRange(p / cellSize, -0.5f, 0.5f, from, to)) continue;
        const cVec3 arm = p - centre;
        ForEachPoint(points, from, to, [&](const FitPoint& P) {
            // The pull towards the disc's plane, weighted by the disc's area
            // and falling off with the distance in cells. The force points
            // from the vertex to the plane: taken the other way round, every
            // step would push the volume away from its target. The radial sum
            // follows the same sign (the step scales by 1 + 0.001 x sum), and
            // the torque is arm x f, which is the push-away force's f x arm.
            cVec3 D = (P.position - p) * inverse;
            cVec3 f = P.normal * (D.Dot(P.normal) * std::exp(-3.0f * D.LengthSq()) * P.weight);
            forceSum += f;
            radialSum += arm.Dot(f);
            torqueSum += cVec3::Cross(arm, f);
        });
    }
    force[worker] = forceSum;
    torque[worker] = torqueSum;
    radial[worker] = radialSum;
}

float AttSpace::SignedDistance(const cVec3& v) const {
    const FitPointCloud::Table& points = fit->cloud.points;
    if (points.NodesInUse() == 0) return 0.0f;
    int32_t from[3], to[3];
    if (!CellRange(v / cellSize, -2.5f, 2.5f, from, to)) return 0.0f;
    float best = 10000.0f;
    bool found = false;
    ForEachPoint(points, from, to, [&](const FitPoint& P) {
        cVec3 d = v - P.position;
        cVec3 along = P.normal * d.Dot(P.normal);
        float across = (d - along).Length() - P.radius;
        if (across < 0) across = 0;
        float distance = std::sqrt(across * across + along.LengthSq());
        if (P.normal.Dot(d) < 0) distance = -distance;
        if (std::fabs(distance) < std::fabs(best)) {  // the first of equal magnitudes stays
            best = distance;
            found = true;
        }
    });
    return found ? best : 0.0f;
}

void AttSpace::Colour(const FitCellMesh& mesh) {
    if (!mesh.vertices || !mesh.distanceColours) return;
    const float scale = colourScale > 0.0f && std::isfinite(colourScale) ? colourScale : 1.0f;
    for (int v = 0; v < mesh.vertexCount; ++v) {
        cVec3 p;
        float distance = WorldPosition(mesh, v, p) ? SignedDistance(p) : 0.0f;
        mesh.distanceColours[v] = FitDistanceColour(distance / scale);
    }
}

}  // namespace app
