#pragma once
// The CUDA run-time calls of the brush engine, over host memory. Device
// memory is host memory, copies are synchronous, and a kernel launch runs
// its (grid, block) threads on CPU threads before it returns, so the device
// path runs (and can be compared with the host path) on any machine.
//
// Kernels are registered by name with a host body that runs one thread;
// textures are views over device memory (1D, clamped element fetch) or over
// 2D float arrays (normalised coordinates, bilinear filtering, wrapping).
// Main thread only, like the run time it stands in for.

#include <cstddef>
#include <cstdint>

namespace cuda {

enum class Status { Success = 0, OutOfMemory, InvalidValue, LaunchFailure, UnknownKernel };

enum class CopyKind { HostToDevice, DeviceToHost, DeviceToDevice };

struct Dim3 {
    unsigned x = 1, y = 1, z = 1;
    constexpr Dim3(unsigned ax = 1, unsigned ay = 1, unsigned az = 1) : x(ax), y(ay), z(az) {}
};

// What a kernel thread knows of itself.
struct ThreadCoords {
    Dim3 blockIdx, threadIdx, blockDim, gridDim;
};

// ---- memory

// Zero-filled device memory; OutOfMemory beyond the device's memory.
Status Malloc(void** pointer, size_t bytes);
Status Free(void* pointer);
Status Memcpy(void* destination, const void* source, size_t bytes, CopyKind kind);
Status Memset(void* destination, int value, size_t bytes);
// Bytes of device memory in use, and the device's size. A test may give the
// device less memory (0: every allocation fails) or restore it.
size_t MemoryInUse();
void SetDeviceMemory(size_t bytes);
constexpr size_t kDefaultDeviceMemory = size_t(512) << 20;

// ---- constant memory: host variables registered under their names

void RegisterSymbol(const char* name, void* address, size_t bytes);
Status MemcpyToSymbol(const char* name, const void* source, size_t bytes, size_t offset = 0);

// ---- textures

enum class ChannelKind { Signed, Unsigned, Float };
struct ChannelDesc {
    int x = 0, y = 0, z = 0, w = 0;  // bits per component
    ChannelKind kind = ChannelKind::Unsigned;
    int Bytes() const { return (x + y + z + w) / 8; }
};
ChannelDesc CreateChannelDesc(int x, int y, int z, int w, ChannelKind kind);

// A 1D texture over linear device memory: unnormalised element fetch,
// clamped to the bound range, no filtering. T is the element (one texel).
template <class T>
struct Texture1D {
    const T* data = nullptr;
    int64_t count = 0;
    T Fetch(int64_t i) const {
        if (count <= 0) return T{};
        if (i < 0) i = 0;
        if (i >= count) i = count - 1;
        return data[i];
    }
};

// Binds the whole buffer of the given bytes (whole elements only).
Status BindTextureBytes(const void** data, int64_t* count, const void* device, size_t bytes, size_t elementBytes);
template <class T>
Status BindTexture(Texture1D<T>& texture, const void* device, size_t bytes) {
    const void* data = nullptr;
    const Status s = BindTextureBytes(&data, &texture.count, device, bytes, sizeof(T));
    texture.data = static_cast<const T*>(data);
    return s;
}
template <class T>
void UnbindTexture(Texture1D<T>& texture) {
    texture.data = nullptr;
    texture.count = 0;
}

// A 2D array of floats in device memory.
struct Array {
    int width = 0, height = 0;
    float* values = nullptr;
};
Status MallocArray(Array** array, const ChannelDesc& desc, int width, int height);
Status FreeArray(Array* array);
Status MemcpyToArray(Array* array, const float* source, size_t bytes);

// A 2D float texture: normalised coordinates, bilinear filtering between
// texel centres, wrapping in both directions. Reads 0 while unbound.
struct Texture2D {
    const Array* array = nullptr;
    float Fetch(float u, float v) const;
};
Status BindTextureToArray(Texture2D& texture, const Array* array);
void UnbindTexture(Texture2D& texture);

// ---- launches

// Runs one thread of a kernel; args is the launch's argument block.
using KernelBody = void (*)(const ThreadCoords& thread, const void* args);
void RegisterKernel(const char* name, KernelBody body);
// Configures and launches: every block of the grid on the pool, its threads
// one after another. A block of more than 512 threads, an empty or
// oversized grid (more than 65535 blocks on an axis) or an unknown kernel
// is refused before any thread runs. Returns when every thread has run.
Status Launch(const char* name, Dim3 grid, Dim3 block, const void* args);
// Launches made since start (refused ones not counted).
int64_t LaunchCount();

}  // namespace cuda
