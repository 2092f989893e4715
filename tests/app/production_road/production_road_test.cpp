// The road from a sculpture to a game model, as an artist takes it in the
// real program under a display server, through the program's own commands:
// the start menu's "Voxel sculpting" tile, a Grow stroke that raises a ridge
// across the start sphere, the volume layer's "Auto-retopology ›
// Quadrangulate" with the method the option chooses at a count of quads,
// "Mark seams" with "Automatic seams", "Unwrap" and "Pack", "Retopo › Merge
// with normal map" (the bake), a stroke of a colour of three different
// channels in the Paint room, and "File › Export the model..." to OBJ and to
// FBX. Each product is measured against a truth of its own: the quads
// against the volume's own surface (on it, closed, about as many as asked),
// the layout by rasterising it (no texel under two faces), the normal map
// where the ridge was raised (tilted there, flat elsewhere, its green the
// way the model file says), the painted texel at its place in the exported
// colour map (in the OBJ's and in the FBX's). The files are read by hand
// from their formats' definitions (OBJ and MTL text, TGA bytes) and, for
// the FBX, by the scene kit the program reads FBX with.
//
// Once more by real X events to the program in a display server of the
// test's own: in the retopology room, "Points/faces", four points clicked on
// the sphere and a right click inside them make a quad.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "comms/core/cio.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/frame_tools.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/tool/retopo_room_tool.h"
#include "scene/model/paint_scene.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/app/road/x_session.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/commands/color_picker.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/core/volume.h"

namespace {

using comms::cVec2;
using comms::cVec3;
using road::Post;
using road::Script;
using road::Shot;

// ---------------------------------------------------------------- widgets

// Shown: the widget and every widget it lies in (a closed menu's items are
// visible themselves, in a drop-down that is not).
bool Live(const ui::BaseWidget* w) {
    if (!w || w->Width <= 0 || w->Height <= 0) return false;
    for (const ui::BaseWidget* p = w; p; p = p->GetParentWidget())
        if (p->Dead || !p->IsVisible()) return false;
    return true;
}

ui::BaseWidget* FindShown(const std::function<bool(ui::BaseWidget*)>& want, ui::BaseWidget* root = nullptr);

// A shown widget of that name (of several of one name, the one shown).
ui::BaseWidget* Shown(const std::string& name) {
    return FindShown([&](ui::BaseWidget* w) { return w->Name == name; });
}

// The first shown widget under root (the interface and every top-level
// widget when null) that satisfies `want`.
ui::BaseWidget* FindShown(const std::function<bool(ui::BaseWidget*)>& want, ui::BaseWidget* root) {
    if (!root) {
        if (ui::BaseWidget* w = FindShown(want, ui::InterfaceRoot())) return w;
        for (ui::BaseWidget* top : ui::TopLevelWidgets())
            if (ui::BaseWidget* w = FindShown(want, top)) return w;
        return nullptr;
    }
    if (root->Dead) return nullptr;
    if (Live(root) && want(root)) return root;
    for (ui::BaseWidget* c : root->Children)
        if (ui::BaseWidget* w = c ? FindShown(want, c) : nullptr) return w;
    return nullptr;
}

// A room's tab: its caption in the row of tabs above the tools.
ui::BaseWidget* RoomTab(const char* key) {
    const std::string caption = ui::GetLocalizedText(key);
    return FindShown([&](ui::BaseWidget* c) {
        auto* t = dynamic_cast<ui::TextWidget*>(c);
        ui::BaseWidget* p = c->GetParentWidget();
        return t && t->Text == caption && p && p->FindChild("ToolsColumn", false);
    });
}

// An entry of the tools column (a mode or a command of the current tool)
// by its key: named after its caption.
ui::BaseWidget* ToolEntry(const char* text) {
    const std::string key = ui::GetLocalizedText(text);
    return FindShown([&](ui::BaseWidget* c) {
        const std::string& n = c->Name;
        return n.rfind("$[Page", 0) == 0 && n.size() > key.size() && n.compare(n.size() - key.size(), key.size(), key) == 0 &&
               n[n.size() - key.size() - 1] == ']';
    });
}

// The row of the volume layer in the layers panel.
ui::BaseWidget* VolumeRow() {
    return FindShown([](ui::BaseWidget* c) { return c->Name == "$VoxTreeBranch::Root"; });
}

// The title of the menu of the menu bar that holds the item of that name.
ui::BaseWidget* MenuTitleOf(const char* item) {
    ui::BaseWidget* w = script::FindWidgetByName(item);
    ui::BaseWidget* menu = w ? w->GetParentWidget() : nullptr;
    ui::BaseWidget* title = menu ? menu->GetParentWidget() : nullptr;
    return Live(title) ? title : nullptr;
}

// The first button of the wizard's open step panel.
ui::BaseWidget* StepButton() {
    for (ui::BaseWidget* top : ui::TopLevelWidgets())
        if (ui::BaseWidget* b = top->FindChild("$DialogButton#1", false))
            if (Live(b)) return b;
    return nullptr;
}

bool RetopoToolActive() {
    return paint::GetActiveTool() == static_cast<paint::BasicTool*>(&retopo::GlobalRetopoTool());
}

bool SurfaceShown() { return voxel::CurrentVolume && voxel::CurrentVolume->blockMeshes.NodesInUse() > 0; }

// Clicks the widget `find` gives once it stands still, as a person does,
// and waits for `done` (see road::ClickUntil).
void Click(Script& s, const char* what, std::function<ui::BaseWidget*()> find, std::function<bool()> done) {
    s.Do([what] { std::fprintf(stderr, "road: %s\n", what); });
    road::ClickUntil(s, std::move(find), [] { return !ui::Dialog().DialogOpen; }, std::move(done));
}

// A command of a sub-menu of the volume layer's pop-up, as a person picks
// it: a right click on the layer's row opens the pop-up, the pointer rests
// on the sub-menu's title until its items show, then the item is clicked.
// Whatever closed on the way (a slow frame lets a menu close behind the
// pointer) is opened again, one move every second and a half, until `done`.
void PickFromLayerMenu(Script& s, const char* title, const char* item, std::function<bool()> done) {
    s.Do([item] { std::fprintf(stderr, "road: %s\n", item); });
    struct State {
        std::chrono::steady_clock::time_point last{};
        int pressed = 0;  // 1: the button went down at the item last frame
        int at[2] = {0, 0};
    };
    auto st = std::make_shared<State>();
    const std::string titleName = title, itemName = item;
    s.Until([st, titleName, itemName, done] {
        if (st->pressed) {
            st->pressed = 0;
            Post(win32::WM_LBUTTONUP, 0, st->at[0], st->at[1]);
            return false;
        }
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - st->last < std::chrono::milliseconds(1500) || ui::Dialog().DialogOpen) return false;
        st->last = now;
        auto middle = [st](ui::BaseWidget* w) {
            st->at[0] = int(w->ScreenX + w->Width / 2), st->at[1] = int(w->ScreenY + w->Height / 2);
        };
        if (ui::BaseWidget* w = Shown(itemName)) {
            middle(w);
            Post(win32::WM_MOUSEMOVE, 0, st->at[0], st->at[1]);
            Post(win32::WM_LBUTTONDOWN, 1, st->at[0], st->at[1]);
            st->pressed = 1;
        } else if (ui::BaseWidget* t = Shown(titleName)) {
            middle(t);
            Post(win32::WM_MOUSEMOVE, 0, st->at[0] - 4, st->at[1]);
            Post(win32::WM_MOUSEMOVE, 0, st->at[0], st->at[1]);
        } else if (ui::BaseWidget* row = VolumeRow()) {
            middle(row);
            Post(win32::WM_MOUSEMOVE, 0, st->at[0], st->at[1]);
            road::TheHands().state[win32::VK_RBUTTON] = 0x80;
            Post(win32::WM_RBUTTONDOWN, 2, st->at[0], st->at[1]);
            road::TheHands().state[win32::VK_RBUTTON] = 0;
            Post(win32::WM_RBUTTONUP, 0, st->at[0], st->at[1]);
        }
        return false;
    });
}

