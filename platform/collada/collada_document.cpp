/*
 * Turns an in-memory scene description into a COLLADA 1.4.1 text file. Save writes the libraries
 * one after another, from images through effects, materials, geometries and controllers to the
 * scene. Most links between the parts are indices into the document's vectors, and Save translates
 * them into the ids of their targets. MakeUniqueId supplies ids that are distinct within one
 * document, and they should be settled before saving. Write errors are not checked line by line
 * but gathered by the stream and reported once at the end.
 */
#include "platform/collada/collada_document.h"

#include <cstdio>

namespace daekit {

// Gives the first input with this semantic, or null. The pointer leads into the inputs vector and
// goes stale when that vector grows.
PolygonInput* PolygonSet::FindInput(int semantic) {
    for (PolygonInput& i : inputs)
        if (i.semantic == semantic) return &i;
    return nullptr;
}

// Makes an id out of any name and reserves it for this document. Asking for Box three times gives
// Box, Box1 and Box2; asking for Box1 after that gives Box11.
std::string Document::MakeUniqueId(const std::string& wanted) {
    std::string base;
    for (char c : wanted) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        // The test works on bytes, so a character of several bytes in UTF-8 becomes as many
        // underscores.
        base += plain ? c : '_';
    }
    // An XML id may not start with a digit, a hyphen or a period, nor be empty. The name "1 cube"
    // has become 1_cube by now and leaves as _1_cube.
    if (base.empty() || (base[0] >= '0' && base[0] <= '9') || base[0] == '-' || base[0] == '.') base = "_" + base;
    std::string id = base;
    // Counting restarts at 1 for each call and passes over numbers already taken, including those
    // that came in as wanted names.
    for (int n = 1; ids_.count(id); ++n) id = base + std::to_string(n);
    ids_.insert(id);
    return id;
}

namespace {

// Replaces the five characters XML reserves, so that names can stand in attributes and in text.
// Text that has been through here must not go through again, or its ampersands would be escaped
// twice.
std::string Esc(const std::string& s) {
    std::string out;
    for (char c : s) switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    return out;
}

// Writes to a file it does not own; Save opens and closes it. The call operator ends the line,
// while Raw, Floats and Ints do not, so a list of numbers can stand directly between its tags.
class Out {
public:
    explicit Out(FILE* f) : f_(f) {}
    void operator()(const std::string& s) {
        std::fputs(s.c_str(), f_);
        std::fputc('\n', f_);
    }
    void Floats(const std::vector<float>& v) {
        char b[32];
        for (size_t i = 0; i < v.size(); ++i) {
            // Nine significant digits are enough to read the same float back. The space goes
            // before every number but the first, so the list has no blank at its end.
            std::snprintf(b, sizeof b, i ? " %.9g" : "%.9g", v[i]);
            std::fputs(b, f_);
        }
    }
    void Ints(const std::vector<int>& v) {
        for (size_t i = 0; i < v.size(); ++i) std::fprintf(f_, i ? " %d" : "%d", v[i]);
    }
    void Raw(const std::string& s) { std::fputs(s.c_str(), f_); }
    FILE* f_;
};

std::string Color(const float c[4]) {
    char b[128];
    std::snprintf(b, sizeof b, "<color>%.9g %.9g %.9g %.9g</color>", c[0], c[1], c[2], c[3]);
    return b;
}
std::string Float(float v) {
    char b[64];
    std::snprintf(b, sizeof b, "<float>%.9g</float>", v);
    return b;
}

// Positions are announced as VERTEX, because a polylist refers to them through the vertices
// element and not to the source itself. Other values fall into the same case.
const char* SemanticName(int s) { return s == kNormal ? "NORMAL" : s == kTexcoord ? "TEXCOORD" : "VERTEX"; }

}  // namespace

