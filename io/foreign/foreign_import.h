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

// Runs read(mesh, error) in a child process, with the limits for reading a
// file of fileBytes (childrun::LimitsForReading): true when it read the mesh,
// which then is in `mesh`; false with a reason in `error` (the reader's
// own, or what ended the child).
bool ReadMeshInChild(int64_t fileBytes, comms::PolyMesh& mesh, std::string& error,
                     const std::function<bool(comms::PolyMesh& mesh, std::string& error)>& read);

}  // namespace io
