// The automatic scene backups and the end of the frame step.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "ui/options/option_values.h"
#include "comms/core/cio.h"
#include "comms/render/batches.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "ui/file_commands/command_files.h"
#include "ui/commands/commands.h"
#include "ui/options/text_draw.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/interface.h"
#include "voxel/extensions/csg_mesh.h"
#include "platform/win32/diskfile.h"

namespace app {

namespace {

std::string Resolve(const char* relative) {
    if (const char* p = hooks::GetUserDataPath(relative)) return p;
    return UserDataFile(relative);
}

bool Exists(const std::string& path) { return access(win32::DiskPath(path.c_str()).c_str(), F_OK) == 0; }

std::string BackupName(int m) {
    if (m == 0) return "UserData\\autosave.qx";
    char name[64];
    std::snprintf(name, sizeof name, "UserData\\autosave%d.qx", m);
    return name;
}

bool MoveFile(const std::string& source, const std::string& target) {
    return ui::MoveFileReplacing(source.c_str(), target.c_str());
}

}  // namespace

void RotateAutosaves(int numAutosaves) {
    // A count from a hostile options file must not turn the rotation into
    // hours of file calls.
    const int n = numAutosaves < 1 ? 1 : numAutosaves > kMaxAutosaves ? kMaxAutosaves : numAutosaves;
    for (int m = n - 1; m >= 1; --m) {
        std::string target = Resolve(BackupName(m).c_str());
        std::string source = Resolve(BackupName(m - 1).c_str());
        comms::cIO::RemoveFile(target.c_str());
        comms::cIO::ClearReadOnly(source.c_str());
        comms::cIO::RemoveFile(target.c_str());
        if (!MoveFile(source, target) && Exists(source)) FileWriteError().Set(2, target.c_str());
        comms::cIO::ClearReadOnly(target.c_str());
    }
    std::string newest = Resolve(BackupName(0).c_str());
    scene::SaveSceneFile(scene::AppScene, newest.c_str());
}

bool AutosaveDue(bool enabled, bool modified, float minutes, uint32_t now, int* remainingSeconds) {
    FrameState& f = Frame();
    if (remainingSeconds) *remainingSeconds = -1;
    if (!f.autosaveClockSet || !enabled || !modified) {
        f.autosaveClockSet = true;
        f.autosaveClock = now;
        return false;
    }
    const double interval = double(minutes) * 60.0 * 1000.0;
    const double elapsed = double(now - f.autosaveClock);
    if (elapsed > interval) {
        f.autosaveClock = now;
        return true;
    }
    const int remaining = int((interval - elapsed) / 1000.0);
    if (remaining < 30 && remainingSeconds) *remainingSeconds = remaining;
    return false;
}

uint32_t AutosaveWakeMs(uint32_t now) {
    FrameState& f = Frame();
    if (!f.autosave || !f.autosaveClockSet || !scene::IsSceneModified()) return kRestWaitMs;
    const float minutes = f.autosaveMinutes > 0 && std::isfinite(f.autosaveMinutes) ? f.autosaveMinutes : 15.0f;
    const double interval = double(minutes) * 60.0 * 1000.0;
    const double left = interval - double(now - f.autosaveClock);
    if (left < 0) return 0;
    // The countdown shows below 30 whole seconds and changes once a second;
    // the save itself is due just past the interval.
    const double wake = left >= 30000.0 ? left - 29999.0 : std::fmod(left, 1000.0) + 1.0;
    return wake >= double(kRestWaitMs) ? kRestWaitMs : uint32_t(wake);
}

void AutosaveStep() {
    FrameState& f = Frame();
    f.autosaveText.clear();
    const bool modified = scene::IsSceneModified();
    const bool vertices = scene::AppScene.Vertices.NValues > 0;
    if (!vertices && !modified) {
        // The interval starts at the first unsaved change: an unchanged scene
        // keeps the clock at now.
        AutosaveDue(false, false, 0.0f, Ticks(), nullptr);
        return;
    }
    f.autosave = ui::opt::Autosave;
    f.autosaveMinutes = ui::opt::AutosaveTime;
    f.numAutosaves = ui::opt::NumAutosaves;
    int remaining = -1;
    // A non-positive or non-finite interval would save every frame: it
    // counts as the option's default.
    const float minutes = f.autosaveMinutes > 0 && std::isfinite(f.autosaveMinutes) ? f.autosaveMinutes : 15.0f;
    bool due = AutosaveDue(f.autosave, modified, minutes, Ticks(), &remaining);
    if (remaining >= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Autosave: %d s", remaining);
        f.autosaveText = text;
        ui::DrawText12(f.clientRect[2] / 2 - 30, 80, text, kAutosaveTextColour);
        comms::RenderSystem::FlushAll();
    }
    if (due) RotateAutosaves(f.numAutosaves);
}

void EndOfStep() {
    FrameState& f = Frame();
    f.strokeSeed = int(f.pointer[1]) * 377 + int(f.pointer[0]);
    AutosaveStep();
    EndOfFrameStep(1);
    // The work below comes after the idle throttle chose this frame's pause:
    // what it changes (a model opened from the command line, a dropped file,
    // an undo step) asks for the frames that draw it.
    if (scene::ProcessCommandLine()) RequestNextFrame();
    EndOfFrameStep(2);
    if (f.dropPending) {
        f.dropPending = false;
        ui::DeliverDrop(f.dropFile.c_str(), f.dropPos[0], f.dropPos[1], kDropEvent);
        RequestNextFrame();
    }
    if (f.undoRequest) {
        f.undoRequest = false;
        RequestNextFrame();
        if (voxel::BooleanFailedMark) {
            voxel::BooleanFailedMark = false;
            voxel::ShowBooleanFailure();
        }
        scene::UndoStep();
    }
}

}  // namespace app
