#include "comms/io/mesh_obj.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <memory>
#include <vector>

#include <tbb/parallel_for.h>

#include "ClassEngine/asyncwrite.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/parsefloat.h"
#include "comms/io/io_hooks.h"
#include "comms/io/meshio.h"
#include "comms/io/meshtext.h"

namespace comms {

bool ObjVerticesInFirstGroup = false;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The standard text-to-integer reading (leading white space, a sign,
// decimal digits), saturated to the int range; text without digits gives 0.
int TextToInt(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    constexpr int64_t kBeyond = int64_t(INT_MAX) + 2;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v < kBeyond) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

// A colour of "#MRGB": the leading hexadecimal digits of an 8-character
// piece; the grey default when it has none.
uint32_t HexColour(const char* piece) {
    int i = 0;
    while (i < 8 && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    uint32_t v = 0;
    int digits = 0;
    for (; i < 8; ++i, ++digits) {
        const char c = piece[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = (v << 4) | uint32_t(d);
    }
    return digits ? v : 0xff808080u;
}

std::string StripQuotes(const char* token) {
    std::string_view s(token);
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return std::string(s);
}

// The folder part of a path, separator included ("" when it has none).
std::string FolderOf(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p)) last = p;
    return last ? std::string(path, size_t(last - path + 1)) : std::string();
}

// The last component of a path.
const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p)) name = p + 1;
    return name;
}

// The MTL key table: key, slot read into, written from the slot.
struct MtlKey {
    const char* key;
    int slot;
    bool written;
};
constexpr MtlKey kMtlKeys[] = {
    {"map_Kd ", 0, true}, {"map_Ks ", 1, true}, {"bump ", 2, true}, {"map_bump ", 3, true}, {"disp ", 2, false},
};

// The file name of a map statement's value: the options before it taken
// apart ("-s 1 1 1 -o 0 0 0 -bm 0.5 plain.png" names "plain.png"). An
// option takes its fixed count of words; -o, -s and -t take one to three
// numbers. What follows the options is the name, blanks and all.
std::string MapFileOfValue(const std::string& value) {
    static const struct {
        const char* name;
        int words;  // -1: one to three numbers
    } kOptions[] = {{"-blendu", 1}, {"-blendv", 1}, {"-bm", 1},      {"-boost", 1}, {"-cc", 1},
                    {"-clamp", 1},  {"-imfchan", 1}, {"-mm", 2},     {"-o", -1},    {"-s", -1},
                    {"-t", -1},     {"-texres", 1},  {"-type", 1}};
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
    };
    auto word = [&]() -> std::string {
        skipBlanks();
        const size_t from = at;
        while (at < value.size() && value[at] != ' ' && value[at] != '\t') ++at;
        return value.substr(from, at - from);
    };
    auto isNumber = [](const std::string& w) {
        if (w.empty()) return false;
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        return end == w.c_str() + w.size();
    };
    for (;;) {
        skipBlanks();
        const size_t optionAt = at;
        if (at >= value.size() || value[at] != '-') break;
        const std::string option = word();
        int words = 0;
        bool known = false;
        for (const auto& o : kOptions)
            if (option == o.name) words = o.words, known = true;
        if (!known) {  // not an option: a name that starts with '-'
            at = optionAt;
            break;
        }
        if (words > 0) {
            for (int i = 0; i < words; ++i) word();
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            const size_t before = at;
            if (!isNumber(word())) {
                at = before;
                break;
            }
        }
    }
    skipBlanks();
    size_t end = value.size();
    while (end > at && (value[end - 1] == ' ' || value[end - 1] == '\t')) --end;
    return value.substr(at, end - at);
}

// One MTL file, read once per read of an OBJ file, with the places of its
// "newmtl " texts sorted by what follows them, so that the first block of a
// material is found without scanning the whole text per material.
class MtlFile {
public:
    void Load(const std::string& path) {
        text_.clear();
        entries_.clear();
        path_ = path;
        NamedBuffer buffer;
        if (path.empty() || !cIO::LoadFile(path.c_str(), &buffer, false)) return;
        text_.assign(buffer.Data(), size_t(buffer.Size()));
        const std::string_view all(text_);
        for (size_t p = all.find("newmtl "); p != std::string_view::npos; p = all.find("newmtl ", p + 1))
            entries_.push_back(p);
        std::sort(entries_.begin(), entries_.end(), [&](size_t a, size_t b) {
            const int c = Following(a).compare(Following(b));
            return c != 0 ? c < 0 : a < b;
        });
    }
    const std::string& Path() const { return path_; }

    // The texture values of the first block "newmtl <name>" (prefix match,
    // as the text search finds it).
    void Find(const char* name, std::string values[4]) const {
        for (int i = 0; i < 4; ++i) values[i].clear();
        const std::string_view key(name);
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [&](size_t e, std::string_view k) { return Following(e).compare(k) < 0; });
        size_t best = std::string_view::npos;
        for (; it != entries_.end() && Following(*it).substr(0, key.size()) == key; ++it) best = std::min(best, *it);
        if (best == std::string_view::npos) return;
        const std::string_view all(text_);
        const size_t start = best + 7 + key.size();
        size_t end = all.find("newmtl", start);
        if (end == std::string_view::npos) end = all.size();
        for (const MtlKey& k : kMtlKeys) {
            const size_t at = all.find(k.key, start);
            if (at == std::string_view::npos || at >= end) continue;
            if (at > 0 && all[at - 1] == '_') continue;
            const size_t from = at + std::strlen(k.key);
            // The value ends at the line's end, CR or LF, whichever comes first.
            size_t stop = all.find_first_of("\r\n", from);
            if (stop == std::string_view::npos) stop = all.size();
            values[k.slot] = MapFileOfValue(std::string(all.substr(from, std::min<size_t>(stop - from, 259))));
        }
    }

