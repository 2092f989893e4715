/*
 * Compiles shader text into small blobs and implements the device's shader, buffer and draw calls
 * without a GPU. Compiling runs the preprocessor directives, checks braces and entry point, and
 * turns outer-scope declarations into constants with registers; the blob holds those records and
 * the processed source, not machine code. Shader creation and the constant-table reader parse the
 * same blob, so writer and reader must change together. Values set on a constant stay in its table
 * record. Buffers hand out pointers into their own zeroed memory, draws add a log line, and the
 * control state can make compiles, buffer creations and locks fail on demand.
 */
#include "platform/d3d9/d3dx9.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace d3d9 {

namespace {

constexpr uint32_t kMagic = 0x42535851;  // "QXSB"

// The call log, unless a benchmark turned it off.
void LogCall(const std::string& line) {
    // The callers below test quiet as well before they build their text, so a quiet run does not
    // pay for the string work.
    if (!Control().quiet) Control().log.push_back(line);
}

// Writes the low byte first, which is the order Reader::U32 puts back together.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A bounds-checked cursor over a blob. A failed read clears ok and returns 0 or an empty string,
// so a caller may do several reads and test ok once at the end. The position never passes size,
// which keeps the subtraction in Text from wrapping.
struct Reader {
    const uint8_t* p;
    size_t size, at = 0;
    bool ok = true;
    uint32_t U32() {
        if (at + 4 > size) {
            ok = false;
            return 0;
        }
        uint32_t v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
        at += 4;
        return v;
    }
    std::string Text() {
        uint32_t n = U32();
        // Compares the length with the bytes left instead of adding it to the position, so a huge
        // length in a damaged blob cannot overflow the test.
        if (!ok || n > size - at) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p + at), n);
        at += n;
        return s;
    }
};

// Blob: magic, stage, total size, constant count, constants (name, type,
// register, register count, elements), the processed source.
std::vector<uint8_t> MakeBlob(int stage, const std::vector<ConstantRecord>& table, const std::string& source) {
    std::vector<uint8_t> out;
    Put32(out, kMagic);
    Put32(out, uint32_t(stage));
    // Holds the place of the total size, at byte offset 8; it is filled in once the length is
    // known.
    Put32(out, 0);
    Put32(out, uint32_t(table.size()));
    for (const ConstantRecord& c : table) {
        Put32(out, uint32_t(c.name.size()));
        out.insert(out.end(), c.name.begin(), c.name.end());
        Put32(out, c.type);
        Put32(out, c.registerIndex);
        Put32(out, c.registerCount);
        Put32(out, c.elements);
    }
    Put32(out, uint32_t(source.size()));
    out.insert(out.end(), source.begin(), source.end());
    while (out.size() % 4) out.push_back(0);
    // The total includes the padding. One constant named "tint" and 5 bytes of source give 16
    // header bytes, 24 for the record and 4 + 5 for the source, 49 in all, padded to 52.
    uint32_t n = uint32_t(out.size());
    std::memcpy(out.data() + 8, &n, 4);
    return out;
}

// Reads a blob; false when it is not a whole blob of the stage (-1: any).
bool ReadBlob(const void* code, size_t size, int stage, std::vector<ConstantRecord>* table) {
    if (!code || size < 16) return false;
    Reader r{static_cast<const uint8_t*>(code), size};
    if (r.U32() != kMagic) return false;
    uint32_t s = r.U32();
    // A negative stage skips this test, but the next line still limits the blob to the two known
    // stages.
    if (stage >= 0 && s != uint32_t(stage)) return false;
    if (s > 1) return false;
    uint32_t total = r.U32();
    // The buffer may be longer than the blob, never shorter. From here on the reader is confined
    // to the blob's own total, so bytes behind it are not read as records.
    if (total > size || total < 16) return false;
    r.size = total;
    uint32_t count = r.U32();
    // A record takes at least 20 bytes, five 32-bit numbers with an empty name, so a count that
    // could not fit is refused before the loop. A total of 52 allows (52 - 16) / 20 = 1 record.
    if (count > (total - 16) / 20) return false;
    std::vector<ConstantRecord> list;
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        ConstantRecord c;
        c.name = r.Text();
        c.type = ParameterType(r.U32());
        c.registerIndex = r.U32();
        c.registerCount = r.U32();
        c.elements = r.U32();
        list.push_back(std::move(c));
    }
    // The source text is read just to prove that it is all there.
    r.Text();
    if (!r.ok) return false;
    // The caller's list is replaced only after the whole blob has parsed; on failure it keeps its
    // old content.
    if (table) *table = std::move(list);
    return true;
}