// A left drag in steps across the view, the pen's surface point under the
// pointer recorded at each step (display units).
void Drag(Script& s, std::function<std::array<int, 4>()> ends, int steps, std::vector<cVec3>* picks) {
    auto e = std::make_shared<std::array<int, 4>>();
    s.Do([ends, e] {
        *e = ends();
        Post(win32::WM_MOUSEMOVE, 0, (*e)[0], (*e)[1]);
    });
    s.Wait(3);
    s.Do([e] { Post(win32::WM_LBUTTONDOWN, 1, (*e)[0], (*e)[1]); });
    for (int k = 1; k <= steps; ++k)
        s.Do([e, k, steps, picks] {
            const scene::SurfacePick& hit = scene::AppScene.PenHit;
            if (hit.Hit && picks) picks->push_back(hit.Point);
            Post(win32::WM_MOUSEMOVE, 1, (*e)[0] + ((*e)[2] - (*e)[0]) * k / steps,
                 (*e)[1] + ((*e)[3] - (*e)[1]) * k / steps);
        });
    s.Do([e] { Post(win32::WM_LBUTTONUP, 0, (*e)[2], (*e)[3]); });
    s.Wait(4);
}

// ------------------------------------------------------------ the files

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// An OBJ file as its format defines it: positions, texture coordinates and
// the faces' corners (position and coordinate indices from 0).
struct Obj {
    std::vector<cVec3> v;
    std::vector<cVec2> vt;
    struct Corner {
        int v = -1, t = -1;
    };
    std::vector<std::vector<Corner>> faces;
    std::string mtllib;
    bool Read(const std::string& path) {
        std::istringstream in(ReadAll(path));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream l(line);
            std::string key;
            l >> key;
            if (key == "v") {
                cVec3 p;
                l >> p.x >> p.y >> p.z;
                v.push_back(p);
            } else if (key == "vt") {
                cVec2 t;
                l >> t.x >> t.y;
                vt.push_back(t);
            } else if (key == "f") {
                std::vector<Corner> f;
                for (std::string c; l >> c;) {
                    Corner k;
                    const int a = std::atoi(c.c_str());
                    k.v = a < 0 ? int(v.size()) + a : a - 1;
                    const size_t slash = c.find('/');
                    if (slash != std::string::npos && slash + 1 < c.size() && c[slash + 1] != '/') {
                        const int b = std::atoi(c.c_str() + slash + 1);
                        k.t = b < 0 ? int(vt.size()) + b : b - 1;
                    }
                    f.push_back(k);
                }
                faces.push_back(f);
            } else if (key == "mtllib") {
                std::getline(l >> std::ws, mtllib);
            }
        }
        return !v.empty() && !faces.empty();
    }
};

// A TGA picture as its header defines it (uncompressed or run-length, 24 or
// 32 bits): red, green, blue at (x, row from the bottom).
struct Tga {
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 3>> rgb;  // bottom row first
    bool Read(const std::string& path) {
        const std::string d = ReadAll(path);
        auto u8 = [&](size_t i) { return i < d.size() ? int(uint8_t(d[i])) : 0; };
        if (d.size() < 18) return false;
        const int type = u8(2), bytes = u8(16) / 8, descriptor = u8(17);
        width = u8(12) | u8(13) << 8, height = u8(14) | u8(15) << 8;
        if ((type != 2 && type != 10) || (bytes != 3 && bytes != 4) || width <= 0 || height <= 0) return false;
        std::vector<std::array<uint8_t, 3>> rows;
        const size_t n = size_t(width) * size_t(height);
        size_t at = 18 + size_t(u8(0));
        while (rows.size() < n && at < d.size()) {
            int run = 1;
            bool packed = false;
            if (type == 10) {
                const int head = u8(at++);
                run = (head & 0x7F) + 1;
                packed = head & 0x80;
            }
            for (int k = 0; k < run && rows.size() < n; ++k) {
                rows.push_back({uint8_t(u8(at + 2)), uint8_t(u8(at + 1)), uint8_t(u8(at))});
                if (!packed || k == run - 1) at += size_t(bytes);
            }
        }
        if (rows.size() != n) return false;
        rgb = rows;
        if (descriptor & 0x20)  // stored from the top: turned so that row 0 is the bottom one
            for (int y = 0; y < height / 2; ++y)
                std::swap_ranges(rgb.begin() + long(y) * width, rgb.begin() + long(y + 1) * width,
                                 rgb.begin() + long(height - 1 - y) * width);
        return true;
    }
    // At texture coordinates (u, v), v = 0 the bottom row.
    std::array<uint8_t, 3> At(float u, float v) const {
        const int x = std::clamp(int(u * float(width)), 0, width - 1), y = std::clamp(int(v * float(height)), 0, height - 1);
        return rgb[size_t(y) * size_t(width) + size_t(x)];
    }
};

