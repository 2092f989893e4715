#pragma once
// The interface font of a test: one Unicode font page whose printable ASCII
// glyphs all advance the same number of pixels, loaded through a renderer
// that knows the page's texture. While an object lives every interface text
// measures that width per character. For tests that link the application
// library.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/services/font_pages.h"
#include "comms/core/cio.h"
#include "comms/render/batches.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/temp_files.h"

namespace testing_support {

class InterfaceFont : public render_testing::RecordingRenderer {
public:
    explicit InterfaceFont(int advance) : saved_(comms::cIO::GetProgramFolder().text) {
        comms::RenderSystem::ResetForNewRenderer();
        folder_ = MakeTempDir("quil_font_");
        std::string records;
        // Printable ASCII and the interface's ellipsis character.
        for (int c : Codes()) {
            const uint8_t r[11] = {uint8_t(c), uint8_t(c >> 8), 0, 0, 0, 0, uint8_t(advance), 12, uint8_t(advance),
                                   0, 0};
            records.append(reinterpret_cast<const char*>(r), sizeof r);
        }
        PutFile(folder_, "Unicode/Font00.bf", records);
        comms::cIO::DefaultSource()->SetFolder(folder_.c_str());
        app::UnloadUnicodeFontPages();
        app::LoadUnicodeFontPages();
    }
    ~InterfaceFont() override {
        app::UnloadUnicodeFontPages();
        comms::cIO::DefaultSource()->SetFolder(saved_.c_str());
        RemoveTree(folder_);
        comms::RenderSystem::ResetForNewRenderer();
    }
    InterfaceFont(const InterfaceFont&) = delete;
    InterfaceFont& operator=(const InterfaceFont&) = delete;

    // The page texture loads; any other name loads as a 256 x 256 texture too.
    int GetTexture(const char* name) override {
        auto it = loaded_.find(name ? name : "");
        if (it != loaded_.end()) return it->second;
        return loaded_[name ? name : ""] = RecordingRenderer::GetTexture(name);
    }

private:
    static std::vector<int> Codes() {
        std::vector<int> codes;
        for (int c = 32; c < 127; ++c) codes.push_back(c);
        codes.push_back(0x85);
        return codes;
    }
    std::string saved_, folder_;
    std::map<std::string, int> loaded_;
};

}  // namespace testing_support
