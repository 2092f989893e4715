/*
 * Turns 3D mouse readings into camera movement or pen-parameter changes, one step per call of
 * Process3DMouse. Raw readings lose a rest offset and a dead zone, then go with a factor for the
 * elapsed time to Navigate or, while tweak mode is on, to DoTweak. Offsets, clock, tweak state and
 * the last HUD picture share one State object. Init3DMouse fills the key list that bounds the key
 * queries, so activation keys do nothing before it has run.
 */
#include "app/input/mouse3d_navigation.h"

#include <cmath>
#include <cstdio>

#include "ClassEngine/baseclass.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "comms/core/cio.h"
#include "comms/core/mouse3d.h"
#include "comms/core/str.h"
#include "comms/core/timer.h"
#include "paint/pens/general_pen.h"
#include "paint/libraries/pen_libraries.h"
#include "platform/ole/ole.h"
#include "ui/options/app_options.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/localized_text.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "platform/win32/diskfile.h"

namespace app {

namespace {

// Number of first readings that set the rest offset; rotation and translation count theirs
// separately.
constexpr int kRestReadings = 20;
constexpr float kRotationDeadZone = 0.5f;
constexpr float kTranslationDeadZone = 0.3f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kHudColour = 0xCFFFFFFFu;

const ole::GUID kClsidDevice = {0x82C5AB54, 0xC92C, 0x4D52, {0xAA, 0xC5, 0x27, 0xE2, 0x5E, 0x22, 0x60, 0x4C}};

// The default values are the start state, and Reset3DMouseState relies on that by assigning a
// fresh object. A reset therefore also starts the rest calibration again.
struct State {
    comms::cVec3 rotationOffset{0, 0, 0};
    comms::cVec3 translationOffset{0, 0, 0};
    int rotationReadings = 0;
    int translationReadings = 0;
    bool clockStarted = false;
    uint32_t previousTick = 0;
    int tweak = 0;
    TweakDisplay display;
};

State& S() {
    static State s;
    return s;
}

// Going through 64 bits lets the millisecond count wrap at 32 bits instead of overflowing in the
// conversion.
uint32_t TickCount() { return uint32_t(int64_t(comms::GetTime() * 1000.0)); }

Enumerator* Keys() { return EnumeratorRegistry::GetOrCreate("M3D_KEYS"); }

float Opt(const char* name) { return ui::OptionFloat(name, 1.0f); }

// The current camera, and the orbiting viewer that the 3D mouse steers (null
// when the current camera is of another kind).
comms::cViewer* Camera() { return comms::cRender::GetCurrentCamera(); }
comms::cFreeViewer* Viewer() { return dynamic_cast<comms::cFreeViewer*>(Camera()); }

// Changes one pen parameter; false when there is no pen to change.
template <class Change>
bool Tweak(const char* name, Change change, float* value) {
    // On failure nothing is written, and the caller leaves its label empty. On success value holds
    // the changed parameter for that label.
    if (!paint::GetPenParam(name, value)) return false;
    *value = change(*value);
    paint::SetPenParam(name, *value);
    return true;
}

// Changes one pen parameter per call, the one belonging to the strongest axis, so that small
// unintended motion on the other axes has no effect. It also draws the icon and label and records
// them for Get3DMouseTweakDisplay.
void DoTweak(const comms::cVec4& r, const comms::cVec3& t, float s) {
    const comms::cViewer* camera = Camera();
    const float x = (camera ? camera->ViewportWidth() : 0.0f) / 2 - 64;
    const float y = paint::MaterialLibraryFolder() != 0 ? 126.0f : 78.0f;
    // The position in this array is the case number of the switch below and the index into kCells,
    // so all three must change together. Rotation axes are weighted by the angle r.w to compare
    // them with the translation.
    const float values[6] = {t.z, t.y, t.x, r.y * r.w, r.x * r.w, r.z * r.w};
    int dominant = -1;
    float best = 0;
    for (int i = 0; i < 6; ++i)
        if (std::fabs(values[i]) > best) {
            best = std::fabs(values[i]);
            dominant = i;
        }
    TweakDisplay& shown = S().display;
    if (dominant < 0) {
        shown = {"textures\\SpaceMouse.dds", x, y, 1.0f / 256, ""};
        ui::DrawHudImage(shown.picture.c_str(), x, y, 64, 64, shown.u0, 1.0f / 256, 1, 1, kHudColour);
    } else {
        static const int kCells[6] = {2, 1, 0, 4, 3, 5};
        // Cells are 80 pixels wide in a 512-pixel texture, and the offset added is half a pixel.
        // Dominant axis 3 uses cell 4: 4 * 80 / 512 = 0.625, plus about 0.001.
        const float u0 = float(kCells[dominant]) * 80.0f / 512.0f + 1.0f / 1024.0f;
        const float v0 = 1.0f / 128.0f;
        shown = {"textures\\3D-Mouse-icons.dds", x - 8, y, u0, ""};
        ui::DrawHudImage(shown.picture.c_str(), x - 8, y, 80, 64, u0, v0, u0 + 80.0f / 512.0f, v0 + 1.0f,
                         kHudColour);
    }
    ui::FlushHud();

    const float k = 0.5f;
    float v = 0;
    comms::cStr text;
    auto label = [](const char* key) { return ui::GetLocalizedText(key); };
    switch (dominant) {
    case 0:
        // The radius is multiplied by an exponential, so it keeps its sign, changes in proportion
        // to its size, and returns to its old value after an equal push the other way.
        if (Tweak("GeneralPen::PenRadius",
                  [&](float p) { return p * std::exp(t.z * Opt("ZoomToVaryRadiusSensitivity") * s * k * 2); }, &v))
            text = comms::cStr::Format("%s : %d", label("PEN_RADIUS"), int(v));
        break;
    case 1:
        if (Tweak("GeneralPen::DeepDegree",
                  [&](float p) {
                      // Positive motion counts double. The result is then held within 0.001..4, so
                      // the depth does not reach zero.
                      const float a = t.y > 0 ? t.y * 2 : t.y;
                      p += a * Opt("UpDonToVaryDepthSensitivity") * s * k;
                      return std::fmax(std::fmin(p, 4.0f), 0.001f);
                  },
                  &v))
            text = comms::cStr::Format("%s : %.00f", label("PEN_DEPTH"), double(v * 100));
        break;
    case 2:
        if (Tweak("GeneralPen::ColorOpacity",
                  [&](float p) {
                      p += t.x * Opt("RLToVaryTransparencySensitivity") * s * k;
                      return std::fmax(std::fmin(p, 8.0f), 0.0f);
                  },
                  &v))
            text = comms::cStr::Format("%s : %.00f", label("COLOR_OPACITY"), double(v * 100));
        break;
    case 3:
        if (Tweak("GeneralPen::PenRotation",
                  [&](float p) {
                      p += r.y * Opt("SpinToVaryRotationSensitivity") * k * s * r.w * 5;
                      // fmod keeps the sign of its argument, hence the second step: -0.5 stays
                      // -0.5 and becomes about 5.78 once a full turn is added.
                      if (p < 0 || p > kTwoPi) p = std::fmod(p, kTwoPi);
                      if (p < 0) p += kTwoPi;
                      return p;
                  },
                  &v))
            text = comms::cStr::Format("%s : %d", label("PEN_ROTSN"), int(v * 180 / 3.1415927f));
        break;
    case 4: {
        const float amount = r.x * Opt("TiltToVaryFocalShiftSensitivity") * k * s * r.w;
        // The same tilt drives one of two parameters depending on the option, each with its own
        // range: falloff 0..1, focal shift -1..1.
        if (ui::opt::ShowFalloff) {
            if (Tweak("GeneralPen::Falloff", [&](float p) { return std::fmin(std::fmax(p + amount, 0.0f), 1.0f); },
                      &v))
                text = comms::cStr::Format("%s : %.00f", label("FALLOFF"), double(v * 100));
        } else if (Tweak("GeneralPen::FocalShift",
                         [&](float p) { return std::fmin(std::fmax(p + amount, -1.0f), 1.0f); }, &v)) {
            text = comms::cStr::Format("%s : %.00f", label("FOCAL_SHIFT"), double(v * 100));
        }
        break;
    }
    case 5:
        if (Tweak("GeneralPen::SpecularDegree",
                  [&](float p) {
                      p -= r.z * Opt("RollToVarySpecularSensitivity") * s * r.w / 2;
                      return std::fmax(std::fmin(p, 1.0f), 0.0f);
                  },
                  &v))
            text = comms::cStr::Format("%s : %.00f", label("PEN_SPEC"), double(v * 100));
        break;
    default:
        break;
    }
    // The label is stored even when empty, so the record does not keep the text of an earlier
    // tweak.
    shown.text = text.IsEmpty() ? "" : text.c_str();
    if (!text.IsEmpty()) {
        ui::DrawHudText(text.c_str(), x + 64, y + 24, 12, 0xFFFFFFFFu);
        ui::FlushHud();
    }
}

// Moves the camera in one of two ways: direct calls on the viewer (Dolly, Pan, Orbit, Roll), or a
// matrix collected in transform and applied at the end. A branch that calls the viewer directly
// leaves the matrix alone, so no motion is applied twice.
void Navigate(const comms::cVec4& r, const comms::cVec3& t, float s) {
    if (r.w == 0 && t.Length() == 0) return;
    // These axes stand in when there is no current camera.
    comms::cVec3 forward(0, 0, 1), right(1, 0, 0), up(0, 1, 0);
    if (const comms::cViewer* camera = Camera()) forward = camera->forward, right = camera->right, up = camera->up;
    comms::cVec3 m = forward * t.z - right * t.x - up * t.y;
    comms::cMat4 transform;
    transform.SetIdentity();
    if (t.Length() > 0) {
        m *= Opt("MovementSensitivity");
        m.x *= Opt("PanRLModulator");
        m.y *= Opt("PanUDModulator");
        // Moving an orthographic camera along its view direction does not change the size of the
        // picture, so zoom goes through Dolly instead of a translation.
        if (Camera() && Camera()->params.orthographic) {
            const float move = 0.5f * Opt("MovementSensitivity");
            const float px = t.x * move * Opt("PanRLModulator");
            const float py = t.y * move * Opt("PanUDModulator");
            const float pz = t.z * move * Opt("ZoomModulator");
            if (comms::cFreeViewer* v = Viewer()) {
                v->Dolly(comms::cVec2(pz, 0));
                v->Pan(comms::cVec2(px, py));
            }
        } else {
            m.z *= Opt("ZoomModulator");
            transform = comms::cMat4::Translation(m * (s * 512)) * transform;
        }
    }
    if (r.w != 0) {
        const comms::cVec3 a(r.x * Opt("TiltModulator"), r.y * Opt("SpinModulator"), r.z * Opt("RollModulator"));
        const float length = a.Length();
        // Modulators of zero, or a reading inside the dead zone, give a zero-length axis; the test
        // prevents a division by zero.
        if (length > 0) {
            const comms::cVec3 n = a * (1.0f / length);
            if (ui::opt::RotateAroundYAxis) {
                const float g = length * s * Opt("RotationSensitivity") * 64;
                float yaw = n.y * g;
                // With the camera upside down the yaw is reversed, so that a twist keeps turning
                // the view the same way on screen.
                if (!(up.y > 0)) yaw = -yaw;
                const float pitch = -(n.x * g);
                if (comms::cFreeViewer* v = Viewer()) {
                    v->Orbit(comms::cVec2(yaw, pitch));
                    if (!ui::opt::DisableRoll) v->Roll(comms::cVec2(-(n.z * g), 0));
                }
            } else {
                // The product is in radians; the factor 57.29578 below converts it to degrees for
                // RotationAxisAngle.
                const float angle = r.w * s * Opt("RotationSensitivity") * 10 * length;  // radians
                const comms::cMat3 rotation = comms::cMat3::RotationAxisAngle(n * -1.0f, angle * 57.29578f);
                transform = transform * comms::cMat4::FromMat3(rotation, comms::cVec3(0, 0, 0));
            }
        }
    }
    comms::cFreeViewer* viewer = Viewer();
    if (!viewer) return;
    comms::cMat4 identity;
    identity.SetIdentity();
    // The viewer is touched only if some element differs from the identity by more than 0.000001,
    // so rounding noise does not nudge the camera.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(transform.m[i] - identity.m[i]) > 0.000001f) {
            viewer->ApplyTransform(transform);
            return;
        }
}

}  // namespace

