// The material panel's commands.
#include "ui/commands/material_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "app/services/file_listing.h"
#include "comms/core/log.h"
#include "paint/libraries/item_folders.h"
#include "paint/pens/material_overlay.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_styles.h"
#include "ui/file_commands/command_files.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/preset_commands.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/options/file_dialogs.h"

namespace ui {

namespace {

char gTextureFilter[] = "load:*.tga;*.bmp;*.png;*.jpg;*.dds;*.tif;*.tiff";

enum Slot { kDepth, kColour, kSpecular };
struct Suffix {
    const char* text;
    Slot slot;
};
// The texts are upper case because they are compared with upper-cased names, and they match
// anywhere in the stem, not only at its end. "_DISP" therefore also matches a "_DISPL" name, with
// the same base and slot.
constexpr Suffix kSuffixes[] = {{"_DEPTH", kDepth}, {"_BUMP", kDepth},   {"_DEEP", kDepth},    {"_DISPL", kDepth},
                                {"_DISP", kDepth},  {"ALPHA", kDepth},   {"_COLOR", kColour},  {"_CLR", kColour},
                                {"_DIFFUSE", kColour}, {"_SPEC", kSpecular}};

// Changes ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 names, pass
// through.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool IsPreview(const std::string& path) { return Has(path, "_prv."); }

// Expects a path that is upper-cased already; a lower-case extension would not be found.
bool IsPicturePath(const std::string& upper) {
    return Has(upper, ".BMP") || Has(upper, ".TGA") || Has(upper, ".JPG") || Has(upper, ".PNG");
}

std::string& SlotOf(MaterialFiles& m, Slot s) { return s == kDepth ? m.depth : s == kColour ? m.colour : m.specular; }

// Channels of a material: 0 depth, 1 colour, 3 specular.
constexpr int kDepthChannel = 0, kColourChannel = 1, kSpecularChannel = 3;

// An empty name changes nothing, so a group without, say, a specular file leaves that channel as
// the new style had it.
void SetChannel(paint::OnePenStyle& style, int channel, const std::string& file) {
    if (file.empty()) return;
    style.ChannelFiles[channel].Set(file.c_str());
    style.PictureInUse[channel] = 1;
}

// Appends a material and makes it current (its pictures load when it is
// activated).
paint::OnePenStyle* AppendMaterial() {
    // The list keeps this pointer, and callers go on using it after the append.
    auto* style = new paint::OnePenStyle;
    paint::MaterialList.Add(style);
    // The outgoing style gives up its pictures while CurrentPenStyle still points to it. The index
    // and the pointer are then set together, as both must name the same material.
    if (paint::CurrentPenStyle) paint::CurrentPenStyle->ReleasePictures();
    paint::CurrentPenStyleIndex = paint::MaterialList.Count() - 1;
    paint::CurrentPenStyle = style;
    return style;
}

// Looks the style up by pointer, so callers need not know its position. The folder is saved even
// if the style is not found in the list.
void MakeCurrentAndSave(paint::OnePenStyle* style) {
    for (int i = 0; i < paint::MaterialList.Count(); ++i)
        if (paint::MaterialList[i] == style) {
            paint::SetCurrentMaterial(i);
            break;
        }
    SaveMaterialFolder();
    ResetLibrarySelection(paint::kMaterialLibrary);
}

}  // namespace

// Describes the three paths to the property system, each with the file filter above, so that
// EditMaterialTextures can hand the record to a modal dialog for editing.
QUIL_MEMBERS(MtlProperty)
AddMember<_str>(&DepthTexture, "DepthTexture", "class", sizeof(_str), gTextureFilter);
AddMember<_str>(&ColorTexture, "ColorTexture", "class", sizeof(_str), gTextureFilter);
AddMember<_str>(&SpecularTexture, "SpecularTexture", "class", sizeof(_str), gTextureFilter);
QUIL_MEMBERS_END

std::vector<MaterialFiles> GroupMaterialFiles(std::vector<std::string> files) {
    // Works on its own copy of the list and uses it up. From rock_color.png, rock_depth.png and
    // moss.png, the first has the base "ROCK" and the colour slot; "ROCK_DEPTH" then finds the
    // second, which leaves the list. moss.png has no suffix and becomes a second material with
    // only a colour.
    std::vector<MaterialFiles> out;
    size_t i = 0;
    while (i < files.size()) {
        const std::string f = files[i];
        const std::string name = PathFileName(f);
        // Previews stay in the list and are stepped over; other files are erased, which brings the
        // next one to position i.
        if (IsPreview(f) || Has(Upper(name), "_PRV")) {
            ++i;
            continue;
        }
        // Taken out before the partner search, so a file cannot be found as its own partner.
        files.erase(files.begin() + long(i));
        const std::string stem = Upper(PathFileStem(name));
        const size_t dot = name.rfind('.');
        // A name without a dot gets an empty extension, matches no picture type and adds no
        // material.
        const std::string extension = dot == std::string::npos ? std::string() : Upper(name.substr(dot + 1));
        MaterialFiles m;
        if (Has(extension, "BMP") || Has(extension, "TGA") || Has(extension, "JPG") || Has(extension, "PNG")) {
            bool suffixed = false;
            for (const Suffix& p : kSuffixes) {
                const size_t at = stem.find(p.text);
                if (at == std::string::npos) continue;
                suffixed = true;
                SlotOf(m, p.slot) = f;
                const std::string base = stem.substr(0, at);
                for (const Suffix& q : kSuffixes) {
                    const std::string wanted = base + q.text;
                    for (size_t j = 0; j < files.size(); ++j) {
                        const std::string upper = Upper(files[j]);
                        if (IsPreview(files[j]) || !IsPicturePath(upper) || !Has(upper, wanted.c_str())) continue;
                        SlotOf(m, q.slot) = files[j];
                        files.erase(files.begin() + long(j));
                        // Entries before i are previews already stepped over. Removing one moves
                        // the rest down a place, so i follows to stay on the same next file.
                        if (j < i) --i;
                        break;
                    }
                }
            }
            if (!suffixed) m.colour = f;
        }
        // Files that are no pictures reach this point with all three slots empty and are dropped
        // here.
        if (!m.depth.empty() || !m.colour.empty() || !m.specular.empty()) out.push_back(m);
    }
    return out;
}

bool ImportMaterialFolder(int library, const char* chosenFile) {
    std::string path = chosenFile ? chosenFile : "";
    // With one kind of separator, the searches for '/' below also work on Windows paths.
    for (char& c : path)
        if (c == '\\') c = '/';
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash + 1);
    // The folder part after a drive: "C:/" or "/" is a drive root.
    const std::string folderPart = folder.size() > 1 && folder[1] == ':' ? folder.substr(2) : folder;
    // The length counts both slashes: "C:/" leaves "/" and is refused, as is "C:/a/" with "/a/"
    // (3), while "C:/ab/" leaves "/ab/" (4) and goes on.
    if (folderPart.size() <= 3) return false;
    std::string trimmed = folder.substr(0, folder.size() - 1);
    // "C:/textures/rock/" gives "rock". For a relative "rock/" rfind finds nothing, and npos + 1
    // wraps to 0, which takes the whole string.
    const std::string name = trimmed.substr(trimmed.rfind('/') + 1);
    paint::ItemsFolder& items = paint::LibraryOfKind(library);
    const int index = items.AddFolder(name.c_str());
    // The folder is loaded before the first material is appended, and loaded again only after the
    // save, so the second load comes after the new materials are written.
    items.Load(index);

