#include "comms/theme/settings_tools.h"

#include "comms/core/cio.h"
#include "comms/core/dialogs.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/core/material.h"
#include "comms/core/model.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/text_primitives.h"

namespace comms {

namespace {

cStr Rule() {
    cStr s;
    s.AppendChars('-', 60);
    return s;
}

void Publish(const cStr& report, bool showLog) {
    LogMessage("%s", report.text);  // file names are text, never directives
    if (showLog) ShowMessageDialog(kMessageLog);
}

bool SamePath(const cStr& a, const char* b) { return ComparePaths(a.text, b) == 0; }

// The lines of a text file (CR LF or LF ends); empty when it cannot be read.
void ReadLines(const char* path, cList<cStr>& lines) {
    lines.Reset();
    NamedBuffer b;
    if (!cIO::LoadFile(path, &b, false)) return;
    const char* p = b.Data();
    const int n = b.Size();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && p[i] != '\n') continue;
        int end = i;
        if (end > start && p[end - 1] == '\r') --end;
        cStr line;
        line.AssignRange(p, start, end - start);
        lines.Add(line);
        start = i + 1;
    }
}

// "Reserved <what> (n):..." and "Unused <what> (n):..." after the rule.
cStr TwoLists(const char* what, const cList<cStr>& reserved, const cList<cStr>& unused) {
    cStr r, u;
    for (const cStr& s : reserved) r.Append(("\r\n" + s).text);
    for (const cStr& s : unused) u.Append(("\r\n" + s).text);
    cStr report = Rule();
    report.Append("\r\n");
    report.Append(cStr::Format("Reserved %s (%d):", what, reserved.count).text);
    report.Append(r.text);
    report.Append("\r\n\r\n");
    report.Append(cStr::Format("Unused %s (%d):", what, unused.count).text);
    report.Append(u.text);
    return report;
}

}  // namespace

void ListUnusedFiles(const char* folder, const char* label, const char* extension, bool showLog) {
    cList<cStr> files, scenes, lines;
    cIO::ListFilesByExtension(folder, files, extension);
    cIO::ListFilesByExtension("Xmls/Scene", scenes, "Xml");
    for (const cStr& scene : scenes) {
        ReadLines(scene.text, lines);
        for (const cStr& line : lines) {
            const int at = line.Find(extension, 0, line.length, true);
            if (at < 0) continue;
            const int open = line.FindCharReverse('>', at, at + 1);
            const int close = line.FindChar('<', at, line.length - at);
            if (open < 0 || close < 0) continue;
            const cStr used = line.Substring(open + 1, close - open - 1);
            for (int i = 0; i < files.count; ++i)
                if (SamePath(files[i], used.text)) {
                    files.RemoveRange(i, 1);
                    break;
                }
        }
    }
    cStr report = Rule();
    report.Append("\r\n");
    report.Append(cStr::Format("Unused %s (%d):", label, files.count).text);
    for (const cStr& f : files) report.Append(("\r\n" + f).text);
    Publish(report, showLog);
}

void ListUnusedTextures() {
    cList<cStr> used, files, reserved, unused;
    if (cMaterialLibrary* lib = cMaterialLibrary::Get())
        for (const auto& group : lib->categories)
            for (const cMaterialSet* set : group)
                if (set)
                    for (const cMaterial* m : set->materials)
                        if (m) m->CollectTextures(used);
    cIO::ListAllFiles("Textures", files);
    static const char* folders[] = {"Textures/Particles/", "Textures/Water/"};
    static const char* names[] = {"Textures/WindowsStandard/ToolBar.bmp", "Textures/Blue_n.dds",
                                  "Textures/DiffuseWarp.dds", "Textures/White_d.dds"};
    for (const cStr& f : files) {
        bool isUsed = false;
        for (const cStr& u : used) isUsed |= SamePath(f, u.text);
        if (isUsed) continue;
        bool isReserved = false;
        for (const char* n : names) isReserved |= SamePath(f, n);
        const cStr folder = f.GetFolder();
        for (const char* d : folders) isReserved |= SamePath(folder, d);
        (isReserved ? reserved : unused).Add(f);
    }
    Publish(TwoLists("textures", reserved, unused), true);
}

void ListUnusedMaterials() {
    cList<cStr> modelFiles, usedNames, reserved, unused;
    cIO::ListFilesByExtension("Models", modelFiles, "cModel");
    for (const cStr& file : modelFiles) {
        cModel model;
        if (!cIO::LoadModel(file.text, model)) continue;
        for (const cModelMesh& mesh : model.meshes) {
            cStr name = mesh.materialName;
            name.ReplaceChars("_\\", '/');
            bool known = false;
            for (const cStr& u : usedNames) known |= StrICmp(u.text, name.text) == 0;
            if (!known && name.length) usedNames.Add(name);
        }
    }
    if (cMaterialLibrary* lib = cMaterialLibrary::Get())
        for (const auto& group : lib->categories)
            for (const cMaterialSet* set : group) {
                if (!set) continue;
                for (const cMaterial* m : set->materials) {
                    if (!m) continue;
                    const cStr full = set->name + "/" + m->name;
                    bool isUsed = false;
                    for (const cStr& u : usedNames) isUsed |= StrICmp(u.text, full.text) == 0;
                    if (isUsed) continue;
                    (StrICmp(full.text, "Import/Uv") == 0 ? reserved : unused).Add(full);
                }
            }
    Publish(TwoLists("materials", reserved, unused), true);
}

void ListUnused(int kind) {
    switch (kind) {
    case 0: ListUnusedMaterials(); break;
    case 1: ListUnusedTextures(); break;
    case 2: ListUnusedFiles("Models", "Models", "cModel", true); break;
    case 3: ListUnusedFiles("Models", "Anims", "cAnim", true); break;
    case 4: ListUnusedFiles("Models", "Cameras", "cCamera", true); break;
    case 5: ListUnusedFiles("Models", "BSP", "cBSP", true); break;
    case 6:
        ListUnusedFiles("Sounds", "Sounds", "MP3", false);
        ListUnusedFiles("Sounds", "Sounds", "OGG", true);
        break;
    default: break;
    }
}

void ImportParticle() {
    TextureImportRequest request;
    request.mode = 5;
    ImportTexture(request);
}

cStr IpadTexturePath(const char* listed) {
    cStr path(listed ? listed : "");
    const int sep = path.FindFirstOf("/\\", 0, path.length);
    if (sep < 0) return cStr();  // no place for the folder
    path.InsertText(sep + 1, "IPAD/", 0, 5);
    path.SetExtension("pvr");
    return path;
}

int CompressTexturesIPAD(bool ignoreNormalMaps) {
    cList<cStr> files;
    cIO::ListFilesByExtension("Textures", files, "dds bmp");
    int written = 0;
    for (const cStr& f : files) {
        if (ignoreNormalMaps && f.EndsWith("_n.dds", true)) continue;
        const cStr target = IpadTexturePath(f.text);
        if (!target.length) continue;
        cImage image;
        if (!cIO::LoadImage(f.text, image)) continue;
        cIO::CreateFolders(target.text);
        if (cIO::SaveImage(target.text, image)) ++written;
    }
    return written;
}

}  // namespace comms
