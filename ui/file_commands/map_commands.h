#pragma once
// The texture, layer, displacement, Ptex, preset and palette file commands of
// the Textures, Layers and File menus. Each asks which texture set the file
// belongs to, runs its dialog from its remembered folder and hands the chosen
// file to a writer or reader of the paint model; an export to all texture
// sets writes one file per set in use, the writers' questions asked for the
// first file only. Refusals and cancelled dialogs end a command with nothing
// written or read. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comms/core/math.h"

namespace comms {
class cImage;
}

namespace ui {

// Writes the chosen file, or when all texture sets were chosen
// (ActiveTextureSet -2) one file per set in use (BuildPerUVSetFileNames),
// each with its set current, ActiveMaterial = subObject and
// ExportLaterItemFlag raised from the second file on (lowered at the end).
void WritePerTextureSet(const std::string& chosen, int subObject,
                        const std::function<void(const std::string&)>& write);

// ---- texture and layer exports ("SAVETEX" unless told)
bool ExportColorTextureCommand();
bool ExportNormalMapCommand();
bool ExportEmissivePowerCommand();
bool ExportEmissiveCommand();
bool ExportColorSpecularCommand();
bool ExportSpecularCommand();
bool ExportLayerImageCommand();
bool ExportLayersToPsdCommand();
bool ExportLayerSetCommand();
// "TEXDIR"; the Layer0 variant writes from the first layer only.
bool ExportTangentNormalMapCommand();
bool ExportTangentNormalMapLayer0Command();
// The tangent-space normal map of the middle subdivision level: against the
// surface rebuilt from the face map, as the model export writes it.
bool ExportMidPolyTangentMapCommand();
bool ExportLayersToExrCommand();
bool ExportSpecLayersToPsdCommand();
// channel 0 colour, 1 specular, 2 displacement, 3 absolute position, 4
// vector displacement ("LOADTEX").
bool ExportPtexChannel(int channel);

// ---- texture and layer imports ("LOADTEX")
bool ImportPsdLayersCommand();
bool ImportSpecularLayersCommand();
bool ImportDepthLayersCommand();
bool ImportLayerSetCommand();
// An image into the chosen texture set: a set that shows an external texture
// takes the file as that texture (kept as it was when it cannot be loaded);
// otherwise the picture goes into the current layer.
bool ImportTextureCommand();
bool ImportNormalMapLayer();
// What an image imported into a layer channel becomes.
enum class ImageChannel { kSpecular, kSpecularColor, kEmissive, kEmissiveGrey };
bool ImportLayerChannelFromImage(ImageChannel channel);

// ---- displacement maps ("DISPTEMP")
bool ExportVectorDisplacementCommand();
bool ExportLayerDisplacementCommand();
bool ExportLayersDisplacementCommand();
bool ImportVectorDisplacementCommand();
bool ImportDisplacementCommand();
// The scale of the last displacement map written or read (1 at start), and
// the one the vector displacement import passes on.
extern float DisplacementCoefficient;
extern float VectorDisplacementCoefficient;

// ---- presets and palettes
bool SavePresetsFile();
bool ImportPaletteCommand();
bool ExportPaletteCommand();

// ---- the subpatch position map ("SAVESL")
// The positions of the micro-vertices of a texture set, 2f x 2g pixels of
// (d.y, -d.x, d.z) / m * 127 + 128 around the box centre, red and blue
// swapped, rows bottom-up. f is the first of 4, 8 .. 512 (g = f * height /
// width) whose grid of f*g, (g+1)*f, (f+1)*g or (f+1)*(g+1) points holds the
// count. False (no picture) for no grid, no points or a zero texture side.
bool EncodeSubpatchPositionMap(int width, int height, const comms::cVec3* positions, const comms::cVec2* uvs,
                               int count, comms::cImage& image, int* columns = nullptr);
bool ExportSubpatchPositionMap();

// ---- dialogs of other commands
// A readable model file; true with its path.
bool ChooseMeshImportFile(std::string* path);
// Starts the bridge application (only a run command that names an existing
// program, its parameters as separate arguments, unless it runs already) and
// asks for the file in its exchange format; true with the path made absolute
// in the write folder.
bool ChooseBridgeExportFile(int application, std::string* path);
// The file being opened by name has a readable model extension.
bool IsPendingFileMesh();

}  // namespace ui