// A map named by the MTL beside the model for a key ("map_Kd", "map_bump"),
// with the model's folder in front; and the comment lines of that block.
struct Mtl {
    std::map<std::string, std::string> maps;
    std::string comments;
    void Read(const std::string& path, const std::string& folder) {
        std::istringstream in(ReadAll(path));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("#", 0) == 0) {
                comments += line + "\n";
                continue;
            }
            std::istringstream l(line);
            std::string key, rest;
            l >> key;
            std::getline(l >> std::ws, rest);
            if (key.rfind("map_", 0) == 0 || key == "bump" || key == "norm") maps[key] = folder + rest;
        }
    }
};

// --------------------------------------------------------------- geometry

// The bounding box of points, as a centre and a size (its largest extent).
struct Frame {
    cVec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void Add(const cVec3& p) {
        lo = cVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = cVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    cVec3 Centre() const { return (lo + hi) * 0.5f; }
    float Size() const { return std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}); }
    // The point p of this frame where `other` has q: the same surface, moved
    // and scaled as a whole.
    cVec3 From(const Frame& other, const cVec3& q) const {
        return Centre() + (q - other.Centre()) * (Size() / std::max(other.Size(), 1e-6f));
    }
};

// The distance from a world point to the volume's surface (where the field
// crosses its surface level), searched along the field's gradient up to
// `reach` world units each way; `reach` when it is not found.
float SurfaceDistance(voxel::VolumeObject& volume, const cVec3& world, float reach) {
    cVec3 p = world;
    volume.WorldToVolume(p);
    cVec3 q = world + cVec3(1, 0, 0);
    volume.WorldToVolume(q);
    const float perUnit = (q - p).Length();  // lattice units per world unit
    auto f = [&](const cVec3& x) { return volume.SampleTrilinear(x.x, x.y, x.z, false) - float(voxel::kSurfaceLevel); };
    const float h = 0.5f;
    cVec3 g(f(p + cVec3(h, 0, 0)) - f(p - cVec3(h, 0, 0)), f(p + cVec3(0, h, 0)) - f(p - cVec3(0, h, 0)),
            f(p + cVec3(0, 0, h)) - f(p - cVec3(0, 0, h)));
    if (!(g.Length() > 0)) return reach;
    g = g * (1.0f / g.Length());
    const float f0 = f(p);
    const float limit = reach * perUnit, step = 0.1f;
    float best = limit;
    for (int dir : {-1, 1}) {
        float prev = f0, t = 0;
        for (t = step; t <= limit; t += step) {
            const float now = f(p + g * (float(dir) * t));
            if ((prev < 0) != (now < 0)) {
                const float at = t - step + step * prev / (prev - now);
                best = std::min(best, at);
                break;
            }
            prev = now;
        }
    }
    if (f0 == 0) best = 0;
    return best / perUnit;
}

// Barycentric coordinates of p's projection onto the triangle (a, b, c).
bool Barycentric(const cVec3& p, const cVec3& a, const cVec3& b, const cVec3& c, float w[3], float* off) {
    const cVec3 e1 = b - a, e2 = c - a, n = cVec3::Cross(e1, e2);
    const float area = n.Length();
    if (!(area > 0)) return false;
    const cVec3 nn = n * (1.0f / area);
    const cVec3 q = p - nn * nn.Dot(p - a);
    w[1] = cVec3::Cross(q - a, e2).Dot(nn) / area;
    w[2] = cVec3::Cross(e1, q - a).Dot(nn) / area;
    w[0] = 1 - w[1] - w[2];
    *off = std::fabs(nn.Dot(p - a));
    return true;
}

// The texture coordinates of the OBJ's surface nearest p: the triangle of a
// face (fanned from its first corner) whose plane lies nearest with p inside.
bool UVAt(const Obj& obj, const cVec3& p, cVec2* uv, float* distance) {
    float best = 1e30f;
    for (const auto& f : obj.faces)
        for (size_t k = 1; k + 1 < f.size(); ++k) {
            const Obj::Corner c[3] = {f[0], f[k], f[k + 1]};
            if (c[0].t < 0 || c[1].t < 0 || c[2].t < 0) continue;
            float w[3], off = 0;
            if (!Barycentric(p, obj.v[size_t(c[0].v)], obj.v[size_t(c[1].v)], obj.v[size_t(c[2].v)], w, &off)) continue;
            if (w[0] < -0.02f || w[1] < -0.02f || w[2] < -0.02f || off >= best) continue;
            best = off;
            *uv = obj.vt[size_t(c[0].t)] * w[0] + obj.vt[size_t(c[1].t)] * w[1] + obj.vt[size_t(c[2].t)] * w[2];
        }
    *distance = best;
    return best < 1e29f;
}

