#pragma once
// The shipped interface pictures and small records, drawn by our own code.
// Each group writes its files under the output root (the folder beside the
// programs) with the names the program loads; each returns false when a file
// could not be written.

#include <string>

namespace artgen {

// Nine-slice skins ("textures/dark/", "textures/light/", "textures/borders/",
// the plain "textures\" ones) and the overlays stretched over them.
bool MakeSkins(const std::string& root);
// Icon sheets and single icons.
bool MakeIcons(const std::string& root);
// The widgets' small icons: header buttons, close and lock icons, markers,
// the line profile, the UV transform control and the round menu's disc.
bool MakeWidgetIcons(const std::string& root);
// Backgrounds, environment and material textures, the pen pattern and the
// bug-report page pictures.
bool MakePictures(const std::string& root);
// The defaults of the paint model, the surface shaders and the batches, the
// UV checkers, the sketch silhouettes and the paint tools' pictures.
bool MakeToolPictures(const std::string& root);
// The start menu's tile pictures and favourite button, the colour picker's
// default picture and the program's logo ("textures/QLM.dds").
bool MakeStartMenuPictures(const std::string& root);
// The previews of the start window's sample rows ("Samples/Previews/").
bool MakeSamplePictures(const std::string& root);
// The default colour swatch file "default.aco".
bool MakeSwatches(const std::string& root);
// The animated arrow pointer "Cursors/Arrow.ani".
bool MakeCursors(const std::string& root);

}  // namespace artgen