    comms::cList<comms::cStr> listed;
    app::CollectFiles(folder.c_str(), "*.*", listed);
    std::vector<std::string> files;
    for (const comms::cStr& f : listed) files.push_back(f.text);
    for (const MaterialFiles& m : GroupMaterialFiles(files)) {
        paint::OnePenStyle* style = AppendMaterial();
        SetChannel(*style, kDepthChannel, m.depth);
        SetChannel(*style, kColourChannel, m.colour);
        SetChannel(*style, kSpecularChannel, m.specular);
        paint::RefreshPenStylePreview(*style);
    }
    SaveMaterialFolder();
    items.Load(index);
    ResetLibrarySelection(paint::kMaterialLibrary);
    // The reload may have changed the current style, so the pointer is read again and tested
    // instead of reusing the last appended one.
    if (paint::CurrentPenStyle) paint::CurrentPenStyle->Activate();
    paint::SyncPenPictures();
    return true;
}

// The user picks one picture, but only its folder counts: the import goes through the files listed
// there. Cancelling also answers true and leaves the remembered folder alone.
bool AddExistMtlFolder(int library) {
    static char folder[kFolderBufferSize] = "";
    GetRememberedFolder(kMaterialFolderImportKey, folder);
    OpenFileDialog dialog;
    dialog.SetFilter("tga,bmp,jpg,png - files", "*.tga;*.bmp;*.png;*.jpg");
    dialog.SetDefaultExtension("tga");
    if (!RunFileDialog(dialog, folder, true)) return true;
    const char* chosen = dialog.GetFileName();
    if (!chosen || !*chosen) return true;
    comms::LogMessage("PenInterface::AddExistMtlFolder : %s", chosen);
    SetRememberedFolder(kMaterialFolderImportKey, folder);
    ImportMaterialFolder(library, chosen);
    return true;
}

