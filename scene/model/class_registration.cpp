// The element classes of the paint model and the two slider value types in
// the class registry, so that scene files, undo steps and dialogs can create
// them by class name.

#include "ClassEngine/members.h"
#include "ui/kit/object_browser.h"
#include "io/exchange/import_settings.h"
#include "paint/layers/layer_utilities.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

template <class T>
void Register() {
    T* instance = new T();
    BaseClass::RegisterPrototype(instance, nullptr);
    delete instance;
}

}  // namespace

void RegisterPaintSceneClasses() {
    Register<CtrlFSlider>();
    Register<CtrlISlider>();
    Register<OneMaterial>();
    Register<OneSubObject>();
    Register<OneLayerInfo>();
    Register<MRenderTarget>();
    Register<OneMtlInUVSet>();  // makes the "MTLTYPE" list
    Register<RTUVSet>();
    Register<app::ObjBrowser>();
    Register<io::ImpUV2>();
    Register<io::DPSettings>();
    Register<paint::DepthClamper>();
    Register<paint::RemoveSpikes>();
    Register<paint::ChannelsCopier>();
}

}  // namespace scene