// Gives every failed compile the same result code. The message is optional and ends in a zero
// byte, so the buffer can be read as a C string.
HRESULT Fail(Buffer** errors, const std::string& text) {
    if (errors) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        *errors = new Buffer(std::move(bytes));
    }
    return D3DERR_INVALIDCALL;
}

// Strips carriage returns too, so sources with CRLF line ends give the same directive words. A
// blank string comes back empty.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Digits count even in first place, so "x2" and "5f" are each taken as one word. The cast is
// needed because isalnum is undefined for negative char values.
bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name after "defined", with or without parentheses.
std::string DefinedName(const std::string& expr) {
    // Takes the first run of identifier characters behind the keyword: "defined(FOO)" and "defined
    // FOO" both give "FOO". Text without the keyword is returned trimmed, which also serves #ifdef
    // and plain #if values.
    std::string e = expr;
    size_t at = e.find("defined");
    if (at == std::string::npos) return Trim(e);
    e = e.substr(at + 7);
    std::string name;
    for (char c : e)
        if (IsIdent(c))
            name += c;
        else if (!name.empty())
            break;
    return name;
}

// Runs the directives; false with a message on #error or unbalanced blocks.
bool Preprocess(const std::string& src, std::string& out, std::string& error) {
    std::map<std::string, std::string> defines;
    // One open conditional. parentActive is whether the text around it is live, active whether the
    // current branch is, and taken whether a branch has already been chosen, which is what decides
    // #else.
    struct Block {
        bool parentActive, active, taken;
    };
    std::vector<Block> stack;
    bool active = true;
    size_t pos = 0;
    int lineNo = 0;
    // The test is <= so that the text after the last newline is handled even when it is empty; a
    // source ending in a newline therefore gives one more empty line.
    while (pos <= src.size()) {
        size_t end = src.find('\n', pos);
        if (end == std::string::npos) end = src.size();
        std::string line = src.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        std::string t = Trim(line);
        if (!t.empty() && t[0] == '#') {
            std::string d = Trim(t.substr(1));
            // The word also ends at "(" or "!", so "#if!defined(X)" splits into "if" and
            // "!defined(X)". The delimiter stays in the rest, where the negation test needs it.
            size_t sp = d.find_first_of(" \t(!");
            std::string word = d.substr(0, sp), rest = sp == std::string::npos ? "" : Trim(d.substr(sp));
            // Conditionals are tracked inside dead text as well; otherwise an inner #endif would
            // close the outer block.
            if (word == "ifdef" || word == "ifndef" || word == "if") {
                bool cond;
                if (word == "if") {
                    // With nothing defined, "!defined(SHADOWS)" gives the name SHADOWS, a count of
                    // 0 and so false, which the negation turns to true.
                    bool negate = !rest.empty() && rest[0] == '!';
                    std::string name = DefinedName(negate ? rest.substr(1) : rest);
                    cond = rest.find("defined") != std::string::npos ? defines.count(name) != 0
                                                                   : (name != "0" && !name.empty());
                    if (negate) cond = !cond;
                } else {
                    cond = defines.count(DefinedName(rest)) != 0;
                    if (word == "ifndef") cond = !cond;
                }
                // The branch is live only if the surrounding text is. taken stores the bare
                // condition, and the #else of a block in dead text stays dead through
                // parentActive.
                stack.push_back({active, active && cond, cond});
                active = stack.back().active;
            } else if (word == "else") {
                if (stack.empty()) {
                    error = "(" + std::to_string(lineNo) + "): error: #else without #if";
                    return false;
                }
                Block& b = stack.back();
                // Setting taken afterwards means that a second #else in the same block selects
                // nothing.
                b.active = b.parentActive && !b.taken;
                b.taken = true;
                active = b.active;
            } else if (word == "endif") {
                if (stack.empty()) {
                    error = "(" + std::to_string(lineNo) + "): error: #endif without #if";
                    return false;
                }
                active = stack.back().parentActive;
                stack.pop_back();
            } else if (active && word == "define") {
                // The name runs to the first blank and the rest is its value. A define without a
                // value is stored as empty: it satisfies #ifdef but is not substituted into code
                // lines.
                size_t s2 = rest.find_first_of(" \t");
                defines[rest.substr(0, s2)] = s2 == std::string::npos ? "" : Trim(rest.substr(s2));
            } else if (active && word == "error") {
                error = "(" + std::to_string(lineNo) + "): error: #error " + rest;
                return false;
            }
            out += '\n';  // keeps the line count
            continue;
        }
        if (active) {
            // Object-like macros are replaced by whole identifiers.
            std::string replaced;
            for (size_t i = 0; i < line.size();) {
                // Matching starts at the beginning of a word, so a macro named "N" leaves "Normal"
                // and "kN" alone.
                if (IsIdent(line[i]) && (i == 0 || !IsIdent(line[i - 1]))) {
                    size_t j = i;
                    while (j < line.size() && IsIdent(line[j])) ++j;
                    std::string id = line.substr(i, j - i);
                    auto it = defines.find(id);
                    // The inserted value is not scanned again, so a macro whose value names
                    // another macro is expanded one level deep.
                    replaced += it != defines.end() && !it->second.empty() ? it->second : id;
                    i = j;
                } else {
                    replaced += line[i++];
                }
            }
            out += replaced;
        }
        // Lines in dead branches leave an empty line behind, so later line numbers in the
        // processed source still match the input.
        out += '\n';
    }
    if (!stack.empty()) {
        error = "error: unterminated #if";
        return false;
    }
    return true;
}

