#include "io/exchange/mesh_codec_lists.h"

#include <cstring>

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

namespace {

template <class Can, class Extension>
void AppendExtensions(int n, Can can, Extension extension, char* buffer, size_t size, const char* prefix,
                      const char* separator) {
    if (!buffer || size == 0) return;
    size_t length = strnlen(buffer, size);
    if (length >= size) return;  // no terminator within the buffer: leave it alone
    if (!prefix) prefix = "";
    if (!separator) separator = "";
    const size_t prefixLength = std::strlen(prefix), separatorLength = std::strlen(separator);
    bool appended = false;
    for (int i = 0; i < n; ++i) {
        if (!can(i)) continue;
        const char* ext = extension(i);
        if (!ext) ext = "";
        const size_t extLength = std::strlen(ext);
        const size_t entry = prefixLength + extLength + separatorLength;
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

}  // namespace

void AppendReadableMeshExtensions(char* buffer, size_t size, const char* prefix, const char* separator) {
    AppendExtensions(GetMeshCodecCount(), MeshCodecCanRead, comms::cMeshIO::GetCodecName, buffer, size, prefix,
                     separator);
}

void AppendWritableMeshExtensions(char* buffer, size_t size, const char* prefix, const char* separator) {
    AppendExtensions(GetMeshCodecCount(), MeshCodecCanWrite, comms::cMeshIO::GetCodecName, buffer, size, prefix,
                     separator);
}

void AppendMeshExtensions(const MeshCodecInfo* codecs, int count, bool writers, char* buffer, size_t size,
                          const char* prefix, const char* separator) {
    if (!codecs) count = 0;
    AppendExtensions(
        count,
        [&](int i) { return CodecReplyIsYes(writers ? codecs[i].writeReply : codecs[i].readReply); },
        [&](int i) { return codecs[i].extension; }, buffer, size, prefix, separator);
}

namespace {
bool gScreenshotUploadRequested = false;
}

void RequestScreenshotUpload() { gScreenshotUploadRequested = true; }
bool IsScreenshotUploadRequested() { return gScreenshotUploadRequested; }

bool TakeScreenshotUploadRequest() {
    const bool was = gScreenshotUploadRequested;
    gScreenshotUploadRequested = false;
    return was;
}

}  // namespace app
