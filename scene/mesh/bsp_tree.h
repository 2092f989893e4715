#pragma once
// The BSP triangle tree that the engine loads from BSP files: a binary tree
// whose every node is one triangle, read from a byte stream and kept in the
// engine's BSP record (comms::cBsp: root pointer and counter). Each node also
// carries the triangle's plane and its three edge planes.
//
// Stream form of a node, little-endian, no padding: corners a, b, c (3 x 3
// float32), value (int32), flags (1 byte: bit 0 a first child follows, bit 1
// a second child follows after the whole first subtree), then the children.
//
// Trees of any depth are read, freed and walked without recursion.

#include <cstdint>

#include "comms/core/bsp.h"
#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/namedbuffer.h"

namespace scene {

// A node without its child links: what CollectNodes copies out.
struct BspTriangleRecord {
    comms::cVec3 a, b, c;
    int32_t value = 0;
    comms::cPlane plane;     // of the triangle; all zero for collinear corners
    comms::cPlane edges[3];  // normals plane x (a - c) through a, x (b - a) through b, x (c - b) through c
};

struct BspTriangleNode : BspTriangleRecord {
    BspTriangleNode* first = nullptr;
    BspTriangleNode* second = nullptr;

    // A node from the engine's small-block pool with null links.
    static BspTriangleNode* Allocate();
    static void Release(BspTriangleNode* node);

    // Fills the plane and the edge planes from the corners.
    void ComputePlanes();
    // Reads this node and its subtrees from the stream's read position;
    // false as soon as a field runs past the end. Children are linked as they
    // are allocated, so a partly read tree can always be freed.
    bool Read(comms::NamedBuffer& in);
};

namespace BspTree {
// Frees the current tree, then reads a root from the stream; the result of
// the read.
bool Load(comms::cBsp& tree, comms::NamedBuffer& in);
// Frees every node; root null, counter 0.
void Free(comms::cBsp& tree);
// Empties out, then appends the nodes in pre-order, second child before first.
void CollectNodes(const comms::cBsp& tree, comms::cList<BspTriangleRecord>& out);
}  // namespace BspTree

// The engine's BSP hooks: decode from an in-memory file, free, and hand
// every triangle (nine floats) to add in CollectNodes order.
bool DecodeBspRecord(void* bsp, void* namedBuffer);
void ClearBspRecord(void* bsp);
void BspRecordTriangles(const void* bsp, void (*add)(void* context, const float* corners), void* context);

}  // namespace scene
