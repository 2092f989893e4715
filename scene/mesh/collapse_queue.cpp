/*
 * Keeps collapse candidates in buckets by the logarithm of their cost, so that the cheapest is
 * found without sorting, and sums face normals into a quadric. Each bucket is a doubly linked list
 * through the nodes themselves, so a queued node must stay alive and in place until it is removed
 * or taken.
 */
#include "scene/mesh/collapse_queue.h"

#include <cmath>

namespace app {

int CollapseQueue::KeyOfCost(float cost) {
    if (std::isnan(cost)) return 0;
    if (cost <= 0.0f) return kBucketCount - 1;
    // log2 of a positive float is at most 150 in magnitude (infinity maps to
    // bucket 0 below), so the conversion to int is always defined.
    if (std::isinf(cost)) return 0;
    // Base-2 scale: each doubling of the cost lowers the key by 200, and
    // every cost of 32 or more shares bucket 0.
    int key = 1000 - static_cast<int>(200.0f * std::log2(cost));
    // Cost 0.5 gives 1200 and cost 4 gives 600; cost 64 gives -200 and is raised to 0, while costs
    // below about 2^-75 pass the last bucket and are held there.
    if (key < 0) return 0;
    if (key >= kBucketCount) return kBucketCount - 1;
    return key;
}

void CollapseQueue::Push(CollapseQueueNode* node, float cost) {
    if (node->key != -1) Remove(node);
    int key = KeyOfCost(cost);
    CollapseQueueNode*& head = buckets_[key];
    node->prev = nullptr;
    node->next = head;
    if (head) head->prev = node;
    head = node;
    node->key = key;
    // No bucket above top_ holds a node. Remove leaves top_ as it is, and Top walks it down past
    // emptied buckets.
    if (key > top_) top_ = key;
}

void CollapseQueue::Remove(CollapseQueueNode* node) {
    if (node->key == -1) return;
    if (node->prev)
        node->prev->next = node->next;
    else
        buckets_[node->key] = node->next;
    if (node->next) node->next->prev = node->prev;
    node->prev = node->next = nullptr;
    node->key = -1;
}

CollapseQueueNode* CollapseQueue::Top(bool take) {
    while (top_ > 0 && !buckets_[top_]) --top_;
    CollapseQueueNode* node = buckets_[top_];
    if (node && take) {
        buckets_[top_] = node->next;
        if (node->next) node->next->prev = nullptr;
        node->prev = node->next = nullptr;
        node->key = -1;
    }
    return node;
}

void NormalQuadric::AddTriangle(const float a[3], const float b[3], const float c[3]) {
    float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0.0f)) return;
    // Dividing by the root of the length leaves the products scaled by the length, twice the area:
    // legs 2 and 3 in the xy plane add 6 to zz.
    float s = 1.0f / std::sqrt(len);
    nx *= s;
    ny *= s;
    nz *= s;
    xx += static_cast<double>(nx) * nx;
    xy += static_cast<double>(nx) * ny;
    xz += static_cast<double>(nx) * nz;
    yy += static_cast<double>(ny) * ny;
    yz += static_cast<double>(ny) * nz;
    zz += static_cast<double>(nz) * nz;
}

float NormalQuadric::Evaluate(float x, float y, float z) const {
    long double X = x, Y = y, Z = z;
    long double r = X * (X * xx + Y * xy + Z * xz) + Y * (X * xy + Y * yy + Z * yz) + Z * (X * xz + Y * yz + Z * zz);
    return static_cast<float>(r);
}

}  // namespace app
