/*
 * Follows shader text through its whole life on real files in a temporary folder: splitting into
 * stages, normalising define sets, precompiling variants with an external program, and finding
 * them again through Cache.txt. The precompiler writes triples of path, defines and base name, the
 * loader reads them into a global list, and a lookup turns a match into two byte code buffers.
 * Program folder, write folder, cache list and log listener are process-wide, so the fixture
 * replaces them before each test and puts them back afterwards. Many checks read the captured log,
 * which is cleared wherever an earlier message could satisfy a later check.
 */
#include "comms/render/shader_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "tests/support/temp_files.h"

namespace {

using comms::cStr;

// Capture is a free function with no fixture to write to, so the text lives in a function static
// and has to be cleared between tests.
std::string& Captured() {
    static std::string text;
    return text;
}
void Capture(const char* entry) { Captured() += entry; }

// A program folder whose path holds a blank, with a fake shader compiler at
// "../Libs/PrecompileShaders/PC.exe" that copies its source to its output,
// fails for sources containing "BROKEN" and records its argument count.
class ShaderFiles : public ::testing::Test {
protected:
    // The old folders are copied into strings before they are replaced. The log is cleared and the
    // listener attached last, so nothing logged during set-up reaches a test.
    void SetUp() override {
        root = testing_support::MakeTempDir("quil_shaders");
        ASSERT_FALSE(root.empty());
        prog = root + "/my prog";
        mkdir(prog.c_str(), 0777);
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(prog.c_str()).text);
        comms::cIO::SetWriteFolder("");
        comms::ShaderCacheList().Reset();
        Captured().clear();
        comms::SetLogListener(Capture);
    }
    // The listener is detached first, so restoring the folders is not captured, and the temporary
    // tree is removed only after the program folder has stopped pointing into it.
    void TearDown() override {
        comms::SetLogListener(nullptr);
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        comms::ShaderCacheList().Reset();
        testing_support::RemoveTree(root);
    }
    // Paths are relative to root, not to the program folder, so tests can also reach the sibling
    // "Libs" folder.
    void Put(const std::string& rel, const std::string& text) { testing_support::PutFile(root, rel, text); }
    std::string Get(const std::string& rel) { return testing_support::ReadFile(root + "/" + rel); }
    bool Has(const std::string& rel) {
        struct stat st;
        return stat((root + "/" + rel).c_str(), &st) == 0;
    }
    // The fifth argument is the source and the fourth the output. The call is recorded before the
    // BROKEN check, so failed compiles are counted too, and the early exit leaves no output
    // behind.
    void PutCompiler() {
        Put("Libs/PrecompileShaders/PC.exe",
            "#!/bin/sh\n"
            "echo \"$#\" >> \"$(dirname \"$0\")/calls.txt\"\n"
            "grep -q BROKEN \"$5\" && exit 1\n"
            "cp \"$5\" \"$4\"\n");
        chmod((root + "/Libs/PrecompileShaders/PC.exe").c_str(), 0755);
    }
    std::string Log() { return Captured(); }

    std::string root, prog, savedFolder, savedWrite;
};

