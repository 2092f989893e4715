// The screenshot upload's texts.
#include "ui/commands/upload_params.h"

#include <cstring>

#include "ui/kit/localized_text.h"

namespace ui {

// Registers the three caption strings as reflected members and serves them from one record that is
// made on first use and never freed.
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
    // Names are compared with case; an unknown one gives null here and "" below. The answer points
    // into the record, so it goes stale when that text changes.
    const _str* text = std::strcmp(name, "CaptionText") == 0    ? &p.CaptionText
                       : std::strcmp(name, "CentralText") == 0  ? &p.CentralText
                       : std::strcmp(name, "BrandingText") == 0 ? &p.BrandingText
                                                                : nullptr;
    return text && text->c_str() ? text->c_str() : "";
}

}  // namespace ui
