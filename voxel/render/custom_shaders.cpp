#include "voxel/render/custom_shaders.h"

#include "comms/core/cio.h"
#include "comms/core/namedbuffer.h"

#include <string>

namespace voxel {

namespace {

constexpr const char* kCustomFolder = "Shaders\\Custom";
constexpr const char* kVersionFile = "Shaders\\Custom\\ver.txt";

// Files of the old version that each shader folder may hold.
constexpr const char* kFolderFiles[] = {"mcubes.hlsl", "mcubes.glsl", "mcubes_256.tga", "mcubes_64.tga"};
// Files of the old version in the custom folder itself.
constexpr const char* kRootFiles[] = {"Shaders\\Custom\\mcubes.hlsl", "Shaders\\Custom\\mcubes.glsl",
                                      "Shaders\\Custom\\Variables.xml"};

bool IsCurrentVersion() {
    comms::NamedBuffer version;
    if (!comms::cIO::ReadDiskFile(kVersionFile, version)) return false;
    return version.Size() > 0 && version.Data()[0] == '1';
}

// Removes the user data folder's copy of a file; the installed copy stays
// (it is what applies again). Without a separate user data folder the one
// copy there is is removed.
void RemoveUserCopy(const char* path) {
    const comms::cStr& write = comms::cIO::GetWriteFolder();
    if (write.length == 0) {
        comms::cIO::RemoveFile(path);
        return;
    }
    comms::cStr copy = comms::cIO::FullPath(path);
    const std::string own = comms::cIO::FullPath(write.text).text;
    const bool inUserFolder = std::string(copy.text).compare(0, own.size(), own) == 0;
    if (comms::cIO::MapToWriteFolder(copy) || inUserFolder) comms::cIO::RemoveFile(copy.text);
}

}  // namespace

void UpgradeCustomShaders() {
    if (IsCurrentVersion()) return;
    comms::cIO::SaveBytes(kVersionFile, "1", 1, false, false);
    comms::cList<comms::cStr> folders;
    comms::cIO::ListFolders(kCustomFolder, folders);
    for (const comms::cStr& folder : folders) {
        for (const char* name : kFolderFiles) {
            comms::cStr path(folder);
            path.AppendPath(name);
            RemoveUserCopy(path.text);
        }
    }
    for (const char* path : kRootFiles) RemoveUserCopy(path);
}

}  // namespace voxel
