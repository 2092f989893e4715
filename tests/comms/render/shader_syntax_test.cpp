// Every shader file the program ships, checked by a real compiler front end:
// glslang (glslangValidator, Debian package glslang-tools) reads each ".hlsl"
// stage with its HLSL front end and each ".glsl" stage with its GLSL front
// end, for every define set the program asks for, as the back ends assemble
// the stage text. The stand-in D3DX compiler and a software GL cannot be
// relied on to refuse what a real driver refuses.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/render/shader_source.h"
#include "platform/win32/shell.h"
#include "tests/support/temp_files.h"

namespace {

using comms::cStr;

// The define sets the program asks for, by file base name: the drawing
// primitives (ui_draw, gradients, fonts, grid, shapes), the batches, the
// start-up's warm-up list and the paint model's passes.
const std::map<std::string, std::vector<const char*>>& Variants() {
    static const std::map<std::string, std::vector<const char*>> v = {
        {"Colored", {""}},
        {"LinesPointsUI", {""}},
        {"RenderSystem", {"#define SCREEN_SPACE", "#define WORLD_SPACE"}},
        {"hud_smooth", {"#define SCREEN_SPACE"}},
        {"preview_fill", {"#define SCREEN_SPACE"}},
        {"hud2t", {"#define SCREEN_SPACE"}},
        {"Font", {""}},
        {"SolidUI", {""}},
        {"IconUI", {""}},
        {"DitherUI", {""}},
        {"RadialGradientUI", {"", "#define HORIZONTAL"}},
        {"TexturedUI",
         {"#define SRC_1D", "#define SRC_1D\n#define OVERRIDE_ALPHA", "#define SRC_2D",
          "#define SRC_2D\n#define ALPHA_CHANNEL_AS_COLOR", "#define SRC_2D\n#define OVERRIDE_ALPHA",
          "#define SRC_2D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR", "#define SRC_3D",
          "#define SRC_3D\n#define OVERRIDE_ALPHA", "#define SRC_3D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR",
          "#define SRC_CUBE", "#define SRC_CUBE\n#define OVERRIDE_ALPHA\n"}},
        // The paint model: the dirty-face passes and the view shaders.
        {"obj_render_color", {""}},
        {"obj_render_normals", {""}},
        {"obj_render_specular", {""}},
        {"obj_render_mrt", {""}},
        {"rt_copy", {"#define SCREEN_SPACE"}},
        {"obj_sel",
         {"#define VIEW_ALL", "#define VIEW_ALL\n#define VERT_NORMAL", "#define VIEW_ENV",
          "#define VIEW_ENV\n#define VERT_NORMAL", "#define VIEW_COLOR", "#define VIEW_RELIEF",
          "#define VIEW_RELIEF\n#define VERT_NORMAL", "#define VIEW_SPECULAR", "#define VIEW_SPECULAR\n#define VERT_NORMAL",
          "#define VIEW_ALL\n#define SHADOW", "#define VIEW_ALL\n#define VERT_NORMAL\n#define SHADOW"}},
        {"obj_tbn",
         {"#define VIEW_ALL", "#define VIEW_ENV", "#define VIEW_COLOR", "#define VIEW_RELIEF", "#define VIEW_SPECULAR",
          "#define VIEW_ALL\n#define SHADOW"}},
        {"shadow_sel", {""}},
        {"shadow_tbn", {""}},
        // Previews of polygon models in the voxel room.
        {"mpreview", {""}},
        {"skypreview", {""}},
        // The live material preview on the paint model.
        {"cupreview", {""}},
        // Voxel surfaces.
        {"mcubes", {"", "#define SHADOWS", "#define SHADOWS\n#define AOPASS"}},
        {"mcubes_color", {""}},
        {"mcubes_relief", {""}},
        {"mcubes_specular", {""}},
        {"mcubes_rt", {""}},
        {"mcubes_rto", {""}},
        {"shadowcast", {""}},
        {"mcubes_nrm", {"#define SCREEN_SPACE"}},
        {"Custom/Default/mcubes", {"", "#define SHADOWS", "#define SHADOWS\n#define AOPASS"}},
        // Pictures and glyphs over the view.
        {"hud", {"#define SCREEN_SPACE"}},
        {"text2", {"#define SCREEN_SPACE"}},
        // The texture editor's four views, of plain textures and of texel stores.
        {"tex_preview", {"#define SCREEN_SPACE", "#define SCREEN_SPACE\n#define FORDP"}},
        {"tex_preview_nrm", {"#define SCREEN_SPACE", "#define SCREEN_SPACE\n#define FORDP"}},
        {"tex_preview_alpha", {"#define SCREEN_SPACE", "#define SCREEN_SPACE\n#define FORDP"}},
        {"tex_preview_all", {"#define SCREEN_SPACE", "#define SCREEN_SPACE\n#define FORDP"}},
        // The pen's footprint, its material overlay, the colour picker.
        {"obj_preview_pen2", {"#define WORLD_SPACE", "#define SCREEN_SPACE"}},
        {"obj_preview_pen", {"#define SCREEN_SPACE"}},
        {"inrect", {"#define SCREEN_SPACE"}},
        // Paint tools: the rectangle transform and the picture along a curve.
        {"preview_rect", {"#define SCREEN_SPACE"}},
        {"draw_pic_over_curve", {"#define SCREEN_SPACE", "#define WORLD_SPACE"}},
        // The UV and retopology meshes, their view and the marker spheres.
        {"uv", {"#define WORLD_SPACE"}},
        {"wires", {"#define WORLD_SPACE"}},
        {"uvpreview", {""}},
        {"sphere", {""}},
        // Sketch walls, gizmo shapes, the render room's accumulation.
        {"shadowbox_realtime", {""}},
        {"raw", {""}},
        {"hud_smoothA", {"#define SCREEN_SPACE"}},
        {"hud_div", {"#define SCREEN_SPACE"}},
    };
    return v;
}

std::string Validator() { return win32::FindProgram("glslangValidator"); }

struct Verdict {
    bool accepted = false;
    std::string log;
};

// One stage through glslang: HLSL with entry point "main" (the HLSL front end
// runs only when it emits SPIR-V, which goes nowhere), GLSL as desktop GLSL
// 1.10 (no "#version" line, as the back end sends it).
Verdict Check(const std::string& folder, bool hlsl, bool vertex, const std::string& source) {
    const std::string file = folder + "/stage";
    testing_support::PutFile(folder, "stage", source);
    std::vector<std::string> argv{Validator(), "-S", vertex ? "vert" : "frag"};
    if (hlsl)
        argv.insert(argv.end(), {"-D", "-V", "-e", "main", "-o", "/dev/null"});
    else
        argv.push_back("-d");
    argv.push_back(file);
    Verdict v;
    int code = -1;
    if (!win32::RunAndCapture(argv, &v.log, &code)) v.log = "glslangValidator could not be started";
    v.accepted = code == 0;
    return v;
}

struct Stages {
    cStr vertex, pixel;
    int vertexLine = 1, pixelLine = 1;
};

class ShaderSyntax : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Validator().empty())
            << "glslangValidator is not installed; scripts/setup installs it (Debian package glslang-tools)";
        savedFolder = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
        work = testing_support::MakeTempDir("quil_glslang");
    }
    void TearDown() override {
        if (!savedFolder.empty()) comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        if (!work.empty()) testing_support::RemoveTree(work);
    }
    static Stages Split(const std::string& file) {
        Stages s;
        EXPECT_TRUE(comms::SplitShaderSource(("Shaders/" + file).c_str(), &s.vertex, &s.pixel, &s.vertexLine,
                                             &s.pixelLine))
            << file;
        return s;
    }
    static std::string Source(bool hlsl, const char* defines, int line, const cStr& text) {
        cStr d(defines);
        d.TrimLeft("\r\n");
        d.TrimRight("\r\n");
        if (hlsl) return comms::HlslStageSource(d, line, text).text;
        // The strings the OpenGL back end hands the compiler, in order.
        cStr strings[5];
        comms::GlslStageStrings(d, line, text, strings);
        std::string joined;
        for (const cStr& s : strings) joined += s.text;
        return joined;
    }
    std::string savedFolder, work;
};

