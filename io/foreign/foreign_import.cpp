/*
 * Packs the result of a read in a child process into one tagged byte string and unpacks it in the
 * parent. AnswerMesh and TakeMeshAnswer must keep to the same layout. The notes are static to each
 * process, so they reach the parent only inside the answer.
 */
#include "io/foreign/foreign_import.h"

#include "comms/io/polymesh_record.h"

namespace io {

using comms::PolyMesh;

std::string& ReaderNotes() {
    static std::string notes;
    return notes;
}

void AnswerMesh(bool read, const PolyMesh& mesh, const std::string& why, std::string& answer) {
    if (read) {
        comms::WritePolyMeshRecord(mesh, answer);
        const std::string& notes = ReaderNotes();
        if (notes.empty()) {
            answer.insert(answer.begin(), 'M');
        } else {
            const uint32_t n = uint32_t(notes.size());
            std::string head(1, 'N');
            // Lowest byte first: 300 is written as 2C 01 00 00.
            for (int k = 0; k < 4; ++k) head.push_back(char(n >> (8 * k) & 0xFF));
            answer.insert(0, head + notes);
        }
    } else {
        answer = "E" + why;
    }
}

bool TakeMeshAnswer(const childrun::Result& r, PolyMesh& mesh, std::string& error) {
    // Cleared before the first return, so a child that crashed leaves no notes of an earlier read.
    ReaderNotes().clear();
    if (r.outcome != childrun::Outcome::Done || r.output.empty()) {
        error = std::string("the reader ") + childrun::Describe(r);
        return false;
    }
    if (r.output[0] == 'E') {
        error = r.output.substr(1);
        return false;
    }
    size_t at = 1;
    if (r.output[0] == 'N') {
        uint32_t n = 0;
        for (int k = 0; k < 4 && size_t(1 + k) < r.output.size(); ++k) n |= uint32_t(uint8_t(r.output[size_t(1 + k)])) << (8 * k);
        // The size is tested first because size - 5 is unsigned and would wrap on a shorter
        // answer.
        if (r.output.size() < 5 || n > r.output.size() - 5) {
            error = "the reader's answer is damaged";
            return false;
        }
        ReaderNotes() = r.output.substr(5, n);
        at = 5 + size_t(n);
    }
    if ((r.output[0] != 'M' && r.output[0] != 'N') ||
        !comms::ReadPolyMeshRecord(r.output.data() + at, r.output.size() - at, mesh)) {
        error = "the reader's answer is damaged";
        return false;
    }
    return true;
}

}  // namespace io
