/*
 * Runs the whole export of a game item: ExportGameItem asks for the item's settings, finds the
 * item tool and the game, exports the model, and starts the tool through a batch file. The
 * exported model is loaded back from disk; that mesh supplies the material list and, once
 * BuildLodCopy has reduced it in place, the second model. Names and paths are checked before the
 * option and batch builders join them into command text, so the checks must stay ahead of the
 * builders. The dialog's parameters, the tool path and the registry file name are statics shared
 * by later exports in the same run.
 */
#include "ui/file_commands/game_item_export.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unordered_map>

#include "ClassEngine/slider_range.h"
#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/services.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/exchange/export_options.h"
#include "io/exchange/model_import.h"
#include "paint/libraries/item_folders.h"
#include "platform/win32/keystore.h"
#include "scene/mesh/half_edge_mesh.h"
#include "scene/model/paint_scene.h"
#include "ui/file_commands/file_commands.h"
#include "ui/file_commands/upload_package.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/core/extracted_mesh.h"
#include "platform/win32/diskfile.h"

namespace ui {

namespace {

// Appended to the SDK folder to form the tool path, and cut off again later to recover that
// folder, so both uses must share this one constant.
constexpr const char* kItemToolSuffix = "\\bin\\orangebox\\bin\\itemtest.com";
constexpr const char* kGameKey = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 440";
constexpr const char* kWikiPage = "https://developer.valvesoftware.com/wiki/Item_Test";

// An empty string means that no other file was named, and RegistryPath then falls back to the
// user's key store. The string is allocated once and never freed, so no destructor runs at exit.
std::string& RegistryFile() {
    static auto* path = new std::string();
    return *path;
}

std::string RegistryPath() { return RegistryFile().empty() ? win32::KeyStore::User().File() : RegistryFile(); }

// "ROOT\key\value" -> data, read afresh for every look-up.
std::map<std::string, std::string> ReadRegistry() {
    // A file that cannot be opened gives an empty map, so each look-up then reports its key as
    // missing.
    std::map<std::string, std::string> out;
    std::ifstream f(win32::DiskPath(RegistryPath().c_str()));
    std::string line;
    while (std::getline(f, line)) {
        // Lines ending in CR LF keep the CR after getline; left in place it would become the last
        // character of a path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The split is at the first "=", so data may hold further ones but a key may not:
        // "HKCU\Environment\X=a=b" gives the data "a=b". Lines without "=" are passed over, and of
        // repeated keys the last one stands.
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

void OpenWikiPage() { comms::ShellOpen(kWikiPage, "", false); }

// A message with "OK" and "MoreInfo"; the second opens the wiki page.
void ShowWithMoreInfo(const char* text) {
    // The dialog's result counts buttons from 1, so 2 is "MoreInfo".
    static const char* const kButtons[] = {"OK", "MoreInfo"};
    if (ShowModalDialogKeys(text, " ", kButtons, 2, 0, nullptr, nullptr, nullptr, 0) == 2) OpenWikiPage();
}

void ShowOk(const char* text) {
    if (DialogButtonsOk.empty()) InitDialogButtonSets();
    ShowModalDialog(text, " ", DialogButtonsOk, 0);
}

// The batch file goes to the desktop's opener by its absolute path, as one
// argument and never through a command line; false when nothing could start.
bool StartBatchFile(const std::string& path) {
    // With an error code the call reports failure here instead of throwing; the path is then
    // passed on as it was given. The temporary string behind c_str() lives until ShellOpen
    // returns.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return comms::ShellOpen(ec ? path.c_str() : absolute.string().c_str(), nullptr, false);
}

bool WriteExactly(const std::string& path, const std::string& text) {
    // Binary mode keeps the byte count equal to the text's length, with no line-end translation.
    std::FILE* f = std::fopen(win32::DiskPath(path.c_str()).c_str(), "wb");
    const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write. A failed close also counts as failure, because
    // buffered bytes may reach the disk only at that point.
    if (f && std::fclose(f) != 0) return false;
    if (!ok) comms::LogMessage("Can't save file \"%s\"", path.c_str());
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------

TF2Params::TF2Params() { ItemName.Set("test"); }

QUIL_MEMBERS(TF2Params)
GetTypeHandler<_str>();
GetTypeHandler<_index>();
GetTypeHandler<CtrlFSlider>();
{
    Enumerator* types = EnumeratorRegistry::GetOrCreate("ITEMTYPE");
    // The registry's list is shared by name, so it is filled only while empty; a second pass would
    // add the names twice. Their order is the meaning of ItemType: 0 is "demo", 4 "pyro", 8 "spy".
    // A change in the count must also reach the clamp in ExportGameItem.
    if (types->GetCount() == 0)
        for (const char* t : {"demo", "engineer", "heavy", "medic", "pyro", "scout", "sniper", "soldier", "spy"})
            types->AddName(t);
}
QUIL_STR_MEMBER(ItemName);
AddIndexMember(&ItemType, "ItemType", "ITEMTYPE");
// Bound to the same float that ExportGameItem hands to BuildLodCopy, which applies its own limits
// of 10 to 95 percent.
AddMember<CtrlFSlider>(&LodPolyPercent, "LodPolyPercent", "float", sizeof(float),
                       new FloatSliderRange{20.0f, 100.0f, 50.0f, 1.0f, 0});
QUIL_MEMBERS_END

TF2Params& GameItemParams() {
    static auto* params = new TF2Params();
    return *params;
}

std::string& ItemToolPath() {
    static auto* path = new std::string();
    return *path;
}

void SetGameRegistryFile(const char* path) { RegistryFile() = path ? path : ""; }

bool OpenRegistryKey(const char* root, const char* key) {
    // The closing backslash makes the match end at a whole key name: "Steam App 440" does not
    // match values under "Steam App 4401". Values in deeper sub-keys do count. Letter case must
    // agree.
    const std::string prefix = std::string(root) + "\\" + key + "\\";
    for (const auto& [k, v] : ReadRegistry())
        if (k.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

bool QueryRegistryValue(const char* root, const char* key, const char* name, std::string* value) {
    const auto values = ReadRegistry();
    const auto it = values.find(std::string(root) + "\\" + key + "\\" + name);
    // On a miss the caller's string is left untouched, so it may still hold the data of an earlier
    // query.
    if (it == values.end()) return false;
    *value = it->second.substr(0, 255);
    return true;
}

bool IsSafeItemName(const std::string& name) {
    if (name.empty()) return false;
    // The bytes are taken as unsigned because isalnum is undefined for negative values other than
    // EOF. Blanks may pass since the name is written between quotes: "my hat-2" is accepted,
    // "hat/2" is not.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != ' ' && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// These characters have a meaning to the command interpreter: a quote ends an argument, "%" starts
// a variable, and "&" or "|" in the unquoted SET line would begin another command. Line breaks
// fall under the control characters. An empty text passes, which allows for a missing game folder
// or texture.
bool IsSafeBatchText(const std::string& text) {
    for (unsigned char c : text)
        if (c < 32 || c == 127 || c == '"' || c == '&' || c == '|' || c == '%' || c == '<' || c == '>' || c == '^')
            return false;
    return true;
}

std::string BuildItemToolOptions(const std::string& game, const std::string& name, const std::string& itemClass,
                                 const std::string& model, const std::string& lod,
                                 const std::vector<ItemMaterial>& materials) {
    std::string o;
    if (!game.empty()) o += "-game \"" + game + "\" ";
    o += "-view -batch -name \"" + name + "\" -class " + itemClass;
    // The quote opened before the second model path is left open here: the first material's text
    // begins with the closing quote, and with no materials the last step adds it.
    o += " -lod \"" + model + "\" -lod \"" + lod;
    for (size_t i = 0; i < materials.size() && i < 2; ++i) {
        o += "\" -mat \"" + materials[i].name;
        o += i == 0 ? "\" -mt primary -tex \"" : "\" -mt secondary -tex \"";
        o += materials[i].colourTexture + "\" -textype common -alphatype paintable -tex \"";
        o += materials[i].normalTexture + "\" -textype normal -alphatype spec";
    }
    if (materials.empty()) o += "\"";
    return o;
}

std::string BuildItemToolBatch(const std::string& sdk, const std::string& tool, const std::string& options, bool pause) {
    // SET hands the SDK folder to the tool as an environment variable, so it has to come before
    // the line that starts the tool.
    std::string b = "SET SOURCESDK=" + sdk + "\n\"" + tool + "\" " + options;
    if (pause) b += "\nPAUSE\n";
    return b;
}

void BuildLodCopy(comms::PolyMesh& mesh, float percent) {
    // 1-2. One vertex per texture coordinate: the mesh split at its seams.
    voxel::ExtractedMesh work;
    // A work vertex has the number of its texture coordinate. A position used with coordinates 7
    // and 22 becomes two vertices at the same place, and positionOf leads both back to the one
    // original position afterwards.
    work.positions.AddValues(comms::cVec3(0, 0, 0), mesh.uvs.count);
    std::unordered_map<int, int> positionOf, normalOf;
    std::unordered_map<int, std::pair<int32_t, int32_t>> wordsOf;
    // The list is flat: a header whose first field is the corner count, then that many corner
    // records holding position, texture coordinate and normal. A triangle thus takes 4 records. A
    // negative count or one running past the end stops the reading.
    for (int i = 0; i < mesh.polygons.count;) {
        const comms::RawPolyRecord h = mesh.polygons[i];
        if (h.a < 0 || i + 1 + h.a > mesh.polygons.count) break;
        bool all = true;
        for (int k = 1; k <= h.a; ++k) {
            const comms::RawPolyRecord& c = mesh.polygons[i + k];
            if (c.b < 0 || c.b >= mesh.uvs.count || c.a < 0 || c.a >= mesh.positions.count) {
                all = false;
                continue;
            }
            work.positions[c.b] = mesh.positions[c.a];
            positionOf[c.b] = c.a;
            if (c.c != -1) normalOf[c.b] = c.c;
            // The maps are keyed by texture coordinate, so where several corners share one, the
            // last corner read decides its position, normal and header words.
            wordsOf[c.b] = {h.b, h.c};
        }
        // Faces with another corner count or an index out of range add no triangle and so vanish
        // from the result; the caller triangulates first for that reason.
        if (h.a == 3 && all)
            for (int k = 1; k <= 3; ++k) work.indices.Add(mesh.polygons[i + k].b);
        i += h.a + 1;
    }
    // 3-4. Simplified with the borders and seams held.
    scene::HalfEdgeMesh he;
    he.valenceAware = true;
    he.BuildFromTriangles(work);
    // The simplifier takes the share to remove, not the share to keep: 20 percent gives 0.8. The
    // clamp means that 100 percent still removes 0.05.
    const float ratio = std::clamp(percent / 100.0f, 0.1f, 0.95f);
    float remove = 1.0f - ratio;
    he.RunSimplification(remove, false);
    // 5. The surviving triangles over the mesh's own lists.
    mesh.polygons.count = 0;
    for (int f = 0; f < he.faces.Count(); ++f) {
        const scene::HalfEdgeFace* face = he.Face(f);
        if (!face || !face->halfEdge) continue;
        int uv[3];
        const scene::HalfEdge* e = face->halfEdge;
        for (int k = 0; k < 3; ++k, e = e->next) uv[k] = e->origin ? e->origin->index : 0;
        // When the three corners carry different header words, the last corner with an entry
        // decides for the whole triangle.
        std::pair<int32_t, int32_t> words{0, 0};
        for (int k = 0; k < 3; ++k)
            if (auto it = wordsOf.find(uv[k]); it != wordsOf.end()) words = it->second;
        mesh.AddHeader(3, words.first, words.second);
        for (int k = 0; k < 3; ++k) {
            const auto p = positionOf.find(uv[k]);
            const auto n = normalOf.find(uv[k]);
            // A normal of -1 stands for none, as in the corners read above.
            mesh.AddCorner(p == positionOf.end() ? 0 : p->second, uv[k], n == normalOf.end() ? -1 : n->second);
        }
    }
}

bool ExportGameItem() {
    TF2Params& params = GameItemParams();
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    // The dialog edits the shared parameters directly, so they keep their values for the next
    // export. Result 1 is the first button.
    if (ShowModalDialog("TF2_model_params", " ", DialogButtonsOkCancel, 0, &params) != 1) return false;
    const std::string itemName = params.ItemName.string.TextOr("");
    if (!IsSafeItemName(itemName)) {
        ShowOk("The item name may hold only letters, digits, blanks, \"_\", \"-\" and \".\".");
        return false;
    }
    comms::LogMessage("Steam TF2 export started");

    // SDK.
    std::string value;
    // If either look-up fails, ItemToolPath keeps what an earlier export in this run found, and
    // that path is used below.
    if (!OpenRegistryKey("HKCU", "Environment")) {
        comms::LogMessage("Steam error: Environment not found");
    } else if (!QueryRegistryValue("HKCU", "Environment", "sourcesdk", &value)) {
        comms::LogMessage("Steam error: sourcesdk not found");
    } else {
        ItemToolPath() = value + kItemToolSuffix;
        comms::LogMessage("iemtest.com found: %s", ItemToolPath().c_str());
    }
    if (!paint::FileExistsAndReadable(ItemToolPath().c_str()))
        ShowWithMoreInfo("itemtest.com does not exist. You need to launch SourceSDK from the steam shell.");
    // Game.
    std::string gameFolder;
    if (!OpenRegistryKey("HKLM", kGameKey)) {
        comms::LogMessage("Steam error: Key %s not found", kGameKey);
        ShowWithMoreInfo("TF2 probably not installed. Please install it.");
    } else if (!QueryRegistryValue("HKLM", kGameKey, "InstallLocation", &value)) {
        comms::LogMessage("Steam error: TF2 not found");
    } else {
        gameFolder = value + "\\tf";
        comms::LogMessage("TF2 found: %s", gameFolder.c_str());
    }
    if (ItemToolPath().empty()) {
        ShowOk("Itemtest.com not found. You should install and run SourceSDK.");
        return false;
    }
    const std::string& tool = ItemToolPath();
    // Takes the SDK folder back out of the tool path, "C:\sdk" from
    // "C:\sdk\bin\orangebox\bin\itemtest.com". A path without that ending is used whole.
    const std::string sdkFolder = tool.size() > std::strlen(kItemToolSuffix) &&
                                          tool.compare(tool.size() - std::strlen(kItemToolSuffix), std::string::npos,
                                                       kItemToolSuffix) == 0
                                      ? tool.substr(0, tool.size() - std::strlen(kItemToolSuffix))
                                      : tool;

    // The model with its textures.
    io::ExportOpt& o = io::ExportOptions();
    o.ExportColor = o.ExportNormalmap = o.ExportSpecular = o.ExportSpecularAsNormalmapAlpha = true;
    o.ExportResolution = 0;
    o.ColorFileExtension = o.SpecNormExtension = 0;
    io::SaveExportOptions();
    const std::string modelPath = UploadTempPath("Temp/forsteam.obj");
    const std::string lodPath = UploadTempPath("Temp/forsteam_LOD1.obj");
    if (!io::RunModelExport(scene::AppScene, modelPath.c_str(), 3)) {
        comms::LogMessage("Steam error: unified export failed");
        return false;
    }
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(modelPath.c_str()));
    if (!mesh) {
        comms::LogMessage("Steam error: load mesh failed");
        return false;
    }
    mesh->Triangulate();
    // Each triangle fills 4 records, so 16 records are the 4 polygons that the message speaks of.
    if (mesh->polygons.count < 16) {
        comms::LogMessage("Steam error: No polygons in scene");
        ShowOk("Scene is empty or too lowpoly. Quillom requires at least 4 polygons to be able to generate LODs.");
        return false;
    }
    // Changes the mesh itself, so the full model must already be on disk; the material list is not
    // touched and can still be read below.
    BuildLodCopy(*mesh, params.LodPolyPercent);
    comms::cMeshIO::SaveMesh(mesh.get(), lodPath.c_str());

    std::vector<ItemMaterial> materials;
    for (int i = 0; i < mesh->materials.count && i < 2; ++i) {
        const comms::cMeshMaterial& m = mesh->materials[i];
        materials.push_back({m.Name.c_str(), m.TextureSlots[0].Path.c_str(), m.TextureSlots[3].Path.c_str()});
    }
    // Everything that reaches the batch file must stay plain text there.
    std::vector<std::string> texts = {gameFolder, tool, sdkFolder, modelPath, lodPath};
    for (const ItemMaterial& m : materials) texts.insert(texts.end(), {m.name, m.colourTexture, m.normalTexture});
    for (const std::string& t : texts)
        if (!IsSafeBatchText(t)) {
            comms::LogMessage("Steam error: unusable characters in \"%s\"", t.c_str());
            ShowOk("A name or path of the item holds characters that the item tool's command line cannot take.");
            return false;
        }
    const Enumerator* types = EnumeratorRegistry::GetOrCreate("ITEMTYPE");
    // The clamp matches the nine names of "ITEMTYPE", numbered 0 to 8.
    const char* itemClass = const_cast<Enumerator*>(types)->GetName(std::clamp(params.ItemType, 0, 8));
    const std::string options =
        BuildItemToolOptions(gameFolder, itemName, itemClass ? itemClass : "demo", modelPath, lodPath, materials);
    // The material names and texture paths have been copied out by now and reach the tool through
    // the options.
    comms::cIO::RemoveFile(UploadTempPath("Temp/forsteam_LOD1.mtl").c_str());
    comms::cIO::RemoveFile(UploadTempPath("Temp/forsteam.mtl").c_str());
    // Alt is read at this moment, after the export, so it must be held down until then to get the
    // PAUSE line.
    const std::string batch = BuildItemToolBatch(sdkFolder, tool, options, app::IsAltPressed());
    const std::string batchPath = UploadTempPath("StemExport.bat");
    WriteExactly(batchPath, batch);
    WriteExactly(UploadTempPath("param.txt"), options);
    comms::LogMessage("Steam TF2 export successful: executing\n%s", batch.c_str());
    if (!StartBatchFile(batchPath)) {
        comms::LogMessage("Steam error: unable to run itemtest.com");
        ShowWithMoreInfo("Unable to run itemtest.com not found. You should install and run SourceSDK.");
    }
    return false;
}

}  // namespace ui
