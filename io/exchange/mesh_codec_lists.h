#pragma once
// Queries of the mesh codec registry by position, the extension lists of the
// open and save dialogs, and the screenshot-upload request.

#include <cstddef>

namespace app {

// Number of registered mesh codecs.
int GetMeshCodecCount();
// A codec's reply to "can read" / "can write" counts by its low byte.
inline bool CodecReplyIsYes(int reply) { return (reply & 0xFF) != 0; }
// Whether the codec at that position can read / write; the codec's reply is
// normalised from its low byte. False outside the registry.
bool MeshCodecCanRead(int index);
bool MeshCodecCanWrite(int index);

// Append prefix + extension + separator to the zero-terminated text in
// buffer (size bytes in all) for every codec that can read / write, in
// registry order, then drop the last separator. Only whole entries that fit
// with the terminator are appended; with none appended the buffer stays as
// it was. E.g. ("*.", ";") gives "*.obj;*.lwo", ("", ",") gives "obj,lwo".
void AppendReadableMeshExtensions(char* buffer, size_t size, const char* prefix, const char* separator);
void AppendWritableMeshExtensions(char* buffer, size_t size, const char* prefix, const char* separator);
// The same over a given list of codecs; the two above give it the registry's.
struct MeshCodecInfo {
    const char* extension;
    int readReply, writeReply;
};
void AppendMeshExtensions(const MeshCodecInfo* codecs, int count, bool writers, char* buffer, size_t size,
                          const char* prefix, const char* separator);

// One-shot request that the frame step captures a screenshot and opens the
// upload page; the step takes it with TakeScreenshotUploadRequest.
void RequestScreenshotUpload();
bool TakeScreenshotUploadRequest();

}  // namespace app
