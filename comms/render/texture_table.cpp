/*
 * Keeps textures in an array whose positions are the handles. Loading goes from the full path
 * through LoadImage and the device's Upload to a record, which gets a handle only after the upload
 * has succeeded. The stored path is then the key for finding, reloading and unloading, so a
 * texture made straight from an image has no name and is passed over by these. Deleting resets the
 * slot and lists its handle for reuse, leaving other handles unchanged.
 */
#include "comms/render/texture_table.h"
#include "comms/render/handles.h"

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/text_primitives.h"
#include "comms/render/render_hooks.h"

namespace comms {

namespace {
const char kRule[] = "------------------------------------------------------------";
}

bool cTextureTable::IsFree(int h) const { return IsFreeHandle(freeList, h); }

int cTextureTable::Insert(const cTextureRecord& record) {
    return TakeHandle(records, freeList, record);
}

int cTextureTable::CreateFromImage(const cImage* image, cTextureDevice& device) {
    if (!image) return -1;
    cTextureRecord record;
    if (!device.Upload(*image, record, nullptr)) {
        // A failed upload may already have made some device objects, so the partial record is
        // released.
        device.Release(record);
        return -1;
    }
    return Insert(record);
}

int cTextureTable::Load(const char* fileName, cTextureDevice& device) {
    if (!fileName || !*fileName) return -1;
    cStr path = cIO::FullPath(fileName);
    cImage image;
    if (!render_hooks::LoadImage(path.c_str(), &image)) return -1;
    int h = CreateFromImage(&image, device);
    if (h >= 0) records[h].name = path;
    return h;
}

int cTextureTable::Find(const char* fileName, cTextureDevice& device) {
    if (!fileName || !*fileName) return -1;
    cStr path = cIO::FullPath(fileName);
    for (int i = 0; i < records.count; ++i)
        if (!records[i].name.IsEmpty() && ComparePaths(records[i].name.c_str(), path.c_str()) == 0) return i;
    return Load(fileName, device);
}

bool cTextureTable::Reload(int h, cTextureDevice& device) {
    if (!IsValid(h) || records[h].name.IsEmpty()) return false;
    cImage image;
    if (!render_hooks::LoadImage(records[h].name.c_str(), &image)) return false;
    cTextureRecord fresh;
    if (!device.Upload(image, fresh, &image)) {
        device.Release(fresh);
        return false;
    }
    // The old texture is given up only now that its replacement exists, so a failed reload leaves
    // it in place. Name and sampler are saved before the reset wipes them.
    cTextureRecord& old = records[h];
    fresh.name = old.name;
    const int sampler = old.samplerState;
    device.Release(old);
    ResetRecord(old);
    old = fresh;
    old.samplerState = sampler;
    return true;
}

void cTextureTable::ReloadAll(cTextureDevice& device) {
    LogMessage("%s", kRule);
    int n = 0;
    for (int i = 0; i < records.count; ++i)
        if (Reload(i, device)) ++n;
    LogMessage("%s\r\nReloaded %d textures.", kRule, n);
}

void cTextureTable::ReloadByName(const char* fileName, cTextureDevice& device) {
    cStr path = cIO::FullPath(fileName);
    for (int i = 0; i < records.count; ++i)
        if (!records[i].name.IsEmpty() && ComparePaths(records[i].name.c_str(), path.c_str()) == 0) Reload(i, device);
}

int cTextureTable::Unload(cTextureDevice& device) {
    int n = 0;
    for (int i = 0; i < records.count; ++i) {
        if (records[i].name.IsEmpty()) continue;
        // The record and its name stay, so the handle keeps its place and Reload can fill it
        // again.
        device.Release(records[i]);
        ++n;
    }
    LogMessage("Unloaded %d Textures.", n);
    return n;
}

void cTextureTable::Delete(int h, cTextureDevice& device) {
    if (!IsValid(h)) return;
    device.Release(records[h]);
    ResetRecord(records[h]);
    // A handle listed twice would later be given to two textures.
    if (!IsFree(h)) freeList.Add(h);
}

void cTextureTable::SetSampler(int h, int samplerState, int samplerCount) {
    if (samplerState < 0 || samplerState >= samplerCount || !IsValid(h) || IsFree(h)) return;
    records[h].samplerState = samplerState;
}

void cTextureTable::Clear(cTextureDevice& device) {
    // Freed slots are passed too, so Release has to accept a reset record.
    for (int i = 0; i < records.count; ++i) device.Release(records[i]);
    records.SetCapacity(0);
    freeList.SetCapacity(0);
}

bool IsPow2Size(int width, int height) {
    // A power of two has one bit set: 64 & 63 is 0, but 96 & 95 is 64.
    auto one = [](int v) { return v >= 1 && (v & (v - 1)) == 0; };
    return one(width) && one(height);
}

const cImage* Pow2UploadImage(const cImage* image, cImage* scratch) {
    if (IsPow2Size(image->width, image->height)) return image;
    if (scratch != image) scratch->Copy(*image);
    if (!scratch->ResizeToPowerOfTwo()) return nullptr;
    return scratch;
}

}  // namespace comms
