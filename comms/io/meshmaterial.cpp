/*
 * Keeps the material record of a mesh, moves it through a NamedBuffer, and turns the map names in
 * model files into paths. WriteBinary and ReadBinary walk the same fields in the same order, so a
 * change to one needs the same change in the other. ReferToMap splits a slot's text into options
 * and path without touching the disk, and MapFileIsMissing builds on it. FindMapFile instead
 * probes the disk and returns the first readable candidate.
 */
#include "comms/io/meshmaterial.h"

#include <cctype>
#include <cstring>

#include "comms/core/namedbuffer.h"
#include "comms/io/meshfile.h"

namespace comms {

std::string ExportedNormalMapConvention;

cMeshMaterial::cMeshMaterial(const char* name, const float ambient[4], const float diffuse[4],
                             const float specular[4], float shininess) {
    Name.Set(name ? name : "");
    for (int i = 0; i < 4; ++i) {
        Color[i] = i < 3 ? 1.0f / 255.0f : 1.0f;
        // A null array selects the fallback: ambient and specular become zero in all four
        // components, alpha included, and diffuse becomes opaque white.
        Ambient[i] = ambient ? ambient[i] : 0.0f;
        Diffuse[i] = diffuse ? diffuse[i] : 1.0f;
        Specular[i] = specular ? specular[i] : 0.0f;
        Glossiness[i] = i < 3 ? 0.0f : 1.0f;
    }
    Shininess = shininess;
    for (int i = 0; i < kMeshTextureSlots; ++i) TextureSlots[i].Kind = i;
}

void cMeshMaterial::CopyPropertiesTo(cMeshMaterial& target) const {
    // Copying onto itself must stop here, since the last step would append the block list to
    // itself.
    if (&target == this) return;
    target.Name = Name;
    std::memcpy(target.Color, Color, sizeof Color);
    std::memcpy(target.Ambient, Ambient, sizeof Ambient);
    std::memcpy(target.Diffuse, Diffuse, sizeof Diffuse);
    std::memcpy(target.Specular, Specular, sizeof Specular);
    std::memcpy(target.Glossiness, Glossiness, sizeof Glossiness);
    target.Luminosity = Luminosity;
    target.Reflection = Reflection;
    target.Spare1 = Spare1;
    target.Transparency = Transparency;
    target.Translucency = Translucency;
    target.Shininess = Shininess;
    target.Spare2 = Spare2;
    target.Smoothing = Smoothing;
    target.SmoothingAngle = SmoothingAngle;
    // Appends, unlike the assignments above: a target with 2 blocks and a source with 3 end up
    // with 5, and copying twice adds the blocks twice.
    target.ExtraBlocks.AddArray(ExtraBlocks.items, ExtraBlocks.count);
}

void WriteColor4(const float c[4], NamedBuffer& out) {
    for (int i = 0; i < 4; ++i) out.WriteFloat(c[i]);
}

void ReadColor4(float c[4], NamedBuffer& in) {
    for (int i = 0; i < 4; ++i) {
        float v = 0;
        if (!in.ReadFloat(v)) v = 0;
        c[i] = v;
    }
}

namespace {

int32_t ReadInt(NamedBuffer& in) {
    int32_t v = 0;
    if (!in.ReadInt(v)) v = 0;
    return v;
}

float ReadFloat(NamedBuffer& in) {
    float v = 0;
    if (!in.ReadFloat(v)) v = 0;
    return v;
}

// A position past the end gives a negative count, which the comparisons in ReadBinary also take as
// too few bytes.
int BytesLeft(const NamedBuffer& in) { return in.position < 0 ? 0 : in.Size() - in.position; }

}  // namespace

void cMeshMaterial::WriteBinary(NamedBuffer& out) const {
    out.WriteInt(ExtraBlocks.count);
    for (const cMeshDataBlock& block : ExtraBlocks) {
        out.WriteInt(int32_t(block.tag));
        out.WriteInt(block.bytes.count);
        out.Write(block.bytes.items, block.bytes.count);
    }
    out.WriteInt(1);
    WriteColor4(Color, out);
    WriteColor4(Ambient, out);
    WriteColor4(Diffuse, out);
    WriteColor4(Specular, out);
    WriteColor4(Glossiness, out);
    for (float v : {Luminosity, Reflection, Spare1, Transparency, Translucency, Shininess, Spare2}) out.WriteFloat(v);
    const uint8_t smoothing = Smoothing ? 1 : 0;
    out.Write(&smoothing, 1);
    out.WriteFloat(SmoothingAngle);
}

void cMeshMaterial::ReadBinary(NamedBuffer& in) {
    const int32_t blocks = ReadInt(in);
    for (int32_t b = 0; b < blocks; ++b) {
        // Tag and length take 8 bytes. Stopping here keeps a damaged, huge block count from
        // looping on past the end; a negative count skips the loop.
        if (BytesLeft(in) < 8) break;
        const int32_t tag = ReadInt(in);
        const int32_t length = ReadInt(in);
        if (length < 0 || length > BytesLeft(in)) break;  // a block longer than the record ends the blocks
        cMeshDataBlock block;
        block.tag = uint32_t(tag);
        block.bytes.SetCount(length, 0);
        if (length > 0) in.Read(block.bytes.items, length);
        ExtraBlocks.Add(block);
    }
    // A record that ends here reads as version 0, so the fields below keep their earlier values.
    // Once the version is 1, missing values overwrite them with 0.
    if (ReadInt(in) != 1) return;
    ReadColor4(Color, in);
    ReadColor4(Ambient, in);
    ReadColor4(Diffuse, in);
    ReadColor4(Specular, in);
    ReadColor4(Glossiness, in);
    float* floats[7] = {&Luminosity, &Reflection, &Spare1, &Transparency, &Translucency, &Shininess, &Spare2};
    for (float* f : floats) *f = ReadFloat(in);
    uint8_t smoothing = 0;
    if (BytesLeft(in) >= 1) in.Read(&smoothing, 1);
    Smoothing = smoothing != 0;
    SmoothingAngle = ReadFloat(in);
}

}  // namespace comms

