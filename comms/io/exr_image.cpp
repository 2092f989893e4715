#include "comms/io/exr_image.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/tempfiles.h"

namespace comms {

namespace {

constexpr int64_t kMaxSamples = int64_t(1) << 30;

void SetName(ExrChannel& c, const char* name) {
    std::strncpy(c.name, name ? name : "", sizeof(c.name) - 1);
    c.name[sizeof(c.name) - 1] = 0;
}

}  // namespace

void ExrImage::Clear() {
    for (int i = 0; i < count; ++i) {
        if (channels[i].owned) delete[] channels[i].samples;
        channels[i] = ExrChannel();
    }
    count = width = height = 0;
}

void ExrImage::Create(int w, int h) {
    Clear();
    width = w;
    height = h;
}

ExrChannel* ExrImage::AddChannel(const char* name) {
    if (count >= kMaxChannels || width <= 0 || height <= 0) return nullptr;
    const int64_t n = int64_t(width) * height;
    if (n > kMaxSamples) return nullptr;
    float* samples = new (std::nothrow) float[size_t(n)]();
    if (!samples) return nullptr;
    ExrChannel& c = channels[count++];
    SetName(c, name);
    c.samples = samples;
    c.owned = true;
    return &c;
}

const ExrChannel* ExrImage::FindChannel(const char* name) const {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(channels[i].name, name) == 0) return &channels[i];
    return nullptr;
}

bool ExrImage::LoadNamed(const char* path, const char* const* names, int nameCount) {
    Clear();
    const std::string disk = diskfile::DiskPath(path, false);
    try {
        Imf::InputFile file(disk.c_str(), Imf::globalThreadCount());
        const Imath::Box2i dw = file.header().dataWindow();
        const int64_t w = int64_t(dw.max.x) - dw.min.x + 1;
        const int64_t h = int64_t(dw.max.y) - dw.min.y + 1;
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX || w * h > kMaxSamples) return false;
        Create(int(w), int(h));
        std::vector<std::string> list;
        if (names) {
            for (int i = 0; i < nameCount; ++i) list.emplace_back(names[i]);
        } else {
            const Imf::ChannelList& cl = file.header().channels();
            for (Imf::ChannelList::ConstIterator it = cl.begin(); it != cl.end() && int(list.size()) < kMaxChannels; ++it)
                list.emplace_back(it.name());
        }
        Imf::FrameBuffer fb;
        const size_t xs = sizeof(float), ys = sizeof(float) * size_t(w);
        for (const std::string& n : list) {
            ExrChannel* c = AddChannel(n.c_str());
            if (!c) throw std::bad_alloc();
            // Addressed so that the data window's first pixel is sample 0.
            char* base = reinterpret_cast<char*>(c->samples) - int64_t(dw.min.x) * int64_t(xs) -
                         int64_t(dw.min.y) * int64_t(ys);
            fb.insert(c->name, Imf::Slice(Imf::FLOAT, base, xs, ys, 1, 1, 0.0));
        }
        file.setFrameBuffer(fb);
        file.readPixels(dw.min.y, dw.max.y);
    } catch (...) {
        Clear();
        throw;
    }
    return true;
}

bool ExrImage::Load(const char* path) { return LoadNamed(path, nullptr, 0); }

bool ExrImage::LoadRGB(const char* path) {
    const char* names[3] = {"R", "G", "B"};
    {
        const std::string disk = diskfile::DiskPath(path, false);
        Imf::InputFile probe(disk.c_str(), Imf::globalThreadCount());
        const Imf::ChannelList& cl = probe.header().channels();
        if (cl.findChannel("X")) names[0] = "X";
        if (cl.findChannel("Y")) names[1] = "Y";
        if (cl.findChannel("Z")) names[2] = "Z";
    }
    return LoadNamed(path, names, 3);
}

void ExrImage::Save(const char* path) const {
    if (width <= 0 || height <= 0) throw std::runtime_error("EXR image without size");
    const std::string target = diskfile::DiskPath(path, true);
    diskfile::MakeParentFolders(target);
    std::string part;
    const int fd = tempfiles::CreateBeside(target, &part);
    if (fd < 0) throw std::runtime_error("cannot create " + target);
    diskfile::Close(fd);
    try {
        Imf::Header header(width, height);
        header.compression() = Imf::ZIP_COMPRESSION;
        for (int i = 0; i < count; ++i) header.channels().insert(channels[i].name, Imf::Channel(Imf::FLOAT));
        Imf::OutputFile file(part.c_str(), header, Imf::globalThreadCount());
        Imf::FrameBuffer fb;
        for (int i = 0; i < count; ++i)
            fb.insert(channels[i].name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(channels[i].samples),
                                                   sizeof(float), sizeof(float) * size_t(width), 1, 1, 0.0));
        file.setFrameBuffer(fb);
        file.writePixels(height);
    } catch (...) {
        diskfile::RemoveSource(part.c_str());
        throw;
    }
    if (!MoveFileOntoTarget(part.c_str(), path)) throw std::runtime_error("cannot write " + target);
}

}  // namespace comms
