#include "platform/d3d9/d3dx9.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace d3d9;

struct Compiled {
    HRESULT result = D3DERR_INVALIDCALL;
    Buffer* code = nullptr;
    Buffer* errors = nullptr;
    ConstantTable* table = nullptr;
    ~Compiled() {
        if (code) code->Release();
        if (errors) errors->Release();
        if (table) table->Release();
    }
    std::string Error() const { return errors ? static_cast<const char*>(errors->GetBufferPointer()) : ""; }
};

void Compile(const std::string& src, const char* profile, Compiled& out) {
    out.result = D3DXCompileShader(src.data(), uint32_t(src.size()), nullptr, nullptr, "main", profile, 0, &out.code,
                                   &out.errors, &out.table);
}

TEST(StandInCompiler, PreprocessesAndFails) {
    struct Case {
        const char* source;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"float4 main() : COLOR { return 0; }", true, ""},
        {"#define A\n#ifdef A\nfloat4 main() { return 0; }\n#endif\n", true, ""},
        {"#ifdef A\nfloat4 main() { return 0; }\n#endif\n", false, "entrypoint"},
        {"#ifndef A\n#error need A\n#endif\nfloat4 main() {}", false, "#error need A"},
        {"#define B\n#if defined(B)\n#else\n#error no\n#endif\nvoid main() {}", true, ""},
        {"#if !defined(B)\n#error not B\n#endif\nvoid main() {}", false, "not B"},
        {"void main() { {", false, "unbalanced"},
        {"#ifdef X\nvoid main() {}", false, "unterminated"},
        {"// main() in a comment only\nvoid other() {}", false, "entrypoint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Compiled r;
        Compile(c.source, "ps_3_0", r);
        EXPECT_EQ(r.result == D3D_OK, c.ok);
        EXPECT_EQ(r.code != nullptr, c.ok);
        if (!c.ok) {
            EXPECT_NE(r.Error().find(c.error), std::string::npos) << r.Error();
        }
    }
    Compiled bad;
    Compile("void main() {}", "ps_2_0", bad);
    EXPECT_NE(bad.result, D3D_OK);
}

TEST(StandInCompiler, ReadsConstantsWithRegisters) {
    Compiled r;
    Compile(
        "struct VS_IN { float4 pos : POSITION; };\n"
        "float4x4 g_WorldMatrix;\n"
        "float4 g_Color : register(c0);\n"
        "uniform float g_Array[3];\n"
        "static float notAConstant = 1;\n"
        "sampler2D s_Tex : register(s3);\n"
        "samplerCUBE s_Env;\n"
        "float4 helper(float4 x) { return x; }\n"
        "float4 main(VS_IN i) : POSITION { float4 local = 0; return mul(i.pos, g_WorldMatrix) + g_Color; }\n",
        "vs_3_0", r);
    ASSERT_EQ(r.result, D3D_OK) << r.Error();
    ConstantTableDesc desc;
    r.table->GetDesc(&desc);
    ASSERT_EQ(desc.constants, 5u);
    struct Want {
        const char* name;
        ParameterType type;
        uint32_t reg, count;
    };
    const Want want[] = {{"g_WorldMatrix", PT_FLOAT, 1, 4}, {"g_Color", PT_FLOAT, 0, 1}, {"g_Array", PT_FLOAT, 5, 3},
                         {"s_Tex", PT_SAMPLER2D, 3, 1},     {"s_Env", PT_SAMPLERCUBE, 0, 1}};
    for (uint32_t i = 0; i < 5; ++i) {
        ConstantDesc d;
        ASSERT_EQ(r.table->GetConstantDesc(r.table->GetConstant(nullptr, i), &d, nullptr), D3D_OK);
        EXPECT_STREQ(d.name, want[i].name);
        EXPECT_EQ(d.type, want[i].type);
        EXPECT_EQ(d.registerIndex, want[i].reg) << d.name;
        EXPECT_EQ(d.registerCount, want[i].count) << d.name;
    }
    // The blob carries the same table; a cut or foreign blob is refused.
    const auto* code = static_cast<const uint32_t*>(r.code->GetBufferPointer());
    ConstantTable* again = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTableSized(code, r.code->GetBufferSize(), &again), D3D_OK);
    EXPECT_NE(again->Find("g_Array"), nullptr);
    float m[16] = {1};
    EXPECT_EQ(again->SetMatrix(nullptr, again->GetConstantByName(nullptr, "g_WorldMatrix"), m), D3D_OK);
    EXPECT_EQ(again->Find("g_WorldMatrix")->values.size(), 16u);
    EXPECT_NE(again->SetFloat(nullptr, nullptr, 1), D3D_OK);
    again->Release();
    EXPECT_TRUE(IsShaderBlob(code, r.code->GetBufferSize(), 0));
    EXPECT_FALSE(IsShaderBlob(code, r.code->GetBufferSize(), 1));
    EXPECT_FALSE(IsShaderBlob(code, r.code->GetBufferSize() - 8, 0));
    ConstantTable* none = nullptr;
    EXPECT_NE(D3DXGetShaderConstantTableSized(code, 12, &none), D3D_OK);
    const char foreign[] = "DXBC not ours at all, just bytes";
    EXPECT_FALSE(IsShaderBlob(foreign, sizeof foreign, 0));
}

}  // namespace
