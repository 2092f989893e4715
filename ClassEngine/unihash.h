#pragma once
// UniHash: chained hash multimap on small fixed-size keys.
//
// Nodes come from blocks of NodesPerBlock nodes with a free list, so a table
// allocates nothing per entry. Several nodes may carry the same key; lookups
// take an occurrence number (0 = first in chain order). Every node has a stable
// pool index (block * NodesPerBlock + slot) for as long as it is in use; freed
// nodes are reused last freed first, then the nodes not handed out since the
// table was last emptied, lowest index first. Those are not kept on the free
// list: they lie at and above a mark, so emptying a table costs what it
// handed out since it was last emptied, not what it ever allocated.
//
// Keys: one word (any 32-bit integer type or UniKey1), two to four words
// (UniKey2..UniKey4, hash k1 + k2*123761 + k3*1971 + k4*98641; UniKey3Shifted,
// hash k1 + k2*256 + k3*1048576), or a key record with its own
// `uint32_t Hash() const` and `operator==` (the records below).
// The bucket is the hash, unsigned, modulo the bucket count.
//
// Serialised form of a word-keyed table (little-endian): count (uint32), then
// count entries of the key words followed by the value bytes, in bucket order
// and chain order.

#include <climits>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/hooks.h"

// ---------------------------------------------------------------------------
// Keys

struct UniKey1 {
    uint32_t k1 = 0;
    static constexpr int Words = 1;
    UniKey1() = default;
    UniKey1(uint32_t a) : k1(a) {}
    uint32_t Hash() const { return k1; }
    bool operator==(const UniKey1&) const = default;
};

struct UniKey2 {
    uint32_t k1 = 0, k2 = 0;
    static constexpr int Words = 2;
    UniKey2() = default;
    UniKey2(uint32_t a, uint32_t b) : k1(a), k2(b) {}
    uint32_t Hash() const { return k1 + k2 * 123761u; }
    bool operator==(const UniKey2&) const = default;
};

// Three words, hash k1 + k2 * W2 + k3 * W3.
template <uint32_t W2, uint32_t W3>
struct UniKey3Weighted {
    uint32_t k1 = 0, k2 = 0, k3 = 0;
    static constexpr int Words = 3;
    UniKey3Weighted() = default;
    UniKey3Weighted(uint32_t a, uint32_t b, uint32_t c) : k1(a), k2(b), k3(c) {}
    uint32_t Hash() const { return k1 + k2 * W2 + k3 * W3; }
    bool operator==(const UniKey3Weighted&) const = default;
};
using UniKey3 = UniKey3Weighted<123761u, 1971u>;
// The cell-bit sets: a bit set along the first word.
using UniKey3Shifted = UniKey3Weighted<256u, 1048576u>;

struct UniKey4 {
    uint32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    static constexpr int Words = 4;
    UniKey4() = default;
    UniKey4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : k1(a), k2(b), k3(c), k4(d) {}
    uint32_t Hash() const { return k1 + k2 * 123761u + k3 * 1971u + k4 * 98641u; }
    bool operator==(const UniKey4&) const = default;
};

namespace unihash_detail {
inline uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline uint32_t Widened(int16_t v) { return uint32_t(int32_t(v)); }

// The nearest integer (halves to even) to the single-precision value of
// t - 0.49999999999; a value outside the int range (or NaN) gives INT_MIN, as
// the processor's conversion does.
inline int32_t RoundHalfDown(float t) {
    const float shifted = float(double(t) - 0.49999999999);
    const float r = std::nearbyint(shifted);
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) return INT_MIN;
    return int32_t(r);
}
}  // namespace unihash_detail

// {x, y, z} of a cell with 16-bit y and z (eight bytes): hash x + 1971 y + z,
// y and z sign-extended.
struct UniCellKey {
    int32_t x = 0;
    int16_t y = 0, z = 0;
    UniCellKey() = default;
    UniCellKey(int32_t px, int16_t py, int16_t pz) : x(px), y(py), z(pz) {}
    uint32_t Hash() const {
        return uint32_t(x) + unihash_detail::Widened(y) * 1971u + unihash_detail::Widened(z);
    }
    bool operator==(const UniCellKey&) const = default;
};
static_assert(sizeof(UniCellKey) == 8);