private:
    std::string_view Following(size_t entry) const {
        // Names are tokens of at most 126 characters: what follows beyond
        // that never decides a match.
        return std::string_view(text_).substr(entry + 7, 127);
    }
    std::string path_, text_;
    std::vector<size_t> entries_;
};

}  // namespace

// ---------------------------------------------------------------- reading

namespace {

constexpr int kLineSize = cMeshObj::kLineSize, kMaxTokens = cMeshObj::kMaxTokens, kTokenSize = cMeshObj::kTokenSize;

// What a piece of the text leaves for the reading in order: a line whose
// meaning depends on what came before it (groups, materials, pivots,
// instances), a malformed line, or the end of the reading.
struct ObjEvent {
    enum Kind : uint8_t { kGroup, kUseMaterial, kMaterialLibrary, kPivot, kInstance, kError, kEnd } kind;
    int records = 0;   // polygon records of the piece before the line
    std::string text;  // the name, or the message of an error
    float numbers[16] = {};
};

// A corner index counted back from the end of its list: the count of the
// list before the piece is added to the record's field.
struct ObjBackReference {
    int record;
    uint8_t field;  // 0 position, 1 texture coordinate, 2 normal
};

// The lines that start within text[begin, end) read by themselves: the
// lists they add, their polygons (headers without material and object) and
// their events.
struct ObjPiece {
    size_t begin = 0, end = 0;
    size_t next = 0;     // where the line after the piece's last one starts
    bool ended = false;  // the reading ends within the piece (an event says how)
    int shortFaces = 0;  // face lines of fewer than three corners, left out
    std::vector<cVec3> positions, normals;
    std::vector<cVec2> uvs;
    std::vector<uint32_t> colours;
    std::vector<RawPolyRecord> records;
    std::vector<ObjBackReference> backReferences;
    std::vector<ObjEvent> events;
};

// The line reader over text in memory: the lines of the file as one reading
// from `at` gives them.
class ObjLines {
public:
    ObjLines(const char* text, size_t size, size_t at) : text_(text), size_(size), at_(at) {}

    size_t Position() const { return at_; }
    bool AtEnd() const { return at_ >= size_; }

    // The next line: CR and LF end a line, a backslash before the end joins
    // the next line to it (a CR LF after it being one end), empty lines are
    // passed over, and a line ends after 2047 characters read, line ends
    // included. False with nothing read at the end of the text, or when
    // 2047 line ends came in a row.
    bool ReadLine() {
        length = 0;
        bool continuedAtCr = false;  // a CR LF after a backslash is one line end
        for (int budget = kLineSize - 1; budget > 0 && at_ < size_; --budget) {
            const char c = text_[at_++];
            const bool afterContinuation = continuedAtCr;
            continuedAtCr = false;
            if (c == '\r' || c == '\n') {
                if (length == 0) continue;  // empty lines are not returned
                if (c == '\n' && afterContinuation) continue;
                if (line[length - 1] == '\\') {
                    line[length - 1] = ' ';  // the line goes on
                    continuedAtCr = c == '\r';
                    continue;
                }
                break;
            }
            line[length++] = c;
        }
        line[length] = 0;
        return length > 0;
    }

    // The tokens of the line read, cut at a "#" unless it is one of the
    // program's comment lines; their count.
    int Tokenize() {
        if (std::strncmp(line, "# matrix4x4", 11) != 0 && std::strncmp(line, "#MRGB", 5) != 0 &&
            std::strncmp(line, "#pivot", 6) != 0) {
            if (char* hash = std::strchr(line, '#')) {
                *hash = 0;
                length = int(hash - line);
            }
        }
        tokenCount = 0;
        const char* p = line;
        while (*p) {
            while (IsBlank(*p)) ++p;
            if (!*p) break;
            char* t = tokens[tokenCount++];
            int n = 0;
            for (; *p && !IsBlank(*p); ++p)
                if (n < kTokenSize - 2) t[n++] = *p;
            t[n] = 0;
            if (tokenCount == kMaxTokens) {
                if (IsBlank(*p)) tokenCount = 5;  // an overlong line keeps its first tokens only
                break;
            }
        }
        return tokenCount;
    }

