#include "io/foreign/foreign_import.h"

#include <unistd.h>

#include <algorithm>

#include "comms/io/polymesh_record.h"

namespace io {

using comms::PolyMesh;

namespace {

childrun::Limits g_testLimits{0, 0};

uint64_t HalfOfMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return uint64_t(4) << 30;
    return uint64_t(pages) * uint64_t(page) / 2;
}

}  // namespace

childrun::Limits ForeignImportLimits(int64_t fileBytes) {
    const uint64_t bytes = uint64_t(std::max<int64_t>(fileBytes, 0));
    childrun::Limits l;
    l.memoryBytes = std::min((uint64_t(1) << 30) + 64 * bytes, std::max(HalfOfMemory(), uint64_t(1) << 30));
    l.seconds = std::min(60.0 + 5.0 * double(bytes) / double(1 << 20), 600.0);
    if (g_testLimits.memoryBytes) l.memoryBytes = g_testLimits.memoryBytes;
    if (g_testLimits.seconds > 0) l.seconds = g_testLimits.seconds;
    return l;
}

void SetForeignImportLimitsForTesting(const childrun::Limits& limits) { g_testLimits = limits; }

bool ReadMeshInChild(int64_t fileBytes, PolyMesh& mesh, std::string& error,
                     const std::function<bool(PolyMesh&, std::string&)>& read) {
    // The answer: 'M' and the mesh record, or 'E' and the reader's reason.
    const childrun::Result r = childrun::Run(ForeignImportLimits(fileBytes), [&](std::string& answer) {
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