// Texels of a square raster of the layout covered by more than one face
// (texel centres strictly inside two triangles of different faces), and
// those covered at all.
void Overlap(const Obj& obj, int size, long* twice, long* covered) {
    std::vector<uint8_t> count(size_t(size) * size_t(size), 0);
    for (const auto& f : obj.faces) {
        std::vector<uint8_t> mine(0);
        std::set<long> hit;
        for (size_t k = 1; k + 1 < f.size(); ++k) {
            if (f[0].t < 0 || f[k].t < 0 || f[k + 1].t < 0) continue;
            const cVec2 a = obj.vt[size_t(f[0].t)] * float(size), b = obj.vt[size_t(f[k].t)] * float(size),
                        c = obj.vt[size_t(f[k + 1].t)] * float(size);
            const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (!(std::fabs(area) > 1e-9f)) continue;
            const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x})))),
                      x1 = std::min(size - 1, int(std::ceil(std::max({a.x, b.x, c.x})))),
                      y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y})))),
                      y1 = std::min(size - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                    const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                    const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                    const float w2 = 1 - w0 - w1;
                    const float e = 1e-4f;
                    if (w0 > e && w1 > e && w2 > e) hit.insert(long(y) * size + x);
                }
        }
        for (long t : hit)
            if (count[size_t(t)] < 255) ++count[size_t(t)];
    }
    *twice = *covered = 0;
    for (uint8_t c : count) {
        if (c) ++*covered;
        if (c > 1) ++*twice;
    }
}

// ---------------------------------------------------------------- process

// Each road runs the program in a process of its own, marked by this
// variable (road::InOwnProcess).
constexpr const char* kChildVariable = "QUIL_PRODUCTION_ROAD_CHILD";

class ProductionRoad : public road::ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (IsSkipped() || !std::getenv(kChildVariable)) return;
        // The window as large as the test command's display.
        std::ofstream(user + "/window.txt", std::ios::binary) << "0 0 1280 1024 0";
    }
};

// About how many quads the road asks of the automatic retopology.
constexpr int kQuads = 1000;

// What the road saw while it ran; measured afterwards.
struct Seen {
    // The ridge: the surface points under the Grow stroke (world), and the
    // pen's radius.
    std::vector<cVec3> ridge;
    float ridgeRadius = 0;
    std::string method;  // the parameter dialog the retopology asked with
    // The retopology mesh after the run.
    int faces = -1, quads = -1, openEdges = -1, edgesOfMoreFaces = -1;
    float farthest = -1;  // from the volume's surface, world units
    float modelSize = 0;
    Frame retopoFrame;
    // After the bake and the paint.
    int paintFaces = -1;
    bool normalLayer = false;
    Frame paintFrame;  // the paint model's positions (model units)
    std::vector<cVec3> painted;  // the stroke's surface points (display units)
    float displayScale = 1;      // model units to display units
    float paintRadius = 0;
    std::array<int, 3> penColour{-1, -1, -1};
    bool inRetopoRoom = false, inPaintRoom = false;
    std::string exportNote;  // the line under the export options
    std::vector<std::string> asked;
};