    char line[kLineSize];
    int length = 0;
    char tokens[kMaxTokens][kTokenSize];
    int tokenCount = 0;

private:
    const char* text_;
    size_t size_, at_;
};

// Reads the lines of the piece; positions, uvs and normals are the counts
// of the lists before the piece, for the indices counted back.
void ReadObjPiece(const char* text, size_t size, ObjPiece& piece) {
    auto lines = std::make_unique<ObjLines>(text, size, piece.begin);
    ObjLines& in = *lines;
    auto event = [&](ObjEvent::Kind kind, std::string value) -> ObjEvent& {
        ObjEvent& e = piece.events.emplace_back();
        e.kind = kind;
        e.records = int(piece.records.size());
        e.text = std::move(value);
        return e;
    };
    auto fail = [&](const char* format) {
        char message[kLineSize + 128];
        std::snprintf(message, sizeof message, format, in.line);
        event(ObjEvent::kError, message);
        piece.ended = true;
    };
    while (in.Position() < piece.end) {
        if (!in.ReadLine()) {
            if (!in.AtEnd()) {  // a run of line ends too long to pass over
                event(ObjEvent::kEnd, std::string());
                piece.ended = true;
            }
            break;
        }
        if (in.Tokenize() == 0) continue;
        const char* key = in.tokens[0];
        const int n = in.tokenCount;
        if (key[0] == 'v' && key[1] == 0) {
            if (n < 4) return fail("cMeshObj::DecodeObj(): Too few position coordinates: \"%s\".");
            piece.positions.push_back(cVec3(ParseFloat(in.tokens[1]), ParseFloat(in.tokens[2]), ParseFloat(in.tokens[3])));
        } else if (key[0] == 'f' && key[1] == 0) {
            if (n < 4) {
                ++piece.shortFaces;
                continue;
            }
            const int corners = n - 1;
            piece.records.push_back(RawPolyRecord{corners, 0, 0});
            const int positions = int(piece.positions.size()), uvs = int(piece.uvs.size()),
                      normals = int(piece.normals.size());
            for (int k = 1; k <= corners; ++k) {
                const char* t = in.tokens[k];
                const char* slash1 = std::strchr(t, '/');
                const int p = TextToInt(t);
                int uv = -1, normal = -1;
                if (slash1) {
                    const char* slash2 = std::strchr(slash1 + 1, '/');
                    const char* texture = slash1 + 1;
                    if (texture[0] && texture[0] != '/') uv = TextToInt(texture);
                    else uv = INT_MIN;  // none
                    if (slash2) {
                        const char* last = std::strrchr(slash2, '/');
                        normal = last[1] ? TextToInt(last + 1) : INT_MIN;
                    } else {
                        normal = INT_MIN;
                    }
                } else {
                    uv = normal = INT_MIN;
                }
                if (p == 0) return fail("cMeshObj: Zero indices not allowed: \"%s\".");
                const int record = int(piece.records.size());
                // Indices from 1 on; counted back from the end of the list
                // read so far (the piece's part of it here).
                auto resolve = [&](int index, int count, uint8_t field) {
                    if (index > 0) return index - 1;
                    if (index == 0) return 0;
                    piece.backReferences.push_back(ObjBackReference{record, field});
                    return count + index;
                };
                const int position = resolve(p, positions, 0);
                const int texture = uv == INT_MIN ? -1 : resolve(uv, uvs, 1);
                const int normalIndex = normal == INT_MIN ? -1 : resolve(normal, normals, 2);
                piece.records.push_back(RawPolyRecord{position, texture, normalIndex});
            }
        } else if (key[0] == 'v' && key[1] == 't' && key[2] == 0) {
            if (n < 3) return fail("cMeshObj::DecodeObj(): Too few texture coordinates: \"%s\".");
            piece.uvs.push_back(cVec2(ParseFloat(in.tokens[1]), ParseFloat(in.tokens[2])));
        } else if (key[0] == 'v' && key[1] == 'n' && key[2] == 0) {
            if (n < 4) return fail("cMeshObj::DecodeObj(): Too few normal coordinates: \"%s\".");
            piece.normals.push_back(cVec3(ParseFloat(in.tokens[1]), ParseFloat(in.tokens[2]), ParseFloat(in.tokens[3])));
        } else if (std::strcmp(key, "#MRGB") == 0) {
            const char* p = std::strchr(in.line, ' ');
            if (!p) continue;
            while (*p == ' ') ++p;
            const int rest = int(std::strlen(p));
            for (int i = 0; i + 8 <= rest; i += 8) piece.colours.push_back(HexColour(p + i));
        } else if (std::strcmp(key, "#pivot") == 0) {
            if (n != 4) continue;
            ObjEvent& e = event(ObjEvent::kPivot, std::string());
            for (int k = 0; k < 3; ++k) e.numbers[k] = ParseFloat(in.tokens[1 + k]);
        } else if (std::strcmp(key, "#") == 0 && n >= 2 && std::strcmp(in.tokens[1], "matrix4x4") == 0) {
            if (n < 21) continue;
            ObjEvent& e = event(ObjEvent::kInstance, "NewInstance|" + StripQuotes(in.tokens[4]) + "|" +
                                                          StripQuotes(in.tokens[2]));
            for (int k = 0; k < 16; ++k) e.numbers[k] = float(std::strtod(in.tokens[5 + k], nullptr));
        } else if (std::strcmp(key, "g") == 0 || std::strcmp(key, "o") == 0) {
            if (n >= 2) event(ObjEvent::kGroup, in.tokens[1]);
        } else if (std::strcmp(key, "mtllib") == 0) {
            if (n >= 2) event(ObjEvent::kMaterialLibrary, in.tokens[1]);
        } else if (std::strcmp(key, "usemtl") == 0) {
            if (n >= 2) event(ObjEvent::kUseMaterial, in.tokens[1]);
        }
    }
    piece.next = in.Position();
}

// The places where the text is cut into pieces of about `bytes`: each just
// after a line end that follows an ordinary character, so that a reading in
// order starts a fresh line there (checked after the pieces are read).
std::vector<size_t> ObjPieceStarts(const char* text, size_t size, size_t bytes) {
    std::vector<size_t> starts{0};
    for (size_t at = bytes; at < size; at += bytes) {
        size_t p = std::max(at, starts.back() + 1);
        while (p < size && !((text[p - 1] == '\n' || text[p - 1] == '\r') && p >= 2 && text[p - 2] != '\n' &&
                             text[p - 2] != '\r' && text[p - 2] != '\\'))
            ++p;
        if (p >= size) break;
        starts.push_back(p);
        at = p;
    }
    return starts;
}

// The pieces, read in parallel. Each starts where a reading in order would
// start a line; should one not (a piece's last line ran on past the next
// piece's start), the text is read again as one piece.
std::vector<ObjPiece> ReadObjPieces(const char* text, size_t length) {
    constexpr size_t kPieceBytes = size_t(1) << 20;
    std::vector<size_t> starts = ObjPieceStarts(text, length, kPieceBytes);
    std::vector<ObjPiece> pieces(starts.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].begin = starts[i];
        pieces[i].end = i + 1 < starts.size() ? starts[i + 1] : length;
    }
    tbb::parallel_for(size_t(0), pieces.size(), [&](size_t i) { ReadObjPiece(text, length, pieces[i]); });
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].ended) {
            pieces.resize(i + 1);
            break;
        }
        if (pieces[i].next != pieces[i + 1].begin) {
            pieces.assign(1, ObjPiece());
            pieces[0].end = length;
            ReadObjPiece(text, length, pieces[0]);
            break;
        }
    }
    return pieces;
}

