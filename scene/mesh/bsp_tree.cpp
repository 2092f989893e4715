/*
 * Reads a binary tree of triangles from a byte stream, hands its triangles out and frees it, each
 * with an explicit stack in place of recursion. Nodes come from the engine's small-block pool and
 * hang from the root pointer of the caller's comms::cBsp. The void-pointer functions at the end
 * check their arguments for null and pass on to the BspTree functions.
 */
#include "scene/mesh/bsp_tree.h"

#include <new>
#include <vector>

#include "comms/core/strpool.h"

namespace scene {

using comms::cVec3;

BspTriangleNode* BspTriangleNode::Allocate() {
    void* block = comms::StrPoolAlloc(int(sizeof(BspTriangleNode)));
    return new (block) BspTriangleNode();
}

void BspTriangleNode::Release(BspTriangleNode* node) {
    if (!node) return;
    // The node was made by placement new in a pool block, so its destructor is called by hand and
    // the block goes back with the size it was allocated with.
    node->~BspTriangleNode();
    comms::StrPoolFree(node, int(sizeof(BspTriangleNode)));
}

void BspTriangleNode::ComputePlanes() {
    plane.FromPoints(a, b, c);
    const cVec3 n = plane.Normal();
    // Each edge normal is the triangle normal crossed with the edge, so it lies in the triangle's
    // plane and the edge plane stands upright on it.
    edges[0].Set(a, cVec3::Cross(n, a - c));
    edges[1].Set(b, cVec3::Cross(n, b - a));
    edges[2].Set(c, cVec3::Cross(n, c - b));
}

namespace {

// The fields of one node and its flags byte.
bool ReadFields(BspTriangleNode& node, comms::NamedBuffer& in, uint8_t& flags) {
    if (!in.ReadVec3(node.a) || !in.ReadVec3(node.b) || !in.ReadVec3(node.c) || !in.ReadInt(node.value)) return false;
    node.ComputePlanes();
    return in.Read(&flags, 1) == 1;
}

}  // namespace

bool BspTriangleNode::Read(comms::NamedBuffer& in) {
    // Nodes whose second subtree is still to be read, deepest last.
    std::vector<BspTriangleNode*> pending;
    BspTriangleNode* node = this;
    for (;;) {
        uint8_t flags = 0;
        if (!ReadFields(*node, in, flags)) return false;
        // The second subtree comes after the whole first one, so the node waits here. With root
        // flags 3 and a first child of flags 0, the child ends its branch, the root is popped and
        // its second child is read next.
        if (flags & 2) pending.push_back(node);
        if (flags & 1) {
            node->first = Allocate();
            node = node->first;
            continue;
        }
        if (pending.empty()) return true;
        BspTriangleNode* parent = pending.back();
        pending.pop_back();
        parent->second = Allocate();
        node = parent->second;
    }
}

namespace BspTree {

bool Load(comms::cBsp& tree, comms::NamedBuffer& in) {
    Free(tree);
    BspTriangleNode* root = BspTriangleNode::Allocate();
    // Linked before anything is read, so that after a failed read Free can still reach every node
    // allocated so far.
    tree.root = root;
    return root->Read(in);
}

void Free(comms::cBsp& tree) {
    std::vector<BspTriangleNode*> stack;
    if (tree.root) stack.push_back(static_cast<BspTriangleNode*>(tree.root));
    while (!stack.empty()) {
        BspTriangleNode* node = stack.back();
        stack.pop_back();
        // The links are read before Release, because the node's memory is gone after it.
        if (node->second) stack.push_back(node->second);
        if (node->first) stack.push_back(node->first);
        BspTriangleNode::Release(node);
    }
    tree.root = nullptr;
    tree.count = 0;
}

void CollectNodes(const comms::cBsp& tree, comms::cList<BspTriangleRecord>& out) {
    out.Reset();
    std::vector<const BspTriangleNode*> stack;
    if (tree.root) stack.push_back(static_cast<const BspTriangleNode*>(tree.root));
    while (!stack.empty()) {
        const BspTriangleNode* node = stack.back();
        stack.pop_back();
        out.Add(*node);
        // The stack reverses the order: first is pushed before second, so the second subtree comes
        // out before the first.
        if (node->first) stack.push_back(node->first);
        if (node->second) stack.push_back(node->second);
    }
}

}  // namespace BspTree

bool DecodeBspRecord(void* bsp, void* namedBuffer) {
    if (!bsp || !namedBuffer) return false;
    return BspTree::Load(*static_cast<comms::cBsp*>(bsp), *static_cast<comms::NamedBuffer*>(namedBuffer));
}

void ClearBspRecord(void* bsp) {
    if (bsp) BspTree::Free(*static_cast<comms::cBsp*>(bsp));
}

void BspRecordTriangles(const void* bsp, void (*add)(void* context, const float* corners), void* context) {
    if (!bsp || !add) return;
    comms::cList<BspTriangleRecord> nodes;
    BspTree::CollectNodes(*static_cast<const comms::cBsp*>(bsp), nodes);
    for (const BspTriangleRecord& n : nodes) {
        const float corners[9] = {n.a.x, n.a.y, n.a.z, n.b.x, n.b.y, n.b.z, n.c.x, n.c.y, n.c.z};
        add(context, corners);
    }
}

}  // namespace scene
