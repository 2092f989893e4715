/*
 * Turns voxel extensions into preset documents, and such documents back into extensions or tools.
 * Saving builds an XmlNode tree in memory and writes it under a file name derived from the
 * extension's name. Loading looks the class up among the registered objects, makes a new instance
 * through CreateInstance where one is needed, and fills it from the parameters node. The
 * registries must therefore be filled before LoadCustomPresets runs, which offers each document to
 * both the tool and the extension loader.
 */
#include "paint/tools/tool_presets.h"

#include <cstring>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/presets.h"
#include "voxel/settings/extension.h"

namespace paint {

namespace {

// Readers look only at the root's children; this is merely the name written.
constexpr const char* kPresetRootTag = "CustomPreset";

using voxel::VoxelExtension;

// Never null, so callers can compare the result or look at its first character directly.
const char* NameString(VoxelExtension* extension) {
    const char* s = voxel::VoxelExtensionNameString(extension);
    return s ? s : "";
}

void SetNameString(VoxelExtension* extension, const char* text) {
    voxel::SetVoxelExtensionNameString(extension, text ? text : "");
}

XmlNode* AddElement(XmlNode& parent, const char* tag) {
    XmlNode* node = XmlNode::Alloc();
    node->SetTag(tag);
    parent.AddChild(node);
    return node;
}

// The first child of a document element, null when there is none.
XmlNode* FirstChild(XmlNode* node) { return node && node->ChildCount() > 0 ? node->Child(0) : nullptr; }

// Preset files lie below the program's folder.
// The characters a tool preset's file stem never holds go too, so that the
// custom copy's file is found again when it is renamed or deleted.
std::string PresetFile(const char* folder, const std::string& name) {
    const std::string stem = ui::ToolPresetFileStem(SafePresetFileStem(name).c_str());
    return comms::cIO::FullPath((std::string(folder) + stem + ".txt").c_str()).text;
}

// Null matches nothing, not even another null.
bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The tool joins the registry only once it is filled. Each accepted document adds another tool,
// even of a class already present.
bool LoadToolPresetDocument(XmlNode& doc) {
    BasicTool* tool = MakeToolFromPreset(doc);
    if (!tool) return false;
    AppendTool(tool);
    return true;
}

// Finds two things in one pass: ofClass, the first extension whose class name is the tag of the
// parameters' child, and named, the first one already carrying the preset's name. A named one is
// updated in place; otherwise ofClass serves to create a new instance. Without a class match
// nothing is loaded, even if the name is known.
bool LoadExtensionPreset(XmlNode& doc) {
    XmlNode* nameNode = doc.FindChild("VoxelExtension");
    XmlNode* params = FirstChild(doc.FindChild("VoxelExtensionParams"));
    if (!nameNode || !params || !*nameNode->GetValue()) return false;
    const int count = voxel::VoxelExtensionCount();
    VoxelExtension* ofClass = nullptr;
    VoxelExtension* named = nullptr;
    for (int i = 0; i < count; ++i) {
        VoxelExtension* e = voxel::VoxelExtensionAt(i);
        if (!e) continue;
        if (!ofClass && SameText(e->GetClassName(), params->GetTag())) ofClass = e;
        if (!named && SameText(NameString(e), nameNode->GetValue())) named = e;
    }
    if (!ofClass) return false;
    VoxelExtension* target = named;
    if (!target) {
        BaseClass* made = ofClass->CreateInstance();
        target = dynamic_cast<VoxelExtension*>(made);
        if (!target) {
            delete made;
            return false;
        }
    }
    ErrorCollector errors;
    target->LoadFromXml(params, target, &errors, nullptr);
    // The name goes in after the members, so the document's name wins over whatever the members
    // brought along. A new extension is registered only after that.
    SetNameString(target, nameNode->GetValue());
    if (!named) voxel::RegisterVoxelExtension(target);
    return true;
}

}  // namespace

// The registered tool found here only supplies the class; the caller gets the new instance and
// decides whether to register it. Without a parameters child the instance keeps the values it was
// created with.
BasicTool* MakeToolFromPreset(XmlNode& doc) {
    XmlNode* toolNode = doc.FindChild("BasicTool");
    if (!toolNode) return nullptr;
    const char* className = toolNode->GetValue();
    BasicTool* found = nullptr;
    for (int i = 0; i < ToolCount() && !found; ++i) {
        BasicTool* t = ToolAt(i);
        if (t && SameText(t->GetClassName(), className)) found = t;
    }
    if (!found) return nullptr;
    BaseClass* made = found->CreateInstance();
    auto* tool = dynamic_cast<BasicTool*>(made);
    if (!tool) {
        delete made;
        return nullptr;
    }
    if (XmlNode* params = FirstChild(doc.FindChild("BasicToolParam"))) {
        ErrorCollector errors;  // problems are dropped
        tool->LoadFromXml(params, tool, &errors, nullptr);
    }
    return tool;
}

std::string SafePresetFileStem(const std::string& name) {
    // The name is typed by the user or read from preset and package files:
    // path separators, drive colons and parent steps must not leave the
    // preset folder. Plain names pass unchanged.
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Two dots are taken as a pair and a single one is kept: "../a:b" becomes "___a_b" and
        // "..." becomes "__.".
        if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') {
            out += "__";
            ++i;
        } else if (c == '/' || c == '\\' || c == ':') {
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

std::string ExtensionPresetName(VoxelExtension* extension) { return voxel::VoxelExtensionDisplayName(extension); }

namespace {

// Nothing here tags the child, although LoadExtensionPreset finds the class by that tag; it has to
// come from SaveToXml.
void BuildExtensionPreset(XmlNode& doc, VoxelExtension* extension) {
    doc.SetTag(kPresetRootTag);
    XmlNode* nameNode = AddElement(doc, "VoxelExtension");
    nameNode->SetValue(NameString(extension));
    XmlNode* params = AddElement(doc, "VoxelExtensionParams");
    XmlNode* child = XmlNode::Alloc();
    params->AddChild(child);
    extension->SaveToXml(child, extension, nullptr);
}

}  // namespace

bool SaveExtensionPreset(VoxelExtension* extension) {
    if (!extension) return false;
    XmlNode doc;
    BuildExtensionPreset(doc, extension);
    const std::string name = ExtensionPresetName(extension);
    // Both files are tried, so a failed custom file does not keep the backup from being written.
    const bool custom = doc.SaveFile(PresetFile(kCustomPresetFolder, name).c_str());
    const bool backup = doc.SaveFile(PresetFile(kBackupPresetFolder, name).c_str());
    return custom && backup;
}

bool SaveExtensionBackup(VoxelExtension* extension) {
    if (!extension) return false;
    XmlNode doc;
    BuildExtensionPreset(doc, extension);
    return doc.SaveFile(PresetFile(kBackupPresetFolder, ExtensionPresetName(extension)).c_str());
}

void SaveCurrentExtensionPreset() {
    VoxelExtension* e = voxel::CurrentVoxExtension;
    if (e && *NameString(e)) SaveExtensionPreset(e);
}

bool LoadExtensionBackup(VoxelExtension* extension) {
    if (!extension) return false;
    XmlNode doc;
    if (!doc.Load(PresetFile(kBackupPresetFolder, ExtensionPresetName(extension)).c_str()))
        return false;
    XmlNode* nameNode = doc.FindChild("VoxelExtension");
    XmlNode* params = FirstChild(doc.FindChild("VoxelExtensionParams"));
    // The checks all come before the first change to the extension.
    if (!nameNode || !params) return false;
    ErrorCollector errors;
    extension->LoadFromXml(params, extension, &errors, nullptr);
    SetNameString(extension, nameNode->GetValue());
    return true;
}

int LoadCustomPresets() {
    comms::cList<comms::cStr> files;
    app::CollectFiles(kCustomPresetFolder, "*.txt", files);
    int taken = 0;
    for (const comms::cStr& file : files) {
        XmlNode doc;
        if (!doc.Load(comms::cIO::FullPath(file.text).text)) continue;
        if (LoadToolPresetDocument(doc)) ++taken;
        // A document that holds both a tool and an extension counts twice.
        if (LoadExtensionPreset(doc)) ++taken;
    }
    return taken;
}

}  // namespace paint
