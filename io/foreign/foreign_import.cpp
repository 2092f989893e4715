#include "io/foreign/foreign_import.h"

#include "comms/io/polymesh_record.h"

namespace io {

using comms::PolyMesh;

void AnswerMesh(bool read, const PolyMesh& mesh, const std::string& why, std::string& answer) {
    if (read) {
        comms::WritePolyMeshRecord(mesh, answer);
        answer.insert(answer.begin(), 'M');
    } else {
        answer = "E" + why;
    }
}

bool TakeMeshAnswer(const childrun::Result& r, PolyMesh& mesh, std::string& error) {
    if (r.outcome != childrun::Outcome::Done || r.output.empty()) {
        error = std::string("the reader ") + childrun::Describe(r);
        return false;
    }
    if (r.output[0] == 'E') {
        error = r.output.substr(1);
        return false;
    }
    if (r.output[0] != 'M' || !comms::ReadPolyMeshRecord(r.output.data() + 1, r.output.size() - 1, mesh)) {
        error = "the reader's answer is damaged";
        return false;
    }
    return true;
}

}  // namespace io