// Strips comments so the scanner sees only code.
std::string StripComments(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t e = s.find("*/", i + 2);
            i = e == std::string::npos ? s.size() : e + 2;
            out += ' ';
        } else {
            out += s[i++];
        }
    }
    return out;
}

// Looks up a type word and the registers one element of it takes: 4 for float4x4, 3 for float3x3,
// 1 for a vector, scalar or sampler. An unknown word leaves both outputs untouched, and
// ScanConstants then ignores the declaration.
bool TypeOf(const std::string& word, ParameterType* type, uint32_t* registers) {
    static const struct {
        const char* name;
        ParameterType type;
        uint32_t registers;
    } kTypes[] = {
        {"float", PT_FLOAT, 1},       {"float2", PT_FLOAT, 1},      {"float3", PT_FLOAT, 1},
        {"float4", PT_FLOAT, 1},      {"half", PT_FLOAT, 1},        {"half2", PT_FLOAT, 1},
        {"half3", PT_FLOAT, 1},       {"half4", PT_FLOAT, 1},       {"float3x3", PT_FLOAT, 3},
        {"float4x4", PT_FLOAT, 4},    {"matrix", PT_FLOAT, 4},      {"float4x3", PT_FLOAT, 4},
        {"float3x4", PT_FLOAT, 3},    {"int", PT_INT, 1},           {"bool", PT_BOOL, 1},
        {"sampler", PT_SAMPLER, 1},   {"sampler1D", PT_SAMPLER1D, 1}, {"sampler2D", PT_SAMPLER2D, 1},
        {"sampler3D", PT_SAMPLER3D, 1}, {"samplerCUBE", PT_SAMPLERCUBE, 1},
    };
    for (const auto& t : kTypes)
        if (word == t.name) {
            *type = t.type;
            *registers = t.registers;
            return true;
        }
    return false;
}

// Relies on the sampler types having consecutive enum values, with PT_SAMPLER first and
// PT_SAMPLERCUBE last.
bool IsSamplerType(ParameterType t) { return t >= PT_SAMPLER && t <= PT_SAMPLERCUBE; }

