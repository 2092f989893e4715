#include "scene/draw/exit_confirm.h"

#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_flags.h"
#include "comms/core/automation.h"
#include "comms/core/log.h"
#include "paint/tools/frame_tools.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "platform/win32/window.h"
#include "scene/file/scene_files.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "ui/options/app_options.h"
#include "ui/commands/commands.h"
#include "ui/file_commands/exit_commands.h"
#include "voxel/data/surface_jobs.h"

namespace scene {

namespace {

// The exit is refused: the prompt is over.
bool Refuse() {
    app::Flags().exitPromptActive = false;
    return true;
}

}  // namespace

void CloseOpenWork() {
    // A surface job still running belongs to the last edit.
    voxel::WaitForSurfaceJob();
    // A stroke becomes its undo step, and so marks the scene changed, only in
    // the first frames without drawing after it; a stroke whose button
    // release never came (it went with the display connection) waits for it
    // without end. Once the display is gone no frame runs any more, so the
    // stroke is closed here: its paint is in the scene already.
    paint::FlushPendingStroke();
}

bool KeepSceneForNextStart() {
    CloseOpenWork();
    if (!IsSceneModified()) return false;
    const comms::cStr path = CrashBackupPath();
    const bool kept = SaveCrashBackup(AppScene);
    WaitForAsyncWrites();
    if (kept)
        comms::LogMessage("The session ended: the scene was kept in %s", path.text);
    else
        comms::LogMessage("The session ended: the scene could not be kept in %s", path.text);
    return kept;
}

void EndLostSession() {
    comms::LogMessage("The display connection was lost while a frame was drawn: the run ends here");
    KeepSceneForNextStart();
    ClearUndoStore();
    comms::FlushLog();
    _exit(0);
}

bool ConfirmExit() {
    app::AppFlags& flags = app::Flags();
    ui::Options().SaveAllOptions(true, true, true);
    comms::LogMessage("Attempt to exit");
    WaitForAsyncWrites();

    if (flags.renderingInProgress) return Refuse();

    // An interactive run asked for by the benchmark harness: hand control back
    // to the harness, which ends the program itself.
    comms::AutomationState& automation = comms::Automation();
    if (automation.runRequested) {
        automation.mode = 1;
        automation.runRequested = 0;
        return Refuse();
    }

    paint::ToolsOnAppExit();
    flags.exitPromptActive = true;
    paint::SavePenSettings();

    // The last stroke may not be closed yet (see CloseOpenWork): closed
    // first, so that the question below and the backup see its change.
    CloseOpenWork();
    if (IsSceneModified() && win32::SessionEnding()) {
        // The session ends (the desktop went away, or the system ends the
        // program): nobody can answer the question, so the changed scene
        // goes to the crash backup, which the next start offers to load.
        KeepSceneForNextStart();
        ClearUndoStore();
        flags.exitConfirmed = true;
        flags.quitRequest = true;
    } else if (IsSceneModified()) {
        const int answer = ui::AskSaveOnExit("WANT_TO_SAVE", "EXIT_PROGRAM");
        if (answer == 2) {
            ClearUndoStore();
            flags.exitConfirmed = true;
            flags.quitRequest = true;
        } else if (answer == 1) {
            if (!ui::SaveSceneCommand()) return Refuse();
            ClearUndoStore();
            flags.exitConfirmed = true;
        } else {
            return Refuse();
        }
    } else {
        flags.exitConfirmed = true;
        flags.quitRequest = true;
    }
    return false;
}

void UndoCommand() {
    paint::FreeFaceBufferCache();
    UndoStep();
}

void SaveOptionsOnExit() { ui::Options().SaveAllOptions(true, true, true); }

void SaveUserSettings() {
    paint::SavePenSettings();
    ui::Options().SaveAllOptions(true, true, true);
}

}  // namespace scene
