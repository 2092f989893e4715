#pragma once
// The Direct3D renderer on the stand-in device for the benchmarks that draw
// the paint model: the shipped shaders are read from the copy beside the
// programs (QUIL_APP_DIR), the vertex formats registered and the stand-in's
// call log silenced (it would dominate the figures).

#include <string>

#include "bench/render_bench_device.h"
#include "comms/core/cio.h"
#include "comms/render/vertexformat.h"
#include "scene/draw/scene_draw.h"

namespace render_bench {

class SceneBenchDevice {
public:
    SceneBenchDevice() {
        saved_ = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
        if (!bench_.ok()) return;
        comms::cRender::SetRenderer(&bench_.renderer);
        comms::RegisterVertexFormats();
        scene::ResetSceneDrawState();
        d3d9::Control().quiet = true;
    }
    ~SceneBenchDevice() {
        d3d9::Control().quiet = false;
        scene::ResetSceneDrawState();
        comms::cRender::SetRenderer(nullptr);
        comms::cIO::DefaultSource()->SetFolder(saved_.c_str());
    }
    bool ok() const { return bench_.ok(); }

private:
    std::string saved_;
    BenchDevice bench_;
};

}  // namespace render_bench