TEST_F(ShaderFiles, SplitsAtTheMarkers) {
    struct Case {
        const char* source;
        bool ok;
        const char* vertex;
        const char* pixel;
        int vertexLine, pixelLine;
        const char* message;
    };
    const Case cases[] = {
        {"head\n// Vertex shader\nvs\n// Fragment shader\nps\n", true, "vs\n", "ps\n", 3, 5, ""},
        {"// VERTEX SHADER main\nvs\n// pixel shader\nps", true, "vs\n", "ps", 2, 4, ""},
        // The fragment marker wins over an earlier pixel marker.
        {"// Vertex shader\na\n// Pixel shader\nb\n// Fragment shader\nc", true, "a\n// Pixel shader\nb\n", "c", 2, 6,
         ""},
        {"// Vertex shader\nvs only\n", false, "", "", 1, 1, "No fragment / pixel shader found"},
        {"// Pixel shader\nps\n", false, "", "", 1, 1, "No vertex shader found."},
        // A pixel marker before the vertex marker does not end the vertex text.
        {"// Pixel shader\nx\n// Vertex shader\nvs\n", false, "", "", 1, 1, "No fragment / pixel shader found"},
        {"// Pixel shader\nx\n// Vertex shader\nvs\n// Pixel shader\nps", true, "vs\n", "ps", 4, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Put("my prog/Shaders/T.hlsl", c.source);
        Captured().clear();
        cStr vs, ps;
        int vl = 0, pl = 0;
        EXPECT_EQ(comms::SplitShaderSource("Shaders/T.hlsl", &vs, &ps, &vl, &pl), c.ok);
        EXPECT_EQ(std::string(vs.text), c.vertex);
        EXPECT_EQ(std::string(ps.text), c.pixel);
        EXPECT_EQ(vl, c.vertexLine);
        EXPECT_EQ(pl, c.pixelLine);
        EXPECT_NE(Log().find(" * Loading shader \"Shaders/T.hlsl\"..."), std::string::npos);
        if (*c.message) {
            EXPECT_NE(Log().find(c.message), std::string::npos);
        }
    }
    Captured().clear();
    // Null outputs must be accepted when the file cannot be loaded.
    EXPECT_FALSE(comms::SplitShaderSource("Shaders/Missing.hlsl", nullptr, nullptr, nullptr, nullptr));
    EXPECT_NE(Log().find("Can't load file \"Shaders/Missing.hlsl\""), std::string::npos);
}

// Commas, semicolons, blanks and tabs all separate names, the caller's noise words vanish, and
// what remains is sorted and joined by single blanks. Two spellings of one define set thus become
// equal strings.
TEST_F(ShaderFiles, NormalFormSortsAndDropsNoise) {
    const char* const noise[] = {"#define", "\r", "\n"};
    EXPECT_STREQ(comms::NormalizeDefines("#define B\r\n#define A\r\n", noise, 3).text, "A B");
    EXPECT_STREQ(comms::NormalizeDefines("B,A", noise, 3).text, "A B");
    EXPECT_STREQ(comms::NormalizeDefines(" A;;B\t", noise, 3).text, "A B");
    EXPECT_STREQ(comms::NormalizeDefines("", noise, 3).text, "");
    // Bytes above 127 count as negative: before the letters.
    EXPECT_STREQ(comms::NormalizeDefines("Z \xC3\xA9 A", noise, 3).text, "\xC3\xA9 A Z");
    // With NULL as a noise word, an entry marked as having no defines normalises to the same empty
    // string as an empty request.
    const char* const null[] = {"NULL"};
    EXPECT_STREQ(comms::NormalizeDefines("NULL", null, 1).text, "");
}

// Entries differ in line endings, blank lines, indentation and separators, and all must still
// parse. Lookup ignores letter case and slash direction in the path and the order of the defines.
TEST_F(ShaderFiles, CacheLookupMatchesDefineSets) {
    Put("my prog/Shaders/PC/Cache.txt",
        "Shaders\\A.hlsl\r\nA B\r\n00000000\r\n\r\n"
        "  Shaders\\B.hlsl \r\n\tB,A\r\n00000001\r\n\r\n\r\n"
        "Shaders\\C.hlsl\r\nA;B\r\n00000002\r\n"
        "Shaders\\N.hlsl\nNULL\n00010000\n"
        "Shaders\\X.hlsl\r\nX\r\n../../etc/passwd\r\n"
        "Shaders\\Incomplete.hlsl\r\nA\r\n");
    for (const char* base : {"00000000", "00000001", "00000002", "00010000"}) {
        Put(std::string("my prog/Shaders/PC/") + base + ".VS", std::string("vs") + base);
        Put(std::string("my prog/Shaders/PC/") + base + ".PS", std::string("ps") + base);
    }
    comms::LoadShaderCache();
    // A, B, C, N and X are complete triples and count; the last entry lacks its base name and does
    // not.
    EXPECT_NE(Log().find("5 Cached Shaders"), std::string::npos);
    // The list is flat with three strings per entry, so index 3 is the path of the second entry.
    // Index 10 is 3*3+1, the defines of the fourth, where NULL was stored as an empty string.
    EXPECT_STREQ(comms::ShaderCacheList()[3].text, "Shaders\\B.hlsl");
    EXPECT_STREQ(comms::ShaderCacheList()[10].text, "");

    struct Case {
        const char* path;
        const char* defines;
        // Shader A asked for with only one of its two defines must fail: the whole set has to
        // match, not a part of it. X is counted by the loader, yet its lookup must fail as well.
        const char* base;  // null: not found
    };
    const Case cases[] = {
        {"Shaders/A.hlsl", "#define B\r\n#define A", "00000000"},
        {"shaders\\b.HLSL", "#define B\r\n#define A", "00000001"},
        {"Shaders/C.hlsl", "#define A\r\n#define B", "00000002"},
        {"Shaders/N.hlsl", "", "00010000"},
        {"Shaders/A.hlsl", "#define A", nullptr},
        {"Shaders/X.hlsl", "#define X", nullptr},
        {"Shaders/Incomplete.hlsl", "#define A", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.defines);
        comms::NamedBuffer vs, ps;
        bool found = comms::FindCachedShader(c.path, c.defines, &vs, &ps);
        ASSERT_EQ(found, c.base != nullptr);
        if (!found) continue;
        EXPECT_EQ(std::string(vs.Data(), vs.Size()), std::string("vs") + c.base);
        EXPECT_EQ(std::string(ps.Data(), ps.Size()), std::string("ps") + c.base);
    }

    // A triple whose byte code is missing logs and fails.
    std::remove((root + "/my prog/Shaders/PC/00000002.PS").c_str());
    Captured().clear();
    comms::NamedBuffer vs, ps;
    // The vertex half still exists, but one missing half fails the whole lookup.
    EXPECT_FALSE(comms::FindCachedShader("Shaders/C.hlsl", "#define A\n#define B", &vs, &ps));
    EXPECT_NE(Log().find("Can't load file \"Shaders/PC/00000002.PS\""), std::string::npos);
}

// No Cache.txt logs nothing at all, while a file holding just a blank line reports a count of
// zero.
TEST_F(ShaderFiles, MissingCacheIsSilentAndEmptyCacheCountsZero) {
    comms::LoadShaderCache();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(comms::ShaderCacheList().count, 0);
    Put("my prog/Shaders/PC/Cache.txt", "\r\n");
    comms::LoadShaderCache();
    EXPECT_NE(Log().find("0 Cached Shaders"), std::string::npos);
}

// Four digits for the shader file's index are followed by four for the variant's: 2 and 3 give
// 00020003.
TEST(ShaderVariantNames, AreEightDigits) {
    EXPECT_STREQ(comms::ShaderVariantBaseName(0, 0).text, "00000000");
    EXPECT_STREQ(comms::ShaderVariantBaseName(2, 3).text, "00020003");
    EXPECT_STREQ(comms::ShaderVariantBaseName(0, 12).text, "00000012");
    EXPECT_STREQ(comms::ShaderVariantBaseName(123, 4567).text, "01234567");
}

// B has no precompile block but still takes index 1, so C's variants start at 00020000. In A, "FOG
// LIGHT" adds nothing after "FOG , LIGHT", whereas "LIGHT;FOG", in the other order, gets its own
// variant 2. The comment line uses up no number.
TEST_F(ShaderFiles, PrecompileWritesVariantsAndCache) {
    PutCompiler();
    Put("my prog/Shaders/PC/Stale.VS", "old");
    Put("my prog/Shaders/A.hlsl",
        "// Precompile\n"
        "NULL\n"
        "  FOG , LIGHT  \n"
        "// a comment\n"
        "FOG LIGHT\n"
        "LIGHT;FOG\n"
        "// Vertex shader\n"
        "vs body\n"
        "// Pixel shader\n"
        "ps body\n");
    Put("my prog/Shaders/B.hlsl", "// Vertex shader\nvs\n// Pixel shader\nps\n");  // no precompile block
    Put("my prog/Shaders/C.hlsl",
        "// Precompile\r\nOK\r\nBROKEN\r\n// Vertex shader\r\nvs\r\n// Fragment shader\r\nps\r\n");
    comms::PrecompileShaders(0);

    // Output left from an earlier run is cleared away, and the temporary source does not outlive
    // the run.
    EXPECT_FALSE(Has("my prog/Shaders/PC/Stale.VS"));
    EXPECT_FALSE(Has("my prog/Shaders/PC/Temp.txt"));
    // Defines are written as they stood in the block, trimmed at the ends but with their
    // separators kept. The failed BROKEN variant gets no entry.
    EXPECT_EQ(Get("my prog/Shaders/PC/Cache.txt"),
              "Shaders\\A.hlsl\r\nNULL\r\n00000000\r\n\r\n"
              "Shaders\\A.hlsl\r\nFOG , LIGHT\r\n00000001\r\n\r\n"
              "Shaders\\A.hlsl\r\nLIGHT;FOG\r\n00000002\r\n\r\n"
              "Shaders\\C.hlsl\r\nOK\r\n00020000\r\n\r\n");
    // The NULL variant is compiled from the bare stage text, with no define lines in front.
    EXPECT_EQ(Get("my prog/Shaders/PC/00000000.VS"), "vs body\n");
    EXPECT_EQ(Get("my prog/Shaders/PC/00000001.PS"), "#define FOG\r\n#define LIGHT\r\nps body\n");
    EXPECT_FALSE(Has("my prog/Shaders/PC/00020001.VS"));
    EXPECT_NE(Log().find("Can't compile vertex shader \"Shaders/C.hlsl\"\r\n#define BROKEN\r\n"), std::string::npos);
    // Every call got the template's five arguments although the folder has a blank.
    EXPECT_EQ(Get("Libs/PrecompileShaders/calls.txt"), "5\n5\n5\n5\n5\n5\n5\n5\n5\n");

    // The cache just written serves its variants.
    comms::LoadShaderCache();
    comms::NamedBuffer vs, ps;
    // The request names LIGHT first, yet the result begins with FOG: the order of a request
    // affects neither the match nor the stored bytes.
    ASSERT_TRUE(comms::FindCachedShader("Shaders/A.hlsl", "#define LIGHT\r\n#define FOG\r\n", &vs, &ps));
    EXPECT_EQ(std::string(vs.Data(), vs.Size()), "#define FOG\r\n#define LIGHT\r\nvs body\n");
}

}  // namespace

