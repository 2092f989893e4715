#pragma once
// Screenshot upload to the community gallery (capture, region pick, caption
// stamps, an auto-submitting page opened in the browser) and two small image
// file writers.

#include <cstdint>
#include <string>

#include "comms/core/image.h"

namespace app {

struct UploadRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Runs the upload when it was requested (RequestScreenshotUpload); called
// at the end of every interface frame.
void UploadScreenshot();
// The end of the upload: the region of the capture (rows as read from the
// screen) cropped into "Temp/screen.jpg" with the three texts stamped, then
// the page written. False when nothing was cropped.
bool UploadCaptureRegion(comms::cImage& capture, const UploadRect& region);
// The region the user picked on the picture at path; all zero on cancel or
// when the picture cannot be shown.
UploadRect PickUploadRegion(const char* path);
// The page that posts imageBytes (base64) to endpoint.
std::string BuildUploadPage(const char* endpoint, const void* imageBytes, size_t size);
// Writes "Temp/upload.html" for the image file and opens it in the browser.
// Nothing is written when the image cannot be read or no upload endpoint is
// set; false then.
bool WriteUploadPage(const char* imagePath);
// The same with a given upload endpoint in place of the setting.
bool WriteUploadPageTo(const char* imagePath, const char* endpoint);
// Crops rows/columns [x, x + w) x [y, y + h) of a 32-bit image, clipped to it.
bool CropImage(const comms::cImage& source, int x, int y, int w, int h, comms::cImage& out);

// Grey g = v * 127 + 128 (clamped to 0..255, non-finite values 128), opaque.
bool SaveFloatImageAsGrey(const char* path, const float* values, int width, int height);
// 32-bit pixels with red and blue swapped into the image's order.
bool SaveRgbaImage(const char* path, const uint32_t* pixels, int width, int height);
// Saves by extension with the rows flipped into file order; when that fails,
// as 24-bit pixels after creating the path's folders.
bool SaveImageFile(const char* path, const comms::cImage& image);
// The grey byte of one value.
uint8_t GreyOfFloat(float v);

}  // namespace app