namespace comms {

namespace {

// Tests the characters only, not whether they form a number: "0.5" and "1e-3" pass, while "-bm"
// fails on its letters and so starts a new option.
bool IsOptionValue(const std::string& word) {
    if (word == "on" || word == "off") return true;
    if (word.empty()) return false;
    for (char c : word)
        if (!(std::isdigit((unsigned char)c) || c == '.' || c == ',' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    return true;
}

std::string ForwardSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace

MapReference ReferToMap(const char* slotText, const char* modelPath) {
    MapReference r;
    std::string text = slotText ? slotText : "";
    // Options: a word that begins with "-" and the numbers or switches after it.
    size_t at = 0;
    // Traced with "-bm 0.5 maps\a.png": the option's blank is at 3, "0.5" moves end to 7, and at
    // becomes 8. That leaves options "-bm 0.5 " and the path "maps/a.png".
    while (at < text.size() && text[at] == '-' && at + 1 < text.size() && std::isalpha((unsigned char)text[at + 1])) {
        size_t end = text.find(' ', at);
        // A dashed word with no blank after it is the path itself, as in "-wall.png".
        if (end == std::string::npos) break;
        for (;;) {
            const size_t next = end + 1;
            const size_t stop = text.find(' ', next);
            // The last word is never taken as a value, so "-bm 1 2" keeps "2" as the path.
            if (stop == std::string::npos || !IsOptionValue(text.substr(next, stop - next))) break;
            end = stop;
        }
        at = end + 1;
    }
    r.options = text.substr(0, at);
    r.fullPath = ForwardSlashes(text.substr(at));
    r.fromModel = r.fullPath;
    const std::string model = ForwardSlashes(modelPath ? modelPath : "");
    const size_t slash = model.rfind('/');
    // Keeping the slash stops the folder "C:/m/" from matching a map in "C:/m2/".
    const std::string folder = slash == std::string::npos ? "" : model.substr(0, slash + 1);
    if (folder.empty()) {
        // A model named without a folder: a map without one lies beside it.
        return r;
    }
    // The comparison is case-sensitive. For a model in "C:/m/", "C:/m/tex/b.png" becomes
    // "tex/b.png".
    if (r.fullPath.size() > folder.size() && r.fullPath.compare(0, folder.size(), folder) == 0)
        r.fromModel = r.fullPath.substr(folder.size());
    return r;
}

namespace {

// The result points into path's own buffer, so it is valid only while that string lives unchanged.
// FindMapFile relies on this when it subtracts pointers to get the folder's length.
const char* LastNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return path.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos);
}

}  // namespace

std::string FindMapFile(const std::string& named, const std::string& modelPath, const std::string& alsoTried) {
    if (named.empty() && alsoTried.empty()) return named;
    const std::string modelFolder = modelPath.substr(0, size_t(LastNameOf(modelPath) - modelPath.c_str()));
    if (named.find("-bm ") != std::string::npos) return named;
    if (!named.empty() && !IsAbsolute(named)) {
        const std::string below = modelFolder + named;
        if (FileCanBeRead(below.c_str())) return below;
    }
    if (IsAbsolute(named) && FileCanBeRead(named.c_str())) return named;
    if (!alsoTried.empty() && FileCanBeRead(alsoTried.c_str())) return alsoTried;
    // Last resort for models moved without their folders: "D:/old/a.png" named by "C:/m/b.obj" is
    // tried as "C:/m/a.png", with named taking precedence over alsoTried.
    for (const std::string* name : {&named, &alsoTried}) {
        if (name->empty()) continue;
        const std::string beside = modelFolder + LastNameOf(*name);
        if (FileCanBeRead(beside.c_str())) return beside;
    }
    return named.empty() ? alsoTried : named;
}

// An empty slot, or one holding options alone, does not count as missing. The model path can be
// null because only fullPath is used.
bool MapFileIsMissing(const char* slotText) {
    const MapReference ref = ReferToMap(slotText, nullptr);
    return !ref.fullPath.empty() && !FileCanBeRead(ref.fullPath.c_str());
}

}  // namespace comms
