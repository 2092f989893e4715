/*
 * Carries Collada morphs through assimp by rewriting the document text before the import and
 * repairing the scene after it. RewriteMorphInstances swaps each morph instance it can resolve for
 * plain nodes with marker names, one for the base geometry and one per target, and records target
 * names and weights in a MorphPlan. AttachMorphTargets later finds those names in the imported
 * scene, turns the target meshes into anim meshes of the base and drops the target nodes. It needs
 * the plan built from the same text that was imported. MarkUnboundPolygonSets is a separate
 * rewrite that gives polygon sets without a usable material a marker material.
 */
#include "platform/collada/collada_morphs.h"

#include <assimp/mesh.h>
#include <assimp/scene.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

namespace daekit {
namespace {

// MorphBaseMarker writes this prefix and ParseMarker looks for it, so the two must stay in step.
constexpr char kMarkerPrefix[] = "__quillom_morph_";

// libxml2 keeps a namespace prefix apart from the name, so elements match whatever prefix the
// document uses.
bool Named(const xmlNode* n, const char* name) {
    return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// A missing attribute and an empty one both come back as an empty string. xmlGetProp hands over a
// copy, which has to be freed here.
std::string Attribute(const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

std::string Text(const xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// A local reference "#id" as its id; empty for anything else.
std::string LocalId(const std::string& url) { return url.size() > 1 && url[0] == '#' ? url.substr(1) : std::string(); }

// Every element below root, depth first, in document order.
template <class F>
void EachElement(xmlNode* root, F&& f) {
    // The walk covers root's following siblings too, not just its subtree. The next pointer is
    // read after the callback has run, so a callback must not unlink or free its node; the callers
    // collect pointers and edit later.
    for (xmlNode* n = root; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        f(n);
        EachElement(n->children, f);
    }
}

// Targets and weights pair up by position; weights may be the shorter list.
struct MorphController {
    std::string base;  // geometry id
    std::vector<std::string> targets;
    std::vector<float> weights;
};

// The array element (IDREF_array, Name_array, float_array) of a source.
const xmlNode* SourceArray(const xmlNode* source) {
    for (const xmlNode* c = source ? source->children : nullptr; c; c = c->next)
        if (Named(c, "IDREF_array") || Named(c, "Name_array") || Named(c, "float_array")) return c;
    return nullptr;
}

// Fails unless the morph names a local base geometry and yields at least one target. Missing
// weights are no failure.
bool ReadMorph(const xmlNode* morph, MorphController& out) {
    out.base = LocalId(Attribute(morph, "source"));
    if (out.base.empty()) return false;
    // Sources are gathered in a pass of their own, so the inputs can be resolved wherever the
    // targets element stands.
    std::map<std::string, const xmlNode*> sources;
    const xmlNode* targets = nullptr;
    for (const xmlNode* c = morph->children; c; c = c->next) {
        if (Named(c, "source")) sources[Attribute(c, "id")] = c;
        if (Named(c, "targets")) targets = c;
    }
    if (!targets) return false;
    for (const xmlNode* in = targets->children; in; in = in->next) {
        if (!Named(in, "input")) continue;
        const std::string semantic = Attribute(in, "semantic");
        auto s = sources.find(LocalId(Attribute(in, "source")));
        const xmlNode* array = s == sources.end() ? nullptr : SourceArray(s->second);
        if (!array) continue;
        std::istringstream words(Text(array));
        std::string w;
        if (semantic == "MORPH_TARGET") {
            while (out.targets.size() < kMostMorphTargets && words >> w) out.targets.push_back(w);
        } else if (semantic == "MORPH_WEIGHT") {
            // A word that is not wholly a number still takes a slot, as 0, so later weights stay
            // with their targets: "0.5 x 1" reads as 0.5, 0, 1.
            while (out.weights.size() < kMostMorphTargets && words >> w) {
                char* end = nullptr;
                const float f = std::strtof(w.c_str(), &end);
                out.weights.push_back(end && *end == 0 ? f : 0.0f);
            }
        }
    }
    return !out.targets.empty();
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// The new element shares the namespace of an existing one, so it reads as part of the same
// vocabulary. It belongs to no parent until the caller links it.
xmlNode* NewElement(xmlDoc* doc, const xmlNode* like, const char* name) {
    return xmlNewDocNode(doc, like->ns, reinterpret_cast<const xmlChar*>(name), nullptr);
}

// An attribute already present is replaced, which is how a binding gets redirected to another
// material.
void SetAttribute(xmlNode* n, const char* name, const std::string& value) {
    xmlSetProp(n, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str()));
}

// A marker node holding one instance of geometry with copies of the
// controller instance's material bindings.
xmlNode* MarkerNode(xmlDoc* doc, const xmlNode* instance, const std::string& marker, const std::string& geometry) {
    xmlNode* node = NewElement(doc, instance, "node");
    SetAttribute(node, "id", marker);
    SetAttribute(node, "name", marker);
    xmlNode* geo = NewElement(doc, instance, "instance_geometry");
    SetAttribute(geo, "url", "#" + geometry);
    // The bindings are deep copies because the controller instance is freed once its markers are
    // in place.
    for (const xmlNode* c = instance->children; c; c = c->next)
        if (Named(c, "bind_material")) xmlAddChild(geo, xmlDocCopyNode(const_cast<xmlNode*>(c), doc, 1));
    xmlAddChild(node, geo);
    return node;
}

// The document as text; false when it cannot be written out.
bool DumpDocument(xmlDoc* doc, std::string& out) {
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpMemory(doc, &text, &length);
    if (!text || length <= 0) {
        if (text) xmlFree(text);
        return false;
    }
    // The text buffer belongs to libxml2, so it is copied out before being freed; out changes only
    // on success.
    out.assign(reinterpret_cast<const char*>(text), size_t(length));
    xmlFree(text);
    return true;
}

}  // namespace

std::string MorphBaseMarker(size_t instance) { return kMarkerPrefix + std::to_string(instance); }
// Instance 2 gives the prefix followed by "2" for its base and "2_target_0" for its first target.
std::string MorphTargetMarker(size_t instance, size_t target) {
    return MorphBaseMarker(instance) + "_target_" + std::to_string(target);
}

// Returns true only when at least one instance was replaced and the result was written out. On
// false, both out and plan are left as they were.
bool RewriteMorphInstances(const char* data, size_t size, std::string& out, MorphPlan& plan) {
    // xmlReadMemory takes its length as an int, hence the upper limit.
    if (!data || size == 0 || size > size_t(INT_MAX)) return false;
    const std::string_view bytes(data, size);
    // A plain text search spares a full parse for documents that never mention the word.
    if (bytes.find("morph") == std::string_view::npos) return false;
    // No network, no entity substitution, no DTD loading.
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(data, int(size), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return false;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return false;

    std::map<std::string, MorphController> controllers;
    // Elements are only collected during the walk and edited afterwards, since an instance may
    // come before its controller and the tree must not change under EachElement.
    std::vector<xmlNode*> controllerElements, instances;
    std::map<std::string, std::string> geometryNames;
    EachElement(root, [&](xmlNode* n) {
        if (Named(n, "controller")) {
            for (const xmlNode* c = n->children; c; c = c->next) {
                if (!Named(c, "morph")) continue;
                MorphController m;
                if (ReadMorph(c, m)) controllers[Attribute(n, "id")] = std::move(m);
                controllerElements.push_back(n);
                break;
            }
        } else if (Named(n, "geometry")) {
            const std::string name = Attribute(n, "name");
            // The name becomes the morph target's name, with the geometry id standing in when
            // there is none.
            geometryNames[Attribute(n, "id")] = name.empty() ? Attribute(n, "id") : name;
        } else if (Named(n, "instance_controller")) {
            instances.push_back(n);
        }
    });

    MorphPlan built;
    for (xmlNode* instance : instances) {
        auto c = controllers.find(LocalId(Attribute(instance, "url")));
        // Controllers without a readable morph, such as skins, are not in the map, so their
        // instances stay as they are.
        if (c == controllers.end() || !instance->parent || built.instances.size() >= kMostMorphInstances) continue;
        const MorphController& m = c->second;
        // The marker number is the index the entry will have in the plan. Skipped instances use up
        // no number, so the two cannot drift apart.
        const size_t n = built.instances.size();
        MorphInstancePlan entry;
        // The markers go in right after the instance, base first and then the targets in order.
        // All share one parent, which Attach relies on when it pairs them.
        xmlNode* last = xmlAddNextSibling(instance, MarkerNode(doc.get(), instance, MorphBaseMarker(n), m.base));
        for (size_t t = 0; t < m.targets.size(); ++t) {
            auto g = geometryNames.find(m.targets[t]);
            // A target whose geometry is not found keeps its raw id as name, and one beyond the
            // weights gets 0: three targets with weights 0.5 and 0.25 end up as 0.5, 0.25 and 0.
            entry.targets.push_back({g == geometryNames.end() ? m.targets[t] : g->second,
                                     t < m.weights.size() ? m.weights[t] : 0.0f});
            last = xmlAddNextSibling(last, MarkerNode(doc.get(), instance, MorphTargetMarker(n, t), m.targets[t]));
        }
        // Freed only now, because each MarkerNode call reads the namespace and bindings from it.
        // xmlFreeNode does not unlink, so that comes first.
        xmlUnlinkNode(instance);
        xmlFreeNode(instance);
        built.instances.push_back(std::move(entry));
    }
    if (built.instances.empty()) return false;
    // assimp trips over morph controllers even where nothing instances them.
    for (xmlNode* c : controllerElements) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    if (!DumpDocument(doc.get(), out)) return false;
    // The plan is handed over last, so a failed dump cannot leave the caller with a plan that
    // matches no text.
    plan = std::move(built);
    return true;
}

namespace {

bool IsPolygonSet(const xmlNode* n) {
    for (const char* kind : {"triangles", "polylist", "polygons", "tristrips", "trifans", "lines", "linestrips"})
        if (Named(n, kind)) return true;
    return false;
}

// Looks at direct children only and returns the first match. A null parent gives null, so lookups
// can be nested without checks between them.
xmlNode* ChildNamed(xmlNode* n, const char* name) {
    for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (Named(c, name)) return c;
    return nullptr;
}

xmlNode* ChildOrNew(xmlDoc* doc, xmlNode* parent, const char* name) {
    if (xmlNode* c = ChildNamed(parent, name)) return c;
    return xmlAddChild(parent, NewElement(doc, parent, name));
}

}  // namespace

// Makes unbound polygon sets recognisable after import by binding them to a marker material with
// the id kUnboundMaterialId. Returns false, with out untouched, when no set needed it or the text
// could not be parsed or written.
bool MarkUnboundPolygonSets(const char* data, size_t size, std::string& out) {
    if (!data || size == 0 || size > size_t(INT_MAX)) return false;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(data, int(size), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return false;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return false;

    std::map<std::string, std::vector<xmlNode*>> sets;  // geometry id -> its polygon sets
    std::map<std::string, bool> materials;
    std::vector<xmlNode*> instances;
    xmlNode* library = nullptr;
    EachElement(root, [&](xmlNode* n) {
        if (Named(n, "geometry")) {
            std::vector<xmlNode*>& list = sets[Attribute(n, "id")];
            // Starts at the children, since starting at the geometry itself would also walk its
            // siblings and list their polygon sets under this id.
            EachElement(n->children, [&](xmlNode* s) {
                if (IsPolygonSet(s)) list.push_back(s);
            });
        } else if (Named(n, "material")) {
            materials[Attribute(n, "id")] = true;
        } else if (Named(n, "library_materials") && !library) {
            library = n;
        } else if (Named(n, "instance_geometry")) {
            instances.push_back(n);
        }
    });
    bool changed = false;
    // This has to run before the instances are visited: the symbol set here is the one the next
    // loop looks up and binds.
    for (auto& [id, list] : sets)
        for (xmlNode* s : list)
            if (Attribute(s, "material").empty()) {
                SetAttribute(s, "material", kUnboundMaterialId);
                changed = true;
            }
    for (xmlNode* instance : instances) {
        auto g = sets.find(LocalId(Attribute(instance, "url")));
        if (g == sets.end()) continue;
        // The symbols this instance binds to a material that exists.
        std::map<std::string, xmlNode*> bound;
        // When a symbol is bound twice, emplace keeps the first binding.
        if (xmlNode* common = ChildNamed(ChildNamed(instance, "bind_material"), "technique_common"))
            for (xmlNode* b = common->children; b; b = b->next)
                if (Named(b, "instance_material")) bound.emplace(Attribute(b, "symbol"), b);
        for (xmlNode* s : g->second) {
            const std::string symbol = Attribute(s, "material");
            auto b = bound.find(symbol);
            // Three cases for a set with symbol "a": bound to a material that exists, it is left
            // alone; bound to one that does not, the binding is redirected to the marker; not
            // bound at all, it gets a new binding.
            if (b != bound.end() && materials.count(LocalId(Attribute(b->second, "target")))) continue;
            if (b != bound.end()) {
                SetAttribute(b->second, "target", std::string("#") + kUnboundMaterialId);
            } else {
                xmlNode* common = ChildOrNew(doc.get(), ChildOrNew(doc.get(), instance, "bind_material"),
                                             "technique_common");
                xmlNode* binding = xmlAddChild(common, NewElement(doc.get(), instance, "instance_material"));
                SetAttribute(binding, "symbol", symbol);
                SetAttribute(binding, "target", std::string("#") + kUnboundMaterialId);
                // Recorded so that a second set with the same symbol finds this binding instead of
                // adding a duplicate.
                bound.emplace(symbol, binding);
            }
            changed = true;
        }
    }
    if (!changed) return false;
    // The reader keeps a material only with an effect: a plain one.
    xmlNode* effects = ChildNamed(root, "library_effects");
    if (!effects) effects = xmlAddChild(root, NewElement(doc.get(), root, "library_effects"));
    const std::string effectId = std::string(kUnboundMaterialId) + "_fx";
    // Builds effect, profile_COMMON, technique and an empty lambert, one inside the other, so the
    // marker's effect sets no values of its own.
    xmlNode* effect = xmlAddChild(effects, NewElement(doc.get(), root, "effect"));
    SetAttribute(effect, "id", effectId);
    xmlNode* technique =
        xmlAddChild(xmlAddChild(effect, NewElement(doc.get(), root, "profile_COMMON")), NewElement(doc.get(), root, "technique"));
    SetAttribute(technique, "sid", "common");
    xmlAddChild(technique, NewElement(doc.get(), root, "lambert"));
    // The first materials library found is reused; one is added under the root only when there is
    // none.
    if (!library) library = xmlAddChild(root, NewElement(doc.get(), root, "library_materials"));
    xmlNode* marker = xmlAddChild(library, NewElement(doc.get(), root, "material"));
    SetAttribute(marker, "id", kUnboundMaterialId);
    SetAttribute(marker, "name", kUnboundMaterialId);
    SetAttribute(xmlAddChild(marker, NewElement(doc.get(), root, "instance_effect")), "url", "#" + effectId);
    return DumpDocument(doc.get(), out);
}

namespace {

// The instance and target numbers a marker name holds (target -1 for a base
// marker); false for any other name.
bool ParseMarker(const aiNode* n, size_t& instance, long& target) {
    // A null node is treated as having an empty name, which fails the prefix test. After the
    // prefix, "3" gives instance 3 and target -1, "3_target_2" gives 3 and 2, while "3_x" and
    // "3_target_" are refused. The outputs mean something only when the result is true.
    const char* s = n ? n->mName.C_Str() : "";
    if (std::strncmp(s, kMarkerPrefix, sizeof(kMarkerPrefix) - 1) != 0) return false;
    s += sizeof(kMarkerPrefix) - 1;
    char* end = nullptr;
    instance = size_t(std::strtoul(s, &end, 10));
    if (end == s) return false;
    target = -1;
    if (*end == 0) return true;
    if (std::strncmp(end, "_target_", 8) != 0) return false;
    // 8 is the length of "_target_".
    s = end + 8;
    target = std::strtol(s, &end, 10);
    return end != s && *end == 0 && target >= 0;
}

// Handles one parent's children in a fixed order: index the target markers, build anim meshes for
// the base markers, remove the targets, then descend into what is left.
void Attach(aiScene& scene, aiNode& parent, const MorphPlan& plan, int depth) {
    // Bounds the recursion; nodes below this depth stay as they were imported.
    if (depth > 512) return;
    // Holds plain pointers to the target nodes, so those may be deleted only after every base
    // under this parent is done.
    std::map<std::pair<size_t, long>, const aiNode*> targets;
    for (unsigned i = 0; i < parent.mNumChildren; ++i) {
        size_t n;
        long t;
        if (ParseMarker(parent.mChildren[i], n, t) && t >= 0) targets[{n, t}] = parent.mChildren[i];
    }
    for (unsigned i = 0; i < parent.mNumChildren; ++i) {
        const aiNode* base = parent.mChildren[i];
        size_t n;
        long bt;
        // The number comes from a node name, so it is checked against the plan before use as an
        // index.
        if (!ParseMarker(base, n, bt) || bt >= 0 || n >= plan.instances.size()) continue;
        const MorphInstancePlan& entry = plan.instances[n];
        for (unsigned m = 0; m < base->mNumMeshes; ++m) {
            if (base->mMeshes[m] >= scene.mNumMeshes) continue;
            aiMesh* mesh = scene.mMeshes[base->mMeshes[m]];
            if (!mesh || mesh->mNumAnimMeshes > 0) continue;  // shared with an earlier instance
            std::vector<aiAnimMesh*> anims;
            for (size_t t = 0; t < entry.targets.size(); ++t) {
                auto found = targets.find({n, long(t)});
                if (found == targets.end()) continue;
                const aiNode* target = found->second;
                // Meshes pair up by position: the base's mesh 1 takes its shape from mesh 1 of
                // each target, and a target with fewer meshes adds nothing there.
                if (m >= target->mNumMeshes || target->mMeshes[m] >= scene.mNumMeshes) continue;
                const aiMesh* shape = scene.mMeshes[target->mMeshes[m]];
                // Anim meshes replace vertices one for one, so the counts must agree: a shape with
                // 23 vertices cannot serve a mesh of 24. Only that target is dropped, so an anim
                // mesh's index may differ from its target's index in the plan; its name still
                // identifies it.
                if (!shape || !shape->mVertices || shape->mNumVertices != mesh->mNumVertices) continue;
                auto* anim = new aiAnimMesh();
                anim->mName = aiString(entry.targets[t].name);
                anim->mWeight = entry.targets[t].weight;
                anim->mNumVertices = shape->mNumVertices;
                anim->mVertices = new aiVector3D[shape->mNumVertices];
                // Copied because the shape mesh stays in the scene and frees its own array. These
                // are the target's full positions, not offsets from the base.
                std::copy(shape->mVertices, shape->mVertices + shape->mNumVertices, anim->mVertices);
                anims.push_back(anim);
            }
            if (anims.empty()) continue;
            mesh->mNumAnimMeshes = unsigned(anims.size());
            // From here the mesh owns the array and the anim meshes in it, and its destructor
            // frees them.
            mesh->mAnimMeshes = new aiAnimMesh*[anims.size()];
            std::copy(anims.begin(), anims.end(), mesh->mAnimMeshes);
        }
    }
    // The target markers go; the meshes they showed stay unreferenced.
    unsigned kept = 0;
    // Closes the gaps in place: base, target 0, target 1, other becomes base, other with a count
    // of 2. Target markers go even when no base used them, and deleting one frees its whole
    // subtree. Null children are kept, hence the check before descending.
    for (unsigned i = 0; i < parent.mNumChildren; ++i) {
        aiNode* c = parent.mChildren[i];
        size_t n;
        long t;
        if (ParseMarker(c, n, t) && t >= 0) {
            delete c;
            continue;
        }
        parent.mChildren[kept++] = c;
    }
    parent.mNumChildren = kept;
    for (unsigned i = 0; i < parent.mNumChildren; ++i)
        if (parent.mChildren[i]) Attach(scene, *parent.mChildren[i], plan, depth + 1);
}

}  // namespace

// Meant to run once the rewritten text has been imported. Without a root node or with an empty
// plan the scene is left alone.
void AttachMorphTargets(aiScene& scene, const MorphPlan& plan) {
    if (scene.mRootNode && !plan.instances.empty()) Attach(scene, *scene.mRootNode, plan, 0);
}

}  // namespace daekit
