#pragma once
// Collada 1.4 documents as the program writes them: libraries of images,
// effects (the standard profile with its channel textures), materials,
// geometries (a mesh of float sources and polygon sets over them) and morph
// controllers, and one visual scene whose nodes instance geometries or
// controllers with their material bindings. Ids are made unique within the
// document as elements are added.

#include <set>
#include <string>
#include <vector>

#include "platform/collada/collada_kit.h"

namespace daekit {

// Source types and input semantics (the numbering the codecs use).
enum SourceType { kPosition = 0, kNormal = 2, kTexcoord = 5 };

struct Source {
    std::string id, name;
    int type = kPosition;
    int stride = 3;
    std::vector<float> data;
};

// One input of a polygon set: its source, its offset in the interleaved
// index list and its own indices, one per corner.
struct PolygonInput {
    int semantic = kPosition;
    int source = 0;  // index into the mesh's sources
    int offset = 0;
    std::vector<int> indices;
};

struct PolygonSet {
    std::string materialSemantic;
    std::vector<int> faceVertexCounts;
    std::vector<PolygonInput> inputs;
    PolygonInput* FindInput(int semantic);
};

struct Geometry {
    std::string id, name;
    std::vector<Source> sources;  // the first is the vertex (position) source
    std::vector<PolygonSet> sets;
};

struct Image {
    std::string id, name, fileName;
};

// A texture of an effect channel: the image, and its sampler's wrap modes.
struct ChannelTexture {
    int channel = kChannelDiffuse;
    int image = 0;  // index into the images
    bool mirror = false;
};

struct EffectDoc {
    std::string id, name;
    StandardEffect values;  // the textures of values are not written
    float emission[4] = {0, 0, 0, 1};
    float transparentColor[4] = {0, 0, 0, 1};
    std::vector<ChannelTexture> textures;
};

struct MaterialDoc {
    std::string id, name;
    int effect = -1;
};

struct MorphTarget {
    int geometry = 0;
    float weight = 1;
};

struct Controller {
    std::string id, name;
    int baseGeometry = -1;
    std::vector<MorphTarget> targets;
};

struct MaterialBinding {
    std::string semantic;
    std::string materialId;
};

struct SceneNodeDoc {
    std::string id, name;
    int geometry = -1;    // instanced geometry, or
    int controller = -1;  // instanced controller
    std::vector<MaterialBinding> bindings;
};

class Document {
public:
    std::string sceneId, sceneName;
    std::vector<Image> images;
    std::vector<EffectDoc> effects;
    std::vector<MaterialDoc> materials;
    std::vector<Geometry> geometries;
    std::vector<Controller> controllers;
    std::vector<SceneNodeDoc> nodes;

    // The id cleaned (characters outside letters, digits, "-", "_" and "."
    // become "_") and made unique with a number; it is taken.
    std::string MakeUniqueId(const std::string& wanted);
    // Writes the document; false when the file could not be written.
    bool Save(const char* path) const;

private:
    std::set<std::string> ids_;
};

}  // namespace daekit