// Polygon records of one piece that take one material and object.
struct ObjRun {
    size_t piece;
    int from, to;  // records of the piece
    int material, object;
};

// The lines that depend on what came before, in order: the current object
// and material, the material library, and the runs of polygons between them.
class ObjOrderedLines {
public:
    ObjOrderedLines(PolyMesh& mesh, const char* fileName) : mesh_(mesh), objFolder_(FolderOf(fileName)) {
        for (int i = 0; i < mesh.objects.count; ++i) objectsByName_.emplace(mesh.objects[i].Name.text, i);
        for (int i = 0; i < mesh.materials.count; ++i) materialsByName_.emplace(mesh.materials[i].Name.text, i);
    }

    // Each piece's polygons taking the material and object of the lines
    // before them. False at a malformed line (logged).
    bool ApplyPiece(size_t i, const ObjPiece& piece) {
        int from = 0;
        for (size_t e = 0; e <= piece.events.size(); ++e) {
            const int to = e < piece.events.size() ? piece.events[e].records : int(piece.records.size());
            if (to > from) AddRun(i, from, to);
            from = to;
            if (e == piece.events.size()) break;
            if (!Apply(piece.events[e])) return false;
        }
        return true;
    }

    std::vector<ObjRun> runs;

private:
    void AddRun(size_t piece, int from, int to) {
        if (object_ < 0) {
            MeshObjectInfo o;
            o.Name.Set("default");
            AddObject(o, "default");
        }
        runs.push_back(ObjRun{piece, from, to, material_, object_});
    }

    bool Apply(const ObjEvent& ev) {
        switch (ev.kind) {
            case ObjEvent::kError: LogError("%s", ev.text.c_str()); return false;
            case ObjEvent::kEnd: break;
            case ObjEvent::kPivot: SetPivot(ev); break;
            case ObjEvent::kInstance: AddInstance(ev); break;
            case ObjEvent::kGroup: UseGroup(ev); break;
            case ObjEvent::kMaterialLibrary: mtlName_ = ev.text; break;
            case ObjEvent::kUseMaterial: UseMaterial(ev); break;
        }
        return true;
    }

    void SetPivot(const ObjEvent& ev) {
        if (object_ < 0) return;
        MeshObjectInfo& o = mesh_.objects[object_];
        o.Pivot = cVec3(ev.numbers[0], ev.numbers[1], ev.numbers[2]);
        o.HasPivot = true;
    }

    void AddInstance(const ObjEvent& ev) {
        MeshObjectInfo o;
        o.Name.Set(ev.text.c_str());
        for (int k = 0; k < 16; ++k) o.Transform.m[k] = ev.numbers[k];
        AddObject(o, ev.text);
    }

    void UseGroup(const ObjEvent& ev) {
        auto found = objectsByName_.find(ev.text);
        if (found != objectsByName_.end()) {
            object_ = found->second;
            return;
        }
        MeshObjectInfo o;
        o.Name.Set(ev.text.c_str());
        AddObject(o, ev.text);
    }

    // Appends the object, which becomes the current one.
    void AddObject(const MeshObjectInfo& o, const std::string& name) {
        object_ = mesh_.objects.Add(o);
        objectsByName_.emplace(name, object_);
    }

    void UseMaterial(const ObjEvent& ev) {
        auto found = materialsByName_.find(ev.text);
        if (found != materialsByName_.end()) {
            material_ = found->second;
            return;
        }
        const std::string mtlPath = objFolder_ + mtlName_;
        if (!mtlLoaded_ || mtl_.Path() != mtlPath) {
            mtl_.Load(mtlPath);
            mtlLoaded_ = true;
        }
        std::string values[4];
        mtl_.Find(ev.text.c_str(), values);
        cMeshMaterial m;
        m.Name.Set(ev.text.c_str());
        for (int s = 0; s < 4; ++s) m.TextureSlots[s].Path.Set(FindMapFile(values[s], objFolder_).c_str());
        material_ = mesh_.materials.Add(m);
        materialsByName_.emplace(ev.text, material_);
    }

