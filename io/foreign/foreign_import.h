#pragma once
// Foreign scene files (FBX, Collada) are read by a library that a hostile
// file can crash or drive to ask for many gigabytes. Their mesh codecs read
// them in a child process with a memory and time limit: the child reads the
// file into the program's own mesh record and hands it back, so a crash or
// an exhausted limit becomes "the file could not be read" and the open
// scene is untouched.

#include <functional>
#include <string>

#include "ClassEngine/child_run.h"
#include "comms/io/polymesh.h"

namespace io {

// The limits for a file of that many bytes: 1 GiB plus 64 bytes per byte of
// the file, at most half the memory of the machine; a minute plus five
// seconds per megabyte, at most ten minutes.
childrun::Limits ForeignImportLimits(int64_t fileBytes);
// Tests and fuzz targets set smaller limits; a zero field keeps the
// computed one. Reset with {}.
void SetForeignImportLimitsForTesting(const childrun::Limits& limits);

// Runs read(mesh, error) in a child process: true when it read the mesh,
// which then is in `mesh`; false with a reason in `error` (the reader's
// own, or what ended the child).
bool ReadMeshInChild(int64_t fileBytes, comms::PolyMesh& mesh, std::string& error,
                     const std::function<bool(comms::PolyMesh& mesh, std::string& error)>& read);

}  // namespace io
