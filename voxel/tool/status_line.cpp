/*
 * Supplies the voxel sculpt tool with its statistics text, the preview box for custom shader
 * hints, and menu items from registered extensions. The tool's own methods just forward to the
 * free functions here. Measuring and drawing a hint both take the height of the usage text from
 * one helper, so the two agree, and a static cache keeps the last preview texture between draws.
 * Menu building filters the extension list and binds a callback to each item, which checks the
 * list and the layer tree again when clicked.
 */
#include "voxel/tool/status_line.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/render/render.h"
#include "ui/kit/icons.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/text_draw.h"
#include "ui/options/texture_files.h"
#include "ui/commands/widget_callbacks.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/tool/param_commands.h"
#include "voxel/render/surface_frame.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr char kShaderHintPrefix[] = "@@@SHD";
// sizeof counts the terminating zero, so one is taken off: 6 characters.
constexpr size_t kShaderHintPrefixLength = sizeof kShaderHintPrefix - 1;
constexpr int kHintWidth = 260, kHintWrap = 256, kHintFont = 12;
// The theme's caption and body elements of the hint box.
constexpr int kSkinHintHeader = -17, kSkinHintBody = -11;

bool IsShaderHint(const char* text) { return text && std::strncmp(text, kShaderHintPrefix, kShaderHintPrefixLength) == 0; }

// The status texts, looked up once for the run.
struct StatusTexts {
    std::string current, overall, scale, uniform, nonUniform;
};
const StatusTexts& Texts() {
    // Filled on the first call and kept, so a later change of language does not reach these texts.
    static const StatusTexts texts{ui::GetLocalizedText("CurrObjTriangles"), ui::GetLocalizedText("OverallTriangles"),
                                   ui::GetLocalizedText("LinearScale"), ui::GetLocalizedText("Uniform"),
                                   ui::GetLocalizedText("NonUniform")};
    return texts;
}

// The approximate length of the volume's unit axis in world space.
float AxisLength(const VolumeObject& v, comms::cVec3 axis) {
    v.VolumeVectorToWorld(axis);
    return comms::ApproxSqrt(axis.LengthSq());
}

// Allows 5 percent either way, so small differences from the approximate square root do not count
// as non-uniform. NaN yields false.
bool Near1(float r) { return r >= 0.95f && r <= 1.05f; }

struct ShaderHintCache {
    comms::cStr path;
    int texture = -1;
};
ShaderHintCache& HintCache() {
    static ShaderHintCache cache;
    return cache;
}

int UsageHintHeight() {
    int wrap = kHintWrap;
    // The last argument is false here and true in DrawCustomHint; text, font and wrap width must
    // stay the same in both calls, or the box would not fit its text.
    return ui::DrawTextEx(0, 0, ui::GetLocalizedText("SHADER_USAGE_HINT"), kHintFont, ui::opt::HintsTextColor, &wrap,
                          0, 0, false);
}

void Skin(float x, float y, float w, float h, int element) {
    const float rect[4] = {x, y, w, h}, region[4] = {0, 0, 1, 1};
    ui::DrawSkinElement(rect, element, region, ui::opt::InterfaceColor1, -1, 1, 1);
}

}  // namespace

std::string GroupedCount(int count) {
    char text[32];
    // Lower groups are padded with zeros, so 1005 does not become "1 5". Negative counts take this
    // branch and stay ungrouped, and the top group is never split: 1234567890 gives "1234 567
    // 890".
    if (count < 1000)
        std::snprintf(text, sizeof text, "%d", count);
    else if (count <= 999999)
        std::snprintf(text, sizeof text, "%d %03d", count / 1000, count % 1000);
    else
        std::snprintf(text, sizeof text, "%d %03d %03d", count / 1000000, count / 1000 % 1000, count % 1000);
    return text;
}

