// The screenshot upload's texts.
#include "ui/file_commands/upload_params.h"

#include <cstring>
#include <string>

#include "app/services/dialog_utils.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/texture_files.h"
#include "comms/core/cio.h"
#include "comms/core/namedbuffer.h"

namespace ui {

QUIL_MEMBERS(ScrUploadParams)
QUIL_STR_MEMBER(CaptionText);
QUIL_STR_MEMBER(CentralText);
QUIL_STR_MEMBER(BrandingText);
QUIL_MEMBERS_END

ScrUploadParams& UploadParams() {
    static ScrUploadParams* params = [] {
        auto* p = new ScrUploadParams;
        p->RegisterMembers();
        return p;
    }();
    return *params;
}

const char* UploadText(const char* name) {
    if (!name) return "";
    ScrUploadParams& p = UploadParams();
    const _str* text = std::strcmp(name, "CaptionText") == 0    ? &p.CaptionText
                       : std::strcmp(name, "CentralText") == 0  ? &p.CentralText
                       : std::strcmp(name, "BrandingText") == 0 ? &p.BrandingText
                                                                : nullptr;
    return text && text->c_str() ? text->c_str() : "";
}

bool PickRegion(const char* picturePath, float pictureWidth, float pictureHeight) {
    const int texture = picturePath && *picturePath ? LoadTextureFile(picturePath, true, false) : -1;
    if (texture < 0) {
        comms::LogMessage("Upload region: the picture \"%s\" cannot be shown", picturePath ? picturePath : "");
        return false;
    }
    auto* picture = new DrawTexRect;
    picture->Width = pictureWidth;
    picture->Height = pictureHeight;
    picture->State |= kStateVisible | kStateEnabled;
    picture->Textures[0] = texture;
    picture->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &app::EditUploadRegion));
    const int pressed = ShowModalDialog(" ", "", DialogButtonsOkCancel, 0, &UploadParams(), picture);
    // The dialog hands the picture back.
    delete picture;
    comms::RenderSystem::DeleteTexture(texture);
    return pressed == 1;
}

// The address the upload pages post to is a setting of the user's: the first
// line of "UploadEndpoint.txt" (the user's copy first, as every file of the
// program folder), blanks trimmed; "" while there is none.
const char* UploadEndpoint() {
    static std::string address;
    address.clear();
    comms::NamedBuffer file;
    if (comms::cIO::LoadFile("UploadEndpoint.txt", &file, false) && file.Size() > 0) {
        address.assign(file.Data(), size_t(file.Size()));
        address = address.substr(0, address.find_first_of("\r\n"));
        const size_t first = address.find_first_not_of(" \t");
        const size_t last = address.find_last_not_of(" \t");
        address = first == std::string::npos ? std::string() : address.substr(first, last - first + 1);
    }
    return address.c_str();
}

}  // namespace ui