// Declarations of the outer scope become constants.
void ScanConstants(const std::string& code, std::vector<ConstantRecord>& out) {
    struct Decl {
        ConstantRecord record;
        bool explicitRegister;
    };
    std::vector<Decl> decls;
    int depth = 0;
    std::string statement;
    for (char ch0 : code) {
        if (ch0 == '{') {
            // What led up to the brace, such as a function header or a struct name, is not a
            // constant. The text inside is skipped by depth, so locals and struct members are not
            // collected.
            if (depth == 0) statement.clear();
            ++depth;
            continue;
        }
        if (ch0 == '}') {
            if (depth > 0) --depth;
            if (depth == 0) statement.clear();
            continue;
        }
        if (depth > 0) continue;
        if (ch0 != ';') {
            statement += ch0;
            continue;
        }
        std::string st = statement;
        statement.clear();
        // register(x#) is read and cut out; what still has parentheses is no
        // declaration of a constant.
        int reg = -1;
        // This must come before the parenthesis test below, which would otherwise reject a
        // constant bound to a register. "float4 tint : register(c5)" yields 5 and leaves "float4
        // tint "; atoi skips the letter.
        size_t r = st.find("register");
        if (r != std::string::npos) {
            size_t open = st.find('(', r), close = st.find(')', r);
            if (open != std::string::npos && close != std::string::npos && close > open) {
                std::string inside = Trim(st.substr(open + 1, close - open - 1));
                if (inside.size() >= 2) reg = std::atoi(inside.c_str() + 1);
                size_t colon = st.rfind(':', r);
                st.erase(colon == std::string::npos ? r : colon, close + 1 - (colon == std::string::npos ? r : colon));
            }
        }
        size_t eq = st.find('=');
        // Cuts off the initialiser, so parentheses in a default value do not make the declaration
        // look like a function.
        if (eq != std::string::npos) st.erase(eq);
        if (st.find('(') != std::string::npos) continue;
        // Words: [uniform] [const] type name [N]
        std::vector<std::string> words;
        std::string w;
        // The added blank flushes the last word. Brackets become words of their own, so "float4
        // bones[12]" gives float4, bones, [, 12, ].
        for (char ch : st + " ") {
            if (IsIdent(ch)) {
                w += ch;
            } else {
                if (!w.empty()) words.push_back(w);
                w.clear();
                if (ch == '[' || ch == ']') words.push_back(std::string(1, ch));
            }
        }
        size_t i = 0;
        bool skip = false;
        while (i < words.size() && (words[i] == "uniform" || words[i] == "const" || words[i] == "static" ||
                                    words[i] == "struct" || words[i] == "typedef")) {
            if (words[i] == "static" || words[i] == "struct" || words[i] == "typedef") skip = true;
            ++i;
        }
        // Static globals, structs and typedefs are not set from outside and get no record. A
        // statement with fewer than two words left, such as the empty one after a struct's closing
        // brace, is dropped here too.
        if (skip || i + 1 >= words.size()) continue;
        ConstantRecord c;
        uint32_t regs = 1;
        if (!TypeOf(words[i], &c.type, &regs)) continue;
        c.name = words[i + 1];
        if (i + 3 < words.size() && words[i + 2] == "[") {
            int n = std::atoi(words[i + 3].c_str());
            if (n > 0) c.elements = uint32_t(n);
        }
        // An array takes whole elements: "float4x4 world[3]" needs 4 * 3 = 12 registers.
        c.registerCount = regs * c.elements;
        if (reg >= 0) c.registerIndex = uint32_t(reg);
        decls.push_back({c, reg >= 0});
    }
    // Registers: explicit ones first, then declaration order into free slots.
    std::vector<std::pair<uint32_t, uint32_t>> used[2];
    // Explicit ranges are gathered in a pass of their own because a later declaration may claim a
    // register an earlier one would be given. In "float4 a; float4 b : register(c0);" b keeps 0
    // and a moves to 1. Samplers are numbered in a separate set, index 1.
    for (const Decl& d : decls)
        if (d.explicitRegister)
            used[IsSamplerType(d.record.type)].push_back({d.record.registerIndex, d.record.registerCount});
    uint32_t next[2] = {0, 0};
    for (Decl& d : decls) {
        if (!d.explicitRegister) {
            int set = IsSamplerType(d.record.type);
            // Jumping past one range can land in another that was already checked, so the ranges
            // are rescanned until none overlaps. With 4-5 and then 0-3 taken, a one-register
            // constant goes from 0 to 4 in the first pass, to 6 in the second, and the third finds
            // no clash. The position only moves up, so gaps it has passed are not revisited.
            for (bool clash = true; clash;) {
                clash = false;
                for (const auto& u : used[set])
                    if (next[set] < u.first + u.second && u.first < next[set] + d.record.registerCount) {
                        next[set] = u.first + u.second;
                        clash = true;
                    }
            }
            d.record.registerIndex = next[set];
            used[set].push_back({next[set], d.record.registerCount});
            next[set] += d.record.registerCount;
        }
        // Records leave in declaration order whatever their registers, and that order is the index
        // GetConstant uses.
        out.push_back(d.record);
    }
}

