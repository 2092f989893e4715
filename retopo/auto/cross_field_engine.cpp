/*
 * Joins the vertex-ordering thread with the run's lifetime and derives each live face's centroid,
 * normal and area from the current corner positions. StartVertexOrdering gathers the edge ends on
 * the calling thread, then hands them to a thread that writes vertexOrder. Nothing may read that
 * list until FinishVertexOrdering has joined, which a restart and the destructor do first. Face
 * geometry runs through ForEachItem, each item writing its own record.
 */
#include "retopo/auto/cross_field_engine.h"

#include "comms/core/mainloop.h"
#include "scene/mesh/sparse_system.h"

#include <cmath>
#include <cstring>

namespace retopo {

CrossFieldQuadrangulator::CrossFieldQuadrangulator() { worldToVolume.SetIdentity(); }

CrossFieldQuadrangulator::~CrossFieldQuadrangulator() { FinishVertexOrdering(); }

void CrossFieldQuadrangulator::StartVertexOrdering() {
    // An earlier run must be joined first: it may still be writing vertexOrder, and assigning to a
    // joinable std::thread terminates the program.
    FinishVertexOrdering();
    vertexOrder.clear();
    // The edges are read here; the thread works on its own copy only.
    std::vector<int32_t> ends;
    ends.reserve(size_t(faces.count) * 6);
    for (int f = 0; f < faces.count; ++f) {
        if (!FaceAlive(f)) continue;
        const scene::HalfEdge* h = mesh.Face(f)->halfEdge;
        for (int k = 0; k < 3; ++k, h = h->next) {
            ends.push_back(int32_t(h->origin->index));
            ends.push_back(int32_t(h->next->origin->index));
        }
    }
    const int nv = mesh.vertices.Count();
    // Without an order (out of memory, say) the solver orders the system
    // itself.
    orderingThread = std::thread([this, nv, ends = std::move(ends)] {
        comms::UseProcessAffinity();  // not on the main thread's one processor
        try {
            vertexOrder = scene::NestedDissectionOrder(nv, ends);
        } catch (...) {
            // An exception leaving the thread's function would end the process, so a failure
            // becomes an empty order.
            vertexOrder.clear();
        }
    });
}

void CrossFieldQuadrangulator::FinishVertexOrdering() {
    if (orderingThread.joinable()) orderingThread.join();
}

void CrossFieldQuadrangulator::FaceCorners(int f, comms::cVec3& p0, comms::cVec3& p1, comms::cVec3& p2) {
    const scene::HalfEdge* h = mesh.Face(f)->halfEdge;
    p0 = h->origin->position;
    p1 = h->next->origin->position;
    p2 = h->next->next->origin->position;
}

void CrossFieldQuadrangulator::UpdateFaceGeometry() {
    const int n = mesh.faces.Count();
    // Only missing records are added; existing ones keep their other fields.
    if (faces.count < n) faces.AddValues(ZeroFace(), n - faces.count);
    ForEachItem(n, [&](int f) {
        if (!mesh.Face(f)->halfEdge) return;
        comms::cVec3 p0, p1, p2;
        FaceCorners(f, p0, p1, p2);
        SetFaceGeometry(faces[f], p0, p1, p2);
    });
}

CrossFieldFace ZeroFace() {
    CrossFieldFace f;
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    return f;
}

// Later tests overwrite earlier ones: flags 5 (X and Z) give axis 2.
int SymmetryAxisFromFlags(int flags) {
    int axis = -1;
    if (flags & 1) axis = 0;
    if (flags & 2) axis = 1;
    if (flags & 4) axis = 2;
    return axis;
}

comms::cVec3 TriangleCentroid(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2) {
    return (p0 + p1 + p2) * 0.33333334f;
}

void SetFaceGeometry(CrossFieldFace& face, const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2) {
    face.centroid = TriangleCentroid(p0, p1, p2);
    comms::cVec3 n = comms::cVec3::Cross(p1 - p0, p2 - p0);
    const float len = std::sqrt(n.LengthSq());
    face.area = len * 0.5f;
    face.normal = len > 0 ? n * (1.0f / len) : n;
}

}  // namespace retopo
