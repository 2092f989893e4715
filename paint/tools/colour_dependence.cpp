/*
 * Scales a pen's weight by what lies under the sample: its recorded colour, its state at the start
 * of the stroke, or the curvature of the surface. The settings are plain globals read on each
 * call, so a change takes effect at the next sample. One switch works out the factor for the
 * current mode, and a clamp at the end brings the product back to 0..1. In the cavity modes a
 * sample with no curvature source keeps its weight.
 */
#include "paint/tools/colour_dependence.h"

#include <algorithm>
#include <cmath>

#include "comms/io/paint_caches.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/surface_ops.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_layers.h"

namespace paint {

int DependenceMode = 0;
// AverageColor and ColorDistance are in 0..255 channel units, as the unpacked reference colour is.
float AverageColor = 128.0f;
float ColorDistance = 128.0f;
float HeightScale = 3.0f;
float CavityScale = 1.0f;
float CavityRadius = 4.0f;

// The index of a key is the mode value that ApplyColorDependence switches on, so the order here
// must match the cases there.
const char* const kDependenceModeKeys[16] = {
    "NO_DEPENDENCE",           "DEPENDENCE_ON_R_DIRECT",     "DEPENDENCE_ON_R_INVERSE",
    "DEPENDENCE_ON_G_DIRECT",  "DEPENDENCE_ON_G_INVERSE",    "DEPENDENCE_ON_B_DIRECT",
    "DEPENDENCE_ON_B_INVERSE", "DEPENDENCE_ON_RGB_DIRECT",   "DEPENDENCE_ON_RGB_INVERSE",
    "DEPENDENCE_ON_CURR_DIRECT", "DEPENDENCE_ON_CURR_INVERSE", "DEPENDENCE_ON_COLOR_MASK",
    "DEPENDENCE_ON_HEIGHT",    "DEPENDENCE_ON_HEIGHT_INV",   "DEPENDENCE_ON_CAVITY",
    "DEPENDENCE_ON_CAVITY_INV"};

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float SceneLengthScale() {
    const scene::PaintScene* s = scene::CurrentPaintScene ? scene::CurrentPaintScene : &scene::AppScene;
    return s->DisplayScale;
}

}  // namespace

void ApplyColorDependence(float& weight, TexelTarget& sample) {
    float w = weight;
    float ref[4] = {0, 0, 0, 0};  // blue, green, red, alpha
    // Without a tile the reference stays black, and the colour modes still run against it.
    if (sample.Tile) UnpackColor(comms::GetRecordColor(&sample.Tile->Colour), ref);
    const float b = ref[0], g = ref[1], r = ref[2];
    const int mode = DependenceMode;
    switch (mode) {
        // With the average at 128, a red of 192 gives 0.5 and a red of 128 gives 0; darker values
        // go negative and end as 0 in the final clamp.
        case 1: w *= (r - AverageColor) / 128.0f; break;
        case 2: w *= (AverageColor - r) / 128.0f; break;
        case 3: w *= (g - AverageColor) / 128.0f; break;
        case 4: w *= (AverageColor - g) / 128.0f; break;
        case 5: w *= (b - AverageColor) / 128.0f; break;
        case 6: w *= (AverageColor - b) / 128.0f; break;
        case 7: w *= ((r + g + b) / 3.0f - AverageColor) / 128.0f; break;
        case 8: w *= (AverageColor - (r + g + b) / 3.0f) / 128.0f; break;
        case 9:
        case 10: {
            const float* pen = ui::opt::GeneralPen.Color;
            const float d0 = pen[0] * 255.0f - b, d1 = pen[1] * 255.0f - g, d2 = pen[2] * 255.0f - r;
            // The match is 1 at the pen colour and falls off exponentially: at the default
            // distance of 128, a colour 129 units away gives about 0.37. The added 1 keeps a
            // ColorDistance of 0 from dividing by zero.
            const float e = std::exp(-std::sqrt(d0 * d0 + d1 * d1 + d2 * d2) / (ColorDistance + 1.0f));
            w *= mode == 9 ? e : 1.0f - e;
            break;
        }
        case 11:
            if (sample.Current && sample.Start) w *= 1.0f - float(sample.Start->Colour >> 24) / 255.0f;
            break;
        case 12:
        case 13:
            if (sample.Start) {
                // With a height scale of 3, a scaled depth of 1.5 gives 0.5. A scale of zero or
                // below turns the ramp round: at -3, depth 0 gives 1 and depth 3 gives 0. The
                // small addend avoids a division by zero at scale 0.
                float t = sample.Start->Depth * SceneLengthScale() / (HeightScale + 0.00001f);
                if (!(HeightScale > 0)) t += 1.0f;
                t = Clamp01(t);
                w *= mode == 12 ? t : 1.0f - t;
            } else {
                const bool positive = HeightScale > 0;
                w = (mode == 12) == positive ? 0.0f : 1.0f;
            }
            break;
        case 14:
        case 15:
            if (sample.Grid) {
                // The cavity is the surface's curvature there: positive in hollows.
                const float c = sample.Grid->CurvatureAt(sample.PixelX, sample.PixelY);
                const float s = CavityScale;
                w *= Clamp01(mode == 14 ? c * s * s / 3.0f : -c * s * s * s / 3.0f);
            } else if (const voxel::VoxelPaintVertex* v = sample.Voxel;
                       v && v->volume && v->mesh && v->vertex >= 0 && v->vertex < v->mesh->vertexIds.Count()) {
                // A voxel surface vertex reads its volume's curvature table
                // (filled before drawing while a cavity choice is on); a
                // vertex slot past the mesh's list leaves the weight alone.
                const float c = v->volume->GetCurvature(v->mesh->vertexIds[v->vertex]);
                // A surface vertex takes the square of the scale in both
                // modes (the texel store's inverse cavity takes the cube).
                const float s = CavityScale;
                w *= Clamp01(mode == 14 ? c * s * s / 3.0f : -c * s * s / 3.0f);
            }
            break;
        default: break;
    }
    weight = Clamp01(w);
}

}  // namespace paint