    PolyMesh& mesh_;
    int object_ = -1, material_ = 0;
    std::string mtlName_;
    MtlFile mtl_;
    bool mtlLoaded_ = false;
    const std::string objFolder_;
    std::unordered_map<std::string, int> objectsByName_, materialsByName_;
};

// Where each piece's part of the lists goes: the counts of the lists before
// it. False (logged) when the lists would grow beyond what a mesh can hold.
struct ObjListBase {
    int positions, uvs, normals, colours, records;
};

bool PlacePieceLists(const std::vector<ObjPiece>& pieces, const PolyMesh& mesh, std::vector<ObjListBase>& bases) {
    bases.assign(pieces.size() + 1, ObjListBase{});
    bases[0] = ObjListBase{mesh.positions.count, mesh.uvs.count, mesh.normals.count, mesh.vertexColours.count,
                           mesh.polygons.count};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const ObjPiece& p = pieces[i];
        const ObjListBase& b = bases[i];
        const int64_t sums[5] = {int64_t(b.positions) + int64_t(p.positions.size()), int64_t(b.uvs) + int64_t(p.uvs.size()),
                                 int64_t(b.normals) + int64_t(p.normals.size()),
                                 int64_t(b.colours) + int64_t(p.colours.size()),
                                 int64_t(b.records) + int64_t(p.records.size())};
        for (int64_t sum : sums)
            if (sum > INT_MAX) {
                LogError("cMeshObj::DecodeObj(): The file holds more elements than a mesh can.");
                return false;
            }
        bases[i + 1] = ObjListBase{int(sums[0]), int(sums[1]), int(sums[2]), int(sums[3]), int(sums[4])};
    }
    return true;
}

// The lists: each piece's part copied to its place, the indices counted
// back moved by the counts of the lists before the piece; then each run's
// polygons given their material and object.
void CopyPieceLists(const std::vector<ObjPiece>& pieces, const std::vector<ObjListBase>& bases,
                    const std::vector<ObjRun>& runs, PolyMesh& mesh) {
    const ObjListBase& total = bases[pieces.size()];
    auto grow = [](auto& list, int count) {
        if (list.capacity < count) list.SetCapacity(count);
        list.count = count;
    };
    grow(mesh.positions, total.positions);
    grow(mesh.uvs, total.uvs);
    grow(mesh.normals, total.normals);
    grow(mesh.vertexColours, total.colours);
    grow(mesh.polygons, total.records);
    tbb::parallel_for(size_t(0), pieces.size(), [&](size_t i) {
        const ObjPiece& p = pieces[i];
        const ObjListBase& b = bases[i];
        std::copy(p.positions.begin(), p.positions.end(), mesh.positions.items + b.positions);
        std::copy(p.uvs.begin(), p.uvs.end(), mesh.uvs.items + b.uvs);
        std::copy(p.normals.begin(), p.normals.end(), mesh.normals.items + b.normals);
        std::copy(p.colours.begin(), p.colours.end(), mesh.vertexColours.items + b.colours);
        RawPolyRecord* records = mesh.polygons.items + b.records;
        std::copy(p.records.begin(), p.records.end(), records);
        for (const ObjBackReference& r : p.backReferences) {
            RawPolyRecord& c = records[r.record];
            if (r.field == 0) c.a += b.positions;
            else if (r.field == 1) c.b += b.uvs;
            else c.c += b.normals;
        }
    });
    tbb::parallel_for(size_t(0), runs.size(), [&](size_t r) {
        const ObjRun& run = runs[r];
        RawPolyRecord* records = mesh.polygons.items + bases[run.piece].records;
        for (int h = run.from; h < run.to; h += records[h].a + 1) {
            records[h].b = run.material;
            records[h].c = run.object;
        }
    });
}

// UV sets from the colour textures: materials that share a texture share
// a set, named after the file without its common folder and extension.
void MakeUVSetsFromTextures(PolyMesh& mesh) {
    const int materials = mesh.materials.count;
    std::string prefix = mesh.materials[0].TextureSlots[0].Path.text;
    for (int i = 1; i < materials; ++i) {
        const char* path = mesh.materials[i].TextureSlots[0].Path.text;
        size_t k = 0;
        while (k < prefix.size() && path[k] == prefix[k]) ++k;
        prefix.resize(k);
    }
    const size_t cut = prefix.find_last_of("/\\");
    prefix = cut == std::string::npos ? std::string() : prefix.substr(0, cut + 1);
    std::vector<int> setOf(size_t(materials), 0);
    bool shared = false;
    mesh.textureNames.Reset();
    for (int i = 0; i < materials; ++i) {
        const cMeshMaterial& m = mesh.materials[i];
        std::string name = std::string(m.TextureSlots[0].Path.text).substr(
            std::min(prefix.size(), size_t(m.TextureSlots[0].Path.length)));
        const size_t lastSep = name.find_last_of("/\\");
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && (lastSep == std::string::npos || dot > lastSep)) name.resize(dot);
        if (name.empty()) name = m.Name.text;
        int set = -1;
        for (int s = 0; s < mesh.textureNames.count; ++s)
            if (name == mesh.textureNames[s].text) {
                set = s;
                shared = true;
                break;
            }
        if (set < 0) set = mesh.textureNames.Add(cStr(name.c_str()));
        setOf[size_t(i)] = set;
    }
    if (!shared) {
        mesh.textureNames.Free();
        return;
    }
    for (int h = 0; h < mesh.polygons.count;) {
        RawPolyRecord& header = mesh.polygons[h];
        const int m = MaterialOfWord(header.b);
        if (m < materials) header.b = MakeMaterialWord(m, setOf[size_t(m)]);
        h += header.a + 1;
    }
}

}  // namespace