TEST_F(ShaderSyntax, GlslangAcceptsEveryShippedVariant) {
    const std::string folder = std::string(QUIL_APP_DIR) + "/Shaders";
    std::vector<std::string> files;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 5 && (n.ends_with(".hlsl") || n.ends_with(".glsl"))) files.push_back(n);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u) << folder;
    // The installed custom surface shader, the fall-back of every custom one.
    files.push_back("Custom/Default/mcubes.glsl");
    files.push_back("Custom/Default/mcubes.hlsl");
    int checked = 0;
    for (const std::string& file : files) {
        const bool hlsl = file.ends_with(".hlsl");
        auto found = Variants().find(file.substr(0, file.size() - 5));
        if (found == Variants().end()) {
            ADD_FAILURE() << file << " ships but no define set of it is listed here: add the ones the program asks for";
            continue;
        }
        Stages s = Split(file);
        for (const char* defines : found->second) {
            for (bool vertex : {true, false}) {
                const std::string source =
                    Source(hlsl, defines, vertex ? s.vertexLine : s.pixelLine, vertex ? s.vertex : s.pixel);
                Verdict v = Check(work, hlsl, vertex, source);
                EXPECT_TRUE(v.accepted) << file << (vertex ? " vertex" : " pixel") << " stage, defines \"" << defines
                                        << "\":\n"
                                        << v.log;
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 2 * 40);
}

// The check has teeth: one deliberate slip in a copy of a shipped stage (a
// misspelt name, a missing semicolon) is refused by each front end, naming it.
TEST_F(ShaderSyntax, ACopyWithOneDeliberateErrorIsRejected) {
    struct Case {
        const char* file;
        const char* defines;
        bool vertex;
        const char* from;
        const char* to;
        const char* named;  // what the error log mentions
    } cases[] = {
        {"RenderSystem.hlsl", "#define SCREEN_SPACE", true, "return o;", "return oo;", "oo"},
        {"RenderSystem.hlsl", "#define WORLD_SPACE", false, "tex2D", "tex2Dx", "tex2Dx"},
        {"RenderSystem.glsl", "#define SCREEN_SPACE", true, "gl_Position", "gl_Positio", "gl_Positio"},
        {"TexturedUI.glsl", "#define SRC_2D", false, "gl_FragColor = c;", "gl_FragColor = c", "ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.from);
        const bool hlsl = std::string(c.file).ends_with(".hlsl");
        Stages s = Split(c.file);
        const std::string good = Source(hlsl, c.defines, c.vertex ? s.vertexLine : s.pixelLine,
                                        c.vertex ? s.vertex : s.pixel);
        ASSERT_TRUE(Check(work, hlsl, c.vertex, good).accepted);
        std::string bad = good;
        // The slip goes into the stage text, past the defines and the line directive.
        size_t at = bad.find(c.from, bad.find("#line"));
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, std::string(c.from).size(), c.to);
        Verdict v = Check(work, hlsl, c.vertex, bad);
        EXPECT_FALSE(v.accepted) << v.log;
        EXPECT_NE(v.log.find("ERROR"), std::string::npos) << v.log;
        EXPECT_NE(v.log.find(c.named), std::string::npos) << v.log;
    }
}

}  // namespace