void StatisticsLine(char* buffer, int capacity) {
    VolumeObject* v = CurrentVolume;
    if (!v || !buffer || capacity <= 0) return;
    const size_t used = strnlen(buffer, size_t(capacity));
    // Leaves when not even one character fits before the terminator, for example with 63
    // characters used out of 64.
    if (used + 1 >= size_t(capacity)) return;
    const float x = AxisLength(*v, {1, 0, 0});
    // Dividing by the x length cancels the overall scale and leaves only the proportions: lengths
    // 2, 2, 2 give 1 and 1, which is uniform, while 2, 2, 3 give rz = 1.5, which is not.
    const float ry = AxisLength(*v, {0, 1, 0}) / x, rz = AxisLength(*v, {0, 0, 1}) / x;
    const StatusTexts& t = Texts();
    const std::string uniformity = Near1(ry) && Near1(rz) ? t.uniform : "{CR}" + t.nonUniform + "{C}";
    const std::string overall = GroupedCount(DrawnTriangles), current = GroupedCount(CurrentVolumeTriangles);
    // Writes from the old terminator on, and snprintf cuts the text to the space left. The scale
    // shown is the reciprocal of the stored one: 4 prints as 0.25.
    std::snprintf(buffer + used, size_t(capacity) - used, "%s: %.02f (%s); %s: %s; %s: %s", t.scale.c_str(),
                  double(1.0f / v->scale), uniformity.c_str(), t.overall.c_str(), overall.c_str(), t.current.c_str(),
                  current.c_str());
}

bool MeasureCustomHint(const char* text, int* width, int* height) {
    if (!IsShaderHint(text)) return false;
    const int h = UsageHintHeight();
    if (width) *width = kHintWidth;
    // The sum of the strips DrawCustomHint stacks: 16 for the header, 260 for the picture and h +
    // 4 for the usage text. Change both together.
    if (height) *height = h + 280;
    return true;
}

bool DrawCustomHint(const char* text, float x, float y) {
    if (!IsShaderHint(text)) return false;
    const char* path = text + kShaderHintPrefixLength;
    ShaderHintCache& cache = HintCache();
    if (strcasecmp(path, cache.path.c_str()) != 0) {
        // The path is stored before loading, so a picture that fails to load is not tried again on
        // each draw, only once another path has been shown.
        cache.path = path;
        if (cache.texture != -1 && comms::cRender::GetRenderer()) comms::cRender::DeleteTexture(cache.texture);
        cache.texture = ui::LoadTextureFile(path, true, false);
    }
    // True even without a picture: the text is still a shader hint, and false would make the hint
    // display draw the raw string itself.
    if (cache.texture == -1) return true;

    std::string name = path;
    // Removes the first occurrence of each part, so "Shaders/Custom/Foo/mcubes_256.tga" is
    // captioned "Foo". A path without these parts is shown whole.
    for (const char* cut : {"Shaders/Custom/", "/mcubes_256.tga"})
        if (const size_t at = name.find(cut); at != std::string::npos) name.erase(at, std::strlen(cut));
    const int h = UsageHintHeight();
    const uint32_t colour = ui::opt::HintsTextColor;

    Skin(x, y, kHintWidth, 16, kSkinHintHeader);
    ui::DrawTextCentered(int(x) + kHintWidth / 2, int(y), name.c_str(), 0, kHintFont, colour);
    Skin(x, y + 16, kHintWidth, 260, kSkinHintBody);
    const int textures[3] = {cache.texture, -1, -1};
    // The 256-unit picture sits 2 units inside the 260-unit body, which starts at y + 16.
    const float rect[4] = {x + 2, y + 18, 256, 256}, uv[4] = {0, 0, 1, 1};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    ui::DrawShaderQuad(ui::HudSmoothShader(), textures, rect, uv, white);
    Skin(x, y + 276, kHintWidth, float(h + 4), kSkinHintBody);
    int wrap = kHintWrap;
    ui::DrawTextEx(int(x) + 2, int(y) + 278, ui::GetLocalizedText("SHADER_USAGE_HINT"), kHintFont, colour, &wrap, 0, 0,
                   true);
    return true;
}

