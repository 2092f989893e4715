#pragma once
// Point-cloud sources: files read as a sequence of 3D points, one at a time,
// with how far the reading has got. Every model file a mesh codec reads is a
// point cloud of its vertices, so the registry holds one source per mesh
// codec, named by the codec's extension and chosen by the file's extension.
//
// The sources belong to the registry for the rest of the run and are shared:
// opening a file restarts the source of its extension. Main thread only.

#include <string>

#include "ClassEngine/binstream.h"
#include "voxel/tool/tool_services.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

// A source over a byte stream. It reads no point format of its own: a
// stream-based format derives from it and delivers its points.
class BasicCloud : public PointCloudSource {
public:
    BasicCloud();
    ~BasicCloud() override;
    BasicCloud(const BasicCloud&) = delete;
    BasicCloud& operator=(const BasicCloud&) = delete;

    // Opens the file in the stream; true when it is open.
    virtual bool Open(const char* path);
    // The next point; false when there is none (the base has none).
    bool Next(comms::cVec3& point) override;
    virtual void Close();
    // The stream position in percent of its size, 0 for an empty stream.
    int GetProgress() override;
    virtual const char* GetExtension() const;

protected:
    FILE_ReadBinStream stream_;
};

// The vertices of a mesh file, in list order, read with the mesh codec of
// the extension it was made for.
class MeshBasedCloud : public BasicCloud {
public:
    explicit MeshBasedCloud(const char* extension);
    ~MeshBasedCloud() override;

    // Loads the mesh (the next vertex is the first); false when the file
    // cannot be read: the source then delivers nothing.
    bool Open(const char* path) override;
    bool Next(comms::cVec3& point) override;
    // Releases the mesh.
    void Close() override;
    // Vertices delivered in percent of the vertex count: 100 after the
    // last, 0 without a mesh.
    int GetProgress() override;
    const char* GetExtension() const override { return extension_.c_str(); }

private:
    std::string extension_;
    comms::PolyMesh* mesh_ = nullptr;
    int next_ = 0;
};

// The registry: made on first use, one source per mesh codec in the codec
// registry's order; never emptied.
void RegisterCloudFormats();
int GetCloudFormatCount();
const char* GetCloudFormatExtension(int i);  // "" outside the registry
// The first source whose extension equals ext, ASCII case ignored; null when
// none does.
BasicCloud* FindCloudFormat(const char* ext);
// Opens the file with the source of its extension and returns the source,
// also when the file could not be read (it then delivers no points); null
// when no source takes the extension.
BasicCloud* OpenCloud(const char* path);
// Lets the user choose a file (the mesh extensions as filters, starting in
// the folder remembered under "CLOUDDIR") and opens it; null when cancelled
// or when no source takes the file. The source stays the registry's.
BasicCloud* OpenCloudDialog();

}  // namespace voxel
