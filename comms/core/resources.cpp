// Resource tables of animations, cameras and models, reloaded from disk on
// request.

#include "comms/core/camera.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/model.h"

namespace comms {

namespace {

cList<cIO::AnimResource> gAnims;
cList<cIO::CameraResource> gCameras;
cList<cIO::ModelResource> gModels;

const char kSeparator[] = "------------------------------------------------------------";
static_assert(sizeof(kSeparator) == 61, "sixty dashes");

void LogSummary(const cStr& summary) {
    cStr text(kSeparator);
    text.Append("\r\n");
    text.Append(summary.c_str());
    LogMessage("%s", text.c_str());
}

}  // namespace

cList<cIO::AnimResource>& cIO::GetAnimResources() { return gAnims; }
cList<cIO::CameraResource>& cIO::GetCameraResources() { return gCameras; }
cList<cIO::ModelResource>& cIO::GetModelResources() { return gModels; }

bool cIO::ReloadAnim(int index) {
    if (index < 0 || index >= gAnims.count) return false;
    AnimResource& entry = gAnims[index];
    cAnimData loaded;
    if (!LoadAnim(entry.file.c_str(), loaded)) return false;
    if (!entry.record) entry.record = new cAnimData;
    entry.record->Copy(loaded);
    entry.loadedRate = loaded.frameRate;
    if (entry.rateOverride > 0) entry.record->frameRate = entry.rateOverride;
    if (!entry.transform.ApproxEqual(cMat4::Identity, 1e-6f)) entry.record->Transform(entry.transform);
    return true;
}

bool cIO::ReloadCamera(int index) {
    if (index < 0 || index >= gCameras.count) return false;
    CameraResource& entry = gCameras[index];
    cCamera loaded;
    if (!LoadCamera(entry.file.c_str(), loaded)) return false;
    if (!entry.record) entry.record = new cCamera;
    entry.record->frameRate = loaded.frameRate;
    entry.record->clips = loaded.clips;
    return true;
}

bool cIO::ReloadModel(int index) {
    if (index < 0 || index >= gModels.count) return false;
    ModelResource& entry = gModels[index];
    cModel loaded;
    if (!LoadModel(entry.file.c_str(), loaded)) return false;
    if (!entry.record) entry.record = new cModel;
    entry.record->Copy(loaded);
    if (!entry.proxy) {
        entry.record->ResolveMaterials();
        entry.record->CreateBuffers();
    }
    return true;
}

void cIO::ReloadAnims() {
    LogMessage("%s", kSeparator);
    int n = 0;
    for (int i = 0; i < gAnims.count; ++i) n += ReloadAnim(i);
    LogSummary(cStr::Format("Reloaded %d Anims.", n));
}

void cIO::ReloadCameras() {
    LogMessage("%s", kSeparator);
    int n = 0;
    for (int i = 0; i < gCameras.count; ++i) n += ReloadCamera(i);
    LogSummary(cStr::Format("Reloaded %d Cameras.", n));
}

void cIO::ReloadModels() {
    LogMessage("%s", kSeparator);
    int counts[4] = {0, 0, 0, 0};  // static model, anim model, static proxy, anim proxy
    for (int i = 0; i < gModels.count; ++i) {
        if (!ReloadModel(i)) continue;
        const ModelResource& e = gModels[i];
        counts[(e.proxy ? 2 : 0) + (e.record->isStatic ? 0 : 1)]++;
    }
    LogSummary(cStr::Format("Reloaded %d Static Models, %d Anim Models, %d Static Proxies, %d Anim Proxies.",
                            counts[0], counts[1], counts[2], counts[3]));
}

}  // namespace comms