PolyMesh* cMeshObj::Decode(cFile& file) {
    return DecodeNamedMesh(file, [this](cFile& f, PolyMesh& mesh) { return DecodeObj(f, mesh); });
}

namespace {

// The last line of a text that stops in the middle of a face: it has no line
// end, and it names fewer than three corners, ends on a "/" or gives its
// corners in different forms (one lacks the normal the others have). Empty
// when the text ends otherwise.
std::string CutFaceAtEnd(const char* text, size_t size) {
    if (size == 0 || text[size - 1] == '\n' || text[size - 1] == '\r') return {};
    size_t start = size;
    while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
    const std::string line(text + start, size - start);
    std::vector<std::string> tokens;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const size_t from = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > from) tokens.emplace_back(line.substr(from, i - from));
    }
    if (tokens.empty() || tokens[0] != "f") return {};
    bool cut = tokens.size() < 4 || tokens.back().back() == '/';
    auto form = [](const std::string& t) {
        const size_t first = t.find('/');
        if (first == std::string::npos) return 0;
        const size_t second = t.find('/', first + 1);
        return second == std::string::npos ? 1 : second == first + 1 ? 2 : 3;
    };
    for (size_t k = 2; k < tokens.size() && !cut; ++k) cut = form(tokens[k]) != form(tokens[1]);
    if (!cut) return {};
    return line.size() > 60 ? line.substr(0, 60) + "..." : line;
}

}  // namespace

bool cMeshObj::DecodeObj(cFile& file, PolyMesh& mesh) {
    const int size = file.Size();
    const int startedAt = file.Position();
    int length = 0;
    const char* text = file.ReadRest(length);
    const std::vector<ObjPiece> pieces = ReadObjPieces(text, size_t(length));

    ObjOrderedLines ordered(mesh, file.Name.text);
    int progressAt = startedAt;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const ObjPiece& piece = pieces[i];
        if (size > 8000000 && int(piece.begin) + startedAt - progressAt > 2000000) {
            progressAt = int(piece.begin) + startedAt;
            io_hooks::ShowProgressText("READING_OBJ", progressAt / 256, size / 256);
        }
        if (!ordered.ApplyPiece(i, piece)) return false;
    }

    std::vector<ObjListBase> bases;
    if (!PlacePieceLists(pieces, mesh, bases)) return false;
    CopyPieceLists(pieces, bases, ordered.runs, mesh);

    // What the text promised and does not hold is told; the rest is kept.
    int shortFaces = 0;
    for (const ObjPiece& piece : pieces) shortFaces += piece.shortFaces;
    const std::string cut = CutFaceAtEnd(text, size_t(length));
    if (!cut.empty()) NoteMeshShortfall("it ends in the middle of a face (its last line is \"" + cut + "\")");
    if (shortFaces > 0)
        NoteMeshShortfall(std::to_string(shortFaces) + (shortFaces == 1 ? " face names" : " faces name") +
                          " fewer than three corners and " + (shortFaces == 1 ? "was" : "were") + " left out");

    if (mesh.materials.count == 0) {
        cMeshMaterial m;
        m.Name.Set("default");
        mesh.materials.Add(m);
    }
    MakeUVSetsFromTextures(mesh);
    return true;
}

// ---------------------------------------------------------------- writing

namespace {

constexpr int kUnused = 10000000;

// Smoothing groups: polygons joined across an edge whose two corners carry
// the same normal indices on both sides share a group. Reorders the
// polygons group by group and answers the group of each header.
std::vector<int> ComputeSmoothingGroups(PolyMesh& mesh) {
    const int count = mesh.polygons.count;
    std::vector<int> headers;
    for (int h = 0; h < count; h += mesh.polygons[h].a + 1) headers.push_back(h);
    struct Edge {
        uint64_t key;
        int polygon;  // position in headers
    };
    auto key = [](int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); };
    std::vector<Edge> edges;
    for (int i = 0; i < int(headers.size()); ++i) {
        const int h = headers[size_t(i)], n = mesh.polygons[h].a;
        for (int k = 0; k < n; ++k) {
            const int a = mesh.polygons[h + 1 + k].c, b = mesh.polygons[h + 1 + (k + 1) % n].c;
            if (a != -1 && b != -1) edges.push_back({key(a, b), i});
        }
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.key < y.key; });
    std::vector<int> group(headers.size(), -1);
    int next = 1;
    std::vector<int> work;
    for (int start = 0; start < int(headers.size()); ++start) {
        if (group[size_t(start)] != -1) continue;
        group[size_t(start)] = next;
        work.assign(1, start);
        while (!work.empty()) {
            const int i = work.back();
            work.pop_back();
            const int h = headers[size_t(i)], n = mesh.polygons[h].a;
            for (int k = 0; k < n; ++k) {
                const int a = mesh.polygons[h + 1 + k].c, b = mesh.polygons[h + 1 + (k + 1) % n].c;
                if (a == -1 || b == -1) continue;
                const uint64_t reversed = key(b, a);
                auto it = std::lower_bound(edges.begin(), edges.end(), reversed,
                                           [](const Edge& e, uint64_t v) { return e.key < v; });
                for (; it != edges.end() && it->key == reversed; ++it)
                    if (group[size_t(it->polygon)] == -1) {
                        group[size_t(it->polygon)] = next;
                        work.push_back(it->polygon);
                    }
            }
        }
        ++next;
    }
    // Rebuild the stream group by group, keeping list order within a group.
    std::vector<int> order(headers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return group[size_t(a)] < group[size_t(b)]; });
    cList<RawPolyRecord> rebuilt;
    rebuilt.SetCapacity(count > 0 ? count : 1);
    std::vector<int> groupAt(size_t(count), -2);
    for (int i : order) {
        const int h = headers[size_t(i)], n = mesh.polygons[h].a;
        groupAt[size_t(rebuilt.count)] = group[size_t(i)];
        rebuilt.AddArray(mesh.polygons.items + h, n + 1);
    }
    mesh.polygons = std::move(rebuilt);
    return groupAt;
}

