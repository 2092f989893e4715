#include "app/meshcodecs.h"

#include <cstring>

#include "app/text_hooks.h"

namespace app {

int GetMeshCodecCount() { return text_hooks::MeshCodecCount(); }

bool MeshCodecCanRead(int index) {
    int reply = 0;
    if (index < 0 || index >= GetMeshCodecCount()) return false;
    return text_hooks::MeshCodecCanReadRaw(index, &reply) && (reply & 0xFF) != 0;
}

bool MeshCodecCanWrite(int index) {
    int reply = 0;
    if (index < 0 || index >= GetMeshCodecCount()) return false;
    return text_hooks::MeshCodecCanWriteRaw(index, &reply) && (reply & 0xFF) != 0;
}

namespace {

void AppendExtensions(bool (*can)(int), char* buffer, size_t size, const char* prefix, const char* separator) {
    if (!buffer || size == 0) return;
    size_t length = strnlen(buffer, size);
    if (length >= size) return;  // no terminator within the buffer: leave it alone
    if (!prefix) prefix = "";
    if (!separator) separator = "";
    const size_t prefixLength = std::strlen(prefix), separatorLength = std::strlen(separator);
    bool appended = false;
    const int n = GetMeshCodecCount();
    for (int i = 0; i < n; ++i) {
        if (!can(i)) continue;
        const char* ext = text_hooks::MeshCodecExtension(i);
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
    AppendExtensions(MeshCodecCanRead, buffer, size, prefix, separator);
}

void AppendWritableMeshExtensions(char* buffer, size_t size, const char* prefix, const char* separator) {
    AppendExtensions(MeshCodecCanWrite, buffer, size, prefix, separator);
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