bool Document::Save(const char* path) const {
    if (!path) return false;
    // Opening empties an existing file, so its old content is gone even if writing fails later.
    // Binary mode keeps the line ends as plain newlines.
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    Out o(f);
    o("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    o("<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">");
    // The unit and the up axis are only declared. Save converts nothing, so the data has to be in
    // metres with Y up already.
    o("<asset><contributor><authoring_tool>Quillom</authoring_tool></contributor>"
      "<unit meter=\"1\" name=\"meter\"/><up_axis>Y_UP</up_axis></asset>");
    o("<library_images>");
    for (const Image& i : images)
        o("<image id=\"" + Esc(i.id) + "\" name=\"" + Esc(i.name) + "\"><init_from>" + Esc(i.fileName) +
          "</init_from></image>");
    o("</library_images>");
    o("<library_effects>");
    for (const EffectDoc& e : effects) {
        o("<effect id=\"" + Esc(e.id) + "\" name=\"" + Esc(e.name) + "\"><profile_COMMON>");
        // Holds a finished texture element for each channel that has one. If two textures name the
        // same channel, the later one wins.
        std::vector<std::string> channelText(kChannelCount);
        for (size_t t = 0; t < e.textures.size(); ++t) {
            const ChannelTexture& ct = e.textures[t];
            // An entry with an unknown image or channel is passed over, and the effect is still
            // written.
            if (ct.image < 0 || size_t(ct.image) >= images.size() || ct.channel < 0 || ct.channel >= kChannelCount)
                continue;
            // The position in the list keeps the names apart when an effect uses an image more
            // than once: brick as textures 0 and 2 gives brick-0 and brick-2.
            const std::string img = Esc(images[size_t(ct.image)].id), sid = img + "-" + std::to_string(t);
            // The texture is reached in steps: the texture element names the sampler, the sampler
            // names the surface, the surface names the image. These parameters have to come before
            // the technique, which is why the texture elements are only collected in this loop.
            o("<newparam sid=\"" + sid + "-surface\"><surface type=\"2D\"><init_from>" + img +
              "</init_from></surface></newparam>");
            const std::string wrap = ct.mirror ? "MIRROR" : "WRAP";
            o("<newparam sid=\"" + sid + "-sampler\"><sampler2D><source>" + sid + "-surface</source><wrap_s>" + wrap +
              "</wrap_s><wrap_t>" + wrap + "</wrap_t><wrap_p>" + wrap + "</wrap_p></sampler2D></newparam>");
            // CHANNEL0 is the name that the node's bind_vertex_input later ties to texture
            // coordinate set 0; the two must agree.
            channelText[size_t(ct.channel)] = "<texture texture=\"" + sid + "-sampler\" texcoord=\"CHANNEL0\"/>";
        }
        const StandardEffect& v = e.values;
        // A slot holds either a texture or a colour, so the colour is left out when the channel
        // has a texture.
        auto slot = [&](const char* tag, int channel, const std::string& otherwise) {
            const std::string& t = channelText[size_t(channel)];
            o(std::string("<") + tag + ">" + (t.empty() ? otherwise : t) + "</" + tag + ">");
        };
        // Lighting types other than the three tested are written as phong. The name is used again
        // for the closing tag.
        const char* model = v.lightingType == kBlinn ? "blinn" : v.lightingType == kLambert ? "lambert"
                            : v.lightingType == kConstant                                   ? "constant"
                                                                                            : "phong";
        o(std::string("<technique sid=\"common\"><") + model + ">");
        slot("emission", kChannelEmission, Color(e.emission));
        slot("ambient", kChannelAmbient, Color(v.ambient));
        slot("diffuse", kChannelDiffuse, Color(v.diffuse));
        slot("specular", kChannelSpecular, Color(v.specular));
        o("<shininess>" + Float(v.shininess) + "</shininess>");
        o("<reflectivity>" + Float(v.reflectivity) + "</reflectivity>");
        o(std::string("<transparent opaque=\"") + (v.transparencyMode == kAOne ? "A_ONE" : "RGB_ZERO") + "\">" +
          Color(e.transparentColor) + "</transparent>");
        o("<transparency>" + Float(v.transparencyFactor) + "</transparency>");
        o("<index_of_refraction>" + Float(v.indexOfRefraction) + "</index_of_refraction>");
        o(std::string("</") + model + "></technique>");
        // The channels outside the standard's: bump and specular level.
        if (!channelText[kChannelBump].empty() || !channelText[kChannelSpecularLevel].empty()) {
            o("<extra><technique profile=\"FCOLLADA\">");
            if (!channelText[kChannelBump].empty()) o("<bump>" + channelText[kChannelBump] + "</bump>");
            if (!channelText[kChannelSpecularLevel].empty())
                o("<specular_level>" + channelText[kChannelSpecularLevel] + "</specular_level>");
            o("</technique></extra>");
        }
        o("</profile_COMMON></effect>");
    }
    o("</library_effects>");
    o("<library_materials>");
    for (const MaterialDoc& m : materials) {
        std::string fx = m.effect >= 0 && size_t(m.effect) < effects.size() ? effects[size_t(m.effect)].id : "";
        o("<material id=\"" + Esc(m.id) + "\" name=\"" + Esc(m.name) + "\"><instance_effect url=\"#" + Esc(fx) +
          "\"/></material>");
    }
    o("</library_materials>");
    o("<library_geometries>");
    for (const Geometry& g : geometries) {
        o("<geometry id=\"" + Esc(g.id) + "\" name=\"" + Esc(g.name) + "\"><mesh>");
        for (const Source& s : g.sources) {
            // The accessor counts rows while the array counts floats: 12 floats at stride 3 are 4
            // rows. A stride of 0 gives 0 rows instead of a division by zero.
            const size_t count = s.stride > 0 ? s.data.size() / size_t(s.stride) : 0;
            o.Raw("<source id=\"" + Esc(s.id) + "\" name=\"" + Esc(s.name) + "\"><float_array id=\"" + Esc(s.id) +
                  "-array\" count=\"" + std::to_string(s.data.size()) + "\">");
            o.Floats(s.data);
            o("</float_array>");
            o("<technique_common><accessor source=\"#" + Esc(s.id) + "-array\" count=\"" + std::to_string(count) +
              "\" stride=\"" + std::to_string(s.stride) + "\">");
            const char* params[3][3] = {{"X", "Y", "Z"}, {"X", "Y", "Z"}, {"S", "T", "P"}};
            const int row = s.type == kTexcoord ? 2 : 0;
            // There are names for three components only. A texture source of stride 2 gets S and
            // T, and components past the third get no param.
            for (int k = 0; k < s.stride && k < 3; ++k)
                o(std::string("<param name=\"") + params[row][k] + "\" type=\"float\"/>");
            o("</accessor></technique_common></source>");
        }
        // The first source has to be the positions: the vertices element is built from it, and
        // position inputs point there whatever source they name.
        const std::string vertices = g.sources.empty() ? std::string() : Esc(g.sources[0].id) + "-vertices";
        if (!g.sources.empty())
            o("<vertices id=\"" + vertices + "\"><input semantic=\"POSITION\" source=\"#" + Esc(g.sources[0].id) +
              "\"/></vertices>");
        for (const PolygonSet& set : g.sets) {
            size_t faces = set.faceVertexCounts.size(), corners = 0;
            // Corners of all faces together: a triangle and a quad give 7.
            for (int n : set.faceVertexCounts) corners += size_t(n);
            o("<polylist count=\"" + std::to_string(faces) + "\"" +
              (set.materialSemantic.empty() ? std::string() : " material=\"" + Esc(set.materialSemantic) + "\"") + ">");
            // Becomes the number of indices stored per corner, the highest offset in use plus one.
            // Inputs that share an offset share an index.
            int offsets = 0;
            for (const PolygonInput& in : set.inputs) {
                if (in.source < 0 || size_t(in.source) >= g.sources.size()) continue;
                const std::string src = in.semantic == kPosition ? vertices : Esc(g.sources[size_t(in.source)].id);
                o(std::string("<input semantic=\"") + SemanticName(in.semantic) + "\" source=\"#" + src +
                  "\" offset=\"" + std::to_string(in.offset) + "\"" + (in.semantic == kTexcoord ? " set=\"0\"" : "") +
                  "/>");
                if (in.offset + 1 > offsets) offsets = in.offset + 1;
            }
            o.Raw("<vcount>");
            o.Ints(set.faceVertexCounts);
            o("</vcount>");
            // Indices are interleaved corner by corner. With 3 offsets, 7 corners take 21 numbers,
            // and offset 1 of corner 4 lands at 4 * 3 + 1 = 13. Corners for which an input has no
            // index keep 0, and surplus indices are ignored.
            std::vector<int> p(corners * size_t(offsets), 0);
            for (const PolygonInput& in : set.inputs)
                for (size_t c = 0; c < corners && c < in.indices.size(); ++c)
                    p[c * size_t(offsets) + size_t(in.offset)] = in.indices[c];
            o.Raw("<p>");
            o.Ints(p);
            o("</p></polylist>");
        }
        o("</mesh></geometry>");
    }
    o("</library_geometries>");
    o("<library_controllers>");
    for (const Controller& c : controllers) {
        // A morph needs its base shape, so a controller without a valid one is left out
        // altogether.
        if (c.baseGeometry < 0 || size_t(c.baseGeometry) >= geometries.size()) continue;
        o("<controller id=\"" + Esc(c.id) + "\" name=\"" + Esc(c.name) + "\"><morph source=\"#" +
          Esc(geometries[size_t(c.baseGeometry)].id) + "\" method=\"NORMALIZED\">");
        std::string targets, weights;
        // Counts the targets actually written, not those listed. The separators and both count
        // attributes depend on it, so a skipped target leaves no gap and the two lists stay in
        // step.
        size_t n = 0;
        for (const MorphTarget& t : c.targets) {
            if (t.geometry < 0 || size_t(t.geometry) >= geometries.size()) continue;
            targets += (n ? " " : "") + Esc(geometries[size_t(t.geometry)].id);
            char b[32];
            std::snprintf(b, sizeof b, n ? " %.9g" : "%.9g", t.weight);
            weights += b;
            ++n;
        }
        const std::string cnt = std::to_string(n);
        o("<source id=\"" + Esc(c.id) + "-targets\"><IDREF_array id=\"" + Esc(c.id) + "-targets-array\" count=\"" + cnt +
          "\">" + targets + "</IDREF_array><technique_common><accessor source=\"#" + Esc(c.id) +
          "-targets-array\" count=\"" + cnt + "\" stride=\"1\"><param name=\"IDREF\" type=\"IDREF\"/></accessor>"
          "</technique_common></source>");
        o("<source id=\"" + Esc(c.id) + "-weights\"><float_array id=\"" + Esc(c.id) + "-weights-array\" count=\"" +
          cnt + "\">" + weights + "</float_array><technique_common><accessor source=\"#" + Esc(c.id) +
          "-weights-array\" count=\"" + cnt + "\" stride=\"1\"><param name=\"MORPH_WEIGHT\" type=\"float\"/></accessor>"
          "</technique_common></source>");
        // Pairs the lists by position: the first weight belongs to the first target.
        o("<targets><input semantic=\"MORPH_TARGET\" source=\"#" + Esc(c.id) +
          "-targets\"/><input semantic=\"MORPH_WEIGHT\" source=\"#" + Esc(c.id) + "-weights\"/></targets>");
        o("</morph></controller>");
    }
    o("</library_controllers>");
    o("<library_visual_scenes><visual_scene id=\"" + Esc(sceneId) + "\" name=\"" + Esc(sceneName) + "\">");
    for (const SceneNodeDoc& n : nodes) {
        o("<node id=\"" + Esc(n.id) + "\" name=\"" + Esc(n.name) + "\" type=\"NODE\">");
        std::string tag, url;
        // A valid geometry takes precedence over a controller. A node with neither is still
        // written, just without an instance.
        if (n.geometry >= 0 && size_t(n.geometry) < geometries.size())
            tag = "instance_geometry", url = geometries[size_t(n.geometry)].id;
        else if (n.controller >= 0 && size_t(n.controller) < controllers.size())
            tag = "instance_controller", url = controllers[size_t(n.controller)].id;
        if (!tag.empty()) {
            o("<" + tag + " url=\"#" + Esc(url) + "\"><bind_material><technique_common>");
            // The symbol has to equal the materialSemantic of the polygon set it is meant for. The
            // target is an id given as text, not an index, and is written without a lookup.
            for (const MaterialBinding& b : n.bindings)
                o("<instance_material symbol=\"" + Esc(b.semantic) + "\" target=\"#" + Esc(b.materialId) +
                  "\"><bind_vertex_input semantic=\"CHANNEL0\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>"
                  "</instance_material>");
            o("</technique_common></bind_material></" + tag + ">");
        }
        o("</node>");
    }
    o("</visual_scene></library_visual_scenes>");
    o("<scene><instance_visual_scene url=\"#" + Esc(sceneId) + "\"/></scene>");
    o("</COLLADA>");
    // The error state must be read while the file is open. Closing comes first in the return so
    // that it happens in either case, and since it writes out what is still buffered, its failure
    // also makes the save fail.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace daekit
