#include "scene/exit_confirm.h"

#include "ClassEngine/asyncwrite.h"
#include "app/app_flags.h"
#include "comms/core/automation.h"
#include "comms/core/log.h"
#include "scene/scene_hooks.h"

namespace scene {

namespace {

// The exit is refused: the prompt is over.
bool Refuse() {
    app::Flags().exitPromptActive = false;
    return true;
}

}  // namespace

bool ConfirmExit() {
    app::AppFlags& flags = app::Flags();
    scene_hooks::SaveAllOptions(true, true, true);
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

    scene_hooks::ToolsOnAppExit();
    flags.exitPromptActive = true;
    scene_hooks::SavePenSettings();

    if (scene_hooks::IsSceneModified()) {
        const int answer = scene_hooks::ShowModalDialog("WANT_TO_SAVE", "EXIT_PROGRAM");
        if (answer == 2) {
            scene_hooks::ClearUndoStore();
            flags.exitConfirmed = true;
            flags.quitRequest = true;
        } else if (answer == 1) {
            if (!scene_hooks::SaveSceneCommand()) return Refuse();
            scene_hooks::ClearUndoStore();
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
    scene_hooks::FreeFaceBufferCache();
    scene_hooks::UndoStep();
}

void SaveOptionsOnExit() { scene_hooks::SaveAllOptions(true, true, true); }

}  // namespace scene
