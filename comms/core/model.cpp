#include "comms/core/model.h"

#include <cmath>
#include <new>

#include "ClassEngine/hooks.h"
#include "comms/core/material.h"
#include "comms/core/strpool.h"

namespace comms {

// ---- Animation -----------------------------------------------------------------

void cAnimData::Clear() {
    joints.Free();
    for (auto& f : frames) f.Free();
    frames.Free();
    frameBounds.Free();
    frameRate = 0;
}

void cAnimData::ComputeFrameBounds() {
    frameBounds.SetCount(frames.count, cBounds::Empty());
    for (int f = 0; f < frames.count; ++f)
        for (const JointPose& pose : frames[f]) frameBounds[f].Extend(pose.position);
}

void cAnimData::Transform(const cMat4& m) {
    if (frames.count != frameBounds.count) return;
    cQuat turn = m.GetRotationQuat();
    const float len = std::sqrt(turn.Dot(turn));
    turn = len > 0 ? cQuat(turn.x / len, turn.y / len, turn.z / len, turn.w / len) : cQuat(0, 0, 0, 1);
    for (int f = 0; f < frames.count; ++f) {
        for (JointPose& pose : frames[f]) {
            const cVec4 p = m.TransformPoint(pose.position);
            pose.position = cVec3(p.x, p.y, p.z);
            pose.rotation = cQuat::Multiply(pose.rotation, turn);
        }
        frameBounds[f].Transform(m);
    }
}

void cAnimData::Copy(const cAnimData& other) {
    joints.Copy(other.joints);
    frames.Copy(other.frames);
    frameBounds.Copy(other.frameBounds);
    frameRate = other.frameRate;
}

// ---- Meshes --------------------------------------------------------------------

cModelMesh::cModelMesh(const cModelMesh& other) { *this = other; }

cModelMesh& cModelMesh::operator=(const cModelMesh& other) {
    if (this == &other) return *this;
    ReleaseBuffers();
    name = other.name;
    materialName = other.materialName;
    materialRef = other.materialRef;
    indices.Copy(other.indices);
    staticVertices.Copy(other.staticVertices);
    skinnedVertices.Copy(other.skinnedVertices);
    return *this;
}

void cModelMesh::ReleaseBuffers() {
    if (vertexBuffer != -1) hooks::DeleteVertexBuffer(vertexBuffer);
    if (indexBuffer != -1) hooks::DeleteIndexBuffer(indexBuffer);
    vertexBuffer = indexBuffer = -1;
}

void cModelMesh::Clear() {
    ReleaseBuffers();
    name.Clear();
    materialName.Clear();
    materialRef = -1;
    indices.Free();
    staticVertices.Free();
    skinnedVertices.Free();
}

// ---- Model ---------------------------------------------------------------------

namespace {

// The active vertex list of a mesh, seen through its common leading fields.
struct VertexView {
    uint8_t* base;
    int count;
    int stride;
    ModelStaticVertex& operator[](int i) const {
        return *reinterpret_cast<ModelStaticVertex*>(base + size_t(i) * stride);
    }
};

VertexView Active(cModelMesh& mesh, bool isStatic) {
    if (isStatic)
        return {reinterpret_cast<uint8_t*>(mesh.staticVertices.items), mesh.staticVertices.count,
                int(sizeof(ModelStaticVertex))};
    return {reinterpret_cast<uint8_t*>(mesh.skinnedVertices.items), mesh.skinnedVertices.count,
            int(sizeof(ModelSkinnedVertex))};
}

// Triangles whose indices lie outside the vertex list are skipped: a damaged
// file's indices must not read or write past the list.
template <typename Fn>
void ForEachTriangle(const cModelMesh& mesh, int vertexCount, Fn fn) {
    for (int t = 0; t + 2 < mesh.indices.count; t += 3) {
        const int a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        fn(a, b, c);
    }
}

}  // namespace

void cModel::Clear() {
    ReleaseBuffers();
    isStatic = 1;
    joints.Free();
    extra.Free();
    meshes.Free();
    bounds.SetEmpty();
}

void cModel::Copy(const cModel& other) {
    if (this == &other) return;
    ReleaseBuffers();
    isStatic = other.isStatic;
    joints.Copy(other.joints);
    extra.Copy(other.extra);
    meshes.Copy(other.meshes);
    bounds = other.bounds;
}

void cModel::ReleaseBuffers() {
    for (auto& m : meshes) m.ReleaseBuffers();
}

void cModel::CreateBuffers() {
    ReleaseBuffers();
    for (auto& m : meshes) {
        if (m.indices.count < 1) continue;
        const VertexView v = Active(m, isStatic);
        if (v.count > 0) m.vertexBuffer = hooks::CreateVertexBuffer(v.base, v.count * v.stride);
        m.indexBuffer = hooks::CreateIndexBuffer(m.indices.items, m.indices.count, 4);
    }
}

int cModel::GetVertexCount() const {
    int n = 0;
    for (const auto& m : meshes) n += isStatic ? m.staticVertices.count : m.skinnedVertices.count;
    return n;
}

int cModel::GetTriangleCount() const {
    int n = 0;
    for (const auto& m : meshes) n += m.indices.count / 3;
    return n;
}

void cModel::UpdateBounds() {
    bounds.SetEmpty();
    for (auto& m : meshes) {
        const VertexView v = Active(m, isStatic);
        for (int i = 0; i < v.count; ++i) bounds.Extend(v[i].position);
    }
    if (bounds.min.x > bounds.max.x || bounds.min.y > bounds.max.y) return;
    for (int a = 0; a < 3; ++a)
        if (bounds.max[a] - bounds.min[a] < 0.1f) bounds.max[a] = bounds.min[a] + 0.1f;
}

void cModel::ComputeNormals() {
    for (auto& m : meshes) {
        const VertexView v = Active(m, isStatic);
        for (int i = 0; i < v.count; ++i) v[i].normal.Set(0, 0, 0);
        ForEachTriangle(m, v.count, [&](int a, int b, int c) {
            const cVec3 n = cVec3::Cross(v[b].position - v[a].position, v[c].position - v[a].position);
            const cVec3 weighted = n * n.Dot(n);
            v[a].normal += weighted;
            v[b].normal += weighted;
            v[c].normal += weighted;
        });
        for (int i = 0; i < v.count; ++i) v[i].normal.Normalize();
    }
}

void cModel::ComputeTangents() {
    for (auto& m : meshes) {
        const VertexView v = Active(m, isStatic);
        for (int i = 0; i < v.count; ++i) {
            v[i].tangent.Set(0, 0, 0);
            v[i].bitangent.Set(0, 0, 0);
        }
        ForEachTriangle(m, v.count, [&](int a, int b, int c) {
            const cVec3 e1 = v[b].position - v[a].position, e2 = v[c].position - v[a].position;
            const cVec3 n = cVec3::Cross(e1, e2);
            const float du1 = v[b].texCoord.x - v[a].texCoord.x, dv1 = v[b].texCoord.y - v[a].texCoord.y;
            const float du2 = v[c].texCoord.x - v[a].texCoord.x, dv2 = v[c].texCoord.y - v[a].texCoord.y;
            cMat3 edges;
            const float cols[9] = {e1.x, e2.x, n.x, e1.y, e2.y, n.y, e1.z, e2.z, n.z};
            for (int k = 0; k < 9; ++k) edges.m[k] = cols[k];
            cMat3 inv;
            // A degenerate triangle (no plane to solve in) contributes nothing.
            if (!cMat3::Invert(edges, inv)) return;
            cVec3 t = cVec3(du1, du2, 0) * inv, bt = cVec3(dv1, dv2, 0) * inv;
            // Zero-length directions (flat texture coordinates) add nothing either.
            const float tl = t.LengthSq(), bl = bt.LengthSq();
            t = tl > 0 ? t / tl : cVec3(0, 0, 0);
            bt = bl > 0 ? bt / bl : cVec3(0, 0, 0);
            for (int k : {a, b, c}) {
                v[k].tangent += t;
                v[k].bitangent += bt;
            }
        });
        for (int i = 0; i < v.count; ++i) {
            v[i].tangent.Normalize();
            v[i].bitangent.Normalize();
        }
    }
}

void cModel::Transform(const cMat4& mat) {
    const cQuat q = mat.GetRotationQuat();
    const cMat3 normalMatrix = mat.GetNormalMatrix();
    auto point = [&mat](const cVec3& p) {
        const cVec4 r = mat.TransformPoint(p);
        return cVec3(r.x, r.y, r.z);
    };
    for (auto& j : joints) {
        j.position = point(j.position);
        j.rotation = cQuat::Multiply(j.rotation, q);
    }
    for (auto& m : meshes) {
        const VertexView v = Active(m, isStatic);
        for (int i = 0; i < v.count; ++i) {
            ModelStaticVertex& x = v[i];
            x.position = point(x.position);
            x.normal = (x.normal * normalMatrix).Normalized();
            x.tangent = (x.tangent * normalMatrix).Normalized();
            x.bitangent = (x.bitangent * normalMatrix).Normalized();
        }
    }
    UpdateBounds();
}

void cModel::ResolveMaterials() {
    for (auto& m : meshes) m.materialRef = cMaterialLibrary::Find(m.materialName.c_str());
}

// ---- Name table ----------------------------------------------------------------

int cEnumNameTable::Find(const char* name) const {
    if (!name || items.count == 0) return -1;
    const cStr key(name);
    int lo = 0, hi = items.count - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (StrCmp(key.c_str(), items[mid].name.c_str()) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return StrCmp(key.c_str(), items[lo].name.c_str()) == 0 ? items[lo].value : -1;
}

void cEnumNameTable::Add(const char* name, int value) {
    if (!name) return;
    Entry e;
    e.name = name;
    e.value = value;
    items.Add(e);
    // Shell sort by name.
    for (int gap = items.count / 2; gap > 0; gap /= 2)
        for (int i = gap; i < items.count; ++i) {
            Entry tmp = items[i];
            int j = i;
            for (; j >= gap && StrCmp(items[j - gap].name.c_str(), tmp.name.c_str()) > 0; j -= gap)
                items[j] = items[j - gap];
            items[j] = tmp;
        }
}

const char* cEnumNameTable::FindName(int value) const {
    for (const auto& e : items)
        if (e.value == value) return e.name.c_str();
    return "";
}

// ---- Pooled tree node ----------------------------------------------------------

PoolTreeNode* PoolTreeNode::Create() {
    void* block = StrPoolAlloc(kBlockSize);
    return new (block) PoolTreeNode();
}

void PoolTreeNode::FreeChildren() {
    for (PoolTreeNode** child : {&left, &right}) {
        if (!*child) continue;
        (*child)->FreeChildren();
        StrPoolFree(*child, kBlockSize);
        *child = nullptr;
    }
}

}  // namespace comms
