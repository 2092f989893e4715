#pragma once
// A renderer fixture over a temporary program folder that tests write their
// shader sources into.

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "comms/core/cio.h"
#include "comms/render/shader_source.h"
#include "comms/render/vertexformat.h"
#include "platform/d3d9/d3dx9.h"
#include "tests/comms/render/dx/dx_fixture.h"

namespace dx_testing {

class ShaderFixture : public DXFixture {
protected:
    void SetUp() override {
        char dir[] = "/tmp/quil_dxshadersXXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        root = dir;
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(root.c_str()).text);
        comms::cIO::SetWriteFolder("");
        comms::ShaderCacheList().Reset();
        DXFixture::SetUp();
        comms::RegisterVertexFormats();
        d3d9::CompiledSources().clear();
    }
    void TearDown() override {
        DXFixture::TearDown();
        comms::render_hooks::Get() = comms::render_hooks::Table{};
        comms::ShaderCacheList().Reset();
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        std::system(("rm -rf '" + root + "'").c_str());
    }
    void Put(const std::string& rel, const std::string& text) {
        std::string path = root + "/" + rel;
        for (size_t i = root.size() + 1; (i = path.find('/', i)) != std::string::npos; ++i)
            mkdir(path.substr(0, i).c_str(), 0777);
        std::ofstream(path, std::ios::binary) << text;
    }
    void PutShader(const std::string& name, const std::string& text) { Put("Shaders/" + name + ".hlsl", text); }
    // A plain shader: position in, one colour out.
    void PutPlain(const std::string& name) {
        PutShader(name,
                  "// Vertex shader\nfloat4 main(float4 p : POSITION) : POSITION { return p; }\n"
                  "// Pixel shader\nfloat4 main() : COLOR { return 1; }\n");
    }

    std::string root, savedFolder, savedWrite;
};

}  // namespace dx_testing