namespace {

// Adds nothing to the fixture; it only gives the test below a suite name of its own.
class XboxShaderFiles : public ShaderFiles {};

TEST_F(XboxShaderFiles, QuotedTemplatesLoseTheirQuotes) {
    // This compiler takes the source first, the profile second and the output third, prefixed with
    // /Fo, which the script strips. A quote character left around either path would make cp use a
    // wrong name and the output checks fail.
    Put("Libs/PrecompileShaders/Xbox360.exe",
        "#!/bin/sh\n"
        "echo \"$#|$2\" >> \"$(dirname \"$0\")/calls.txt\"\n"
        "cp \"$1\" \"${3#/Fo}\"\n");
    chmod((root + "/Libs/PrecompileShaders/Xbox360.exe").c_str(), 0755);
    Put("my prog/Shaders/A.hlsl", "// Precompile\nNULL\n// Vertex shader\nvs\n// Pixel shader\nps\n");
    // The argument selects the target: 1 uses this compiler and the Xbox360 output folder, where 0
    // used PC for both.
    comms::PrecompileShaders(1);
    EXPECT_EQ(Get("Libs/PrecompileShaders/calls.txt"), "3|/Tvs_3_0\n3|/Tps_3_0\n");
    EXPECT_EQ(Get("my prog/Shaders/Xbox360/00000000.PS"), "ps\n");
    EXPECT_EQ(Get("my prog/Shaders/Xbox360/Cache.txt"), "Shaders\\A.hlsl\r\nNULL\r\n00000000\r\n\r\n");
}

}  // namespace