void EditMaterialTextures(int index) {
    if (index < 0 || index >= paint::MaterialList.Count() || !paint::MaterialList[index]) return;
    paint::OnePenStyle& style = *paint::MaterialList[index];
    // The dialog edits this record, not the style, so any answer other than 1 leaves the material
    // untouched.
    MtlProperty record;
    record.RegisterMembers();
    record.DepthTexture.Set(style.ChannelFiles[kDepthChannel]);
    record.ColorTexture.Set(style.ChannelFiles[kColourChannel]);
    record.SpecularTexture.Set(style.ChannelFiles[kSpecularChannel]);
    if (ShowModalDialog("SELECT_MTL_TEXTURES", " ", DialogButtonsOkCancel, 0, &record) != 1) return;
    // The pictures belong to the old paths, so they go before the paths change; Activate below
    // then works from the new ones.
    style.ReleasePictures();
    const std::pair<int, const _str*> chosen[] = {{kDepthChannel, &record.DepthTexture},
                                                  {kColourChannel, &record.ColorTexture},
                                                  {kSpecularChannel, &record.SpecularTexture}};
    for (const auto& [channel, text] : chosen) {
        style.ChannelFiles[channel].Set(*text);
        if (*text->c_str()) style.PictureInUse[channel] = 1;
    }
    // Only the current material is activated here. Another one just gets its preview and its saved
    // paths.
    if (&style == paint::CurrentPenStyle) style.Activate();
    paint::RefreshPenStylePreview(style);
    paint::SyncPenPictures();
    SaveMaterialFolder();
}

bool SelectMaterial(int index) {
    if (index < 0 || index >= paint::MaterialList.Count()) return false;
    paint::SetCurrentMaterial(index);
    // Choosing entry 0 leaves NavyTarget alone, and so does DeselectMaterial, which calls
    // SetCurrentMaterial directly.
    if (index != 0) paint::NavyTarget = 0;
    return true;
}

bool AddNewMaterial() {
    // The append must come first, because the texture dialog addresses the material by its list
    // index. If the dialog is cancelled, the material stays in the list and is saved without
    // chosen textures.
    paint::OnePenStyle* style = AppendMaterial();
    EditMaterialTextures(paint::MaterialList.Count() - 1);
    comms::LogMessage("GeneralPen::CurrentPenPtr=PS;");
    comms::LogMessage("GeneralPen::CurrentPenPtr->CreatePreview();");
    paint::RefreshPenStylePreview(*style);
    comms::LogMessage("GeneralPen::CurrentPenPtr->Activate();");
    comms::LogMessage("GeneralPen::SavePen();");
    MakeCurrentAndSave(style);
    comms::LogMessage("AddNewMtl() - done");
    return true;
}

bool NewMaterialFromImageFile(const char* path) {
    if (!path || !HasExtensionInList(path, "bmp,png,jpg,dds,tga")) return false;
    paint::OnePenStyle* style = AppendMaterial();
    // All three channels start with the same file, as a prefill for the dialog, where the user can
    // change or clear each one. A cancelled dialog keeps these paths.
    for (int channel : {kDepthChannel, kColourChannel, kSpecularChannel}) style->ChannelFiles[channel].Set(path);
    EditMaterialTextures(paint::MaterialList.Count() - 1);
    paint::RefreshPenStylePreview(*style);
    MakeCurrentAndSave(style);
    return true;
}

bool NewMaterialFromOpenedImage() {
    const char* opening = FileToOpen();
    // A file waiting to be opened goes before a dropped one; null and an empty name both count as
    // none. If the dropped name is empty too, the extension test decides.
    return NewMaterialFromImageFile(opening && *opening ? opening : Input().DroppedFile.c_str());
}

// The drop choice "CreateNewMtl" of the view and the file drop on the
// materials grid.
bool CreateMaterialFromDroppedFile(int) { return NewMaterialFromOpenedImage(); }

// Entry 0 of the list stands for no material, so deselecting is just choosing it.
bool DeselectMaterial() {
    paint::SetCurrentMaterial(0);
    return true;
}

bool ClearMaskAndMaterial() {
    ClearMaskCommand();
    // The press on the bar's button paints nothing on the model under it.
    ClearViewPress();
    return DeselectMaterial();
}

}  // namespace ui
