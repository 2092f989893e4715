#pragma once
// Foreign scene files (FBX, Collada) are read by a library that a hostile
// file can crash or drive to ask for many gigabytes. Their mesh codecs read
// them in a child process with a memory and time limit: the child reads the
// file into the program's own mesh record and hands it back, so a crash or
// an exhausted limit becomes "the file could not be read" and the open
// scene is untouched.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ClassEngine/child_run.h"
#include "comms/io/polymesh.h"

namespace io {

// Reads a mesh from the request's bytes: true with the mesh, false with the
// reader's reason. It runs in the child, which may be a fork of the reader
// spawner (childrun::StartSpawner): all it reads comes from its request.
using MeshReader = bool (*)(const char* request, size_t size, comms::PolyMesh& mesh, std::string& error);

// What a reader tells of a file it read whole but not all of (the UV maps it
// left out, one line each): the reader appends lines in the child; in the
// parent, what the last read by a child told (empty after a failed read).
std::string& ReaderNotes();

// What a child that read a mesh answers: 'M' and the mesh record, 'N', the
// notes' byte count (32 bits), the notes and the record when the reader left
// notes, or 'E' and the reader's reason.
void AnswerMesh(bool read, const comms::PolyMesh& mesh, const std::string& why, std::string& answer);
template <MeshReader Read>
bool MeshWork(const char* request, size_t size, std::string& answer) {
    comms::PolyMesh made;
    std::string why;
    ReaderNotes().clear();
    const bool read = Read(request, size, made, why);
    AnswerMesh(read, made, why, answer);
    return true;
}

// Takes a child's answer into `mesh`, or a reason into `error`.
bool TakeMeshAnswer(const childrun::Result& r, comms::PolyMesh& mesh, std::string& error);

// Runs Read over the request in a child process, with the limits for reading
// a file of fileBytes (childrun::LimitsForReading): true when it read the
// mesh, which then is in `mesh`; false with a reason in `error` (the
// reader's own, or what ended the child).
template <MeshReader Read>
bool ReadMeshInChild(int64_t fileBytes, const char* request, size_t size, comms::PolyMesh& mesh, std::string& error) {
    return TakeMeshAnswer(childrun::RunWork(childrun::LimitsForReading(fileBytes), &MeshWork<Read>, request, size),
                          mesh, error);
}

}  // namespace io
