/*
 * Splits a combined shader file into vertex and pixel text, prepares that text for HLSL or GLSL,
 * and keeps a disk cache of variants compiled ahead of time. PrecompileShaders runs an external
 * compiler over the variants listed in the sources and writes the object files with an index,
 * Cache.txt. LoadShaderCache reads the PC index into a shared list, and FindCachedShader searches
 * that list, so it finds nothing until the index is loaded. Both pass define text through
 * NormalizeDefines, which makes keys from the index and from callers comparable as plain strings.
 */
#include "comms/render/shader_source.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/widgets/values.h"
#include "platform/win32/shell.h"

namespace comms {

namespace {

// The index is the platform number given to PrecompileShaders; entry 0 also names the folder
// FindCachedShader reads from. RunCompiler fills in SRC and OBJ in the templates.
const ShaderPlatform kPlatforms[2] = {
    {"Shaders/PC", "hlsl", "../Libs/PrecompileShaders/PC.exe", "/T vs_3_0 /Fo OBJ SRC", "/T ps_3_0 /Fo OBJ SRC"},
    {"Shaders/Xbox360", "hlsl", "../Libs/PrecompileShaders/Xbox360.exe", "\"SRC\" /Tvs_3_0 /Fo\"OBJ\"",
     "\"SRC\" /Tps_3_0 /Fo\"OBJ\""},
};

const char* const kSeparators = " ,;\t";

// Start of the text after the line holding position at (past its line feed).
int NextLineStart(const cStr& text, int at) {
    int lf = text.FindChar('\n', at, text.length - at);
    // Without a further line feed the result is the text length, so a marker on the last line
    // gives an empty stage rather than a position past the end.
    return lf < 0 ? text.length : lf + 1;
}

int LineOf(const cStr& text, int at) {
    int line = 1;
    for (int i = 0; i < at; ++i)
        if (text.text[i] == '\n') ++line;
    return line;
}

// Lines of a buffer: runs of CR and LF separate, so no line is empty.
void ReadLines(const NamedBuffer& buffer, cList<cStr>& lines) {
    cStr text;
    text.AssignRange(buffer.Data() ? buffer.Data() : "", 0, buffer.Size());
    // A zero byte would end the text early; treat it as a line end.
    for (int i = 0; i < text.length; ++i)
        if (text.text[i] == 0) text.text[i] = '\n';
    // Dropping empty lines matters to LoadShaderCache: the blank line after each index record
    // vanishes and the records stay exactly three lines long.
    cStr::Split(text.text, lines, "\r\n");
}

// Compares paths without regard to ASCII case or slash direction, so "Shaders\A.hlsl" equals
// "shaders/a.hlsl". Both strings must be non-null.
bool SamePath(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a == '\\' ? '/' : *a, y = *b == '\\' ? '/' : *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

bool IsBaseName(const cStr& s) {
    if (s.length != 8) return false;
    for (int i = 0; i < 8; ++i)
        if (s.text[i] < '0' || s.text[i] > '9') return false;
    return true;
}

std::string DiskForm(const cStr& enginePath) {
    cStr p(enginePath);
    p.ToForwardSlashes();
    return p.text;
}

// Runs the compiler with the template split at blanks; "SRC" and "OBJ" are
// replaced inside their argument and quotes dropped, so paths with blanks stay
// one argument and never pass through a shell.
bool RunCompiler(const std::string& program, const char* commandTemplate, const std::string& source,
                 const std::string& object) {
    // Splitting comes before substitution, so the template's blanks alone separate arguments. For
    // example, /Fo"OBJ" with the object "a b/00000001.VS" becomes the single argument /Foa
    // b/00000001.VS.
    std::vector<std::string> argv{program};
    cList<cStr> parts;
    cStr::Split(commandTemplate, parts, " \t");
    for (const cStr& part : parts) {
        std::string arg;
        for (int i = 0; i < part.length;) {
            if (std::strncmp(part.text + i, "SRC", 3) == 0) {
                arg += source;
                i += 3;
            } else if (std::strncmp(part.text + i, "OBJ", 3) == 0) {
                arg += object;
                i += 3;
            } else {
                if (part.text[i] != '"') arg += part.text[i];
                ++i;
            }
        }
        argv.push_back(arg);
    }
    int code = -1;
    // Success needs both a successful spawn and exit code 0.
    return win32::Spawn(argv, true, &code) && code == 0;
}

}  // namespace

const ShaderPlatform* GetShaderPlatform(int index) { return index == 0 || index == 1 ? &kPlatforms[index] : nullptr; }

bool SplitShaderSource(const char* path, cStr* vertexText, cStr* pixelText, int* vertexLine, int* pixelLine) {
    if (vertexLine) *vertexLine = 1;
    if (pixelLine) *pixelLine = 1;
    NamedBuffer buffer;
    if (!cIO::LoadFile(path, &buffer, true)) return false;
    LogMessage(" * Loading shader \"%s\"...", path);
    cStr text;
    text.AssignRange(buffer.Data() ? buffer.Data() : "", 0, buffer.Size());
    // Cuts the text at its first zero byte, so that length agrees with what string functions see.
    text.Truncate(int(std::strlen(text.text)));

    int v = text.Find("// Vertex shader", true);
    if (v < 0) {
        LogMessage("No vertex shader found.");
        return false;
    }
    int vertexStart = NextLineStart(text, v);
    // The pixel marker counts only after the vertex marker's line.
    int rest = text.length - vertexStart;
    int p = text.Find("// Fragment shader", vertexStart, rest, true);
    // The pixel marker is tried only when no fragment marker follows, so a fragment marker wins
    // even if a pixel marker stands earlier.
    if (p < 0) p = text.Find("// Pixel shader", vertexStart, rest, true);
    if (p < 0) {
        LogMessage("No fragment / pixel shader found");
        return false;
    }
    int pixelStart = NextLineStart(text, p);
    if (vertexText) vertexText->AssignRange(text.text, vertexStart, p - vertexStart);
    if (pixelText) pixelText->AssignRange(text.text, pixelStart, text.length - pixelStart);
    if (vertexLine) *vertexLine = LineOf(text, vertexStart);
    if (pixelLine) *pixelLine = LineOf(text, pixelStart);
    return true;
}

// The defines come before the #line directive, so their number does not shift the lines reported
// for the stage text. The added line feed keeps the directive on a line of its own.
cStr HlslStageSource(const cStr& defines, int firstLine, const cStr& text) {
    cStr source(defines);
    source.Append("\n");
    source.Append(cStr::Format("#line %d\n", firstLine + 1).text);
    source.Append(text.text);
    return source;
}

// Fills the pieces in the order they must be joined. The macros map the HLSL names saturate and
// lerp to GLSL functions, and #line comes directly before the stage text so the lines above it do
// not count.
void GlslStageStrings(const cStr& defines, int firstLine, const cStr& text, cStr (&strings)[5]) {
    strings[0].Set("");
    strings[1].Set("#define saturate(x) clamp(x, 0.0, 1.0)\n#define lerp mix\n");
    strings[2] = defines.IsEmpty() ? cStr() : cStr::Format("%s\n", defines.text);
    strings[3] = cStr::Format("#line %d\n", firstLine - 1);
    strings[4] = text;
}

// Noise words go first, wherever they occur, then the tokens are sorted and joined by single
// blanks. "#define B\r\n#define A\r\n" without its noise is " B A" and becomes "A B", the same key
// as the index line "B, A". Repeated tokens are kept.
cStr NormalizeDefines(const char* text, const char* const* noiseWords, int noiseCount) {
    cStr s(text);
    for (int i = 0; i < noiseCount; ++i) s.Replace(noiseWords[i], "");
    cList<cStr> tokens;
    cStr::Split(s.text, tokens, kSeparators);
    // Byte by byte with signed characters, as the cache files were written.
    std::sort(tokens.items, tokens.items + tokens.count,
              [](const cStr& a, const cStr& b) { return CompareStrings(a.text, b.text) < 0; });
    return cStr::Join(" ", tokens);
}

cList<cStr>& ShaderCacheList() {
    static cList<cStr> list;
    return list;
}

void LoadShaderCache() {
    NamedBuffer buffer;
    if (!cIO::LoadFile("Shaders/PC/Cache.txt", &buffer, false)) return;
    cList<cStr> lines;
    ReadLines(buffer, lines);
    cList<cStr>& list = ShaderCacheList();
    for (cStr& line : lines) {
        line.TrimLeft(" \t");
        line.TrimRight(" \t");
        if (!line.IsEmpty()) list.Add(line);
    }
    static const char* const kNoise[] = {"NULL"};
    // The list holds groups of source path, defines and base name, so the defines sit at 1, 4, 7
    // and so on. "NULL" stands for no defines and turns into an empty key.
    for (int i = 1; i < list.count; i += 3) list[i] = NormalizeDefines(list[i].text, kNoise, 1);
    LogMessage("%d Cached Shaders", list.count / 3);
}

// Takes the first entry whose path and defines match; an incomplete last group is ignored. The
// output buffers, either of which may be null, are set only after both stage files have loaded, so
// a failure never leaves half a shader.
bool FindCachedShader(const char* sourcePath, const char* defines, NamedBuffer* vertexCode, NamedBuffer* pixelCode) {
    static const char* const kNoise[] = {"#define", "\r", "\n"};
    cStr key = NormalizeDefines(defines, kNoise, 3);
    const cList<cStr>& list = ShaderCacheList();
    for (int i = 0; i + 2 < list.count; i += 3) {
        if (!SamePath(list[i].text, sourcePath ? sourcePath : "")) continue;
        if (std::strcmp(list[i + 1].text, key.text) != 0) continue;
        // Only names of the form the writer produces become file names.
        if (!IsBaseName(list[i + 2])) continue;
        cStr file = cStr::Format("%s\\%s.VS", kPlatforms[0].folder, list[i + 2].text);
        NamedBuffer vs, ps;
        if (!cIO::LoadFile(file.text, &vs, true)) return false;
        file.SetExtension("PS");
        if (!cIO::LoadFile(file.text, &ps, true)) return false;
        if (vertexCode) vertexCode->Set(vs.Data(), vs.Size(), vs.name.text);
        if (pixelCode) pixelCode->Set(ps.Data(), ps.Size(), ps.name.text);
        return true;
    }
    return false;
}

// Joins the source number j and the variant number k, padded to four digits, then pads the whole
// to eight: 3 and 12 give "30012", then "00030012". Names stay unique while k is below 10000, and
// j must be below 10000 too, or the name outgrows the eight digits IsBaseName accepts.
cStr ShaderVariantBaseName(int j, int k) {
    std::string ks = std::to_string(k);
    if (ks.size() < 4) ks.insert(0, 4 - ks.size(), '0');
    std::string s = std::to_string(j) + ks;
    s.erase(0, std::min(s.find_first_not_of('0'), s.size()));
    if (s.size() < 8) s.insert(0, 8 - s.size(), '0');
    return cStr(s.c_str());
}

void PrecompileShaders(int platform) {
    const ShaderPlatform* pf = GetShaderPlatform(platform);
    if (!pf) return;
    cStr folder = cIO::FullPath(pf->folder);
    cStr tempPath(folder);
    tempPath.AppendPath("Temp.txt");

    cList<cStr> old;
    cIO::ListFiles(pf->folder, old, true);
    // Base names depend on a source's position in the list, so an object left from an earlier run
    // could belong to another shader.
    for (const cStr& f : old) cIO::RemoveFile(f.text);
    cIO::CreateFolders(folder.text);

    cList<cStr> sources;
    cIO::ListFilesByExtension("Shaders", sources, pf->extension);
    // Directory order differs between file systems; sorted, the base names
    // do not change from one run to the next.
    std::sort(sources.items, sources.items + sources.count,
              [](const cStr& a, const cStr& b) { return StrICmp(a.text, b.text) < 0; });
    cStr compiler = cIO::FullPath(pf->compiler);
    const std::string program = DiskForm(compiler), temp = DiskForm(tempPath);
    std::string cache;

    // Skipped sources still use up their j, so a base name depends only on the sorted position and
    // the variant's place in its source.
    for (int j = 0; j < sources.count; ++j) {
        const char* path = sources[j].text;
        NamedBuffer buffer;
        if (!cIO::LoadFile(path, &buffer, true)) continue;
        cList<cStr> lines;
        ReadLines(buffer, lines);
        int at = 0;
        while (at < lines.count && std::strcmp(lines[at].text, "// Precompile") != 0) ++at;
        if (at >= lines.count) continue;

        cList<cStr> defineTexts, rawLines;
        for (++at; at < lines.count; ++at) {
            const char* line = lines[at].text;
            if (!std::strcmp(line, "// Vertex shader") || !std::strcmp(line, "// Fragment shader") ||
                !std::strcmp(line, "// Pixel shader"))
                break;
            cList<cStr> tokens;
            cStr::Split(line, tokens, kSeparators);
            if (tokens.count == 0 || tokens[0].StartsWith("//")) continue;
            cStr defines;
            // A first token of "NULL" asks for the variant without defines, and the rest of that
            // line is ignored. Otherwise "FOG, SHADOW" becomes one #define line for each word.
            if (std::strcmp(tokens[0].text, "NULL") != 0)
                for (const cStr& t : tokens) {
                    defines.Append("#define ");
                    defines.Append(t.text);
                    defines.Append("\r\n");
                }
            bool seen = false;
            for (const cStr& d : defineTexts) seen |= std::strcmp(d.text, defines.text) == 0;
            if (seen) continue;
            cStr raw(line);
            raw.TrimLeft(" ");
            raw.TrimRight(" ");
            defineTexts.Add(defines);
            rawLines.Add(raw);
        }
        if (defineTexts.count == 0) continue;

        cStr vertexText, pixelText;
        if (!SplitShaderSource(path, &vertexText, &pixelText, nullptr, nullptr)) continue;

        for (int k = 0; k < defineTexts.count; ++k) {
            const cStr& defines = defineTexts[k];
            cStr base = ShaderVariantBaseName(j, k);
            cStr object = cStr::Format("%s/%s.VS", folder.text, base.text);
            cStr text(defines);
            text.Append(vertexText.text);
            // Both stages reuse the one temporary file, so each must be compiled before the next
            // is written.
            if (!cIO::WriteDiskFile(tempPath.text, text.text, text.length, false) ||
                !RunCompiler(program, pf->vertexTemplate, temp, DiskForm(object))) {
                LogError("Can't compile vertex shader \"%s\"%s%s", path, "\r\n", defines.text);
                continue;
            }
            text.Set(defines.text);
            text.Append(pixelText.text);
            object.SetExtension("PS");
            if (!cIO::WriteDiskFile(tempPath.text, text.text, text.length, false) ||
                !RunCompiler(program, pf->pixelTemplate, temp, DiskForm(object))) {
                LogError("Can't compile pixel shader \"%s\"%s%s", path, "\r\n", defines.text);
                continue;
            }
            // Reached only when both stages compiled, so the index never names a half-built
            // variant. The raw line is stored rather than the defines: "NULL" keeps the record at
            // three non-empty lines, where an empty line would be dropped on reading.
            cache += std::string(path) + "\r\n" + rawLines[k].text + "\r\n" + base.text + "\r\n\r\n";
        }
    }

    cStr cacheFile(folder);
    cacheFile.AppendPath("Cache.txt");
    cIO::WriteDiskFile(cacheFile.text, cache.data(), int(cache.size()), false);
    cIO::RemoveFile(tempPath.text);
}

}  // namespace comms
