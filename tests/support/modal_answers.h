#pragma once
// Answers the interface kit's modal dialogs in place of a person: while an
// object lives, every dialog's nested loop presses the first answer of the
// list, which is then used up unless it is the last one and records "text key|caption key", the button
// captions and the frame's width. For tests that link the application
// library.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"

namespace testing_support {

// A modal dialog's nested loop run in place of a person's: check() ends it;
// while the closing frames count down nothing is pressed, and the first open,
// unanswered dialog is handed to answer(dialog), which sets the press and
// returns true once it has answered (false to leave the dialog for a later
// turn).
template <class Answer>
void AnswerDialogOnce(bool (*check)(), Answer&& answer) {
    ui::DialogState& d = ui::Dialog();
    bool answered = false;
    for (int turn = 0; turn < 1000; ++turn) {
        const int closing = d.CloseFramesLeft;
        if (check()) return;
        // The closing frames count down; the dialog's own loop gets one press.
        if (d.CloseFramesLeft != closing) continue;
        if (!answered && d.DialogOpen && d.DialogResult == 0 && d.CurrentDialogFrame) answered = answer(d);
    }
}

class ModalAnswers {
public:
    explicit ModalAnswers(std::vector<int> answerList) : answers(std::move(answerList)), saved_(ui::GetDialogPlatform()) {
        Current() = this;
        ui::DialogPlatform& p = ui::GetDialogPlatform();
        p.runModalLoop = Loop;
        if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
    }
    ~ModalAnswers() {
        ui::DestroyDeadWidgets();  // the closed dialogs' frames
        ui::GetDialogPlatform() = saved_;
        Current() = nullptr;
    }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    // The answers still to give (a test may replace them).
    std::vector<int> answers;
    // The dialogs shown so far.
    std::vector<std::string> asked;
    std::vector<std::vector<std::string>> buttons;
    std::vector<float> widths;
    // Told of each dialog as it is answered: "text key|caption key" and the
    // button captions, one blank before each.
    std::function<void(const std::string&)> onAsk;

private:
    static ModalAnswers*& Current() {
        static ModalAnswers* current = nullptr;
        return current;
    }
    static void Loop(bool (*check)()) {
        ModalAnswers* self = Current();
        AnswerDialogOnce(check, [self](ui::DialogState& d) {
            if (!self) return false;
            self->asked.push_back(d.OpenDialogText + "|" + d.OpenDialogCaption);
            std::vector<std::string> captions;
            for (int i = 1; ui::BaseWidget* b = d.CurrentDialogFrame->FindChild(
                                "$DialogButton#" + std::to_string(i), true);
                 ++i)
                captions.push_back(b->AuxText);
            self->buttons.push_back(captions);
            if (self->onAsk) {
                std::string line = self->asked.back();
                for (const std::string& c : captions) line += " " + c;
                self->onAsk(line);
            }
            self->widths.push_back(d.CurrentDialogFrame->Width);
            std::vector<int>& a = self->answers;
            d.PendingDialogResult = a.empty() ? 1 : a.front();
            if (a.size() > 1) a.erase(a.begin());
            return true;
        });
    }

    ui::DialogPlatform saved_;
};

}  // namespace testing_support