void Init3DMouse() {
    ui::LoadNavPlugins();
    Enumerator* keys = Keys();
    keys->Clear();
    // "None" takes index 0, which makes the indices of the real keys equal to the key numbers 1
    // and 2. Clearing first keeps a second call from adding them again.
    keys->AddName("None");
    keys->AddName("Key 1");
    keys->AddName("Key 2");
    Connect3DMouse();
}

bool Connect3DMouse() {
    // The mere existence of this file turns the device off; its content is not read.
    const comms::cStr guard = comms::cIO::FullPath("no3dmouse.txt");
    if (FILE* f = std::fopen(win32::DiskPath(guard.c_str()).c_str(), "rb")) {
        std::fclose(f);
        return false;
    }
    // COM has to be initialised on this thread before an object can be created.
    ole::CoInitializeEx(nullptr, 2);
    void* device = nullptr;
    if (ole::Failed(ole::CoCreateInstance(kClsidDevice, nullptr, 0x17, ole::IID_IUnknown, &device)) || !device)
        return false;  // no driver: the 3D mouse is not used
    // The driver's device object has no interface on this platform beyond
    // IUnknown; nothing further can be connected.
    return false;
}

bool Is3DMouseAvailable() { return comms::Mouse3D_IsPresent(); }

comms::cVec4 Get3DMouseRotation() {
    State& st = S();
    const comms::cVec4 raw = comms::Mouse3D_GetRotation();
    comms::cVec3 v(raw.x, raw.y, raw.z);
    // Each of the first 20 readings becomes the offset itself, so they all come out as zero, and
    // the twentieth stays as the rest position. Only the axis is corrected: the angle in w is
    // passed on even when the axis falls in the dead zone.
    if (st.rotationReadings < kRestReadings) {
        st.rotationOffset = v;
        ++st.rotationReadings;
    }
    v = v - st.rotationOffset;
    if (v.Length() < kRotationDeadZone) v = comms::cVec3(0, 0, 0);
    return comms::cVec4(v.x, v.y, v.z, raw.w);
}