// Four signed 16-bit numbers: hash 16 s0 + 16384 s1 + 16777216 s2 + s3, each
// sign-extended.
struct UniPackedKey {
    int16_t s[4] = {0, 0, 0, 0};
    UniPackedKey() = default;
    UniPackedKey(int16_t a, int16_t b, int16_t c, int16_t d) : s{a, b, c, d} {}
    uint32_t Hash() const {
        using unihash_detail::Widened;
        return Widened(s[0]) * 16u + Widened(s[1]) * 16384u + Widened(s[2]) * 16777216u + Widened(s[3]);
    }
    bool operator==(const UniPackedKey&) const = default;
};
static_assert(sizeof(UniPackedKey) == 8);

// Hash of a float point on a half-unit grid: with i(t) the nearest integer
// (halves to even) to the single-precision 2t - 0.49999999999,
// i(x) + 2077 i(y) + 4032791 i(z) in 32-bit wrap-around.
inline uint32_t QuantizedPointHash(float x, float y, float z) {
    using unihash_detail::RoundHalfDown;
    return uint32_t(RoundHalfDown(2.0f * x)) + uint32_t(RoundHalfDown(2.0f * y)) * 2077u +
           uint32_t(RoundHalfDown(2.0f * z)) * 4032791u;
}

// {u, v, three words}: hash bits(u) ^ bits(v); u and v compare as floats.
struct UniFloatPairKey {
    float u = 0, v = 0;
    uint32_t w[3] = {0, 0, 0};
    uint32_t Hash() const { return unihash_detail::Bits(u) ^ unihash_detail::Bits(v); }
    bool operator==(const UniFloatPairKey& o) const {
        return u == o.u && v == o.v && w[0] == o.w[0] && w[1] == o.w[1] && w[2] == o.w[2];
    }
};

// {id, x, y, z}: hash id; equal when the ids match and the points lie closer
// than 1e-3 (squared distance below 1e-6).
struct UniTolerantPointKey {
    int32_t id = 0;
    float x = 0, y = 0, z = 0;
    uint32_t Hash() const { return uint32_t(id); }
    bool operator==(const UniTolerantPointKey& o) const {
        float dx = x - o.x, dy = y - o.y, dz = z - o.z;
        return id == o.id && dx * dx + dy * dy + dz * dz < 1e-6f;
    }
};