// Looks for the entry name as a whole word followed by "(", with white space allowed between. For
// "main", "mainPS(" and "domain(" do not count. A null entry means "main".
bool HasMain(const std::string& code, const char* entry) {
    std::string e = entry ? entry : "main";
    for (size_t at = code.find(e); at != std::string::npos; at = code.find(e, at + 1)) {
        if (at > 0 && IsIdent(code[at - 1])) continue;
        size_t j = at + e.size();
        if (j < code.size() && IsIdent(code[j])) continue;
        while (j < code.size() && std::isspace(static_cast<unsigned char>(code[j]))) ++j;
        if (j < code.size() && code[j] == '(') return true;
    }
    return false;
}

}  // namespace

bool IsShaderBlob(const void* code, size_t size, int stage) { return ReadBlob(code, size, stage, nullptr); }

// Hands out the live list by reference, so a caller can read it or clear it; the list lasts for
// the whole process.
std::vector<std::string>& CompiledSources() {
    static std::vector<std::string> list;
    return list;
}

HRESULT D3DXCompileShader(const char* source, uint32_t length, const void*, void*, const char* entry,
                          const char* profile, uint32_t, Buffer** code, Buffer** errors, ConstantTable** table) {
    // Outputs are cleared before any check, so a failed compile leaves no stale pointers. The
    // three are optional.
    if (code) *code = nullptr;
    if (errors) *errors = nullptr;
    if (table) *table = nullptr;
    if (!source || !profile) return Fail(errors, "error: no source");
    std::string src(source, length);
    // Recorded before the checks that follow, so sources that fail to compile are in the list too.
    CompiledSources().push_back(src);
    if (!Control().quiet) LogCall(std::string("D3DXCompileShader ") + profile);
    int stage = std::strcmp(profile, "vs_3_0") == 0 ? 0 : std::strcmp(profile, "ps_3_0") == 0 ? 1 : -1;
    if (stage < 0) return Fail(errors, std::string("error: unknown profile ") + profile);
    // A planned failure is used up only by a call with a known profile; an unknown one returns
    // earlier and leaves the counter alone.
    if (Control().failShaders > 0) {
        --Control().failShaders;
        return Fail(errors, "error: compiler failure");
    }
    std::string processed, error;
    if (!Preprocess(src, processed, error)) return Fail(errors, error);
    // Comments are removed for the checks and the constant scan alone. The blob gets the processed
    // text with its comments.
    std::string bare = StripComments(processed);
    int depth = 0;
    for (char c : bare) {
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        // Stops at the first surplus closing brace, since "}{" would otherwise add up to 0 and
        // pass as balanced.
        if (depth < 0) break;
    }
    if (depth != 0) return Fail(errors, "error: unbalanced braces");
    if (!HasMain(bare, entry)) return Fail(errors, std::string("error: entrypoint not found: ") + (entry ? entry : ""));
    std::vector<ConstantRecord> constants;
    ScanConstants(bare, constants);
    std::vector<uint8_t> blob = MakeBlob(stage, constants, processed);
    if (table) *table = new ConstantTable(constants);
    if (code) *code = new Buffer(std::move(blob));
    return D3D_OK;
}

HRESULT D3DXGetShaderConstantTableSized(const void* code, size_t size, ConstantTable** table) {
    if (!table) return D3DERR_INVALIDCALL;
    *table = nullptr;
    std::vector<ConstantRecord> constants;
    // Accepts blobs of both stages. The size is the caller's buffer size and may exceed the blob.
    if (!ReadBlob(code, size, -1, &constants)) return D3DERR_INVALIDCALL;
    *table = new ConstantTable(std::move(constants));
    return D3D_OK;
}

