// Codec tables by file extension, the built-in codecs and the media loaders.

#include <cstdint>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/image_codecs.h"
#include "comms/core/log.h"
#include "comms/core/model.h"

namespace comms {

namespace {

// The tables and their codecs live until the process ends (never destroyed,
// so the codecs stay reachable and no exit-time destructor runs).
template <class Table>
Table& Forever() {
    // One table for each Table type, made on first use. The four table types differ, so each gets
    // its own; two tables of one type would share a single object.
    static auto* table = new Table;
    return *table;
}
cIO::ImageCodecTable& ImageTable() { return Forever<cIO::ImageCodecTable>(); }
cIO::ModelCodecTable& ModelTable() { return Forever<cIO::ModelCodecTable>(); }
cIO::AnimCodecTable& AnimTable() { return Forever<cIO::AnimCodecTable>(); }
cIO::CameraCodecTable& CameraTable() { return Forever<cIO::CameraCodecTable>(); }

template <class Codec>
Codec* FindCodec(cList<cIO::CodecEntry<Codec>>& table, const char* key) {
    // An empty extension matches nothing, so the loaders refuse it. Keys match in any letter case:
    // "PNG" finds "Png".
    if (!key || !*key) return nullptr;
    for (auto& e : table)
        if (StrICmp(e.key.c_str(), key) == 0) return e.codec;
    return nullptr;
}

template <class Codec>
bool AddCodec(cList<cIO::CodecEntry<Codec>>& table, const char* key, Codec* codec) {
    // Init registers the built-ins, so they hold their keys before a codec from outside is added.
    // The built-ins pass through here too, from within Init, so Init has to put up with being
    // called again while it runs.
    cIO::Init();
    // The first codec under a key wins. On false the table has taken nothing and the caller still
    // owns the codec; on true the table keeps it for good.
    if (!key || !codec || FindCodec(table, key)) return false;
    cIO::CodecEntry<Codec> entry;
    entry.key = key;
    entry.codec = codec;
    table.Add(entry);
    return true;
}

template <class Codec>
bool AddEncodingCodec(cList<cIO::CodecEntry<Codec>>& table, const char* key, Codec* codec, const char* kind) {
    // Must come before CanEncode below: a null codec is turned away here.
    if (!AddCodec(table, key, codec)) return false;
    cStr line = cStr::Format("Added \"%s\" %s ", key, kind);
    line.Append(codec->CanEncode() ? "codec." : "decoder.");
    LogMessage("%s", line.c_str());
    return true;
}

// Each text is used as a log format with the file name as its one argument, so it must hold
// exactly one %s.
struct LoadTexts {
    const char* cantLoad;
    const char* loaded;
    const char* cantDecode;
};

// Reads the file through the sources (the write folder's copy first) and lets
// the codec of its extension decode it, with one of the three log lines.
std::string& Refusal() {
    // One string per thread, so loads running side by side don't overwrite each other's reason.
    thread_local std::string why;
    return why;
}

std::string& Shortfall() {
    thread_local std::string what;
    return what;
}

template <class Codec, class Target, class DecodeFn>
bool LoadMedia(const char* path, cList<cIO::CodecEntry<Codec>>& table, Target& target, const LoadTexts& texts,
               DecodeFn decode) {
    cIO::Init();
    // Both texts are cleared before the first possible return, so neither can be left over from an
    // earlier load.
    Refusal().clear();
    Shortfall().clear();
    // Made full first, then cut back to the program folder, so that relative and absolute
    // spellings of a file inside it give the same name for the lookup and the log.
    cStr rel = cIO::FullPath(path);
    rel.MakeRelative(cIO::GetProgramFolder().c_str());
    const cStr ext = rel.GetExtension();
    // A name of no kind this table reads is never opened: files name pictures
    // and models anywhere on the disk (a scene's external texture, a model's
    // texture slots), and only files a reader takes are read for them.
    Codec* codec = FindCodec(table, ext.c_str());
    if (!codec) {
        cIO::SetLoadRefusal("no reader takes files of its kind");
        LogError(texts.cantDecode, rel.c_str());
        return false;
    }
    NamedBuffer buffer;
    if (!cIO::LoadFile(rel.c_str(), &buffer, false)) {
        cIO::SetLoadRefusal("the file cannot be opened");
        LogError(texts.cantLoad, rel.c_str());
        return false;
    }
    if (decode(codec, buffer, target)) {
        // A codec may set a reason, then recover and succeed; a good load must leave none behind.
        Refusal().clear();
        LogMessage(texts.loaded, rel.c_str());
        if (!Shortfall().empty()) LogError("File \"%s\" is damaged: %s", rel.c_str(), Shortfall().c_str());
        return true;
    }
    // A shortfall describes a picture that was kept, so it goes when decoding fails.
    Shortfall().clear();
    // The codec's own reason, such as the JPEG error text, is kept; the general one only fills the
    // gap.
    if (Refusal().empty())
        cIO::SetLoadRefusal("its contents are damaged or of a kind this program does not read");
    LogError(texts.cantDecode, rel.c_str());
    return false;
}

}  // namespace

cIO::BuiltinCodecMakers& cIO::GetBuiltinCodecMakers() {
    static BuiltinCodecMakers makers;
    return makers;
}

void cIO::RegisterBuiltinCodecs() {
    // The makers have to be filled before this runs: one set later is not looked at again here.
    const BuiltinCodecMakers& m = GetBuiltinCodecMakers();
    // A codec whose key is taken already stays with us: it is freed.
    auto keep = [](bool added, auto* codec) {
        // A maker may return null: the Add call refuses it and deleting null does nothing.
        if (!added) delete codec;
    };
    auto image = [&](const char* key, ImageCodec* codec) {
        if (codec) keep(AddImageCodec(key, codec), codec);
    };
    image("Dds", m.dds ? m.dds() : nullptr);
    image("Bmp", m.bmp ? m.bmp() : nullptr);
    image("Pvr", new cCodecPvr);
    image("Jpg", new cCodecJpeg);
    image("Tga", m.tga ? m.tga() : nullptr);
    image("Png", new cCodecPng);
    // "Fbx" is registered here and in both lists below without a clash, because each kind of codec
    // has its own table.
    for (auto [key, make] : {std::pair{"cAnim", m.anim}, {"Md5Anim", m.md5Anim}, {"Fbx", m.fbxAnim}})
        if (make) {
            auto* codec = make();
            keep(AddAnimCodec(key, codec), codec);
        }
    for (auto [key, make] : {std::pair{"cModel", m.model}, {"Md5Mesh", m.md5Model}, {"Obj", m.obj}, {"Fbx", m.fbxModel}})
        if (make) {
            auto* codec = make();
            keep(AddModelCodec(key, codec), codec);
        }
    for (auto [key, make] : {std::pair{"cCamera", m.camera}, {"Fbx", m.fbxCamera}})
        if (make) {
            auto* codec = make();
            keep(AddCameraCodec(key, codec), codec);
        }
}

bool cIO::AddImageCodec(const char* key, ImageCodec* codec) {
    // Image codecs have no CanEncode, so the log line can't tell a decoder from a full codec; a
    // decoder such as cCodecPvr shows itself only when Encode returns false.
    if (!AddCodec(ImageTable(), key, codec)) return false;
    LogMessage("Added \"%s\" image codec.", key);
    return true;
}

bool cIO::AddModelCodec(const char* key, ModelCodec* codec) {
    return AddEncodingCodec(ModelTable(), key, codec, "model");
}

bool cIO::AddAnimCodec(const char* key, AnimCodec* codec) {
    return AddEncodingCodec(AnimTable(), key, codec, "animation");
}

bool cIO::AddCameraCodec(const char* key, CameraCodec* codec) {
    return AddEncodingCodec(CameraTable(), key, codec, "camera");
}

// Init runs first so that the caller finds the built-ins in place. The reference is to the live
// table, not a copy.
cIO::ImageCodecTable& cIO::GetImageCodecs() {
    Init();
    return ImageTable();
}
cIO::ModelCodecTable& cIO::GetModelCodecs() {
    Init();
    return ModelTable();
}
cIO::AnimCodecTable& cIO::GetAnimCodecs() {
    Init();
    return AnimTable();
}
cIO::CameraCodecTable& cIO::GetCameraCodecs() {
    Init();
    return CameraTable();
}

// The pointer reaches into this thread's string: copy the text if it must outlast the next load or
// SetLoadRefusal on the thread.
const char* cIO::GetLoadRefusal() { return Refusal().c_str(); }

void cIO::SetLoadRefusal(const char* why) { Refusal() = why ? why : ""; }

const char* cIO::GetLoadShortfall() { return Shortfall().c_str(); }

void cIO::SetLoadShortfall(const char* what) { Shortfall() = what ? what : ""; }

bool cIO::LoadImage(const char* path, cImage& target) {
    static const LoadTexts texts = {"Can't load image file \"%s\"", "Loaded image file \"%s\"",
                                    "Can't decode image file \"%s\""};
    return LoadMedia(path, ImageTable(), target, texts,
                     [](ImageCodec* c, NamedBuffer& b, cImage& t) { return c->Decode(b, t); });
}

bool cIO::LoadModel(const char* path, cModel& target) {
    static const LoadTexts texts = {"Can't load model file \"%s\"", "Loaded model file \"%s\"",
                                    "Can't decode model file \"%s\""};
    return LoadMedia(path, ModelTable(), target, texts,
                     [](ModelCodec* c, NamedBuffer& b, cModel& t) { return c->Decode(b, t); });
}

bool cIO::LoadAnim(const char* path, cAnimData& target) {
    static const LoadTexts texts = {"Can't load animation file \"%s\"", "Loaded animation file \"%s\"",
                                    "Can't decode animation file \"%s\""};
    return LoadMedia(path, AnimTable(), target, texts,
                     [](AnimCodec* c, NamedBuffer& b, cAnimData& t) { return c->Decode(b, t); });
}

bool cIO::LoadCamera(const char* path, cCamera& target) {
    static const LoadTexts texts = {"Can't load camera file \"%s\"", "Loaded camera file \"%s\"",
                                    "Can't decode camera file \"%s\""};
    return LoadMedia(path, CameraTable(), target, texts,
                     [](CameraCodec* c, NamedBuffer& b, cCamera& t) { return c->Decode(b, t); });
}

// Works without a codec table: the format is fixed, and a name without an extension gets "cBsp".
// It doesn't set a refusal or shortfall itself, so after a failure here GetLoadRefusal is not the
// place to look.
bool cIO::LoadBsp(const char* path, cBsp& target) {
    Init();
    cStr rel = FullPath(path);
    rel.AddExtensionIfMissing("cBsp");
    rel.MakeRelative(GetProgramFolder().c_str());
    NamedBuffer buffer;
    if (!LoadFile(rel.c_str(), &buffer, true)) {
        LogError("Can't load BSP file \"%s\"", rel.c_str());
        return false;
    }
    uint8_t header[3];
    // The file must start with the bytes 0x63, 0x62, 0: 0x63 | 0x62 << 8 gives 0x6263. A short
    // read stops the test before the unfilled bytes are looked at, and a wrong header keeps
    // DecodeBsp from being called.
    const bool headerOk = buffer.Read(header, 3) == 3 && (header[0] | header[1] << 8) == 0x6263 && header[2] == 0;
    if (headerOk && hooks::DecodeBsp(&target, &buffer)) {
        LogMessage("Loaded BSP file \"%s\"", rel.c_str());
        return true;
    }
    LogError("Can't decode BSP file \"%s\"", rel.c_str());
    // Drops whatever a decode that failed midway left in the target. When the file can't be loaded
    // at all, the return above leaves the target as it was.
    hooks::ClearBsp(&target);
    return false;
}

bool cIO::SaveImage(const char* path, const cImage& source) {
    Init();
    if (!path) return false;
    const cStr ext = cStr(path).GetExtension();
    ImageCodec* codec = FindCodec(ImageTable(), ext.c_str());
    // An extension without a codec fails with no log line, unlike a failed encode.
    if (!codec) return false;
    NamedBuffer buffer;
    // Encode gets only the picture and this buffer, so the name is how a codec that writes the
    // file itself learns the path.
    buffer.name = path;
    if (!codec->Encode(source, buffer)) {
        LogError("Can't encode image \"%s\"", path);
        return false;
    }
    // A codec that writes the file itself (TIFF, EXR) leaves no bytes here.
    if (buffer.Size() == 0) return true;
    // Reached only with encoded bytes in hand, so a failed encode never touches an existing file
    // through this call. It replaces the file rather than appending.
    return SaveFile(path, buffer, false, true);
}

}  // namespace comms
