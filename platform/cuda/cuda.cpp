// The CUDA stand-in: device memory on the host heap, launches on the TBB
// pool.
#include "platform/cuda/cuda.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace cuda {

namespace {

struct DeviceState {
    std::mutex lock;  // the run time is main-thread only; the tables stay sound if not
    std::map<const void*, size_t> allocations;
    size_t inUse = 0;
    size_t capacity = kDefaultDeviceMemory;
    struct Symbol {
        void* address;
        size_t bytes;
    };
    std::map<std::string, Symbol> symbols;
    std::map<std::string, KernelBody> kernels;
    int64_t launches = 0;
};

DeviceState& State() {
    static DeviceState* state = new DeviceState;  // lives to the end of the process
    return *state;
}

}  // namespace

Status Malloc(void** pointer, size_t bytes) {
    if (!pointer) return Status::InvalidValue;
    *pointer = nullptr;
    DeviceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (bytes == 0) return Status::InvalidValue;
    if (bytes > s.capacity || s.inUse > s.capacity - bytes) return Status::OutOfMemory;
    void* p = std::calloc(1, bytes);
    if (!p) return Status::OutOfMemory;
    s.allocations[p] = bytes;
    s.inUse += bytes;
    *pointer = p;
    return Status::Success;
}

Status Free(void* pointer) {
    if (!pointer) return Status::Success;
    DeviceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.allocations.find(pointer);
    if (it == s.allocations.end()) return Status::InvalidValue;
    s.inUse -= it->second;
    s.allocations.erase(it);
    std::free(pointer);
    return Status::Success;
}

Status Memcpy(void* destination, const void* source, size_t bytes, CopyKind) {
    if (bytes == 0) return Status::Success;
    if (!destination || !source) return Status::InvalidValue;
    std::memmove(destination, source, bytes);
    return Status::Success;
}

Status Memset(void* destination, int value, size_t bytes) {
    if (bytes == 0) return Status::Success;
    if (!destination) return Status::InvalidValue;
    std::memset(destination, value, bytes);
    return Status::Success;
}

size_t MemoryInUse() {
    DeviceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.inUse;
}

void SetDeviceMemory(size_t bytes) {
    DeviceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.capacity = bytes;
}

void RegisterSymbol(const char* name, void* address, size_t bytes) {
    if (!name || !address) return;
    DeviceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.symbols[name] = DeviceState::Symbol{address, bytes};
}

Status MemcpyToSymbol(const char* name, const void* source, size_t bytes, size_t offset) {
    if (!name || (!source && bytes)) return Status::InvalidValue;
    DeviceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.symbols.find(name);
    if (it == s.symbols.end()) return Status::InvalidValue;
    if (offset > it->second.bytes || bytes > it->second.bytes - offset) return Status::InvalidValue;
    if (bytes) std::memcpy(static_cast<uint8_t*>(it->second.address) + offset, source, bytes);
    return Status::Success;
}

ChannelDesc CreateChannelDesc(int x, int y, int z, int w, ChannelKind kind) {
    ChannelDesc d;
    d.x = x, d.y = y, d.z = z, d.w = w, d.kind = kind;
    return d;
}

Status BindTextureBytes(const void** data, int64_t* count, const void* device, size_t bytes, size_t elementBytes) {
    *data = nullptr;
    *count = 0;
    if (!device || elementBytes == 0 || bytes < elementBytes) return Status::InvalidValue;
    *data = device;
    *count = int64_t(bytes / elementBytes);
    return Status::Success;
}

Status MallocArray(Array** array, const ChannelDesc& desc, int width, int height) {
    if (!array) return Status::InvalidValue;
    *array = nullptr;
    if (width <= 0 || height <= 0 || desc.kind != ChannelKind::Float || desc.Bytes() != 4) return Status::InvalidValue;
    void* values = nullptr;
    const Status s = Malloc(&values, size_t(width) * size_t(height) * sizeof(float));
    if (s != Status::Success) return s;
    Array* a = new Array;
    a->width = width;
    a->height = height;
    a->values = static_cast<float*>(values);
    *array = a;
    return Status::Success;
}

Status FreeArray(Array* array) {
    if (!array) return Status::Success;
    Free(array->values);
    delete array;
    return Status::Success;
}

Status MemcpyToArray(Array* array, const float* source, size_t bytes) {
    if (!array || !source) return Status::InvalidValue;
    if (bytes > size_t(array->width) * size_t(array->height) * sizeof(float)) return Status::InvalidValue;
    std::memcpy(array->values, source, bytes);
    return Status::Success;
}

float Texture2D::Fetch(float u, float v) const {
    if (!array || !array->values || !std::isfinite(u) || !std::isfinite(v)) return 0.0f;
    const int w = array->width, h = array->height;
    // Texel centres at (i + 0.5) / w; wrapping on both axes.
    const float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float ax = x - fx0, ay = y - fy0;
    auto wrap = [](float i, int n) {
        const double m = std::fmod(double(i), double(n));
        int r = int(m);
        if (r < 0) r += n;
        return r >= n ? 0 : r;
    };
    const int x0 = wrap(fx0, w), x1 = wrap(fx0 + 1, w), y0 = wrap(fy0, h), y1 = wrap(fy0 + 1, h);
    const float* p = array->values;
    const float a = p[y0 * w + x0], b = p[y0 * w + x1], c = p[y1 * w + x0], d = p[y1 * w + x1];
    return (a * (1 - ax) + b * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
}

Status BindTextureToArray(Texture2D& texture, const Array* array) {
    texture.array = array;
    return array ? Status::Success : Status::InvalidValue;
}

void UnbindTexture(Texture2D& texture) { texture.array = nullptr; }

void RegisterKernel(const char* name, KernelBody body) {
    if (!name || !body) return;
    DeviceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.kernels[name] = body;
}

Status Launch(const char* name, Dim3 grid, Dim3 block, const void* args) {
    KernelBody body = nullptr;
    {
        DeviceState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = name ? s.kernels.find(name) : s.kernels.end();
        if (it == s.kernels.end()) return Status::UnknownKernel;
        body = it->second;
    }
    const uint64_t threads = uint64_t(block.x) * block.y * block.z;
    if (threads == 0 || threads > 512 || block.z > 64) return Status::LaunchFailure;
    if (grid.x == 0 || grid.y == 0 || grid.z != 1 || grid.x > 65535 || grid.y > 65535) return Status::LaunchFailure;
    const int64_t blocks = int64_t(grid.x) * grid.y;
    tbb::parallel_for(tbb::blocked_range<int64_t>(0, blocks), [&](const tbb::blocked_range<int64_t>& r) {
        ThreadCoords t;
        t.gridDim = grid;
        t.blockDim = block;
        for (int64_t b = r.begin(); b != r.end(); ++b) {
            t.blockIdx = Dim3(unsigned(b % grid.x), unsigned(b / grid.x), 0);
            for (unsigned z = 0; z < block.z; ++z)
                for (unsigned y = 0; y < block.y; ++y)
                    for (unsigned x = 0; x < block.x; ++x) {
                        t.threadIdx = Dim3(x, y, z);
                        body(t, args);
                    }
        }
    });
    std::lock_guard<std::mutex> guard(State().lock);
    ++State().launches;
    return Status::Success;
}

int64_t LaunchCount() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().launches;
}

}  // namespace cuda