void VoxelSculptTool::GetStatisticsLine(char* buffer, int capacity) { StatisticsLine(buffer, capacity); }
bool VoxelSculptTool::DrawItemPreview(const char* identifier, float x, float y) {
    return DrawCustomHint(identifier, x, y);
}
bool VoxelSculptTool::GetItemPreviewSize(const char* identifier, int* width, int* height) {
    return MeasureCustomHint(identifier, width, height);
}

// ---- menu extensions

ClassArray<MainMenuExtension>& MenuExtensions() {
    static ClassArray<MainMenuExtension>* list = new ClassArray<MainMenuExtension>();  // lives until exit
    return *list;
}

namespace {

ui::BaseWidget* Gate() {
    static ui::BaseWidget gate;
    return &gate;
}

bool RunExtensionCommand(MainMenuExtension* extension, int index, VoxTreeBranch* branch) {
    ClassArray<MainMenuExtension>& list = MenuExtensions();
    bool registered = false;
    // Only the pointer value is compared, because the extension may have left the list since the
    // menu was built; it is not dereferenced until it has been found.
    for (int i = 0; i < list.Count() && !registered; ++i) registered = list[i] == extension;
    if (!registered) return true;
    // The branch may likewise have left the tree while the menu was open. In that case the current
    // branch stays as it is and the command still runs.
    if (branch && IsInSubtree(&VoxLayerTree, branch)) MakeBranchCurrent(branch);
    extension->RunCommand(index);
    InvalidateLayerPanel();
    return true;
}

// A substring test of the group within names: "Edit" also matches a list that holds only
// "EditMore". A null or empty group matches nothing.
bool NamedIn(const char* group, const char* names) { return group && *group && std::strstr(names, group); }

}  // namespace

void AddMenuExtensions(ui::TextMenu* menu, const char* section, VoxTreeBranch* branch, const char* includeGroups,
                       const char* excludeGroups, bool withSeparator) {
    if (!menu) return;
    ClassArray<MainMenuExtension>& list = MenuExtensions();
    for (int i = 0; i < list.Count(); ++i) {
        MainMenuExtension* e = list[i];
        if (!e) continue;
        const char* own = e->GetSectionName();
        if (std::strcmp(own ? own : "", section ? section : "") != 0) continue;
        const char* group = e->GetGroupName();
        // An include list therefore also drops extensions without a group, while an exclude list
        // lets them through.
        if (includeGroups && !NamedIn(group, includeGroups)) continue;
        if (excludeGroups && NamedIn(group, excludeGroups)) continue;
        // Created at the first command that is offered, so an extension with nothing to offer
        // leaves no stray separator or empty submenu.
        ui::TextMenu* target = nullptr;
        for (int k = 0; k < e->GetCommandCount(); ++k) {
            if (!(branch ? e->InLayerMenu(k) : e->InMainMenu(k))) continue;
            if (!target) {
                // With an include list even grouped commands go straight into the menu; otherwise
                // a group gets a submenu of its own. If that cannot be made, the break skips only
                // this extension.
                if (!group || includeGroups) {
                    if (withSeparator) menu->AddSeparator();
                    target = menu;
                } else {
                    ui::TextWidget* item = menu->AddTextItem(group, (std::string(group) + "_HINT").c_str());
                    target = item ? menu->AttachSubMenu(item, group) : nullptr;
                    if (!target) break;
                }
            }
            ui::TextWidget* item = target->AddTextItem(e->GetCommandName(k), e->GetCommandHint(k));
            // The callback keeps the index k and not the command's name, so an extension's
            // numbering must not change while the menu is open.
            if (item) item->SetCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &RunExtensionCommand, e, k, branch));
        }
    }
}

void AddVoxelMenuExtensions(ui::TextMenu* menu, VoxTreeBranch* branch) {
    AddMenuExtensions(menu, "Voxels", branch, nullptr, nullptr, true);
}

}  // namespace voxel
