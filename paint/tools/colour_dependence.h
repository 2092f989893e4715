#pragma once
// The pen colour dependence: a pen's strength at a sample may follow what
// lies under it (a colour channel, the distance to the pen colour, the
// stroke-start coverage or height, the cavity of the surface). The per-sample
// operations of the paint tools multiply their weight by the factor when the
// mode is not 0: ApplyColorDependence for texel samples, PaintModulation for
// micro-vertex samples.

namespace paint {

struct TexelTarget;

// The dependence settings that the pen panel edits ("NO_DEPENDENCE" ..
// "DEPENDENCE_ON_CAVITY_INV", "AVERAGE_COLOR", "COLOR_DISTANCE",
// "HEIGHT_SCALE", "CAVITY_SCALE", "CAVITY_RADIUS").
extern int DependenceMode;   // 0..15, 0 at start
extern float AverageColor;   // 128
extern float ColorDistance;  // 128
extern float HeightScale;    // 3
extern float CavityScale;    // 1
extern float CavityRadius;   // 4
// The label keys of the sixteen modes, in panel order.
extern const char* const kDependenceModeKeys[16];

// Multiplies weight by the dependence factor of the texel sample and limits
// the result to 0..1 (in every mode, 0 included). The reference colour is
// the sample's shown colour as it was at its first look-up since the
// reference cache was emptied, so a stroke reads the colour from before it.
void ApplyColorDependence(float& weight, TexelTarget& sample);

}  // namespace paint
