// Places (named folders where dialogs open) and the media file browsers.
#include <cstring>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"

namespace comms {

namespace {

struct Remembered {
    cStr mediaFolder{"Models"};
    cStr bspFile, cameraFile, modelFile, animFile;
    cStr soundFolder{"Sounds"};
    cStr soundFile;
    cStr imageFolder{"Textures"};
    cStr imageFile;
    cStr xmlFolder{"Xmls"};
    cStr xmlFile;
    cList<cIO::PlaceEntry> places;
};

Remembered& R() {
    static Remembered* r = new Remembered;
    return *r;
}

enum Kind { kBsp = 0, kCamera, kModel, kAnim, kSound, kImage, kXml };

bool Browse(int kind, bool open, cStr& lastFile, cStr& lastFolder, const char* place, bool relative, cStr& out) {
    cStr name, folder;
    if (lastFile.length) {
        name = lastFile.GetFileName();
        folder = lastFile.GetFolder();
    } else {
        folder = lastFolder;
    }
    cIO::SetPlace(place, folder.text);
    char chosen[4096];
    chosen[0] = 0;
    if (!hooks::MediaFileDialog(kind, open, folder.text, name.text, chosen, sizeof chosen)) return false;
    chosen[sizeof chosen - 1] = 0;
    out.Set(chosen);
    lastFolder = out.GetFolder();
    lastFile = out;
    if (relative) out.MakeRelative(cIO::GetProgramFolder().text);
    return true;
}

}  // namespace

void cIO::SetPlace(const char* name, const char* folder) {
    cStr full = FullPath(folder);
    auto& places = R().places;
    for (PlaceEntry& e : places)
        if (std::strcmp(e.name.text, name ? name : "") == 0) {
            e.folder = full;
            return;
        }
    PlaceEntry e;
    e.name.Set(name);
    e.folder = full;
    places.Add(e);
}

cStr cIO::GetPlace(const char* name) {
    for (const PlaceEntry& e : R().places)
        if (std::strcmp(e.name.text, name ? name : "") == 0) return e.folder;
    return GetProgramFolder();
}

bool cIO::HasPlace(const char* name) {
    for (const PlaceEntry& e : R().places)
        if (std::strcmp(e.name.text, name ? name : "") == 0) return true;
    return false;
}


void cIO::SetLastMediaFolder(const char* t) { R().mediaFolder.Set(t); }
void cIO::SetLastBspFile(const char* t) { R().bspFile.Set(t); }
void cIO::SetLastCameraFile(const char* t) { R().cameraFile.Set(t); }
void cIO::SetLastModelFile(const char* t) { R().modelFile.Set(t); }
void cIO::SetLastAnimFile(const char* t) { R().animFile.Set(t); }
void cIO::SetLastSoundFile(const char* t) { R().soundFile.Set(t); }
void cIO::SetLastImageFolder(const char* t) { R().imageFolder.Set(t); }
void cIO::SetLastImageFile(const char* t) { R().imageFile.Set(t); }
void cIO::SetLastXmlFolder(const char* t) { R().xmlFolder.Set(t); }
void cIO::SetLastXmlFile(const char* t) { R().xmlFile.Set(t); }
const cStr& cIO::GetLastImageFolder() { return R().imageFolder; }
const cStr& cIO::GetLastImageFile() { return R().imageFile; }
const cStr& cIO::GetLastXmlFolder() { return R().xmlFolder; }
const cStr& cIO::GetLastXmlFile() { return R().xmlFile; }

bool cIO::BrowseBspFile(cStr& out) { return Browse(kBsp, true, R().bspFile, R().mediaFolder, "Media", true, out); }
bool cIO::BrowseCameraFile(cStr& out) {
    return Browse(kCamera, true, R().cameraFile, R().mediaFolder, "Media", true, out);
}
bool cIO::BrowseModelFile(cStr& out) { return Browse(kModel, true, R().modelFile, R().mediaFolder, "Media", true, out); }
bool cIO::BrowseAnimFile(cStr& out) { return Browse(kAnim, true, R().animFile, R().mediaFolder, "Media", true, out); }
bool cIO::BrowseSoundFile(cStr& out) { return Browse(kSound, true, R().soundFile, R().soundFolder, "Sound", true, out); }
bool cIO::BrowseImageFile(cStr& out) { return Browse(kImage, true, R().imageFile, R().imageFolder, "Image", true, out); }
bool cIO::BrowseImageFileToSave(cStr& out) {
    return Browse(kImage, false, R().imageFile, R().imageFolder, "Image", false, out);
}
bool cIO::BrowseXmlFile(cStr& out) { return Browse(kXml, true, R().xmlFile, R().xmlFolder, "Xml", true, out); }
bool cIO::BrowseXmlFileToSave(cStr& out) {
    return Browse(kXml, false, R().xmlFile, R().xmlFolder, "Xml", false, out);
}

}  // namespace comms
