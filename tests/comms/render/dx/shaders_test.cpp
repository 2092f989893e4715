/*
 * Exercises the renderer's shader handling from source text to device state. A test writes an HLSL
 * text with PutShader or PutPlain, asks GetShader for a handle, and then compares three views of
 * the result: the record in G().shaders, the sources the d3d9 layer was asked to compile, and the
 * constants and shaders the device ends up holding. Handles index G().shaders, so they are valid
 * only until DeleteShader, after which the slot can be given to another shader. Standard constants
 * are filled by SetShader from the camera, viewport and world state, so that state has to be in
 * place before the shader is made current.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "tests/comms/render/dx/shader_files.h"

namespace {

using namespace comms;
using dx_testing::LogHas;

// Adds nothing to the fixture; the separate name only groups these tests.
class Shaders : public dx_testing::ShaderFixture {};

// One text that holds the cases the first test needs: a precompile block ahead of the stages,
// g_Color declared in both stages at different registers, a sampler in the vertex stage that must
// not be listed, and a pixel sampler pinned to s3. The registers checked below follow from the
// declaration order, so moving a declaration changes the expected numbers.
const char kShared[] =
    "// Precompile\nNULL\n"
    "// Vertex shader\n"
    "float4x4 g_WorldMatrix;\n"
    "float4 g_Color;\n"
    "sampler2D s_VertexTex;\n"
    "float4 main(float4 p : POSITION) : POSITION { return mul(p, g_WorldMatrix) * g_Color; }\n"
    "// Fragment shader\n"
    "float g_Fade;\n"
    "float4 g_Color;\n"
    "float g_TimeSec;\n"
    "sampler2D s_Sampler0 : register(s3);\n"
    "float4 main() : COLOR { return g_Color * g_Fade; }\n";

// Follows one shader through its whole life: compile, merge of the two stages' constant tables,
// lookup by name, and writes through the merged index.
TEST_F(Shaders, ConstantsAreSortedAcrossTheStages) {
    PutShader("Shared", kShared);
    const int h = renderer->GetShader("Shared", VF_PosColor, "#define FOO\r\n");
    ASSERT_GE(h, 0);
    const dx::ShaderRecord& r = G().shaders[h];
    EXPECT_STREQ(r.defines.text, "#define FOO");
    EXPECT_STREQ(r.sourcePath.text, "Shaders/Shared.hlsl");
    // Stages compile with the defines and a line directive naming the file line.
    ASSERT_EQ(d3d9::CompiledSources().size(), 2u);
    // rfind with position 0 is a prefix test, so only the start of each compiled text is fixed.
    // The define was passed with a CR LF end and shows up here with a single newline, which means
    // the line end is trimmed and then added back uniformly.
    EXPECT_EQ(d3d9::CompiledSources()[0].rfind("#define FOO\n#line 5\nfloat4x4 g_WorldMatrix;", 0), 0u);
    EXPECT_EQ(d3d9::CompiledSources()[1].rfind("#define FOO\n#line 10\nfloat g_Fade;", 0), 0u);

    // g_Color is one entry with both registers; the world matrix is standard.
    ASSERT_EQ(r.constants.count, 2);
    const int color = renderer->GetShaderConstant(h, "g_Color");
    ASSERT_GE(color, 0);
    // In the vertex stage the 4x4 matrix fills registers 0 to 3, which puts g_Color at 4. In the
    // pixel stage the scalar g_Fade takes register 0, so g_Color is at 1.
    EXPECT_EQ(r.constants[color].vertexRegister, 4);
    EXPECT_EQ(r.constants[color].pixelRegister, 1);
    // A register of -1 marks a stage that does not declare the constant.
    EXPECT_EQ(r.constants[renderer->GetShaderConstant(h, "g_Fade")].vertexRegister, -1);
    // Standard constants are kept out of the settable list, so asking for one fails just like an
    // empty name or a handle out of range.
    EXPECT_EQ(renderer->GetShaderConstant(h, "g_WorldMatrix"), -1);
    EXPECT_EQ(renderer->GetShaderConstant(h, ""), -1);
    EXPECT_EQ(renderer->GetShaderConstant(99, "g_Color"), -1);
    // The two names missing from the settable list, g_WorldMatrix and g_TimeSec, are held here
    // instead.
    ASSERT_EQ(r.standards.count, 2);
    EXPECT_EQ(r.standards[0].standard, 4);
    EXPECT_EQ(r.standards[1].standard, 15);

    // Only pixel samplers, on their own registers.
    EXPECT_EQ(renderer->GetShaderSampler(h, "s_VertexTex"), -1);
    const int s = renderer->GetShaderSampler(h, "s_Sampler0");
    ASSERT_EQ(s, 0);
    // The sampler's index in the list (0) and its hardware unit (3) are separate numbers; callers
    // pass the index and the record maps it to the unit.
    EXPECT_EQ(r.samplerUnits[s], 3);

    // Making the shader current also uploads its standard constants, here an identity world matrix
    // and one write of the time.
    renderer->SetShader(h);
    EXPECT_EQ(Device()->CurrentVertexShader(), r.vertexShader);
    EXPECT_EQ(Device()->CurrentVertexShader() != nullptr, true);
    const d3d9::ConstantRecord* world = r.vertexTable->Find("g_WorldMatrix");
    ASSERT_EQ(world->values.size(), 16u);
    EXPECT_EQ(world->values[0], 1.0f);
    EXPECT_EQ(world->values[1], 0.0f);
    EXPECT_EQ(r.pixelTable->Find("g_TimeSec")->sets, 1);

    const float c4[4] = {1, 2, 3, 4};
    // A single index writes to both stages, because the merged entry carries a register for each.
    renderer->SetConstantFloat4(color, c4);
    EXPECT_EQ(r.vertexTable->Find("g_Color")->values, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(r.pixelTable->Find("g_Color")->values, (std::vector<float>{1, 2, 3, 4}));
    const cVec2 two[2] = {cVec2(5, 6), cVec2(7, 8)};
    // Constant registers are four floats wide, so each cVec2 is padded with 0 and 1: (5, 6) is
    // sent as 5, 6, 0, 1. A cVec3 below gets only the final 1.
    renderer->SetConstantFloat2Array(color, two, 2);
    EXPECT_EQ(r.pixelTable->Find("g_Color")->values, (std::vector<float>{5, 6, 0, 1, 7, 8, 0, 1}));
    const cVec3 v3(1, 2, 3);
    renderer->SetConstantFloat3(color, &v3);
    EXPECT_EQ(r.vertexTable->Find("g_Color")->values, (std::vector<float>{1, 2, 3, 1}));
    // Taken before the two calls that have to be ignored; an equal total afterwards proves that
    // neither reached the pixel table.
    const int sets = r.pixelTable->TotalSets();
    renderer->SetConstantFloat(7, 1.0f);  // not an index of the list
    renderer->SetShader(-1);
    renderer->SetConstantFloat4(color, c4);  // no current shader
    EXPECT_EQ(r.pixelTable->TotalSets(), sets);
    EXPECT_EQ(Device()->CurrentVertexShader(), nullptr);
}

// The lookup key is name, vertex format and defines. Only the name is compared without regard to
// case; a difference in either of the others yields a separate shader.
TEST_F(Shaders, LookupMatchesNameCaseFormatAndExactDefines) {
    PutPlain("Plain");
    const int a = renderer->GetShader("Plain", VF_PosColor, "#define A");
    ASSERT_GE(a, 0);
    EXPECT_EQ(renderer->GetShader("PLAIN", VF_PosColor, "#define A"), a);
    const int b = renderer->GetShader("Plain", VF_PosColor, "#define B");
    EXPECT_NE(b, a);
    EXPECT_NE(renderer->GetShader("Plain", VF_PosTex, "#define A"), a);
    // The stored text lost its line end, so asking with it compiles again.
    const int c = renderer->GetShader("Plain", VF_PosColor, "#define A\r\n");
    EXPECT_NE(c, a);
    // An unknown format, an empty name and a missing file all answer -1, and the missing file is
    // also logged under its full path.
    EXPECT_EQ(renderer->GetShader("Plain", 99, ""), -1);
    EXPECT_EQ(renderer->GetShader("", VF_PosColor, ""), -1);
    EXPECT_EQ(renderer->GetShader("Missing", VF_PosColor, ""), -1);
    EXPECT_TRUE(LogHas("Can't load file \"Shaders/Missing.hlsl\""));

    // Deleting the current shader frees its handle for the next one.
    renderer->SetShader(b);
    renderer->DeleteShader(b);
    EXPECT_EQ(Device()->CurrentVertexShader(), nullptr);
    PutShader("Other",
              "// Vertex shader\nfloat4 g_K;\nfloat4 main() : POSITION { return g_K; }\n"
              "// Pixel shader\nfloat4 main() : COLOR { return 0; }\n");
    // The new shader receives b's old handle. That makes the following SetShader a real check: if
    // deletion had left b recorded as current, the equal number could be mistaken for no change.
    const int o = renderer->GetShader("Other", VF_PosColor, nullptr);
    EXPECT_EQ(o, b);
    renderer->SetShader(o);
    EXPECT_EQ(Device()->CurrentVertexShader(), G().shaders[o].vertexShader);
    EXPECT_EQ(renderer->GetShaderConstant(o, "g_K"), 0);
}

// The vertex stage of BadPixel is valid and the pixel stage is not, so the failure comes when one
// stage may already have an object that has to be released.
TEST_F(Shaders, CompileFailuresLeaveNothingBehind) {
    PutShader("BadPixel",
              "// Vertex shader\nfloat4 main() : POSITION { return 0; }\n"
              "// Pixel shader\n#error broken pixel stage\nfloat4 main() : COLOR { return 0; }\n");
    EXPECT_EQ(renderer->GetShader("BadPixel", VF_PosColor, ""), -1);
    EXPECT_TRUE(LogHas("broken pixel stage"));
    PutShader("NoMarker", "float4 main() : COLOR { return 0; }\n");
    EXPECT_EQ(renderer->GetShader("NoMarker", VF_PosColor, ""), -1);
    EXPECT_TRUE(LogHas("No vertex shader found."));
    // A failed load takes up no slot, so the list is still empty after both attempts.
    EXPECT_EQ(G().shaders.count, 0);
    // The fixture checks that no device object outlives the renderer.
}

// Five shaders are used so that the broken one, S2, has neighbours on both sides: a failure in the
// middle must not stop the rest or shift their handles.
TEST_F(Shaders, ReloadKeepsBrokenShadersForALaterFix) {
    std::vector<int> handles;
    for (int i = 0; i < 5; ++i) {
        PutPlain("S" + std::to_string(i));
        handles.push_back(renderer->GetShader(("S" + std::to_string(i)).c_str(), VF_PosColor, ""));
        ASSERT_GE(handles.back(), 0);
    }
    renderer->SetShader(handles[0]);
    PutShader("S2", "// Vertex shader\nfloat4 main( {\n// Pixel shader\nfloat4 main() : COLOR { return 0; }\n");
    // Drops the messages of the initial loads, so the text found below comes from the reload.
    dx_testing::g_log.clear();
    renderer->ReloadShaders();
    // The count covers the broken shader too: it is 5 although only four compile.
    EXPECT_TRUE(LogHas("Reloaded 5 Shaders."));
    // Reloading leaves no shader current, so a caller has to set its shader again afterwards.
    EXPECT_EQ(G().currentShader, -1);
    renderer->SetShader(handles[2]);
    // The handle of a broken shader stays reserved, but setting it results in no current shader.
    EXPECT_EQ(G().currentShader, -1);
    renderer->SetShader(handles[3]);
    EXPECT_EQ(G().currentShader, handles[3]);

    PutPlain("S2");
    renderer->ReloadShaders();
    renderer->SetShader(handles[2]);
    EXPECT_EQ(G().currentShader, handles[2]);
    // The repaired shader is found under its old handle, so handles kept by callers survive a
    // failed reload.
    EXPECT_EQ(renderer->GetShader("s2", VF_PosColor, ""), handles[2]);
}

TEST_F(Shaders, PrecompiledByteCodeIsUsedAndCheckedFirst) {
    PutShader("Cached", kShared);
    // Byte code as the compiler would have written it, under the cache name.
    auto blob = [](const char* text, const char* profile) {
        d3d9::Buffer* code = nullptr;
        d3d9::D3DXCompileShader(text, uint32_t(strlen(text)), nullptr, nullptr, "main", profile, 0, &code, nullptr,
                                nullptr);
        // The bytes are copied into the string before Release gives up the buffer. The text passed
        // in has to compile, as the buffer is read directly.
        std::string bytes(static_cast<const char*>(code->GetBufferPointer()), code->GetBufferSize());
        code->Release();
        return bytes;
    };
    // The entry ties a source path and its defines to the base name of the byte-code files,
    // 00000000. NULL in the defines line matches a request with empty defines.
    Put("Shaders/PC/Cache.txt", "Shaders\\Cached.hlsl\r\nNULL\r\n00000000\r\n\r\n");
    Put("Shaders/PC/00000000.VS", blob("float4 g_Pre;\nfloat4 main() : POSITION { return g_Pre; }", "vs_3_0"));
    Put("Shaders/PC/00000000.PS", blob("float4 main() : COLOR { return 0; }", "ps_3_0"));
    LoadShaderCache();
    // Cleared after the byte code was made, so an empty list below proves that GetShader itself
    // compiled nothing.
    d3d9::CompiledSources().clear();
    const int h = renderer->GetShader("Cached", VF_PosColor, "");
    ASSERT_GE(h, 0);
    EXPECT_TRUE(d3d9::CompiledSources().empty());
    // g_Pre exists only in the byte code and not in kShared, so finding it shows which of the two
    // was loaded.
    EXPECT_EQ(renderer->GetShaderConstant(h, "g_Pre"), 0);

    // A cut byte-code file is passed over and the source compiled.
    renderer->DeleteShader(h);
    Put("Shaders/PC/00000000.PS", "QXSB");
    const int again = renderer->GetShader("Cached", VF_PosColor, "");
    ASSERT_GE(again, 0);
    // Both stages are compiled from source although only the pixel file was cut; the intact vertex
    // byte code is not mixed with a compiled pixel stage.
    EXPECT_EQ(d3d9::CompiledSources().size(), 2u);
    EXPECT_EQ(renderer->GetShaderConstant(again, "g_Pre"), -1);
    EXPECT_GE(renderer->GetShaderConstant(again, "g_Fade"), 0);
}

TEST_F(Shaders, RequestsGoToTheRecorderAndCamerasFeedTheStandardConstants) {
    // Static, so the lambda can use it without a capture; it therefore outlives one run of the
    // test and is cleared first.
    static std::vector<std::string> requests;
    requests.clear();
    render_hooks::Get().logShaderRequest = [](const char* name, int, const char* defines) {
        requests.push_back(std::string(name) + "|" + (defines ? defines : "null"));
    };
    render_hooks::Get().getCameraValues = [](render_hooks::CameraValues* v) {
        v->viewProjection.m[0] = 2;
        v->viewerPos = cVec4(1, 2, 3, 0);
    };
    PutShader("Std",
              "// Vertex shader\nfloat4x4 g_WorldViewProjectionMatrix;\nfloat4 g_ViewerPos;\n"
              "float4 main() : POSITION { return g_ViewerPos; }\n"
              "// Pixel shader\nfloat3x3 g_NormalMatrix;\nfloat g_ViewportWidth;\nfloat4 main() : COLOR { return 0; }\n");
    const int h = renderer->GetShader("Std", VF_PosColor, nullptr);
    renderer->GetShader("Std", VF_PosColor, nullptr);
    // Two identical requests give one entry, so a request answered from the loaded shaders is not
    // recorded again.
    EXPECT_EQ(requests, (std::vector<std::string>{"Std|null"}));
    const cBounds2 rect(0, 0, 320, 200);
    // Set ahead of SetShader, which reads the viewport when it fills g_ViewportWidth.
    renderer->SetViewport(&rect);
    renderer->SetShader(h);
    const dx::ShaderRecord& r = G().shaders[h];
    EXPECT_EQ(r.vertexTable->Find("g_WorldViewProjectionMatrix")->values[0], 2.0f);
    // The hook supplied w = 0, yet the shader receives 1.
    EXPECT_EQ(r.vertexTable->Find("g_ViewerPos")->values, (std::vector<float>{1, 2, 3, 1}));
    // A float3x3 is sent as nine values, not as a padded 4x4.
    EXPECT_EQ(r.pixelTable->Find("g_NormalMatrix")->values.size(), 9u);
    EXPECT_EQ(r.pixelTable->Find("g_ViewportWidth")->values[0], 320.0f);
}

// The viewer position of the current camera: its eye for a perspective camera;
// for an orthographic one a point far behind it along its view axis, so that
// every surface sees the same viewing direction. The screen matrix maps device
// coordinates to the viewport's pixels whatever the camera.
TEST_F(Shaders, ViewerPositionFollowsTheCameraKind) {
    PutShader("Eye",
              "// Vertex shader\nfloat4 g_ViewerPos;\nfloat4x4 g_ScreenMatrix;\nfloat4x4 g_ScreenMatrixInverse;\n"
              "float4 main() : POSITION { return g_ViewerPos; }\n"
              "// Pixel shader\nfloat4 main() : COLOR { return 0; }\n");
    const int h = renderer->GetShader("Eye", VF_PosColor, nullptr);
    ASSERT_GE(h, 0);
    struct Case {
        bool orthographic;
        std::vector<float> expected;
    };
    // The camera sits at (1, 2, 3) looking at (1, 2, -7): its view axis is -z.
    const Case cases[] = {{false, {1, 2, 3, 1}}, {true, {0, 0, 1e8f, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orthographic ? "orthographic" : "perspective");
        cViewer camera;
        const float viewport[4] = {0, 0, 320, 200};
        camera.SetLookAt(cVec3(1, 2, 3), cVec3(1, 2, -7), 60, viewport, 0.1f, 100);
        camera.params.orthographic = c.orthographic;
        // Run after the orthographic flag changes, so the camera's derived values match the kind
        // under test.
        camera.UpdateCamera();
        cRender::SetCurrentCamera(&camera);
        // The earlier pass leaves h current. Dropping it first makes the next call a change of
        // shader, which has to feed the constants from the new camera.
        renderer->SetShader(-1);
        renderer->SetShader(h);
        const std::vector<float>& got = G().shaders[h].vertexTable->Find("g_ViewerPos")->values;
        ASSERT_EQ(got.size(), 4u);
        // The tolerance grows with the expected value: 0.004 for 3, about 100000 for 1e8, but only
        // 0.001 for 0. In the orthographic case x and y must thus be almost 0, so the camera's own
        // 1 and 2 must not show up in them.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-3f * (1 + std::fabs(c.expected[i])));
        // Viewport 320 x 200 at the origin: x and y scaled by half the size
        // and moved to the centre; z and w kept.
        const std::vector<float> screen = {160, 0, 0, 0, 0, 100, 0, 0, 0, 0, 1, 0, 160, 100, 0, 1};
        // Points are row vectors with the translation in the last row. Device (1, 1) goes to 160 +
        // 160 = 320 and 100 + 100 = 200, and the inverse takes that back to 320 / 160 - 1 = 1 and
        // 200 / 100 - 1 = 1.
        const std::vector<float> inverse = {1 / 160.0f, 0, 0, 0, 0, 1 / 100.0f, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
        const std::vector<float>& s = G().shaders[h].vertexTable->Find("g_ScreenMatrix")->values;
        const std::vector<float>& si = G().shaders[h].vertexTable->Find("g_ScreenMatrixInverse")->values;
        ASSERT_EQ(s.size(), 16u);
        ASSERT_EQ(si.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(s[i], screen[i], 1e-4f) << i;
            EXPECT_NEAR(si[i], inverse[i], 1e-6f) << i;
        }
        // The camera is local to this pass, so the renderer must let go of its address before it
        // is destroyed.
        cRender::SetCurrentCamera(nullptr);
    }
}

}  // namespace
