/*
 * Parses model bytes in memory with assimp and returns the scene together with the importer that
 * owns it, or null with a reason.
 */
#include "platform/fbx/fbx_kit.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace fbxkit {

struct ImportedScene::Reader {
    Assimp::Importer importer;
};

// Defined here because deleting the unique_ptr needs Reader to be complete, and the header only
// declares it.
ImportedScene::~ImportedScene() = default;

std::unique_ptr<ImportedScene> ImportScene(const void* data, size_t size, const char* hint, std::string* error,
                                           bool triangulate) {
    if (!data || size == 0) {
        if (error) *error = "empty file";
        return nullptr;
    }
    // The constructor is private, so make_unique could not call it; this friend function can.
    std::unique_ptr<ImportedScene> out(new ImportedScene);
    out->reader = std::make_unique<ImportedScene::Reader>();
    Assimp::Importer& im = out->reader->importer;
    // Pivots stay in the node transforms: no helper nodes between a bone and its parent.
    im.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    out->scene = im.ReadFileFromMemory(data, size, triangulate ? aiProcess_Triangulate : 0u, hint ? hint : "");
    if (!out->scene || !out->scene->mRootNode) {
        // Copies the message while the importer holding it is still alive; returning destroys
        // both.
        if (error) *error = im.GetErrorString();
        return nullptr;
    }
    return out;
}

}  // namespace fbxkit
