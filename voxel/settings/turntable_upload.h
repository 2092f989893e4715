#pragma once
// The turntable pages: the frames of a turntable rendered into
// "RenderedImages/temp_turn/" and written, as form fields, into the page
// "RenderedImages/upload.html" that shows them in a turntable player and
// posts them to the product's upload service for a video site or the
// screenshot gallery.

#include <string>
#include <vector>

namespace voxel {

// The three pages: the two video sites and the gallery.
enum TurntablePageKind : int { kPageYouTube = 0, kPageVimeo = 1, kPageGallery = 2 };

// The upload page for the pictures (in frame order): the header of the
// kind, one hidden input per picture (from -1 on the video-site pages, the
// form fields after it), the footer. uploadAddress may be empty (the path
// alone); code fills the query parameter. A picture that cannot be read
// gives an empty input.
std::string BuildTurntablePage(int kind, const std::vector<std::string>& pictures, const char* uploadAddress,
                               const char* code);
// Empties and makes again the folder of the page's pictures; gives it,
// ending in a separator.
std::string PrepareTempTurnFolder();

}  // namespace voxel
