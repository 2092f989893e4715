#pragma once
// The engine's models, animations and cameras as blocks of bytes and back,
// bit for bit: they carry what a foreign file's reader made in a child
// process back to the program. Not a file format; the reader checks every
// count against the bytes left and refuses a block that does not end where
// its last list does (the target is then empty).

#include <string>

#include "comms/core/camera.h"
#include "comms/core/model.h"

namespace comms {

void WriteModelRecord(const cModel& model, std::string& out);
bool ReadModelRecord(const void* data, size_t size, cModel& model);
void WriteAnimRecord(const cAnimData& anim, std::string& out);
bool ReadAnimRecord(const void* data, size_t size, cAnimData& anim);
void WriteCameraRecord(const cCamera& camera, std::string& out);
bool ReadCameraRecord(const void* data, size_t size, cCamera& camera);

}  // namespace comms
