#include "platform/fbx/fbx_kit.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace fbxkit {

AMatrix Multiply(const AMatrix& a, const AMatrix& b) {
    AMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

namespace {

AMatrix FromAssimp(const aiMatrix4x4& t) {
    AMatrix r;
    const ai_real* rows[4] = {t[0], t[1], t[2], t[3]};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = double(rows[i][j]);
    return r;
}

// One wrapped node; the children are wrapped once, when the node is.
class AssimpNode : public Node {
public:
    AssimpNode(const aiNode* n, const AMatrix& parentGlobal, int depth) {
        global = Multiply(parentGlobal, FromAssimp(n->mTransformation));
        if (n->mNumMeshes > 0 && n->mMeshes) {
            hasMesh = true;
            mesh.meshes.assign(n->mMeshes, n->mMeshes + n->mNumMeshes);
        }
        // A tree deeper than any real scene is cut rather than recursed into.
        if (depth >= kMaxDepth || !n->mChildren) return;
        for (unsigned i = 0; i < n->mNumChildren; ++i)
            if (n->mChildren[i]) children.emplace_back(new AssimpNode(n->mChildren[i], global, depth + 1));
    }
    int GetChildCount() const override { return int(children.size()); }
    Node* GetChild(int index) const override {
        return index >= 0 && index < int(children.size()) ? children[size_t(index)].get() : nullptr;
    }
    const MeshAttribute* GetMesh() const override { return hasMesh ? &mesh : nullptr; }
    AMatrix EvaluateGlobalTransform(int64_t) const override { return global; }

private:
    static constexpr int kMaxDepth = 1024;
    AMatrix global;
    bool hasMesh = false;
    MeshAttribute mesh;
    std::vector<std::unique_ptr<AssimpNode>> children;
};

}  // namespace

struct ImportedScene::Reader {
    Assimp::Importer importer;
};

ImportedScene::~ImportedScene() = default;

std::unique_ptr<ImportedScene> ImportScene(const void* data, size_t size, const char* hint, std::string* error,
                                           bool triangulate) {
    if (!data || size == 0) {
        if (error) *error = "empty file";
        return nullptr;
    }
    std::unique_ptr<ImportedScene> out(new ImportedScene);
    out->reader = std::make_unique<ImportedScene::Reader>();
    Assimp::Importer& im = out->reader->importer;
    // Pivots stay in the node transforms: no helper nodes between a bone and its parent.
    im.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    out->scene = im.ReadFileFromMemory(data, size, triangulate ? aiProcess_Triangulate : 0u, hint ? hint : "");
    if (!out->scene || !out->scene->mRootNode) {
        if (error) *error = im.GetErrorString();
        return nullptr;
    }
    return out;
}

std::unique_ptr<Node> WrapNodeTree(const aiNode* root) {
    if (!root) return nullptr;
    return std::make_unique<AssimpNode>(root, AMatrix(), 0);
}


}  // namespace fbxkit