TEST_F(ProductionRoad, TheStartSphereWithARidgeBecomesAPaintedGameModel) {
    if (!road::InOwnProcess(kChildVariable)) return;
    const std::string obj = user + "/road.obj", fbx = user + "/road.fbx";
    Seen seen;
    testing_support::ModalAnswers answers({1});
    // The retopology's parameters as a person sets them: the count of
    // quads in the box's own field, whichever method the option chose.
    answers.onAsk = [&](const std::string& asked) {
        seen.asked.push_back(asked);
        ui::DialogState& d = ui::Dialog();
        if (BaseClass* record = d.DialogRecord) {
            BaseClass* handler = nullptr;
            void *address = nullptr, *extra = nullptr;
            if (record->FindMemberByName("ApproxPolycount", handler, address, extra, record) && address) {
                *static_cast<int*>(address) = kQuads;
                seen.method = asked;
            }
        }
        if (d.CurrentDialogFrame)
            if (auto* note = dynamic_cast<ui::TextWidget*>(d.CurrentDialogFrame->FindChild("ExportNormalMapNote", true)))
                seen.exportNote = note->Text;
    };
    testing_support::ScriptedDialogs dialogs;
    std::vector<std::string> files = {obj, fbx};
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        win32::FileDialogAnswer a;
        a.ok = !r.open && !files.empty();
        if (a.ok) a.path = files.front(), files.erase(files.begin());
        return a;
    };

    auto* script = new Script;
    int away[2] = {0, 0}, centre[2] = {0, 0};
    auto view = [&] {
        const float* w = app::Frame().workViewport;
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
        away[0] = int(w[0] + 40), away[1] = int(w[1] + w[3] - 40);
    };

    // 1. The start sphere.
    Click(*script, "the voxel tile", [] { return Shown("$START_MENU_VOX_SCULPT_TOOL"); }, [] { return SurfaceShown(); });
    script->Wait(10);
    script->Do(view);
    // 2. A ridge: one Grow stroke across the sphere's front with the
    // defaults, left to right a little above its middle.
    Drag(*script, [&] { return std::array<int, 4>{centre[0] - 150, centre[1] - 30, centre[0] + 150, centre[1] - 30}; },
         30, &seen.ridge);
    script->Do([&] {
        seen.ridgeRadius = ui::opt::GeneralPen.PenRadius;
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
    });
    script->Wait(20);

    // 3. The volume layer's "Auto-retopology › Quadrangulate".
    PickFromLayerMenu(*script, "$AUTOPO", "$Quadrangulate",
                      [] { return StepButton() != nullptr || retopo::GlobalRetopoTool().Mesh.Faces.Count() > 0; });
    // The wizard's steps when the option chose it: dense areas, then guide
    // strokes; their first buttons.
    script->Until([] {
        if (retopo::GlobalRetopoTool().Mesh.Faces.Count() > 0 && RetopoToolActive() && !StepButton()) return true;
        static auto last = std::chrono::steady_clock::now();
        ui::BaseWidget* b = StepButton();
        if (b && std::chrono::steady_clock::now() - last > std::chrono::seconds(3)) {
            last = std::chrono::steady_clock::now();
            const int x = int(b->ScreenX + b->Width / 2), y = int(b->ScreenY + b->Height / 2);
            Post(win32::WM_MOUSEMOVE, 0, x, y);
            Post(win32::WM_LBUTTONDOWN, 1, x, y);
            Post(win32::WM_LBUTTONUP, 0, x, y);
        }
        return false;
    });
    script->Wait(20);
    script->Do([&] {
        seen.inRetopoRoom = RetopoToolActive();
        const retopo::ClusteredMesh& m = retopo::GlobalRetopoTool().Mesh;
        seen.faces = seen.quads = 0;
        std::map<std::pair<int, int>, int> edges;
        for (int f = 0; f < m.Faces.Count(); ++f) {
            std::vector<int> ring;
            retopo::ForEachRingEntry(m.FaceVerts, f, [&](int v) { ring.push_back(v); });
            if (ring.size() < 4) continue;
            ++seen.faces;
            seen.quads += ring.size() == 5;
            for (size_t k = 0; k + 1 < ring.size(); ++k)
                ++edges[{std::min(ring[k], ring[k + 1]), std::max(ring[k], ring[k + 1])}];
        }
        seen.openEdges = seen.edgesOfMoreFaces = 0;
        for (const auto& [e, n] : edges) seen.openEdges += n == 1, seen.edgesOfMoreFaces += n > 2;
        for (int v = 0; v < m.Positions.NValues; ++v) seen.retopoFrame.Add(m.Positions[v]);
        seen.modelSize = seen.retopoFrame.Size();
        seen.farthest = 0;
        for (int v = 0; v < m.Positions.NValues; ++v)
            seen.farthest = std::max(seen.farthest, SurfaceDistance(*voxel::CurrentVolume, m.Positions[v], 5));
    });

    // 4. Seams, unwrap, pack: "Mark seams", then its commands. The groups
    // panel put away first ("Windows › Popups › Retopology groups"), so that
    // the UV preview under it shows.
    script->Do([] { retopo::ToggleRetopoGroupsPanel(); });
    Click(*script, "Mark seams", [] { return ToolEntry("TopToolMarkSeams"); }, [] { return ToolEntry("AutoEdges") != nullptr; });
    Click(*script, "Automatic seams", [] { return ToolEntry("AutoEdges"); }, [] { return retopo::GlobalRetopoTool().Mesh.SeamEdges.NodesInUse() > 0; });
    Click(*script, "Unwrap", [] { return ToolEntry("Unwrap"); }, [] { return retopo::GlobalRetopoTool().Mesh.UVVerts.NValues > 0; });
    script->Wait(10);
    Click(*script, "Pack", [] { return ToolEntry("PackUV"); }, [] { return true; });
    script->Wait(10);

    // 5. The bake: "Retopo › Merge with normal map".
    Click(*script, "the Retopo menu", [] { return MenuTitleOf("$MergeForDPNM"); }, [] { return Shown("$MergeForDPNM") != nullptr; });
    Click(*script, "Merge with normal map", [] { return Shown("$MergeForDPNM"); }, [] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(20);
    script->Do([&] {
        const scene::PaintScene& s = scene::AppScene;
        seen.paintFaces = s.Faces.Count();
        for (int i = 0; i < s.Layers.Count(); ++i)
            if (s.Layers[i] && s.Layers[i]->ColorOp == 26) seen.normalLayer = true;
        for (int v = 0; v < s.Vertices.NValues; ++v) seen.paintFrame.Add(s.Vertices[v].Position);
        seen.displayScale = s.DisplayScale > 0 ? s.DisplayScale : 1;
    });

    // 6. A stroke of a colour of three channels in the Paint room, below the
    // ridge.
    Click(*script, "the Paint tab", [] { return RoomTab("Paint"); }, [] { return ui::CurrentRoom() == ui::FindRoomIndex("Paint"); });
    script->Wait(10);
    script->Do([&] {
        seen.inPaintRoom = ui::CurrentRoom() == ui::FindRoomIndex("Paint");
        view();
        const float bgr[3] = {40 / 255.0f, 90 / 255.0f, 220 / 255.0f};  // red 220, green 90, blue 40
        ui::ColorPicker().SetColor(0, bgr);
    });
    script->Wait(3);
    script->Do([&] {
        const float* c = ui::opt::GeneralPen.Color;  // blue, green, red
        seen.penColour = {int(std::lround(c[2] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[0] * 255))};
        seen.paintRadius = ui::opt::GeneralPen.PenRadius;
    });
    Drag(*script, [&] { return std::array<int, 4>{centre[0] - 40, centre[1] + 90, centre[0] + 40, centre[1] + 90}; }, 12,
         &seen.painted);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(10);

    // 7. "File › Export the model..." to OBJ, then to FBX.
    for (const std::string* path : {&obj, &fbx}) {
        Click(*script, "the File menu", [] { return MenuTitleOf("$EXPORTOBJECT"); }, [] { return Shown("$EXPORTOBJECT") != nullptr; });
        Click(*script, "Export the model", [] { return Shown("$EXPORTOBJECT"); }, [path] { return testing_support::PathExists(*path); });
        script->Wait(5);
    }
    script->Wait(2);
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    for (const std::string& a : seen.asked) std::fprintf(stderr, "road: asked %s\n", a.c_str());
    // No box of the road asked for a map that the program's own files name
    // but do not have.
    const std::string missing = ui::GetLocalizedText("MAPS_NOT_FOUND");
    for (const std::string& a : seen.asked) EXPECT_EQ(a.find(missing), std::string::npos) << a;

    // ---- the retopology: closed quads about as many as asked, on the surface.
    std::fprintf(stderr, "road: %d faces, %d quads, %d open edges, %d edges of more faces, farthest %.3f of %.1f (%s)\n",
                 seen.faces, seen.quads, seen.openEdges, seen.edgesOfMoreFaces, seen.farthest, seen.modelSize,
                 seen.method.c_str());
    EXPECT_TRUE(seen.inRetopoRoom);
    EXPECT_FALSE(seen.method.empty()) << "the retopology asked for no count";
    EXPECT_EQ(seen.quads, seen.faces) << "faces that are not quads";
    EXPECT_EQ(seen.openEdges, 0);
    EXPECT_EQ(seen.edgesOfMoreFaces, 0);
    EXPECT_NEAR(seen.faces, kQuads, kQuads / 10);
    EXPECT_LT(seen.farthest, 0.01f * seen.modelSize);

    // ---- the bake made the paint model with its normal-map layer.
    EXPECT_EQ(seen.paintFaces, seen.faces);
    EXPECT_TRUE(seen.normalLayer);
    EXPECT_TRUE(seen.inPaintRoom);

    // ---- the exported OBJ, its MTL and maps.
    Obj model;
    ASSERT_TRUE(model.Read(obj)) << obj;
    const std::string folder = user + "/";
    Mtl mtl;
    mtl.Read(folder + model.mtllib, folder);
    ASSERT_TRUE(mtl.maps.count("map_Kd")) << ReadAll(folder + model.mtllib);
    ASSERT_TRUE(mtl.maps.count("map_bump")) << ReadAll(folder + model.mtllib);
    EXPECT_EQ(int(model.faces.size()), seen.faces);

    // No texel of the layout under two faces.
    long twice = 0, covered = 0;
    Overlap(model, 1024, &twice, &covered);
    std::fprintf(stderr, "road: the layout covers %ld of 1024² texels, %ld under two faces\n", covered, twice);
    EXPECT_GT(covered, 1024L * 1024L / 4) << "the layout uses less than a quarter of the square";
    EXPECT_LE(twice, covered / 10000);

    // The convention the export says, in the MTL and in the dialog's line.
    const bool greenUp = mtl.comments.find("green up") != std::string::npos;
    const bool greenDown = mtl.comments.find("green down") != std::string::npos;
    EXPECT_NE(greenUp, greenDown) << mtl.comments;
    EXPECT_NE(seen.exportNote.find(greenUp ? "green up" : "green down"), std::string::npos) << seen.exportNote;

    // The normal map at each face's middle: tilted where the ridge was
    // raised, flat far from it and from the paint; on the ridge's flanks
    // the normal leans away from its crest, and the map's green says so the
    // way the MTL says it is written.
    Tga normals, colours;
    ASSERT_TRUE(normals.Read(mtl.maps["map_bump"])) << mtl.maps["map_bump"];
    ASSERT_TRUE(colours.Read(mtl.maps["map_Kd"])) << mtl.maps["map_Kd"];
    Frame objFrame;
    for (const cVec3& p : model.v) objFrame.Add(p);
    std::vector<cVec3> ridge, painted;
    for (const cVec3& p : seen.ridge) ridge.push_back(objFrame.From(seen.retopoFrame, p));
    const float toObj = objFrame.Size() / std::max(seen.retopoFrame.Size(), 1e-6f);
    const float ridgeReach = seen.ridgeRadius * toObj;
    for (const cVec3& p : seen.painted) painted.push_back(objFrame.From(seen.paintFrame, p * (1.0f / seen.displayScale)));
    const float paintReach = std::max(seen.paintRadius, 1.0f) * toObj * 3;
    double tiltNear = 0, tiltFar = 0, worstFar = 0;
    int near = 0, far = 0, agree = 0, flanks = 0;
    for (const auto& f : model.faces) {
        if (f.size() < 3) continue;
        cVec3 c(0, 0, 0);
        cVec2 t(0, 0);
        for (const auto& k : f) c = c + model.v[size_t(k.v)] * (1.0f / float(f.size())), t = t + model.vt[size_t(std::max(k.t, 0))] * (1.0f / float(f.size()));
        float toRidge = 1e30f, toPaint = 1e30f;
        cVec3 crest(0, 0, 0);
        for (const cVec3& r : ridge)
            if ((r - c).Length() < toRidge) toRidge = (r - c).Length(), crest = r;
        for (const cVec3& r : painted) toPaint = std::min(toPaint, (r - c).Length());
        const auto px = normals.At(t.x, t.y);
        cVec3 n(px[0] / 127.5f - 1, px[1] / 127.5f - 1, px[2] / 127.5f - 1);
        if (!greenUp) n.y = -n.y;
        const double tilt = std::acos(std::clamp(double(n.z) / std::max(double(n.Length()), 1e-6), -1.0, 1.0)) * 180 / M_PI;
        if (toRidge < ridgeReach * 0.8f) {
            tiltNear += tilt, ++near;
            // The face's bitangent: where v grows across it.
            const cVec3 a = model.v[size_t(f[0].v)], b = model.v[size_t(f[1].v)], d = model.v[size_t(f[f.size() - 1].v)];
            const cVec2 ta = model.vt[size_t(f[0].t)], tb = model.vt[size_t(f[1].t)], td = model.vt[size_t(f[f.size() - 1].t)];
            const cVec3 e1 = b - a, e2 = d - a;
            const float du1 = tb.x - ta.x, dv1 = tb.y - ta.y, du2 = td.x - ta.x, dv2 = td.y - ta.y;
            const float det = du1 * dv2 - du2 * dv1;
            if (std::fabs(det) > 1e-12f && tilt > 4 && toRidge > ridgeReach * 0.25f) {
                const cVec3 bitangent = (e2 * du1 - e1 * du2) * (1.0f / det);
                const cVec3 away = c - crest;
                const float lean = away.Dot(bitangent) / std::max(bitangent.Length() * away.Length(), 1e-9f);
                if (std::fabs(lean) > 0.5f) ++flanks, agree += (lean > 0) == (n.y > 0);
            }
        } else if (toRidge > ridgeReach * 3 && toPaint > paintReach) {
            tiltFar += tilt, ++far, worstFar = std::max(worstFar, tilt);
        }
    }
    std::fprintf(stderr, "road: tilt %.1f° on %d faces of the ridge, %.2f° (worst %.1f°) on %d far faces; %d of %d flanks lean as the map's green says\n",
                 near ? tiltNear / near : 0.0, near, far ? tiltFar / far : 0.0, worstFar, far, agree, flanks);
    ASSERT_GT(near, 5);
    ASSERT_GT(far, 50);
    EXPECT_GT(tiltNear / near, 8.0);
    EXPECT_LT(tiltFar / far, 2.0);
    ASSERT_GT(flanks, 4);
    EXPECT_GE(agree, flanks * 4 / 5);

    // The painted texel, at its place in the exported colour map: the
    // stroke's middle points.
    ASSERT_GE(seen.painted.size(), 6u);
    auto near3 = [](const std::array<uint8_t, 3>& a, const std::array<int, 3>& b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    EXPECT_NE(seen.penColour[0], seen.penColour[1]);
    EXPECT_NE(seen.penColour[1], seen.penColour[2]);
    int onColour = 0, looked = 0;
    std::vector<cVec2> paintedUV;
    for (size_t k = painted.size() / 4; k < painted.size() * 3 / 4; ++k) {
        cVec2 uv;
        float off = 0;
        if (!UVAt(model, painted[k], &uv, &off)) continue;
        paintedUV.push_back(uv);
        ++looked;
        onColour += near3(colours.At(uv.x, uv.y), seen.penColour) <= 30;
    }
    EXPECT_GT(looked, 2);
    EXPECT_GE(onColour, looked - 1) << "of " << looked;

    // ---- the FBX: the same maps, the painted colour at the same place of
    // its coordinates, and the convention beside its normal map.
    const std::string fbxBytes = ReadAll(fbx);
    EXPECT_NE(fbxBytes.find("NormalMapConvention"), std::string::npos);
    EXPECT_NE(fbxBytes.find(greenUp ? "green up" : "green down"), std::string::npos);
    std::unique_ptr<comms::PolyMesh> back(comms::cMeshIO::LoadMesh(fbx.c_str()));
    ASSERT_NE(back, nullptr);
    ASSERT_GE(back->materials.count, 1);
    std::string colourMap = back->materials[0].TextureSlots[0].Path.text;
    std::replace(colourMap.begin(), colourMap.end(), '\\', '/');
    if (!colourMap.empty() && colourMap[0] != '/') colourMap = folder + colourMap;
    Tga fbxColours;
    ASSERT_TRUE(fbxColours.Read(colourMap)) << colourMap;
    // The FBX's own surface and coordinates, in the same frame.
    Obj read;
    for (int i = 0; i < back->positions.count; ++i) read.v.push_back(back->positions[i]);
    for (int i = 0; i < back->uvs.count; ++i) read.vt.push_back(back->uvs[i]);
    for (int h = 0; h < back->polygons.count; h += back->polygons[h].a + 1) {
        std::vector<Obj::Corner> f;
        for (int k = 1; k <= back->polygons[h].a && h + k < back->polygons.count; ++k)
            f.push_back({back->polygons[h + k].a, back->polygons[h + k].b});
        read.faces.push_back(f);
    }
    Frame readFrame;
    for (const cVec3& p : read.v) readFrame.Add(p);
    int fbxOnColour = 0, fbxLooked = 0;
    for (size_t k = seen.painted.size() / 4; k < seen.painted.size() * 3 / 4; ++k) {
        cVec2 uv;
        float off = 0;
        const cVec3 p = readFrame.From(seen.paintFrame, seen.painted[k] * (1.0f / seen.displayScale));
        if (!UVAt(read, p, &uv, &off)) continue;
        ++fbxLooked;
        fbxOnColour += near3(fbxColours.At(uv.x, uv.y), seen.penColour) <= 30;
    }
    EXPECT_GT(fbxLooked, 2);
    EXPECT_GE(fbxOnColour, fbxLooked - 1) << "of " << fbxLooked;
}

// ------------------------------------------------- the points by real X events

// The program in this process, drawn on a display server of the test's own
// (Xvfb with a window manager) and driven through it by xdotool: the
// pointer and buttons are the display's own, as a person's hand moves them
// (no hands of the test's), and the script only looks and waits.
class PointsByHand : public road::ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (IsSkipped() || !std::getenv(kChildVariable)) return;
        const std::string missing = road::XSession::Missing();
        if (!missing.empty()) GTEST_SKIP() << missing;
        std::ofstream(user + "/window.txt", std::ios::binary) << "0 0 1280 1024 0";
        hand = std::make_unique<road::XSession>(user);
        ASSERT_TRUE(hand->StartDisplay()) << "no display server";
        saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("DISPLAY", hand->Display().c_str(), 1);
    }
    void TearDown() override {
        if (hand) setenv("DISPLAY", saved.c_str(), 1);
        hand.reset();
        ProgramRun::TearDown();
    }
    // One run of the program with the script, taking its input from the
    // display (ProgramRun::Run but for the test's hands).
    int RunByHand(Script* script) { return RunWith("", script, nullptr); }
    // A client point of the main window on the screen.
    static std::array<int, 2> OnScreen(int x, int y) {
        win32::Point p{x, y};
        win32::ClientToScreen(comms::GetMainWindow(), &p);
        return {p.x, p.y};
    }
    // Xdotool with these arguments, then a short rest at a person's pace
    // in which the program goes on drawing frames (what follows waits for
    // the program to have seen the input, not for the rest).
    void Xdo(Script& s, std::function<std::vector<std::string>()> args, int ms = 60) {
        auto until = std::make_shared<std::chrono::steady_clock::time_point>();
        s.Do([this, args, until, ms] {
            hand->Xdo(args());
            *until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        });
        s.Until([until] { return std::chrono::steady_clock::now() >= *until; });
    }
    // The pointer moved to a client point, once the program has it there.
    void MoveTo(Script& s, std::function<std::array<int, 2>()> at) {
        auto p = std::make_shared<std::array<int, 2>>();
        Xdo(s, [at, p] {
            *p = at();
            const auto screen = OnScreen((*p)[0], (*p)[1]);
            return std::vector<std::string>{"mousemove", std::to_string(screen[0]), std::to_string(screen[1])};
        });
        s.Until([p] { return ui::Input().MouseX == (*p)[0] && ui::Input().MouseY == (*p)[1]; });
    }
    // A button pressed where the pointer is, once the program has seen the
    // press (its tick of the last press moved on).
    void Press(Script& s, int button) {
        auto tick = std::make_shared<uint32_t>();
        s.Do([tick] { *tick = ui::Input().LastButtonTick; });
        Xdo(s, [button] { return std::vector<std::string>{"mousedown", std::to_string(button)}; });
        s.Until([tick, button] {
            return ui::Input().LastButtonTick != *tick && (button != 3 || ui::Input().RightHeld);
        });
    }
    // A button released; for the right one, once the program has seen it go
    // up.
    void Release(Script& s, int button) {
        Xdo(s, [button] { return std::vector<std::string>{"mouseup", std::to_string(button)}; });
        if (button == 3) s.Until([] { return !ui::Input().RightHeld; });
    }
    // A widget clicked once it stands still, again while `done` is not true
    // a few seconds later (a press the program took before the widget was
    // ready is lost); then `done`.
    void ClickWidget(Script& s, std::function<ui::BaseWidget*()> find, std::function<bool()> done) {
        auto settle = std::make_shared<road::Settled>();
        auto until = std::make_shared<std::chrono::steady_clock::time_point>();
        s.Until([find, settle] { return (*settle)(find()) && !ui::Dialog().DialogOpen; });
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto skip = std::make_shared<bool>(false);
            s.Do([done, skip] { *skip = done(); });
            s.Until([this, find, skip, done] {
                if (*skip || done()) return true;
                if (ui::BaseWidget* w = find()) {
                    const auto p = OnScreen(int(w->ScreenX + w->Width / 2), int(w->ScreenY + w->Height / 2));
                    hand->Xdo({"mousemove", std::to_string(p[0]), std::to_string(p[1])});
                    hand->Xdo({"click", "1"});
                    return true;
                }
                return false;
            });
            s.Do([until] { *until = std::chrono::steady_clock::now() + std::chrono::seconds(6); });
            s.Until([done, until] { return done() || std::chrono::steady_clock::now() >= *until; });
        }
        s.Until(done);
    }
    // The faces of the retopology mesh (rings of four corners or more), and
    // how many of them are quads.
    static int Faces(int* quads = nullptr) {
        const retopo::ClusteredMesh& m = retopo::GlobalRetopoTool().Mesh;
        int faces = 0, four = 0;
        for (int f = 0; f < m.Faces.Count(); ++f) {
            int n = 0;
            retopo::ForEachRingEntry(m.FaceVerts, f, [&](int) { ++n; });
            if (n < 4) continue;
            ++faces;
            four += n == 5;
        }
        if (quads) *quads = four;
        return faces;
    }
    std::unique_ptr<road::XSession> hand;
    std::string saved;
};

