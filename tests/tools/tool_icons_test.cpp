// The pictures of the tools column: every tool a room lists shows a cell of
// the shipped icon sheet that holds a picture, and no two tools of one room
// look alike, so that a person tells them apart without hovering.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/register_tools.h"
#include "paint/tools/tool_registry.h"
#include "scene/faces/ptex_occupancy.h"
#include "scene/model/paint_scene.h"
#include "tests/support/user_data_folder.h"

namespace {

using comms::cImage;

constexpr int kCell = 32;

struct Listed {
    std::string name;
    int index;
};

// The tools of each room as the registry holds them after start-up.
std::map<std::string, std::vector<Listed>> ToolsByRoom() {
    std::map<std::string, std::vector<Listed>> rooms;
    for (int i = 0; i < paint::ToolCount(); ++i) {
        paint::BasicTool* tool = paint::ToolAt(i);
        if (!tool || !tool->IsListed()) continue;
        const char* room = tool->GetRoomName();
        const char* key = tool->GetNameKey();
        rooms[room ? room : ""].push_back({key && *key ? key : tool->name.c_str(), tool->GetIcon().index});
    }
    return rooms;
}

// Which pixels of a cell are drawn (alpha above one half), row by row from
// the top.
std::vector<bool> CellMask(const cImage& sheet, int cell) {
    const int columns = sheet.width / kCell;
    const int x0 = (cell % columns) * kCell, y0 = (cell / columns) * kCell;
    std::vector<bool> mask(kCell * kCell);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const int row = sheet.height - 1 - (y0 + y);  // the image keeps its bottom row first
            mask[size_t(y * kCell + x)] = sheet.data[(size_t(row) * size_t(sheet.width) + size_t(x0 + x)) * 4 + 3] > 127;
        }
    return mask;
}

// The share of the two pictures' drawn pixels that only one of them draws.
double Difference(const std::vector<bool>& a, const std::vector<bool>& b) {
    int either = 0, one = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        either += a[i] || b[i];
        one += a[i] != b[i];
    }
    return either ? double(one) / either : 0.0;
}

// A model of one vertex on a Ptex plane: the tools that only such a model
// lists join their rooms' columns.
void OnePtexVertex(scene::PaintScene& s) {
    s.Clear(true);
    auto* target = new scene::MRenderTarget();
    target->rtSizeX = target->rtSizeY = 64;
    target->PtexOccupancy = new scene::PtexPlaneOccupancy(64, 64);
    s.RenderTargets.Add(target);
    s.Vertices.Add(scene::SceneVertex{});
}

TEST(ToolIcons, EveryToolOfARoomShowsAPictureOfItsOwn) {
    testing_support::TempUserDataFolder userData;
    paint::RegisterAllTools();
    OnePtexVertex(scene::AppScene);
    const auto rooms = ToolsByRoom();
    scene::AppScene.Clear(true);
    ASSERT_GE(rooms.count("Paint"), 1u);
    const std::vector<Listed>& paintRoom = rooms.at("Paint");
    ASSERT_GE(paintRoom.size(), 20u);
    for (const char* key : {"SYMM_TOOL", "PTEX_RESOLUTION"})
        EXPECT_TRUE(std::any_of(paintRoom.begin(), paintRoom.end(), [&](const Listed& t) { return t.name == key; }))
            << key;
    for (const char* file : {"textures/light/baseicons.tga", "textures/dark/baseicons.tga"}) {
        cImage sheet;
        ASSERT_TRUE(comms::cIO::LoadImage(file, sheet)) << file;
        ASSERT_EQ(sheet.format, cImage::Rgba8) << file;
        const int cells = (sheet.width / kCell) * (sheet.height / kCell);
        for (const auto& [room, tools] : rooms) {
            std::vector<std::vector<bool>> masks;
            for (const Listed& tool : tools) {
                ASSERT_GE(tool.index, 0) << tool.name;
                ASSERT_LT(tool.index, cells) << tool.name;
                masks.push_back(CellMask(sheet, tool.index));
                // A picture a person sees at 24 pixels: a fair part of the
                // cell drawn.
                const int drawn = int(std::count(masks.back().begin(), masks.back().end(), true));
                EXPECT_GE(drawn, 80) << file << " " << room << " " << tool.name << " cell " << tool.index;
            }
            for (size_t i = 0; i < tools.size(); ++i)
                for (size_t j = i + 1; j < tools.size(); ++j)
                    EXPECT_GE(Difference(masks[i], masks[j]), 0.3)
                        << file << " " << room << ": " << tools[i].name << " (cell " << tools[i].index << ") and "
                        << tools[j].name << " (cell " << tools[j].index << ") look alike";
        }
    }
}

}  // namespace
