/*
 * Answers which registered mesh codecs can read or write, and builds extension lists from those
 * answers. The two registry versions take a fresh snapshot of the codecs on each call and hand it
 * to one shared routine, which appends to text the caller already holds. Separately, a file-level
 * flag carries a screenshot request from the code that raises it to the code that takes it.
 */
#include "io/exchange/mesh_codec_lists.h"

#include <cstring>
#include <vector>

#include "comms/io/meshio.h"

namespace app {

int GetMeshCodecCount() { return comms::cMeshIO::GetNumCodecs(); }

bool MeshCodecCanRead(int index) {
    if (index < 0 || index >= GetMeshCodecCount()) return false;
    return CodecReplyIsYes(comms::cMeshIO::CanDecode(index));
}

bool MeshCodecCanWrite(int index) {
    if (index < 0 || index >= GetMeshCodecCount()) return false;
    return CodecReplyIsYes(comms::cMeshIO::CanEncode(index));
}

void AppendMeshExtensions(const MeshCodecInfo* codecs, int count, bool writers, char* buffer, size_t size,
                          const char* prefix, const char* separator) {
    if (!buffer || size == 0) return;
    if (!codecs) count = 0;
    size_t length = strnlen(buffer, size);
    if (length >= size) return;  // no terminator within the buffer: leave it alone
    if (!prefix) prefix = "";
    if (!separator) separator = "";
    const size_t prefixLength = std::strlen(prefix), separatorLength = std::strlen(separator);
    // Tells added entries from text that was there before; without it the final cut would shorten
    // the caller's own text when no codec qualifies or fits.
    bool appended = false;
    for (int i = 0; i < count; ++i) {
        if (!CodecReplyIsYes(writers ? codecs[i].writeReply : codecs[i].readReply)) continue;
        const char* ext = codecs[i].extension ? codecs[i].extension : "";
        const size_t extLength = std::strlen(ext);
        const size_t entry = prefixLength + extLength + separatorLength;
        // Room is counted with the separator: "*." + "obj" + ";" is 6, so from an empty buffer two
        // such entries need size 13. A skipped entry doesn't end the loop, as a shorter one later
        // may still fit.
        if (length + entry + 1 > size) continue;  // only whole entries, with the terminator
        std::memcpy(buffer + length, prefix, prefixLength);
        std::memcpy(buffer + length + prefixLength, ext, extLength);
        std::memcpy(buffer + length + prefixLength + extLength, separator, separatorLength);
        length += entry;
        buffer[length] = 0;
        appended = true;
    }
    if (appended) buffer[length - separatorLength] = 0;  // drop the final separator
}

namespace {

// The registry's codecs in their order, each with what it can do.
std::vector<MeshCodecInfo> RegisteredCodecs() {
    // The entries hold only pointers to the extension text, and the list is dropped once the
    // append returns.
    std::vector<MeshCodecInfo> codecs;
    for (int i = 0; i < GetMeshCodecCount(); ++i)
        codecs.push_back({comms::cMeshIO::GetCodecName(i), MeshCodecCanRead(i) ? 1 : 0, MeshCodecCanWrite(i) ? 1 : 0});
    return codecs;
}

}  // namespace

void AppendReadableMeshExtensions(char* buffer, size_t size, const char* prefix, const char* separator) {
    const std::vector<MeshCodecInfo> codecs = RegisteredCodecs();
    AppendMeshExtensions(codecs.data(), int(codecs.size()), false, buffer, size, prefix, separator);
}

void AppendWritableMeshExtensions(char* buffer, size_t size, const char* prefix, const char* separator) {
    const std::vector<MeshCodecInfo> codecs = RegisteredCodecs();
    AppendMeshExtensions(codecs.data(), int(codecs.size()), true, buffer, size, prefix, separator);
}

namespace {
bool gScreenshotUploadRequested = false;
}

void RequestScreenshotUpload() { gScreenshotUploadRequested = true; }

// Taking clears the flag, so several requests made before one take count as one.
bool TakeScreenshotUploadRequest() {
    const bool was = gScreenshotUploadRequested;
    gScreenshotUploadRequested = false;
    return was;
}

}  // namespace app