// Retopo › Points/faces, four points clicked on the sphere and a right
// click inside them: the quad the preview shows is made, and the mesh has
// that face alone. Then a right drag elsewhere on the sphere still turns the
// view, and makes no face.
TEST_F(PointsByHand, FourPointsAndARightClickInsideThemMakeAQuad) {
    if (!road::InOwnProcess(kChildVariable)) return;
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    int facesAfterRight = -1, quadsAfterRight = -1, pointsPlaced = -1, facesAfterDrag = -1;
    bool inRoom = false, viewTurned = false;
    int centre[2] = {0, 0};
    float radius = 0;
    comms::cVec3 eye(0, 0, 0);
    auto* script = new Script;
    ClickWidget(*script, [] { return Shown("$START_MENU_VOX_SCULPT_TOOL"); }, [] { return SurfaceShown(); });
    script->Wait(10);
    ClickWidget(*script, [] { return RoomTab("Retopo"); }, [] { return RetopoToolActive(); });
    ClickWidget(*script, [] { return ToolEntry("TopToolAddPoints"); },
                [] { return retopo::GlobalRetopoTool().IsAddPointsMode(); });
    script->Do([&] {
        inRoom = RetopoToolActive();
        const float* w = app::Frame().workViewport;
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
        // The sphere fills about a third of the view's height around its middle.
        radius = w[3] / 6;
    });
    // Four points around the middle of the sphere's front, each clicked
    // once the one before is on the mesh.
    const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        const int* c = corners[k];
        MoveTo(*script, [&, c] {
            return std::array<int, 2>{centre[0] + int(radius * 0.5f) * c[0], centre[1] + int(radius * 0.5f) * c[1]};
        });
        Press(*script, 1);
        Release(*script, 1);
        script->Until([k] { return retopo::GlobalRetopoTool().Mesh.LoosePoints.NValues >= k + 1; });
    }
    script->Do([&] { pointsPlaced = retopo::GlobalRetopoTool().Mesh.LoosePoints.NValues; });
    // The right click inside them, a little off their middle, once the
    // program has the pointer there (its preview of the face shows).
    MoveTo(*script, [&] { return std::array<int, 2>{centre[0] + 7, centre[1] - 5}; });
    script->Until([] { return scene::AppScene.PenHit.Hit; });
    script->Wait(3);
    Press(*script, 3);
    Release(*script, 3);
    script->Wait(5);
    script->Do([&] {
        facesAfterRight = Faces(&quadsAfterRight);
        if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera()) eye = camera->forward;
    });
    // A right drag on the sphere beside the quad: the view turns.
    MoveTo(*script, [&] { return std::array<int, 2>{centre[0] - int(radius), centre[1] + int(radius * 0.9f)}; });
    Press(*script, 3);
    for (int k = 1; k <= 8; ++k)
        MoveTo(*script, [&, k] { return std::array<int, 2>{centre[0] - int(radius) + 12 * k, centre[1] + int(radius * 0.9f)}; });
    Release(*script, 3);
    script->Wait(5);
    script->Do([&] {
        if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera())
            viewTurned = (camera->forward - eye).Length() > 0.01f;
        facesAfterDrag = Faces();
    });
    EXPECT_EQ(RunByHand(script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    EXPECT_TRUE(inRoom);
    EXPECT_EQ(pointsPlaced, 4);
    EXPECT_EQ(facesAfterRight, 1) << "the right click made no face";
    EXPECT_EQ(quadsAfterRight, 1);
    EXPECT_TRUE(viewTurned) << "a right drag beside the points turns the view";
    EXPECT_EQ(facesAfterDrag, 1);
}

}  // namespace