const char* D3DXGetVertexShaderProfile(Device*) { return "vs_3_0"; }
const char* D3DXGetPixelShaderProfile(Device*) { return "ps_3_0"; }

// ---- Constant tables

HRESULT ConstantTable::GetDesc(ConstantTableDesc* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->constants = uint32_t(constants_.size());
    return D3D_OK;
}

// A handle is a pointer to a record inside this table, so it is good only while the table lives
// and its record list is not resized. Constants have no members here, which is why a parent handle
// gives null.
ConstantHandle ConstantTable::GetConstant(ConstantHandle parent, uint32_t index) const {
    if (parent || index >= constants_.size()) return nullptr;
    return &constants_[index];
}

ConstantHandle ConstantTable::GetConstantByName(ConstantHandle parent, const char* name) const {
    if (parent || !name) return nullptr;
    return Find(name);
}

HRESULT ConstantTable::GetConstantDesc(ConstantHandle handle, ConstantDesc* desc, uint32_t* count) const {
    const ConstantRecord* c = static_cast<const ConstantRecord*>(handle);
    // The range test rejects handles that belong to another table.
    if (!c || c < constants_.data() || c >= constants_.data() + constants_.size() || !desc) return D3DERR_INVALIDCALL;
    // The name points into the record and is not a copy, so it must not be used after the table is
    // gone.
    desc->name = c->name.c_str();
    desc->type = c->type;
    // Samplers, ints and bools have register sets of their own; all other types count as float
    // registers.
    desc->registerSet = IsSamplerType(c->type) ? RS_SAMPLER : c->type == PT_INT ? RS_INT4 : c->type == PT_BOOL ? RS_BOOL : RS_FLOAT4;
    desc->registerIndex = c->registerIndex;
    desc->registerCount = c->registerCount;
    desc->elements = c->elements;
    if (count) *count = 1;
    return D3D_OK;
}

const ConstantRecord* ConstantTable::Find(const char* name) const {
    for (const ConstantRecord& c : constants_)
        if (c.name == name) return &c;
    return nullptr;
}

// Turns the read-only handle into a writable record by way of its index, after the same range test
// as GetConstantDesc.
ConstantRecord* ConstantTable::Record(ConstantHandle h) {
    auto* c = static_cast<const ConstantRecord*>(h);
    if (!c || c < constants_.data() || c >= constants_.data() + constants_.size()) return nullptr;
    return &constants_[size_t(c - constants_.data())];
}

// The setters below all end here. The new values replace the old list entirely, so its length is
// that of the last set. Null values are accepted when n is 0: the list is emptied and the call
// still counts as a set. A rejected call changes neither counter.
HRESULT ConstantTable::Store(ConstantHandle h, const float* values, size_t n) {
    ConstantRecord* c = Record(h);
    if (!c || (!values && n)) return D3DERR_INVALIDCALL;
    c->values.assign(values, values + n);
    ++c->sets;
    ++totalSets_;
    return D3D_OK;
}

HRESULT ConstantTable::SetVectorArray(Device*, ConstantHandle h, const float* v, uint32_t count) {
    // count is in vectors of four floats, so 3 stores 12. Widening before the multiplication keeps
    // a large count from wrapping in 32 bits.
    return Store(h, v, size_t(count) * 4);
}
HRESULT ConstantTable::SetFloatArray(Device*, ConstantHandle h, const float* v, uint32_t count) { return Store(h, v, count); }
HRESULT ConstantTable::SetMatrix(Device*, ConstantHandle h, const float* m) { return Store(h, m, 16); }
HRESULT ConstantTable::SetVector(Device*, ConstantHandle h, const float* v) { return Store(h, v, 4); }
HRESULT ConstantTable::SetFloat(Device*, ConstantHandle h, float v) { return Store(h, &v, 1); }
HRESULT ConstantTable::SetInt(Device*, ConstantHandle h, int v) {
    // Values are kept as floats whatever the constant's type, so integers beyond 2^24 may be
    // rounded.
    float f = float(v);
    return Store(h, &f, 1);
}

// ---- Device: shaders, buffers, draws

