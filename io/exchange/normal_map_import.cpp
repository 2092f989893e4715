// A normal map as a new layer in the normal-map blend mode, and a picture
// into a given layer.
#include "io/exchange/normal_map_import.h"

#include <cstring>
#include <string>

#include "ClassEngine/members.h"
#include "comms/core/image.h"
#include "io/exchange/map_files.h"
#include "io/exchange/model_import.h"
#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/texture_files.h"

namespace io {

namespace {

// The blend mode that makes a layer's colour a tangent-space normal.
constexpr int kNormalMapBlend = 26;

// The dot counts only when it follows the last "/": "maps/rock.tga" gives ".tga", "maps.v2/rock"
// gives an empty text, and so does a null path.
std::string Extension(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return dot && (!slash || dot > slash) ? std::string(dot) : std::string();
}

}  // namespace

QUIL_MEMBERS(NM_question)
QUIL_MEMBER(_bool, FlipRedChannel);
QUIL_MEMBER(_bool, FlipGreenChannel);
QUIL_MEMBER(_bool, SwapRedGreen);
QUIL_MEMBERS_END

NM_question& NormalMapQuestion() {
    static NM_question* question = new NM_question;
    return *question;
}

void PrepareNormalMapPixels(comms::cImage& image, const NM_question& q) {
    if (image.format != comms::cImage::Rgba8 || !image.data) return;
    uint8_t* p = image.data;
    const size_t n = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < n; ++i, p += 4) {
        // The inversions come before the swap, so they act on the channels as loaded: red 200 and
        // green 100 with FlipRedChannel and SwapRedGreen become 55 and 100, then red 100 and green
        // 55.
        uint8_t& red = p[2];
        uint8_t& green = p[1];
        if (q.FlipRedChannel) red = uint8_t(255 - red);
        if (q.FlipGreenChannel) green = uint8_t(255 - green);
        if (q.SwapRedGreen) std::swap(red, green);
        p[3] = 255;
    }
}

bool ImportNormalMap(scene::PaintScene& scene, const char* path, bool dontAsk, bool restrict) {
    // With dontAsk the choices left by the last question apply; before there was one, the defaults
    // change neither red nor green.
    NM_question& q = NormalMapQuestion();
    if (!dontAsk) {
        if (ui::DialogButtonsOkCancel.empty()) ui::InitDialogButtonSets();
        if (ui::ShowModalDialog("NORMALMAP_HELPER", "LOADLOPOLYTANG", ui::DialogButtonsOkCancel, 525, &q) != 1)
            return true;
    }
    comms::cImage image;
    // Loaded before the layer is added, so an unreadable file leaves no empty layer behind.
    if (!path || !ui::LoadImageRGBA(image, path)) return false;
    const int id = paint::AddLayer(scene, false, -1, -1);
    scene::OneLayerInfo* layer = scene.GetLayerById(id);
    layer->Name.Set(("Normalmap" + Extension(path)).c_str());
    layer->ColorOp = kNormalMapBlend;
    PrepareNormalMapPixels(image, q);
    image.FlipVertical();
    // The new layer is written without switching the texel stores over.
    const int previous = scene.CurrentLayerId;
    // WriteImageToCurrentLayer takes no layer argument, so the id is pointed at the new layer for
    // the write.
    scene.CurrentLayerId = id;
    scene.WriteImageToCurrentLayer(image, restrict);
    paint::SetCurrentLayer(scene, previous);
    return true;
}

// The picture is loaded before the layer changes, so a failed load leaves the current layer as it
// was; after success layerId stays current.
bool ImportImageIntoLayer(scene::PaintScene& scene, int layerId, const char* path) {
    comms::cImage image;
    if (!path || !ui::LoadPictureOrTell(image, path)) return false;
    image.FlipVertical();
    paint::SetCurrentLayer(scene, layerId);
    scene.WriteImageToCurrentLayer(image, true);
    return true;
}

}  // namespace io
