#pragma once
// Transfers between pictures and the paint model's layer data that the
// texture import commands call. Not built yet (scene/pending.cpp): nothing
// changes.

namespace comms {
class cImage;
}

namespace scene {

class PaintScene;

// An RGBA picture (rows top-down) into the specular data of the current
// texture set, resized to it.
void ImportSpecularImage(PaintScene& scene, comms::cImage& image);
// Copies channel srcChannel of layer srcLayer into channel dstChannel of
// layer dstLayer over every face (mode 0 replaces; factor scales).
void CopyLayerChannel(PaintScene& scene, int srcLayer, int srcChannel, int dstLayer, int dstChannel, int mode,
                      float factor);

}  // namespace scene
