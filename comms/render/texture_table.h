#pragma once
// The texture table that every back end keeps: dense handles, deleted ones
// reused last-freed-first, textures found by file path, loaded, reloaded
// (keeping their sampler state), unloaded and deleted. The back end supplies
// the device side: uploading an image into a record and releasing a record's
// device objects.

#include "comms/core/image.h"
#include "comms/core/list.h"
#include "comms/render/render.h"

namespace comms {

class cTextureDevice {
public:
    virtual ~cTextureDevice() = default;
    // Makes the device texture of a reset record from an image (fills size,
    // depth, levels, cube and format). `scratch` may be used as the working
    // copy (it may be the image itself) or be null.
    virtual bool Upload(const cImage& image, cTextureRecord& record, cImage* scratch) = 0;
    // Releases the device texture and surfaces of a record; the other fields stay.
    virtual void Release(cTextureRecord& record) = 0;
};

class cTextureTable {
public:
    cList<cTextureRecord> records;
    cList<int> freeList;

    bool IsValid(int h) const { return h >= 0 && h < records.count; }
    bool IsFree(int h) const;
    // Null for an invalid handle.
    cTextureRecord* Record(int h) { return IsValid(h) ? &records[h] : nullptr; }

    // Takes a handle for the record: the last freed one, else a new entry.
    int Insert(const cTextureRecord& record);
    static void ResetRecord(cTextureRecord& record) { record = cTextureRecord{}; }

    int CreateFromImage(const cImage* image, cTextureDevice& device);
    int Load(const char* fileName, cTextureDevice& device);
    // The first texture loaded from the same file, else Load.
    int Find(const char* fileName, cTextureDevice& device);
    bool Reload(int h, cTextureDevice& device);
    // Reloads every texture that has a name; logs the count.
    void ReloadAll(cTextureDevice& device);
    void ReloadByName(const char* fileName, cTextureDevice& device);
    // Frees the device objects of every named texture; logs the count.
    int Unload(cTextureDevice& device);
    void Delete(int h, cTextureDevice& device);
    void SetSampler(int h, int samplerState, int samplerCount);
    // Releases every record and empties the table and the free list.
    void Clear(cTextureDevice& device);
};

// The sides of an image upload made powers of two (each side n becomes the
// smallest power of two p >= n, or p / 2 when 4n < 3p). Returns the image to
// upload: `image` itself when nothing is to do, else `scratch` holding the
// resized copy; null when the resize fails.
const cImage* Pow2UploadImage(const cImage* image, cImage* scratch);
bool IsPow2Size(int width, int height);

}  // namespace comms
