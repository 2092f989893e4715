#include "io/foreign/foreign_import.h"

#include "comms/io/polymesh_record.h"

namespace io {

using comms::PolyMesh;

bool ReadMeshInChild(int64_t fileBytes, PolyMesh& mesh, std::string& error,
                     const std::function<bool(PolyMesh&, std::string&)>& read) {
    // The answer: 'M' and the mesh record, or 'E' and the reader's reason.
    const childrun::Result r = childrun::Run(childrun::LimitsForReading(fileBytes), [&](std::string& answer) {
        PolyMesh made;
        std::string why;
        if (read(made, why)) {
            comms::WritePolyMeshRecord(made, answer);
            answer.insert(answer.begin(), 'M');
        } else {
            answer = "E" + why;
        }
        return true;
    });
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