// {x, y, z}: hash the sum of the three bit patterns; exact float equality.
struct UniPointKey {
    float x = 0, y = 0, z = 0;
    uint32_t Hash() const {
        return unihash_detail::Bits(x) + unihash_detail::Bits(y) + unihash_detail::Bits(z);
    }
    bool operator==(const UniPointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Unordered pair of two records of four signed 16-bit numbers; the smaller
// record (number by number) is stored first, see Make.
struct UniRecordPairKey {
    int16_t a[4] = {0, 0, 0, 0};
    int16_t b[4] = {0, 0, 0, 0};

    static UniRecordPairKey Make(const int16_t* r1, const int16_t* r2) {
        UniRecordPairKey k;
        for (int i = 0; i < 4; ++i)
            if (r1[i] != r2[i]) {
                if (r2[i] < r1[i]) std::swap(r1, r2);
                break;
            }
        std::memcpy(k.a, r1, 8);
        std::memcpy(k.b, r2, 8);
        return k;
    }
    static uint32_t RecordHash(const int16_t* r) {
        uint32_t first = uint32_t(uint16_t(r[0])) | (uint32_t(uint16_t(r[1])) << 16);
        return first + uint32_t(int32_t(r[2])) * 1971u + uint32_t(int32_t(r[3]));
    }
    uint32_t Hash() const { return RecordHash(a) + RecordHash(b); }
    bool operator==(const UniRecordPairKey& o) const {
        return std::memcmp(a, o.a, 8) == 0 && std::memcmp(b, o.b, 8) == 0;
    }
};

// {u, v, tag}: hash r(u) + 256 * r(v), r(t) the nearest integer to the single
// precision value t * 256 - 0.49999999999.
struct UniGridKey {
    float u = 0, v = 0;
    int32_t tag = 0;
    static int32_t Cell(float t) { return unihash_detail::RoundHalfDown(t * 256.0f); }
    uint32_t Hash() const { return uint32_t(Cell(u)) + uint32_t(Cell(v)) * 256u; }
    bool operator==(const UniGridKey& o) const { return tag == o.tag && u == o.u && v == o.v; }
};

// Value of the tables used as key sets.
struct UniNoValue {
    bool operator==(const UniNoValue&) const { return true; }
};

template <class K, class = void>
struct UniHashKeyTraits {
    static constexpr int Words = 0;  // key record: not serialisable
    static uint32_t Hash(const K& k) { return k.Hash(); }
    static bool Equal(const K& a, const K& b) { return a == b; }
};

template <class K>
struct UniHashKeyTraits<K, std::enable_if_t<(std::is_integral_v<K> || std::is_enum_v<K>) && sizeof(K) == 4>> {
    static constexpr int Words = 1;
    static uint32_t Hash(const K& k) { return uint32_t(k); }
    static bool Equal(const K& a, const K& b) { return a == b; }
};

template <class K>
struct UniHashKeyTraits<K, std::void_t<decltype(K::Words)>> {
    static constexpr int Words = K::Words;
    static uint32_t Hash(const K& k) { return k.Hash(); }
    static bool Equal(const K& a, const K& b) { return a == b; }
};

// ---------------------------------------------------------------------------
// The shelf of large bucket arrays. A volume's big tables (up to half a
// million buckets) come and go with every volume, a texel grid's with every
// grid; rather than handing their arrays back to the system and faulting
// fresh zero pages in for the next one, a table of at least MinBuckets()
// buckets empties its array and leaves it here, and the next table of the
// same count takes it. Process wide, thread-safe, bounded (unihash.cpp).

namespace unihash_shelf {
constexpr size_t kDefaultLimitBytes = size_t(64) << 20;
// The least bucket count whose arrays are kept.
uint32_t MinBuckets();
// An all-null array of `bytes` bytes that a table let go of, or null.
void* Take(size_t bytes);
// Keeps an all-null calloc'd array for the next taker; false (the array is
// the caller's still) when the shelf is full.
bool Put(void* array, size_t bytes);
size_t HeldBytes();
// Sets the bound, freeing what lies beyond it; returns the old bound.
size_t SetLimitBytes(size_t limit);
}  // namespace unihash_shelf

// ---------------------------------------------------------------------------

template <class Key, class Value, int NodesPerBlock = 512>
class UniHash {
    using Traits = UniHashKeyTraits<Key>;

public:
    struct Node {
        Key key;
        [[no_unique_address]] Value value;
        Node* next;
        int index;  // pool index; its complement while the node is free
    };

    struct Iterator {
        Node* node = nullptr;
        bool wholePool = false;
        int position = 0;
    };

    // Bytes of a value in the serialised form (0 for key sets).
    static constexpr int ValueBytes = std::is_empty_v<Value> ? 0 : int(sizeof(Value));
    static constexpr int EntryBytes = 4 * Traits::Words + ValueBytes;

    // The value a lookup with `insert` gives a new node: zero bytes for plain
    // records, so that a vector whose constructor leaves it unset starts at 0.
    Value defaultValue = ZeroValue();

    static Value ZeroValue() {
        if constexpr (std::is_trivially_copyable_v<Value> && !std::is_empty_v<Value>) {
            Value v;
            std::memset(static_cast<void*>(&v), 0, sizeof(Value));
            return v;
        } else {
            return Value{};
        }
    }

    explicit UniHash(uint32_t buckets = 0) { SetBucketCount(buckets); }
    ~UniHash() { Free(); }
    UniHash(const UniHash&) = delete;
    UniHash& operator=(const UniHash&) = delete;

    // Bytes of one block of nodes.
    static constexpr size_t BlockBytes = sizeof(Node) * size_t(NodesPerBlock);

    uint32_t BucketCount() const { return bucketCount; }
    bool HasBuckets() const { return buckets != nullptr; }
    // Where the bucket array lies (null before it is allocated).
    const void* BucketArray() const { return buckets; }
    int BlockCount() const { return blocks.NValues; }
    int FreeCount() const { return freeNodes.NValues + (blocks.NValues * NodesPerBlock - untouched); }
    int NodesInUse() const { return untouched - freeNodes.NValues; }

    // ---- memory

    // Bytes the table holds: the bucket array (once allocated), the free
    // list's entries and the node blocks with their entries in the block list.
    size_t MemoryBytes() const {
        const size_t bucketBytes = buckets ? sizeof(Node*) * size_t(bucketCount) : 0;
        return bucketBytes + sizeof(Node*) * size_t(FreeCount()) +
               size_t(blocks.NValues) * (BlockBytes + sizeof(Node*));
    }

    void AllocBuckets() {
        if (buckets) return;
        if (bucketCount == 0) SetBucketCount(32);
        // A large array another table emptied and let go of, else zeroed
        // pages from the system: a large table made up front costs nothing
        // until its buckets are touched.
        if (bucketCount >= unihash_shelf::MinBuckets()) {
            buckets = static_cast<Node**>(unihash_shelf::Take(sizeof(Node*) * size_t(bucketCount)));
            if (buckets) return;
        }
        buckets = static_cast<Node**>(std::calloc(bucketCount, sizeof(Node*)));
        if (!buckets) throw std::bad_alloc();
    }

    // Frees blocks, lists and buckets; bucket count and default value stay.
    void Free() {
        // The buckets first, while the nodes they lead to can still be read.
        ReleaseBuckets(true);
        for (Node* b : blocks) delete[] b;
        blocks.Free();
        freeNodes.Free();
        untouched = 0;
    }

    // Empties the table, keeping all memory; the next nodes get indices 0, 1, 2...
    // A sparsely filled table empties only the buckets that hold nodes; one
    // that handed out no node since it was last emptied is empty already.
    void Clear() {
        if (untouched == 0) return;
        const bool sparse = buckets && uint32_t(NodesInUse()) < bucketCount / 8;
        FreeAllNodes(sparse);
        if (buckets && !sparse) std::memset(static_cast<void*>(buckets), 0, sizeof(Node*) * bucketCount);
    }

    // Empties the table: frees a large pool, clears a well filled one, and
    // otherwise empties only the buckets that hold nodes.
    void Reset() {
        if (blocks.NValues * NodesPerBlock >= 5120) {
            Free();
            return;
        }
        if (NodesInUse() > int(bucketCount / 2)) {
            Clear();
            return;
        }
        FreeAllNodes(true);
    }

    // New bucket count (0: half the nodes in use plus 7); nodes and their pool
    // indices stay.
    void Rehash(int newCount) {
        if (newCount <= 0) newCount = NodesInUse() / 2 + 7;
        if (!buckets) {
            SetBucketCount(uint32_t(newCount));
            return;
        }
        DynArray<Node*> all;
        all.Reserve(NodesInUse());
        // The old array is left all null on the way, for the shelf.
        for (uint32_t b = 0; b < bucketCount; ++b)
            if (buckets[b]) {
                for (Node* n = buckets[b]; n; n = n->next) all.Add(n);
                buckets[b] = nullptr;
            }
        ReleaseBuckets(false);
        SetBucketCount(uint32_t(newCount));
        AllocBuckets();
        for (int i = all.NValues - 1; i >= 0; --i) {
            Node* n = all[i];
            Node*& head = buckets[BucketOf(n->key)];
            n->next = head;
            head = n;
        }
    }

    // Rehash(0) when the table holds more than three nodes per bucket.
    void GrowIfLoaded() {
        if (NodesInUse() > 3 * int64_t(bucketCount)) Rehash(0);
    }

    // When the table holds more than three nodes per bucket, moves the nodes
    // in use into as few blocks as they need: pool order, chain order and the
    // bucket count stay, pool indices become 0, 1, 2 ... Pointers to values
    // taken before are no longer valid afterwards.
    void Compact() {
        const int live = NodesInUse();
        if (!buckets || 3 * int64_t(bucketCount) >= live) return;
        const int capacity = blocks.NValues * NodesPerBlock;
        DynArray<Node*> moved;  // old pool index -> new node
        moved.AddCopies(nullptr, capacity);
        DynArray<Node*> fresh;
        int next = 0;
        for (int i = 0; i < capacity; ++i) {
            Node* old = &blocks[i / NodesPerBlock][i % NodesPerBlock];
            if (old->index < 0) continue;
            if (next % NodesPerBlock == 0) fresh.Add(new Node[NodesPerBlock]);
            Node* n = &fresh[next / NodesPerBlock][next % NodesPerBlock];
            n->key = old->key;
            n->value = old->value;
            n->next = nullptr;
            n->index = next++;
            moved[i] = n;
        }
        for (uint32_t b = 0; b < bucketCount; ++b) {
            Node** link = &buckets[b];
            for (Node* old = buckets[b]; old; old = old->next) {
                *link = moved[old->index];
                link = &(*link)->next;
            }
            *link = nullptr;
        }
        for (Node* block : blocks) delete[] block;
        blocks.Free();
        freeNodes.Free();
        for (Node* block : fresh) blocks.Add(block);
        // The unused tail of the last block, lowest slot handed out first.
        for (int i = blocks.NValues * NodesPerBlock - 1; i >= next; --i)
            blocks[i / NodesPerBlock][i % NodesPerBlock].index = ~i;
        untouched = next;
    }

    // ---- node pool

    Node* NewNode() {
        Node* fv;
        if (freeNodes.NValues > 0) {
            fv = freeNodes.Pop();
        } else {
            if (untouched == blocks.NValues * NodesPerBlock) {
                Node* block = new Node[NodesPerBlock];
                const int b = blocks.NValues;
                blocks.Add(block);
                for (int s = 0; s < NodesPerBlock; ++s) block[s].index = ~(b * NodesPerBlock + s);
            }
            fv = &blocks[untouched / NodesPerBlock][untouched % NodesPerBlock];
            ++untouched;
        }
        fv->index = ~fv->index;
        QUIL_CHECK_AT("ClassEngine/unihash", 79, fv->index>=0);
        return fv;
    }

    // Node with pool index i; null when it is free or i lies outside the pool.
    Node* NodeAt(int i) const {
        if (i < 0 || i / NodesPerBlock >= blocks.NValues) return nullptr;
        Node* n = &blocks[i / NodesPerBlock][i % NodesPerBlock];
        return n->index >= 0 ? n : nullptr;
    }
    Value* EntryAt(int i) const {
        Node* n = NodeAt(i);
        return n ? &n->value : nullptr;
    }

    // ---- insertion (none of these looks for an equal key)

    // Appends at the end of the key's chain; nodes of a key keep their order.
    Value* Add(const Key& key, const Value& value) { return &Append(key, value, true)->value; }

    // Puts the node at the head of its chain.
    Value* PushFront(const Key& key, const Value& value) {
        Node* node = NewNode();
        AllocBuckets();
        node->key = key;
        node->value = value;
        Node*& head = buckets[BucketOf(key)];
        node->next = head;
        head = node;
        return &node->value;
    }

    int AddGetIndex(const Key& key, const Value& value) { return Append(key, value, false)->index; }

    // The node with an equal key and value when there is one, else a new one
    // (linked behind the last node of its chain, found on the same walk).
    Value* AddUnique(const Key& key, const Value& value) {
        AllocBuckets();
        Node** link = &buckets[BucketOf(key)];
        for (Node* n = *link; n; link = &n->next, n = n->next)
            if (Traits::Equal(n->key, key) && ValueEqual(n->value, value)) {
                n->key = key;
                n->value = value;
                return &n->value;
            }
        return &LinkAt(link, key, value)->value;
    }

    // The first node of the key when there is one (found set), else a node
    // added as Add does (found clear): Get and Add in one walk of the chain.
    Value* FindOrAdd(const Key& key, const Value& value, bool& found) {
        AllocBuckets();
        Node** link = &buckets[BucketOf(key)];
        for (Node* el = *link; el; link = &el->next, el = el->next) {
            if (Traits::Equal(el->key, key)) {
                found = true;
                return &el->value;
            }
            QUIL_CHECK_AT("ClassEngine/unihash", 526, el!=el->next);
            if (el == el->next) {  // a loop: the new node ends it, as Add does
                link = &el->next;
                break;
            }
        }
        found = false;
        return &LinkAt(link, key, value)->value;
    }

    // Adds n nodes of one key with the given values, in order, as n calls of
    // Add would, walking the chain once.
    void AddRun(const Key& key, const Value* values, int n) {
        if (n <= 0) return;
        AllocBuckets();
        Node** link = &buckets[BucketOf(key)];
        for (Node* el = *link; el; link = &el->next, el = el->next) {
            QUIL_CHECK_AT("ClassEngine/unihash", 526, el!=el->next);
            if (el == el->next) {
                link = &el->next;
                break;
            }
        }
        for (int i = 0; i < n; ++i) link = &LinkAt(link, key, values[i])->next;
    }

    // Asks the processor for the key's bucket ahead of a lookup or an insertion.
    void Prefetch(const Key& key) const {
        if (buckets) __builtin_prefetch(&buckets[BucketOf(key)]);
    }

    // ---- lookup (n: occurrence number)

    Value* Get(const Key& key, int n = 0, bool insert = false) {
        Node* node = Find(key, n);
        if (node) return &node->value;
        return insert ? Add(key, defaultValue) : nullptr;
    }

    const Value* Get(const Key& key, int n = 0) const {
        Node* node = Find(key, n);
        return node ? &node->value : nullptr;
    }

    int GetIndex(const Key& key, int n = 0, bool insert = false) {
        Node* node = Find(key, n);
        if (node) return node->index;
        return insert ? AddGetIndex(key, defaultValue) : -1;
    }

    int Count(const Key& key) const {
        if (!buckets) return 0;
        int c = 0;
        for (Node* n = buckets[BucketOf(key)]; n; n = n->next)
            if (Traits::Equal(n->key, key)) ++c;
        return c;
    }

    Value* Replace(const Key& key, const Value& value) {
        if (Node* node = Find(key, 0)) {
            node->value = value;
            return &node->value;
        }
        return Add(key, value);
    }

    Value* AddIfMissing(const Key& key, const Value& value) {
        if (Node* node = Find(key, 0)) return &node->value;
        return Add(key, value);
    }

    int ReplaceGetIndex(const Key& key, const Value& value) {
        if (Node* node = Find(key, 0)) {
            node->value = value;
            return node->index;
        }
        return AddGetIndex(key, value);
    }

    // ---- removal

    // Removes the first node with the key and the value.
    bool Remove(const Key& key, const Value& value) {
        AllocBuckets();
        Node** link = &buckets[BucketOf(key)];
        for (Node* n = *link; n; link = &n->next, n = n->next)
            if (Traits::Equal(n->key, key) && ValueEqual(n->value, value)) {
                *link = n->next;
                Release(n);
                return true;
            }
        return false;
    }

    // n >= 0: removes the n-th node with the key; n < 0: every node with it.
    bool RemoveNth(const Key& key, int n) {
        AllocBuckets();
        bool removed = false;
        Node** link = &buckets[BucketOf(key)];
        while (Node* node = *link) {
            if (Traits::Equal(node->key, key)) {
                if (n >= 1) {
                    --n;
                } else {
                    *link = node->next;
                    Release(node);
                    if (n == 0) return true;
                    removed = true;
                    continue;
                }
            }
            link = &node->next;
        }
        return removed;
    }

    // ---- iteration

    // Every node in use, in pool-index order.
    void Begin(Iterator& it) const {
        it.node = nullptr;
        it.wholePool = true;
        it.position = 0;
    }

    // The nodes of one key, in chain order.
    void BeginKey(const Key& key, Iterator& it) const {
        it.wholePool = false;
        it.position = 0;
        it.node = nullptr;
        if (!buckets) return;
        for (Node* n = buckets[BucketOf(key)]; n; n = n->next)
            if (Traits::Equal(n->key, key)) {
                it.node = n;
                return;
            }
    }

    // The caller may remove the node just returned before the next step.
    Value* NextValue(Iterator& it) const {
        Node* n = Step(it);
        return n ? &n->value : nullptr;
    }
    int NextIndex(Iterator& it) const {
        Node* n = Step(it);
        return n ? n->index : -1;
    }
    // The node itself, for walks that need the key as well.
    Node* NextNode(Iterator& it) const { return Step(it); }

    // ---- serialised form

    // Builds a block in the serialised form (free it with FreeBlock) and
    // returns its byte size.
    int Serialize(void*& block) {
        static_assert(Traits::Words > 0, "only word-keyed tables are serialised");
        static_assert(sizeof(Key) == 4 * Traits::Words, "word keys hold their words only");
        AllocBuckets();
        uint32_t count = 0;
        for (uint32_t b = 0; b < bucketCount; ++b)
            for (Node* n = buckets[b]; n; n = n->next) ++count;
        size_t size = 4 + size_t(count) * EntryBytes;
        uint8_t* out = static_cast<uint8_t*>(::operator new(size));
        std::memcpy(out, &count, 4);
        uint8_t* p = out + 4;
        for (uint32_t b = 0; b < bucketCount; ++b)
            for (Node* n = buckets[b]; n; n = n->next) {
                std::memcpy(p, &n->key, 4 * Traits::Words);
                p += 4 * Traits::Words;
                if constexpr (ValueBytes > 0) {
                    std::memcpy(p, static_cast<const void*>(&n->value), ValueBytes);
                    p += ValueBytes;
                }
            }
        block = out;
        return int(size);
    }

    static void FreeBlock(void* block) { ::operator delete(block); }

    // Empties the table and adds every entry of a serialised block of `size`
    // bytes; returns the bytes consumed. A block too short for its count, or
    // one whose count needs more bytes than an int can answer, is refused
    // with a log line, leaving the table empty (result 0).
    int Deserialize(const void* block, size_t size) {
        static_assert(Traits::Words > 0, "only word-keyed tables are serialised");
        Free();
        uint32_t count = 0;
        if (!block || size < 4) {
            hooks::Log("UniHash::Deserialize: block of %zu bytes has no entry count", size);
            return 0;
        }
        std::memcpy(&count, block, 4);
        uint64_t need = 4 + uint64_t(count) * EntryBytes;
        if (need > size) {
            hooks::Log("UniHash::Deserialize: %u entries need %llu bytes, the block holds %zu", count,
                       (unsigned long long)need, size);
            return 0;
        }
        if (need > uint64_t(INT_MAX)) {  // the answer is an int
            hooks::Log("UniHash::Deserialize: %u entries need %llu bytes, more than one block may hold", count,
                       (unsigned long long)need);
            return 0;
        }
        const uint8_t* p = static_cast<const uint8_t*>(block) + 4;
        for (uint32_t i = 0; i < count; ++i) {
            Key key{};
            Value value{};
            std::memcpy(static_cast<void*>(&key), p, 4 * Traits::Words);
            p += 4 * Traits::Words;
            if constexpr (ValueBytes > 0) {
                std::memcpy(static_cast<void*>(&value), p, ValueBytes);
                p += ValueBytes;
            }
            Add(key, value);
        }
        return int(need);
    }

    // ---- consistency check: free nodes in chains, chains of 512 nodes or more

    void Check() {
        AllocBuckets();
        for (uint32_t b = 0; b < bucketCount; ++b) {
            int nn = 512;
            for (Node* ts = buckets[b]; ts; ts = ts->next) {
                QUIL_CHECK_AT("ClassEngine/unihash", 144, ts->index>=0);
                --nn;
                QUIL_CHECK_AT("ClassEngine/unihash", 147, nn>0);
                if (nn <= 0) break;  // a chain this long may be a loop: stop here
            }
        }
    }

private:
    // hash % bucketCount through a precomputed reciprocal (exact for every
    // 32-bit hash and count); the divisor is refreshed whenever the count changes.
    uint32_t BucketOf(const Key& key) const {
        uint64_t low = bucketMagic * Traits::Hash(key);
        return uint32_t((static_cast<unsigned __int128>(low) * bucketCount) >> 64);
    }
    void SetBucketCount(uint32_t n) {
        bucketCount = n;
        bucketMagic = n ? UINT64_MAX / n + 1 : 0;
    }

    static bool ValueEqual(const Value& a, const Value& b) {
        if constexpr (std::equality_comparable<Value>)
            return a == b;
        else
            return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(Value)) == 0;
    }

    Node* Find(const Key& key, int n) const {
        if (!buckets) return nullptr;
        for (Node* node = buckets[BucketOf(key)]; node; node = node->next)
            if (Traits::Equal(node->key, key)) {
                if (n <= 0) return node;
                --n;
            }
        return nullptr;
    }

    // A new node put where `link` points (a chain's end: the bucket or the
    // last node's next); nodes and buckets stay where they are while the
    // pool grows, so the link stays valid.
    Node* LinkAt(Node** link, const Key& key, const Value& value) {
        Node* node = NewNode();
        node->key = key;
        node->value = value;
        node->next = nullptr;
        *link = node;
        return node;
    }

    // Links a new node behind the last node of its chain. With `checked`, a node
    // that links to itself is reported; the walk ends there and the new node is
    // linked behind it, which also ends the loop.
    Node* Append(const Key& key, const Value& value, bool checked) {
        Node* node = NewNode();
        AllocBuckets();
        node->key = key;
        node->value = value;
        node->next = nullptr;
        Node*& head = buckets[BucketOf(key)];
        if (!head) {
            head = node;
            return node;
        }
        Node* el = head;
        if (checked) {
            QUIL_CHECK_AT("ClassEngine/unihash", 524, el!=el->next);
            while (el->next && el != el->next) {
                el = el->next;
                QUIL_CHECK_AT("ClassEngine/unihash", 526, el!=el->next);
            }
        } else {
            while (el->next) el = el->next;
        }
        el->next = node;
        return node;
    }

    void Release(Node* n) {
        n->index = ~n->index;
        freeNodes.Add(n);
    }

    // Lets go of the bucket array: a large one goes to the shelf all null
    // (with `empty`, its chains are cut first, as Clear does: a sparse table
    // nulls the buckets of its nodes, a well filled one is wiped whole),
    // anything else, or one the shelf has no room for, back to the system.
    void ReleaseBuckets(bool empty) {
        if (!buckets) return;
        if (bucketCount >= unihash_shelf::MinBuckets()) {
            if (empty && untouched > 0) {
                if (uint32_t(NodesInUse()) < bucketCount / 8) {
                    for (int i = 0; i < untouched; ++i) {
                        const Node* n = &blocks[i / NodesPerBlock][i % NodesPerBlock];
                        if (n->index >= 0) buckets[BucketOf(n->key)] = nullptr;
                    }
                } else {
                    std::memset(static_cast<void*>(buckets), 0, sizeof(Node*) * bucketCount);
                }
            }
            if (unihash_shelf::Put(buckets, sizeof(Node*) * size_t(bucketCount))) {
                buckets = nullptr;
                return;
            }
        }
        std::free(buckets);
        buckets = nullptr;
    }

    // Marks every node handed out since the table was last emptied free and
    // puts the mark back at 0, so that nodes come again from index 0; with
    // `sparse`, also empties the bucket of every node that was in use. The
    // nodes above the mark are free already.
    void FreeAllNodes(bool sparse) {
        for (int i = 0; i < untouched; ++i) {
            Node* n = &blocks[i / NodesPerBlock][i % NodesPerBlock];
            if (n->index >= 0) {
                if (sparse && buckets) buckets[BucketOf(n->key)] = nullptr;
                n->index = ~n->index;
            }
        }
        freeNodes.NValues = 0;
        untouched = 0;
    }

    Node* Step(Iterator& it) const {
        if (it.wholePool) {
            for (;;) {
                int p = it.position++;
                if (p / NodesPerBlock >= blocks.NValues) return nullptr;
                Node* n = &blocks[p / NodesPerBlock][p % NodesPerBlock];
                if (n->index >= 0) return n;
            }
        }
        Node* cur = it.node;
        if (!cur) return nullptr;
        Node* next = cur->next;
        while (next && !Traits::Equal(next->key, cur->key)) next = next->next;
        it.node = next;
        return cur;
    }

    uint32_t bucketCount = 0;
    Node** buckets = nullptr;
    DynArray<Node*> blocks;
    DynArray<Node*> freeNodes;  // nodes freed below the mark, the last freed on top
    int untouched = 0;  // pool index from which no node was handed out since the table was emptied
    uint64_t bucketMagic = 0;
};