namespace {
// Swaps what a device slot holds, with one reference per bound object. Binding the same object
// again changes no count. The new reference is taken before the old one is dropped, so that
// releasing the old object cannot take the new one with it.
template <class T>
void Rebind(T*& slot, T* object) {
    if (slot == object) return;
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}
HRESULT LockBytes(BufferBytes& bytes, uint32_t offset, uint32_t size, void** out) {
    // An offset equal to the size passes. This test also keeps the subtractions below from
    // wrapping.
    if (!out || offset > bytes.size()) return D3DERR_INVALIDCALL;
    if (Control().failLocks > 0) {
        --Control().failLocks;
        return D3DERR_INVALIDCALL;
    }
    // Size 0 means up to the end: in a 100-byte buffer offset 40 covers 60 bytes, and asking for
    // 61 there is refused. On failure the caller's pointer is left unwritten.
    if (size == 0) size = uint32_t(bytes.size() - offset);
    if (size > bytes.size() - offset) return D3DERR_INVALIDCALL;
    *out = bytes.data() + offset;
    return D3D_OK;
}
}  // namespace

// Blocks from this size up are mapped on their own, on 2 MB boundaries and
// with huge pages asked for: filling a large buffer then costs a few dozen
// page faults rather than one per 4 KB, and freeing it unmaps as few.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMappedFrom = kHugePage;

BufferBytes::~BufferBytes() { Free(); }

// mapped_ tells which allocator the memory came from, and munmap needs that rounded length, not
// size_. The fields are reset, so a second call does nothing.
void BufferBytes::Free() {
    if (mapped_ != 0)
        munmap(data_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = mapped_ = 0;
}

// Old memory is released first, so the former contents are gone even when the new allocation
// fails.
bool BufferBytes::Allocate(size_t size) {
    Free();
    // The upper bound keeps both the rounding and the extra huge page added below from overflowing
    // size_t.
    if (size >= kMappedFrom && size <= SIZE_MAX - 2 * kHugePage) {
        const size_t length = (size + kHugePage - 1) & ~(kHugePage - 1);
        // One huge page more than needed is mapped, so an aligned run of the full length must lie
        // somewhere inside.
        void* p = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            // Trim the mapping to an aligned run of whole huge pages.
            auto* base = static_cast<uint8_t*>(p);
            const uintptr_t at = reinterpret_cast<uintptr_t>(base);
            // The distance to the next 2 MB boundary, 0 if already on one. For 3 MB the length is
            // 4 MB and 6 MB are mapped; a base 1 MB past a boundary gives a lead of 1 MB, and 1 MB
            // is cut from each end.
            const size_t lead = ((at + kHugePage - 1) & ~uintptr_t(kHugePage - 1)) - at;
            if (lead != 0) munmap(base, lead);
            if (kHugePage - lead != 0) munmap(base + lead + length, kHugePage - lead);
            data_ = base + lead;
            // This is a hint, so its result is not checked: the memory is usable with ordinary
            // pages too.
            madvise(data_, length, MADV_HUGEPAGE);
            mapped_ = length;
            size_ = size;
            return true;
        }
    }
    // Small sizes come here, and so do large ones whose mapping failed; mapped_ is still 0 from
    // Free, which sends the later release to free.
    data_ = static_cast<uint8_t*>(std::calloc(size, 1));
    size_ = data_ ? size : 0;
    return data_ != nullptr;
}

HRESULT VertexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t) { return LockBytes(bytes_, offset, size, out); }
HRESULT VertexBuffer::Unlock() { return D3D_OK; }
HRESULT IndexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t) { return LockBytes(bytes_, offset, size, out); }
HRESULT IndexBuffer::Unlock() { return D3D_OK; }

HRESULT Device::CreateVertexShader(const uint32_t* code, size_t size, VertexShader** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // A pixel shader blob is refused here and a vertex blob in CreatePixelShader, through the
    // stage number in the blob.
    if (!IsShaderBlob(code, size, 0)) return D3DERR_INVALIDCALL;
    auto* s = new VertexShader;
    // The code is copied, so the caller may release its buffer afterwards.
    s->code_.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + size);
    *out = s;
    if (!Control().quiet) LogCall("CreateVertexShader");
    return D3D_OK;
}