comms::cVec3 Get3DMouseTranslation() {
    State& st = S();
    comms::cVec3 v = comms::Mouse3D_GetTranslation();
    if (st.translationReadings < kRestReadings) {
        st.translationOffset = v;
        ++st.translationReadings;
    }
    v = v - st.translationOffset;
    // The dead zone tests the length of the whole vector, so a small component survives when
    // another one is large.
    if (v.Length() < kTranslationDeadZone) v = comms::cVec3(0, 0, 0);
    return v;
}

int Get3DMouseKeyCount() {
    // The "None" entry is not counted; an unfilled enumerator would give -1, which is raised to 0.
    const int n = Keys()->GetCount() - 1;
    return n < 0 ? 0 : n;
}

bool Is3DMouseKeyDown(int key) {
    if (key < 1 || key > Get3DMouseKeyCount()) return false;
    return comms::Mouse3D_IsKeyDown(key);
}

void Process3DMouse() {
    // Plugins are polled before the device check, so they run without a 3D mouse too.
    ui::PollNavPlugins();
    if (!Is3DMouseAvailable()) return;
    State& st = S();
    const comms::cVec4 r = Get3DMouseRotation();
    const comms::cVec3 t = Get3DMouseTranslation();
    const uint32_t now = TickCount();
    // The first call sets the previous tick to now, so its time factor is zero and the view does
    // not jump.
    if (!st.clockStarted) {
        st.clockStarted = true;
        st.previousTick = now;
    }
    // A step of 16 ms gives 16 * 0.1 * 0.0005 = 0.0008. The unsigned difference stays right when
    // the tick count wraps.
    const float s = float(now - st.previousTick) * 0.1f * 0.0005f;

    const int activation = ui::opt::M3D_ActivationKey;
    if (activation != 0) {
        const bool down = Is3DMouseKeyDown(activation);
        // The key that is not the activation key resets the view for as long as it is held.
        const int other = activation == 1 ? 2 : 1;
        if (Is3DMouseKeyDown(other))
            if (comms::cFreeViewer* v = Viewer()) v->Reset();
        // Tweak mode is a toggle spread over four states: press 0 to 1, release 1 to 2, second
        // press 2 to 3, release 3 to 0. The states between press and release keep a held key from
        // switching again on the next call. The hot key is sent only on entering.
        if (down && st.tweak == 0) {
            st.tweak = 1;
            ui::SendKeyToHotKeyTarget(192);
        } else if (!down && st.tweak == 1) {
            st.tweak = 2;
        } else if (down && st.tweak == 2) {
            st.tweak = 3;
        } else if (!down && st.tweak == 3) {
            st.tweak = 0;
        }
    }
    // Every state but 0 tweaks, so the mode lasts until the second press is released.
    if (st.tweak != 0) {
        DoTweak(r, t, s);
    } else {
        Navigate(r, t, s);
    }
    st.previousTick = now;
}

const TweakDisplay& Get3DMouseTweakDisplay() { return S().display; }

int Get3DMouseTweakState() { return S().tweak; }

void Reset3DMouseState() { S() = State{}; }

}  // namespace app
