#pragma once
// KdopTree: a static bounding-volume tree over indexed point sets whose
// volumes are k-DOPs (the extent of the points along k/2 fixed directions).
// Leaves are inserted first, then the tree is balanced once into an
// implicit tree_type-ary tree; after that it is only queried.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace io {

// The nearest point found so far: the leaf's index (-1 for none), the point
// of its volume nearest to the query, a normal (left to callbacks) and the
// squared distance.
struct KdopNearest {
    int index = -1;
    float co[3] = {0, 0, 0};
    float no[3] = {0, 0, 0};
    float distSq = 3.4028235e38f;
};

// Called for every leaf a nearest search reaches, in place of taking the
// leaf itself; it decides whether to update the record.
using KdopNearestCallback = void (*)(void* userData, int index, const float point[3], KdopNearest* nearest);

class KdopTree {
public:
    struct Node {
        Node** children = nullptr;  // tree_type slots
        Node* parent = nullptr;
        Node* skipPrevious = nullptr;
        Node* skipNext = nullptr;
        float* bv = nullptr;  // minimum at 2 d, maximum at 2 d + 1 (d below the tree's last direction)
        int index = 0;        // the caller's id of a leaf
        uint8_t childCount = 0;
        uint8_t mainAxis = 0;
    };

    // The searched form of a node: its lower and upper x, y and z bounds,
    // and either its first child in the searched array (children lie side by
    // side) or, for a leaf, the caller's id, or for a bucket (childCount
    // kBoxBucket or kPointBucket) the bucket's number.
    struct alignas(16) SearchNode {
        float lo[3];
        int32_t firstOrIndex;
        float hi[3];
        uint8_t childCount;
        uint8_t mainAxis;
        uint16_t unused;
    };

    // A subtree of at most kBucketLeaves leaves searched without a callback:
    // its leaves side by side, coordinate by coordinate, in the order of its
    // children. Leaves that are single points widened by epsilon keep only
    // the points (the boxes are found again bit for bit); unused slots are
    // never nearer than anything.
    static constexpr int kBucketLeaves = 16;
    static constexpr uint8_t kBoxBucket = 0xFF;    // childCount of a bucket of boxes
    static constexpr uint8_t kPointBucket = 0xFE;  // childCount of a bucket of points
    struct alignas(64) BoxBucket {
        float lo[3][kBucketLeaves];
        float hi[3][kBucketLeaves];
        int32_t index[kBucketLeaves];
    };
    struct alignas(64) PointBucket {
        float at[3][kBucketLeaves];
        int32_t index[kBucketLeaves];
    };

    // Room for maxsize leaves; tree_type children per branch (2 .. 32) and
    // k one of 6, 8, 14, 18, 26. Null for other values or without memory.
    // An epsilon below 1.1920929e-7 is raised to it.
    static std::unique_ptr<KdopTree> Create(int maxsize, float epsilon, int treeType, int k);

    // A leaf with the k-DOP of the points, widened by epsilon: 1; 0 once the
    // tree is balanced or when it is full.
    int Insert(int index, const float* points, int count);
    // Builds the branches over the leaves and the skip links.
    void Balance();
    // The index of the nearest leaf (-1 when none). nearest, when given,
    // holds the starting best (a distance limit) and receives the result.
    int FindNearest(const float point[3], KdopNearest* nearest, KdopNearestCallback callback = nullptr,
                    void* userData = nullptr) const;

    int LeafCount() const { return leafCount_; }
    int BranchCount() const { return branchCount_; }
    // The root branch once balanced, else null.
    const Node* Root() const { return balanced_ ? nodes_[leafCount_] : nullptr; }

    // The number of branches an implicit t-ary tree over n leaves needs.
    static int BranchesFor(int treeType, int leaves);

private:
    KdopTree() = default;

    void SetSkipLinks(Node* node, Node* left, Node* right);
    void BuildSearchNodes();
    void LayOutSearchNodes(const std::vector<SearchNode>& breadthFirst);
    int SearchFrom(const SearchNode* nodes, int32_t start, const float point[3], KdopNearest& best,
                   KdopNearestCallback callback, void* userData) const;
    void ScanBoxes(int32_t bucket, const float point[3], KdopNearest& best) const;
    void ScanPoints(int32_t bucket, const float point[3], KdopNearest& best) const;

    std::vector<Node*> nodes_;       // leaves first, then branches
    std::vector<Node> storage_;
    std::vector<Node*> childSlots_;  // tree_type per node
    std::vector<float> volumes_;     // stride_ floats per node
    struct FreeSearchNodes {
        void operator()(SearchNode* p) const;
    };
    // The root first, then each branch's children side by side, depth first,
    // a group never split over two cache lines where it fits in one.
    std::unique_ptr<SearchNode[], FreeSearchNodes> search_;
    // The form searched without a callback: the same branches down to the
    // smallest subtrees of at most kBucketLeaves leaves, each a bucket.
    std::unique_ptr<SearchNode[], FreeSearchNodes> fast_;
    std::vector<BoxBucket> boxBuckets_;
    std::vector<PointBucket> pointBuckets_;
    // Per bucket (boxes, then points), the same subtree in search_, walked
    // when leaves tie.
    std::vector<int32_t> boxSubtrees_, pointSubtrees_;
    int stride_ = 6;                  // two floats per direction up to the last one kept
    int stackRoom_ = 0;               // the most entries a search keeps waiting
    float epsilon_ = 0;
    int maxLeaves_ = 0;
    int leafCount_ = 0;
    int branchCount_ = 0;
    int treeType_ = 2;
    int k_ = 6;
    int start_ = 0, stop_ = 3;
    bool balanced_ = false;
};

}  // namespace io