HRESULT Device::CreatePixelShader(const uint32_t* code, size_t size, PixelShader** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!IsShaderBlob(code, size, 1)) return D3DERR_INVALIDCALL;
    auto* s = new PixelShader;
    s->code_.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + size);
    *out = s;
    if (!Control().quiet) LogCall("CreatePixelShader");
    return D3D_OK;
}

HRESULT Device::SetVertexShader(VertexShader* shader) {
    Rebind(vertexShader_, shader);
    // Log searches match by prefix, so looking for "SetVertexShader" finds the null calls as well.
    if (!Control().quiet) LogCall(shader ? "SetVertexShader" : "SetVertexShader null");
    return D3D_OK;
}

HRESULT Device::SetPixelShader(PixelShader* shader) {
    Rebind(pixelShader_, shader);
    if (!Control().quiet) LogCall(shader ? "SetPixelShader" : "SetPixelShader null");
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t, Pool, VertexBuffer** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Lengths run from 1 byte to 1 GiB. Refused lengths do not use up a planned buffer failure.
    if (length == 0 || length > (1u << 30)) return D3DERR_INVALIDCALL;
    if (Control().failBuffers > 0) {
        --Control().failBuffers;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    auto* b = new VertexBuffer;
    if (!b->bytes_.Allocate(length)) {
        // Gives up the new object's single reference, so a buffer without memory does not outlive
        // the call.
        b->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = b;
    if (!Control().quiet) LogCall("CreateVertexBuffer " + std::to_string(length));
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(uint32_t length, uint32_t, IndexFormat format, Pool, IndexBuffer** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || length > (1u << 30)) return D3DERR_INVALIDCALL;
    if (Control().failBuffers > 0) {
        --Control().failBuffers;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    auto* b = new IndexBuffer;
    if (!b->bytes_.Allocate(length)) {
        b->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    b->format_ = format;
    *out = b;
    if (!Control().quiet) LogCall("CreateIndexBuffer " + std::to_string(length) + (format == FMT_INDEX16 ? " 16" : " 32"));
    return D3D_OK;
}

HRESULT Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    // One stream slot exists, so other stream numbers are refused before any state changes.
    if (stream != 0) return D3DERR_INVALIDCALL;
    Rebind(stream_, buffer);
    streamOffset_ = offset;
    streamStride_ = stride;
    if (!Control().quiet) LogCall(buffer ? "SetStreamSource " + std::to_string(offset) + " " + std::to_string(stride)
                                   : std::string("SetStreamSource null"));
    return D3D_OK;
}

HRESULT Device::SetIndices(IndexBuffer* buffer) {
    Rebind(indices_, buffer);
    if (!Control().quiet) LogCall(buffer ? "SetIndices" : "SetIndices null");
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(PrimitiveType type, uint32_t start, uint32_t count) {
    // The numbers are logged in argument order: two triangles from vertex 0 read "DrawPrimitive 4
    // 0 2". Bound buffers and ranges are not consulted.
    if (!Control().quiet) LogCall("DrawPrimitive " + std::to_string(type) + " " + std::to_string(start) + " " +
                            std::to_string(count));
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(PrimitiveType type, int baseVertex, uint32_t minIndex, uint32_t vertices,
                                     uint32_t startIndex, uint32_t count) {
    if (!Control().quiet) LogCall("DrawIndexedPrimitive " + std::to_string(type) + " " + std::to_string(baseVertex) + " " +
                            std::to_string(minIndex) + " " + std::to_string(vertices) + " " +
                            std::to_string(startIndex) + " " + std::to_string(count));
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* data, uint32_t stride) {
    if (!data) return D3DERR_INVALIDCALL;
    // Vertex data is tested for null but not read, so its contents leave no trace in the log.
    if (!Control().quiet) LogCall("DrawPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) + " " +
                            std::to_string(stride));
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertices, uint32_t count,
                                       const void* indices, IndexFormat format, const void* data, uint32_t stride) {
    if (!data || !indices) return D3DERR_INVALIDCALL;
    if (!Control().quiet) LogCall("DrawIndexedPrimitiveUP " + std::to_string(type) + " " + std::to_string(minIndex) + " " +
                            std::to_string(vertices) + " " + std::to_string(count) +
                            (format == FMT_INDEX16 ? " 16 " : " 32 ") + std::to_string(stride));
    return D3D_OK;
}

}  // namespace d3d9
