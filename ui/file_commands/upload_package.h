#pragma once
// The upload package for the model-sharing site: the model exported into
// "Temp/sketchfab/", packed into "Temp/sketchfab.zip", a picture of the 3D
// view, and a page that posts both, opened in the browser. The program itself
// never talks to the network.

#include <string>

namespace comms {
class cImage;
}

namespace ui {

// Frames left before the package is built (0 idle); the menu command sets 3.
extern int UploadCountdown;
// Once per frame: counts down and builds the package on the frame it reaches 0.
void UploadCountdownStep();
// Builds the package and opens the page; false when the model could not be
// written (no archive, no page then).
bool RunUploadPackage();
// The pixels of the 3D view (empty when the view has no width).
void CaptureViewportImage(comms::cImage& image);
// The height of the 835-pixel-wide picture of a view of width x height.
int UploadPictureHeight(int width, int height);
// The page text around the two Base64 blocks (archive, then picture).
std::string BuildModelUploadPage(const std::string& archiveBase64, const std::string& pictureBase64);
// A path under the program folder, moved into the write folder where one is set.
std::string UploadTempPath(const char* relative);

}  // namespace ui
