#include "app/services/screenshot_upload.h"

#include <cmath>
#include <cstring>

#include "app/services/base64.h"
#include "app/services/dialog_utils.h"
#include "io/exchange/mesh_codec_lists.h"
#include "app/services/text_stamp.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/services.h"
#include "comms/render/render.h"
#include "ui/file_commands/upload_params.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/texture_files.h"

namespace app {

namespace {

const char kScreenPath[] = "Temp/screen.jpg";
const char kPagePath[] = "Temp/upload.html";

// An endpoint goes into an attribute: refuse what would end it.
bool IsSafeEndpoint(const char* e) {
    for (const char* s = e; *s; ++s)
        if (*s == '"' || *s == '<' || *s == '>' || *s == '\'' || (unsigned char)*s < 32) return false;
    return true;
}

comms::cStr UserFilePath(const char* name) {
    comms::cStr p(name);
    comms::cIO::MapToWriteFolder(p);
    return comms::cIO::FullPath(p.c_str());
}

}  // namespace

bool SaveImageFile(const char* path, const comms::cImage& image) {
    comms::cImage copy(image);
    return ui::SaveImageFile(copy, path);
}

// Values outside -1..1 are held at the ends: the plain formula would wrap
// them into the neighbouring channels' bytes (or be undefined for a
// non-number), giving coloured speckles in a picture meant to be grey.
uint8_t GreyOfFloat(float v) {
    if (!std::isfinite(v)) return 128;
    const float g = v * 127.0f + 128.0f;
    if (g <= 0.0f) return 0;
    if (g >= 255.0f) return 255;
    return uint8_t(g);
}

bool SaveFloatImageAsGrey(const char* path, const float* values, int width, int height) {
    if (!values || width <= 0 || height <= 0 || !comms::cImage::IsSizeAcceptable(comms::cImage::Rgba8, width, height, 1, 1))
        return false;
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, width, height, 1, 1);
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t g = GreyOfFloat(values[i]);
        uint8_t* d = image.data + i * 4;
        d[0] = d[1] = d[2] = g;
        d[3] = 255;
    }
    return SaveImageFile(path, image);
}

bool SaveRgbaImage(const char* path, const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0 || !comms::cImage::IsSizeAcceptable(comms::cImage::Rgba8, width, height, 1, 1))
        return false;
    comms::cImage image;
    image.CreateFromData(pixels, comms::cImage::Rgba8, width, height, 1, 1);
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i) std::swap(image.data[i * 4], image.data[i * 4 + 2]);
    return SaveImageFile(path, image);
}

std::string BuildUploadPage(const char* endpoint, const void* imageBytes, size_t size) {
    std::string page;
    page += "<table height=\"700\" align=\"center\">\n<tr>\n<td>\n";
    page += "<h1 align=\"center\">Please wait. The image is uploading to server now.</h1>\n";
    page += "</td>\n</tr>\n</table>\n";
    page += "<form name=\"imageUpload\" method=\"post\" action=\"";
    page += endpoint;
    page += "\">\n<input type=\"hidden\" name=\"image64\"\nvalue=\"\n";
    page += EncodeBase64(imageBytes, size, false);
    page += "\t\t\">\n</form>\n";
    page += "<script language=\"JavaScript\">\nSubmitForm();\nfunction SubmitForm()\n{\n";
    page += "document.imageUpload.submit()\n}\n</script>";
    return page;
}

bool WriteUploadPage(const char* imagePath) { return WriteUploadPageTo(imagePath, ui::UploadEndpoint()); }

bool WriteUploadPageTo(const char* imagePath, const char* endpoint) {
    comms::NamedBuffer image;
    if (!imagePath || !comms::cIO::LoadFile(imagePath, &image, false)) {
        comms::LogMessage("Upload page not written: the image \"%s\" cannot be read", imagePath ? imagePath : "");
        return false;
    }
    if (!endpoint || !*endpoint) {
        comms::LogMessage("Upload page not written: no upload endpoint is set");
        return false;
    }
    if (!IsSafeEndpoint(endpoint)) {
        comms::LogMessage("Upload page not written: the upload endpoint holds quotes or markup");
        return false;
    }
    const std::string page = BuildUploadPage(endpoint, image.Data(), size_t(image.Size()));
    comms::cIO::SaveBytes(kPagePath, page.data(), int(page.size()), false, false);
    comms::ShellOpen(UserFilePath(kPagePath).c_str(), "", false);
    return true;
}

bool CropImage(const comms::cImage& source, int x, int y, int w, int h, comms::cImage& out) {
    if (!source.data || comms::cImage::GetBytesPerTexel(source.format) != 4) return false;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > source.width) w = source.width - x;
    if (y + h > source.height) h = source.height - y;
    if (w <= 0 || h <= 0) return false;
    out.Create(source.format, w, h, 1, 1);
    for (int i = 0; i < h; ++i)
        std::memcpy(out.data + size_t(i) * size_t(w) * 4,
                    source.data + (size_t(y + i) * size_t(source.width) + size_t(x)) * 4, size_t(w) * 4);
    return true;
}

UploadRect PickUploadRegion(const char* path) {
    UploadRegionState& s = GetUploadRegion();
    RefreshUploadViewport(s);
    if (s.w == 0 && s.h == 0) {
        s.x = s.vx;
        s.y = s.vy;
        s.w = s.vw;
        s.h = s.vh;
    }
    const float height = s.vw > 0 ? 650.0f * s.vh / s.vw : 0.0f;
    s.grabbed = -1;
    if (!ui::PickRegion(path, 650.0f, height)) return UploadRect();
    return UploadRect{s.x, s.y, s.w, s.h};
}

void UploadScreenshot() {
    if (!TakeScreenshotUploadRequest()) return;
    comms::cImage capture;
    if (!comms::cRender::GetRenderer() || !comms::cRender::ReadScreen(&capture) || !capture.data) {
        comms::LogMessage("Screenshot upload: the screen could not be read");
        return;
    }
    capture.FlipVertical();
    SaveImageFile(kScreenPath, capture);
    const UploadRect region = PickUploadRegion(kScreenPath);
    if (!(region.w > 0)) return;
    capture.FlipVertical();
    UploadCaptureRegion(capture, region);
}

bool UploadCaptureRegion(comms::cImage& capture, const UploadRect& region) {
    if (!capture.ConvertTo(comms::cImage::Rgba8)) return false;
    comms::cImage picture;
    if (!CropImage(capture, int(region.x), int(region.y), int(region.w), int(region.h), picture)) return false;
    const std::string branding = std::string(" ") + ui::UploadText("BrandingText") + " ";
    const int w = picture.width, h = picture.height;
    StampTextIntoImage(picture, w, h, branding.c_str(), 2, 2, 18, true);
    StampTextIntoImage(picture, w / 2, 2, ui::UploadText("CaptionText"), 1, 0, 22, false);
    StampTextIntoImage(picture, w / 2, h / 2, ui::UploadText("CentralText"), 1, 1, 20, false);
    SaveImageFile(kScreenPath, picture);
    WriteUploadPage(kScreenPath);
    return true;
}

}  // namespace app