// Splits a path into its folder (with the separator), base name and
// extension (from the last dot of the last component).
void SplitPath(const char* path, std::string* folder, std::string* base) {
    *folder = FolderOf(path);
    std::string name = FileNameOf(path);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    *base = name;
}

void Put(cFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Put(cFile& file, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n >= int(sizeof text)) {  // a long name: format it again in full
        std::string big(size_t(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        file.Write(big.data(), n);
    } else if (n > 0) {
        file.Write(text, n);
    }
    va_end(again);
}

void PutLine(cFile& file, const char* head, const char* numbers) {
    file.WriteText(head);
    file.WriteText(numbers);
}

// Appends the decimal digits of v to text at len; the new length.
int AppendInt(char* text, int len, int v) {
    const auto r = std::to_chars(text + len, text + len + 12, v);
    return int(r.ptr - text);
}

void WriteMtl(const PolyMesh& mesh, const std::string& path, const char* modelPath) {
    cFile mtl;
    if (!mtl.Open(path.c_str(), true)) return;
    for (const cMeshMaterial& m : mesh.materials) {
        Put(mtl,
            "newmtl %s\r\nNs 100.000\r\nd 1.00000\r\nillum 2\r\nKd 1.00000 1.00000 1.00000\r\n"
            "Ka 0.00000 0.00000 0.00000\r\nKs 1.00000 1.00000 1.00000\r\n"
            "Ke 0.00000e+0 0.00000e+0 0.00000e+0\r\n",
            m.Name.text);
        // Which way the normal map's green points: the format has no word for
        // it, and a reader that guesses wrong shades every slope inside out.
        // (The note holds none of the map keys, which the reader finds
        // anywhere in a block.)
        if (!ExportedNormalMapConvention.empty() && !m.TextureSlots[3].Path.IsEmpty())
            Put(mtl, "# the normal map of this material: tangent space, %s\r\n", ExportedNormalMapConvention.c_str());
        for (const MtlKey& k : kMtlKeys)
            if (k.written && !m.TextureSlots[k.slot].Path.IsEmpty()) {
                const MapReference ref = ReferToMap(m.TextureSlots[k.slot].Path.text, modelPath);
                Put(mtl, "%s%s%s\r\n", k.key, ref.options.c_str(), ref.fromModel.c_str());
            }
    }
    mtl.Close();
}

}  // namespace

void cMeshObj::Encode(PolyMesh& mesh, cFile& file) {
    Put(file, "# Wavefront Obj file\r\n");
    Put(file, "# %s\r\n", mesh.name.text);
    Put(file, "# verts: %d uv-s: %d\r\n", mesh.positions.count, mesh.uvs.count);
    for (cMeshMaterial& m : mesh.materials) m.Name.ReplaceChar(' ', '_');

    std::string folder, base;
    SplitPath(file.Name.text, &folder, &base);
    WriteMtl(mesh, folder + base + ".mtl", file.Name.text);
    Put(file, "mtllib %s\r\n", (base + ".mtl").c_str());

    // Every element belongs to the lowest object that uses it.
    const int P = mesh.positions.count, T = mesh.uvs.count, N = mesh.normals.count;
    std::vector<int> positionObject(size_t(P), kUnused), uvObject(size_t(T), kUnused),
        normalObject(size_t(N), kUnused);
    std::vector<int> positionIndex(size_t(P), 0), uvIndex(size_t(T), 0), normalIndex(size_t(N), 0);
    const bool withUvs = T > 0;
    bool withNormals = N > 0;
    for (int h = 0; h < mesh.polygons.count; h += mesh.polygons[h].a + 1) {
        const RawPolyRecord& header = mesh.polygons[h];
        const int object = ObjVerticesInFirstGroup ? 0 : header.c;
        for (int k = h + 1; k <= h + header.a; ++k) {
            const RawPolyRecord& c = mesh.polygons[k];
            int& po = positionObject[size_t(c.a)];
            po = std::min(po, object);
            if (withUvs && c.b != -1) {
                int& uo = uvObject[size_t(c.b)];
                uo = std::min(uo, object);
            }
            if (withNormals) {
                if (c.c == -1) {
                    withNormals = false;
                } else {
                    int& no = normalObject[size_t(c.c)];
                    no = std::min(no, object);
                }
            }
        }
    }

    std::vector<int> groups;
    if (N > 0 && N > P) groups = ComputeSmoothingGroups(mesh);

    int positionsWritten = 0, uvsWritten = 0, normalsWritten = 0, faces = 0;
    const bool colours = mesh.vertexColours.count == P;
    for (int g = 0; g < mesh.objects.count; ++g) {
        const MeshObjectInfo& o = mesh.objects[g];
        Put(file, "\r\ng %s\r\n", o.Name.text);
        if (o.HasPivot) Put(file, "#pivot %s\r\n", Float3ToText(o.Pivot.x, o.Pivot.y, o.Pivot.z));

        const int firstPosition = positionsWritten;
        std::vector<int> written;
        for (int i = 0; i < P; ++i) {
            if (positionObject[size_t(i)] != g) continue;
            const cVec3& p = mesh.positions[i];
            PutLine(file, "\r\nv ", Float3ToText(SafeFloat(p.x), SafeFloat(p.y), SafeFloat(p.z)));
            positionIndex[size_t(i)] = positionsWritten++;
            if (colours) written.push_back(i);
        }
        Put(file, "\r\n# %d positions\r\n", positionsWritten - firstPosition);
        if (colours && !written.empty()) {
            Put(file, "# The following MRGB block contains Vertex Color written by Quillom\r\n");
            Put(file, "# It is kept for other sculpting tools that read MRGB vertex colours;\r\n");
            Put(file, "# each entry is one vertex colour as eight hex digits, alpha first.\r\n");
            for (size_t k = 0; k < written.size(); ++k) {
                if (k % 16 == 0) Put(file, "#MRGB ");
                Put(file, "%08x", mesh.vertexColours[written[k]]);
                if (k % 16 == 15) Put(file, "\r\n");
            }
            if (written.size() % 16 != 0) Put(file, "\r\n# End of MRGB block\r\n");
        }

        const int firstUv = uvsWritten;
        for (int i = 0; i < T; ++i) {
            if (uvObject[size_t(i)] != g) continue;
            const cVec2& t = mesh.uvs[i];
            PutLine(file, "\r\nvt ", Float2ToText(SafeFloat(t.x), SafeFloat(t.y)));
            uvIndex[size_t(i)] = uvsWritten++;
        }
        Put(file, "\r\n# %d texture coordinates\r\n", uvsWritten - firstUv);

        const int firstNormal = normalsWritten;
        for (int i = 0; i < N; ++i) {
            if (normalObject[size_t(i)] != g) continue;
            cVec3 v = mesh.normals[i];
            if (v.x == 0 && v.y == 0 && v.z == 0) v = cVec3(0, 1, 0);
            PutLine(file, "\r\nvn ", Float3ToText(SafeFloat(v.x), SafeFloat(v.y), SafeFloat(v.z)));
            normalIndex[size_t(i)] = normalsWritten++;
        }
        Put(file, "\r\n# %d normals\r\n", normalsWritten - firstNormal);

        int currentMaterial = -1, lastGroup = -1;
        for (int h = 0; h < mesh.polygons.count; h += mesh.polygons[h].a + 1) {
            const RawPolyRecord& header = mesh.polygons[h];
            if (header.c != g) continue;
            const int m = MaterialOfWord(header.b);
            if (m != currentMaterial && m < mesh.materials.count) {
                Put(file, "\r\nusemtl %s\r\n", mesh.materials[m].Name.text);
                currentMaterial = m;
            }
            if (!groups.empty() && groups[size_t(h)] != lastGroup) {
                lastGroup = groups[size_t(h)];
                Put(file, "s %d\r\n", lastGroup);
            }
            // The face line: per corner " p", " p/t", " p//n" or " p/t/n".
            char line[16 * 1024];
            int len = 0;
            line[len++] = 'f';
            for (int k = h + 1; k <= h + header.a; ++k) {
                if (len > int(sizeof line) - 40) {
                    file.Write(line, len);
                    len = 0;
                }
                const RawPolyRecord& c = mesh.polygons[k];
                const int t = (withUvs && c.b != -1) ? uvIndex[size_t(c.b)] + 1 : -1;
                line[len++] = ' ';
                len = AppendInt(line, len, positionIndex[size_t(c.a)] + 1);
                if (t > 0 || withNormals) line[len++] = '/';
                if (t > 0) len = AppendInt(line, len, t);
                if (withNormals) {
                    line[len++] = '/';
                    len = AppendInt(line, len, normalIndex[size_t(c.c)] + 1);
                }
            }
            file.Write(line, len);
            file.Write("\r\n", 2);
            ++faces;
        }
    }
    Put(file, "\r\n# %d faces\r\n", faces);

    // Morph targets: one further file each, with the target's offsets added.
    cList<MorphTarget*> targets = std::move(mesh.morphTargets);
    mesh.morphTargets.Free();
    for (MorphTarget* target : targets) {
        const int n = std::min(target->offsets.count, P);
        for (int i = 0; i < n; ++i) mesh.positions[i] += target->offsets[i];
        std::string name = file.Name.text;
        if (name.size() > 5) name.resize(name.size() - 4);
        name += "_";
        name += target->name.text;
        name += ".obj";
        cFile out;
        if (out.Open(name.c_str(), true)) Encode(mesh, out);
        for (int i = 0; i < n; ++i) mesh.positions[i] -= target->offsets[i];
        delete target;
        if (!out.Close()) LogError("cMeshObj::Encode(): Can't write file \"%s\".", name.c_str());
    }
    targets.Free();
    WaitForAsyncWrites();
}

}  // namespace comms
