// Closed test shapes built straight into a retopology mesh (no UVs): a UV
// sphere and a Suzanne-like head made of such spheres. Shared by the packing
// tests and the packing benchmark, which compare the same charts.
#pragma once

#include <cmath>
#include <functional>
#include <initializer_list>

#include "ClassEngine/containers.h"
#include "retopo/mesh/clustered_mesh.h"

namespace testing_support {

// A closed UV sphere of S segments and R rings over the unit sphere's
// directions mapped by place: quads between the rings, a fan of triangles
// round each pole, the seam column welded, wound outwards.
inline void AddClosedSphere(retopo::ClusteredMesh& m, int S, int R,
                            const std::function<comms::cVec3(const comms::cVec3&)>& place) {
    auto vertex = [&](int j, int i) {
        const float th = float(M_PI) * float(j) / float(R), ph = 2 * float(M_PI) * float(i) / float(S);
        const comms::cVec3 d(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
        return m.AddVertex(place(d), d);
    };
    const int top = vertex(0, 0), v0 = m.Positions.NValues;
    for (int j = 1; j < R; ++j)
        for (int i = 0; i < S; ++i) vertex(j, i);
    const int bottom = vertex(R, 0);
    auto at = [&](int j, int i) { return v0 + (j - 1) * S + i % S; };
    DynArray<int> ring;
    auto face = [&](std::initializer_list<int> corners) {
        ring.NValues = 0;
        for (int v : corners) ring.Add(v);
        m.SetFaceVerts(m.Faces.Add(retopo::ClusteredFace()), ring);
    };
    for (int i = 0; i < S; ++i) {
        face({top, at(1, i + 1), at(1, i)});
        for (int j = 1; j + 1 < R; ++j) face({at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i)});
        face({bottom, at(R - 1, i), at(R - 1, i + 1)});
    }
}

// The unit sphere of 48 x 24: after the automatic seams, four rounded
// squares and two round caps.
inline void AddUVSphere(retopo::ClusteredMesh& m) {
    AddClosedSphere(m, 48, 24, [](const comms::cVec3& d) { return d; });
}

// A head facing +z: a skull a little wider than deep, a muzzle below the
// eyes, two eye sockets, and two flat ears standing off its sides (charts
// of mixed sizes).
inline void AddHead(retopo::ClusteredMesh& m) {
    auto bump = [](const comms::cVec3& d, comms::cVec3 at, float width) {
        at = at / at.Length();
        const comms::cVec3 e = d - at;
        return std::exp(-e.Dot(e) / width);
    };
    AddClosedSphere(m, 48, 24, [&](const comms::cVec3& d) {
        const float r = 1 + 0.4f * bump(d, comms::cVec3(0, -0.45f, 1), 0.12f) -
                        0.15f * bump(d, comms::cVec3(0.38f, 0.2f, 1), 0.015f) -
                        0.15f * bump(d, comms::cVec3(-0.38f, 0.2f, 1), 0.015f) +
                        0.1f * bump(d, comms::cVec3(0, 0.45f, 1), 0.05f);
        return comms::cVec3(1.1f * r * d.x, 0.95f * r * d.y, 0.9f * r * d.z);
    });
    for (float side : {-1.0f, 1.0f})
        AddClosedSphere(m, 16, 8, [side](const comms::cVec3& d) {
            return comms::cVec3(side * (1.25f + 0.12f * d.x * side), 0.2f + 0.45f * d.y, -0.1f + 0.35f * d.z);
        });
}

}  // namespace testing_support
