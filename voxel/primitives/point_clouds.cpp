#include "voxel/primitives/point_clouds.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "comms/io/meshio.h"
#include "ui/commands/pen_interface.h"

namespace voxel {

// ---------------------------------------------------------------- BasicCloud

BasicCloud::BasicCloud() : stream_(nullptr) {
    stream_.Close();  // an idle source holds no read buffer
}

BasicCloud::~BasicCloud() { stream_.Close(); }

bool BasicCloud::Open(const char* path) {
    stream_.Open(path);
    return stream_.IsOpen();
}

bool BasicCloud::Next(comms::cVec3&) { return false; }

void BasicCloud::Close() { stream_.Close(); }

int BasicCloud::GetProgress() {
    const int size = stream_.Size();
    if (size <= 0) return 0;
    const int64_t percent = (static_cast<int64_t>(stream_.ReadPos()) * 100 + 1) / size;
    return static_cast<int>(std::min<int64_t>(percent, 100));  // a 1-byte stream read whole is 100
}

const char* BasicCloud::GetExtension() const { return ""; }

// ---------------------------------------------------------------- MeshBasedCloud

MeshBasedCloud::MeshBasedCloud(const char* extension) : extension_(extension ? extension : "") {}

MeshBasedCloud::~MeshBasedCloud() { delete mesh_; }

bool MeshBasedCloud::Open(const char* path) {
    Close();
    next_ = 0;
    mesh_ = comms::cMeshIO::LoadMesh(path);
    return mesh_ != nullptr;
}

// Every vertex is delivered, the last one too (stopping one short would drop
// the last point of every cloud, and a one-vertex file would give nothing);
// the progress counts the points delivered, so it reaches 100 with the last.
bool MeshBasedCloud::Next(comms::cVec3& point) {
    if (!mesh_ || next_ >= mesh_->positions.count) return false;
    point = mesh_->positions[next_++];
    return true;
}

void MeshBasedCloud::Close() {
    delete mesh_;
    mesh_ = nullptr;
    next_ = 0;
}

int MeshBasedCloud::GetProgress() {
    if (!mesh_ || mesh_->positions.count <= 0) return 0;
    return static_cast<int>(static_cast<int64_t>(next_) * 100 / mesh_->positions.count);
}

// ---------------------------------------------------------------- registry

namespace {

std::vector<MeshBasedCloud*>& Clouds() {
    static auto* clouds = new std::vector<MeshBasedCloud*>();  // lives until the program ends
    return *clouds;
}

}  // namespace

void RegisterCloudFormats() {
    std::vector<MeshBasedCloud*>& clouds = Clouds();
    if (!clouds.empty()) return;
    const int n = comms::cMeshIO::GetNumCodecs();
    for (int i = 0; i < n; ++i) clouds.push_back(new MeshBasedCloud(comms::cMeshIO::GetCodecName(i)));
}

int GetCloudFormatCount() {
    RegisterCloudFormats();
    return static_cast<int>(Clouds().size());
}

const char* GetCloudFormatExtension(int i) {
    if (i < 0 || i >= GetCloudFormatCount()) return "";
    return Clouds()[static_cast<size_t>(i)]->GetExtension();
}

BasicCloud* FindCloudFormat(const char* ext) {
    if (!ext) return nullptr;
    RegisterCloudFormats();
    for (MeshBasedCloud* cloud : Clouds())
        if (strcasecmp(cloud->GetExtension(), ext) == 0) return cloud;
    return nullptr;
}

BasicCloud* OpenCloud(const char* path) {
    if (!path) return nullptr;
    BasicCloud* cloud = FindCloudFormat(comms::cStr(path).GetExtension().c_str());
    if (cloud) cloud->Open(path);
    return cloud;
}

BasicCloud* OpenCloudDialog() {
    std::string extensions, patterns;
    const int n = GetCloudFormatCount();
    for (int i = 0; i < n; ++i) {
        if (i) extensions += ',', patterns += ';';
        extensions += GetCloudFormatExtension(i);
        patterns += std::string("*.") + GetCloudFormatExtension(i);
    }
    ui::OpenFileDialog dialog;
    dialog.SetFilter(extensions.c_str(), patterns.c_str());
    // The folder kept for this extension list wins; "CLOUDDIR" starts it.
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kCloudFolderKey, folder);
    if (!ui::RunFileDialog(dialog, folder, true)) return nullptr;
    return OpenCloud(dialog.GetFileName());
}

}  // namespace voxel
