// Every box the menus' commands raise in the real program, raised through
// those commands: the program runs on a fresh user data folder with a small
// model, and a script runs every command of every menu of every room in turn
// (each menu item's own press). Every box that comes up is looked at before it
// is answered with its last button (the way out): its caption, text and the
// labels of its rows are texts, not the keys they were looked up by; its
// buttons lie in the frame below the rows; its last button answers Escape.
// Every file dialog a command opens is answered "cancelled" and must start in
// a folder of the user's, not in the program's own folder or the folder the
// program was started from.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scene/model/paint_scene.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/dialogs.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/tga_bytes.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/room_commands.h"
#include "ui/panels/panels.h"

namespace {

namespace fs = std::filesystem;
using road::Script;

// A small model with texture coordinates.
constexpr const char* kModel =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";

// Commands left out of the walk: the tear-off strip of a menu, the switch to
// the customizing mode (it rebuilds every menu with check marks), the full
// screen switch, the exit (it may end the run without a question), the
// languages and recent files (named by their texts, "$#...").
bool LeftOut(const std::string& name) {
    static const std::set<std::string> kNames = {"HOLDER", "$CustomizeUI", "$ToggleFullscreen", "$EXIT"};
    return name.size() < 2 || kNames.count(name) || name.rfind("$#", 0) == 0;
}

// Run last: they empty the scene when nothing asks first.
bool RunLast(const std::string& name) { return name == "$CLEARSCENE" || name == "$ClearScene"; }

// Looked up, but not a key that needs an entry (as the interface texts test
// has it): a text with a blank, a number, a file name key.
bool IsTextKey(const std::string& key) {
    if (key.empty() || key[0] == ' ' || key[0] == '#') return false;
    std::string value = key;
    if (value.size() > 5 && value.compare(value.size() - 5, 5, "_HINT") == 0) value.resize(value.size() - 5);
    if (value.find_first_not_of("-.0123456789") == std::string::npos) return false;
    return key.find(' ') == std::string::npos && key.find('\n') == std::string::npos &&
           key.find(".XML") == std::string::npos;
}

bool HasLeftDown(const ui::BaseWidget* w) {
    for (const ui::WBaseCallback* c : w->Callbacks)
        if (c && c->Event == ui::kEventLeftDown) return true;
    return false;
}

bool AnswersEscape(const ui::BaseWidget* w) {
    for (const ui::WBaseCallback* c : w->Callbacks)
        if (c && c->Event == ui::kEventKeyDown && (c->KeyFilter & 0xFF) == 27) return true;
    return false;
}

// Every menu of the tree under w, lazily built parts built first.
void CollectMenus(ui::BaseWidget* w, std::vector<ui::TextMenu*>& menus) {
    if (!w || w->Dead) return;
    for (const ui::WBaseCallback* r : w->Callbacks)
        if (r && r->Event == ui::kEventBuildNow) {
            w->SendEvent(ui::kEventBuildNow);
            break;
        }
    for (ui::BaseWidget* c : std::vector<ui::BaseWidget*>(w->Children)) {
        if (!c || c->Dead) continue;
        if (c->GetWidgetTypeId() == ui::kTypeTextMenu) menus.push_back(static_cast<ui::TextMenu*>(c));
        CollectMenus(c, menus);
    }
}

// The command items of every menu now in the interface, in menu order.
std::vector<std::string> MenuCommands() {
    std::vector<ui::TextMenu*> menus;
    for (ui::BaseWidget* r : std::vector<ui::BaseWidget*>(ui::TopLevelWidgets())) CollectMenus(r, menus);
    for (ui::TextMenu* m : menus) m->Open(ui::TextMenu::kOpenByClick);
    menus.clear();
    for (ui::BaseWidget* r : std::vector<ui::BaseWidget*>(ui::TopLevelWidgets())) CollectMenus(r, menus);
    std::vector<std::string> names;
    for (ui::TextMenu* m : menus) {
        if (!m->DropDown) continue;
        for (ui::BaseWidget* c : m->DropDown->Children)
            if (c && !c->Dead && c->GetWidgetTypeId() != ui::kTypeTextMenu && HasLeftDown(c) && !LeftOut(c->Name))
                names.push_back(c->Name);
    }
    ui::CloseOpenMenus();
    return names;
}

bool Inside(const std::string& path, const std::string& folder) {
    std::error_code e;
    const fs::path p = fs::weakly_canonical(path, e), f = fs::weakly_canonical(folder, e);
    auto pi = p.begin(), fi = f.begin();
    for (; fi != f.end() && !fi->empty(); ++fi, ++pi)
        if (pi == p.end() || *pi != *fi) return false;
    return true;
}

// What the walk saw.
struct Seen {
    std::string command;                  // the command being run
    std::set<std::string> english;        // the English file's keys
    std::map<std::string, std::string> boxes;  // "caption key|text key" -> first command
    std::vector<std::string> problems;
    std::vector<std::string> folders;     // command: start folder, for the report
    int fileDialogs = 0;
    void Problem(const std::string& what) { problems.push_back(command + ": " + what); }
};
Seen* g_seen = nullptr;

// The keys the interface looked up so far and found no English entry for:
// the lookup keeps each in the current table with the key as its text.
std::set<std::string> RawKeys(const Seen& s) {
    std::set<std::string> raw;
    for (int i = 0; i < ui::CurrentTextTable().Count(); ++i)
        if (const ui::TextItem* item = ui::CurrentTextTable()[i])
            if (!s.english.count(item->ID.c_str()) && IsTextKey(item->ID.c_str())) raw.insert(item->ID.c_str());
    return raw;
}

void CollectTexts(const ui::BaseWidget* w, std::vector<std::string>& out) {
    if (!w || w->Dead || !w->IsVisible()) return;
    if (const auto* t = dynamic_cast<const ui::TextWidget*>(w); t && !t->Text.empty()) out.push_back(t->Text);
    for (const ui::BaseWidget* c : w->Children) CollectTexts(c, out);
}

bool HasScroller(const ui::BaseWidget* w) {
    for (const ui::BaseWidget* c : w->Children)
        if (c && !c->Dead && c->GetWidgetTypeId() == ui::kTypeVScroller) return true;
    return false;
}

// The rows of the body (its widgets and theirs, where shown) reach below
// the body.
void RowsBelow(const ui::BaseWidget* w, float bottom, std::vector<std::string>& out) {
    for (const ui::BaseWidget* c : w->Children) {
        if (!c || c->Dead || !c->IsVisible()) continue;
        if (c->Width > 0 && c->Height > 0 && c->ScreenY + c->Height > bottom + 1) {
            const auto* t = dynamic_cast<const ui::TextWidget*>(c);
            out.push_back(t && !t->Text.empty() ? t->Text : c->Name);
        }
        RowsBelow(c, bottom, out);
    }
}

// One box as it stands before its answer.
void LookAt(Seen& s, ui::DialogState& d) {
    ui::BaseWidget* frame = d.CurrentDialogFrame;
    const std::string box = d.OpenDialogCaption + "|" + d.OpenDialogText;
    s.boxes.emplace(box, s.command);
    const std::string name = "box [" + box + "]";
    for (const std::string* key : {&d.OpenDialogCaption, &d.OpenDialogText})
        if (IsTextKey(*key) && !s.english.count(*key)) s.Problem(name + " is named by \"" + *key + "\", a key without an English text");
    const std::set<std::string> raw = RawKeys(s);
    std::vector<std::string> texts;
    CollectTexts(frame, texts);
    for (const std::string& t : texts)
        if (raw.count(t)) s.Problem(name + " shows the key \"" + t + "\" as its text");
    const ui::BaseWidget* body = frame->FindChild("DialogBody", false);
    std::vector<const ui::BaseWidget*> buttons;
    for (int i = 1; const ui::BaseWidget* b = frame->FindChild("$DialogButton#" + std::to_string(i), false); ++i)
        buttons.push_back(b);
    if (buttons.empty()) {
        s.Problem(name + " has no button");
        return;
    }
    if (!AnswersEscape(buttons.back())) s.Problem(name + ": Escape does not answer it");
    const float bodyBottom = body ? body->ScreenY + body->Height : frame->ScreenY;
    if (body && !HasScroller(body)) {
        std::vector<std::string> below;
        RowsBelow(body, bodyBottom, below);
        for (const std::string& r : below) s.Problem(name + ": the row \"" + r + "\" reaches below the box's body");
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        const ui::BaseWidget* b = buttons[i];
        const std::string button = name + ": the button \"" + b->AuxText + "\"";
        if (b->ScreenY < bodyBottom) s.Problem(button + " lies over the body");
        if (b->ScreenX < frame->ScreenX || b->ScreenX + b->Width > frame->ScreenX + frame->Width + 0.5f ||
            b->ScreenY + b->Height > frame->ScreenY + frame->Height + 0.5f)
            s.Problem(button + " lies outside the box");
        if (i > 0 && b->ScreenX < buttons[i - 1]->ScreenX + buttons[i - 1]->Width)
            s.Problem(button + " covers the one before it");
    }
}

// The boxes' loop: each box is looked at once, then answered with its last
// button (the first before the walk starts).
void AnsweringLoop(bool (*check)()) {
    testing_support::AnswerDialogOnce(check, [](ui::DialogState& d) {
        if (!g_seen) return false;
        LookAt(*g_seen, d);
        int n = 0;
        while (d.CurrentDialogFrame->FindChild("$DialogButton#" + std::to_string(n + 1), false)) ++n;
        // The model's import question before the walk is answered Ok.
        d.PendingDialogResult = n > 0 && !g_seen->command.empty() ? n : 1;
        return true;
    });
}

// A command's file dialog draws a frame before it asks, and the script's
// widget is drawn in that frame too: while a step runs a command, the script
// waits (it would otherwise start the next command inside the first one).
bool g_running = false;
struct Running {
    Running() { g_running = true; }
    ~Running() { g_running = false; }
};

class Boxes : public road::ProgramRun {};

TEST_F(Boxes, EveryBoxOfTheMenusHasItsTextsItsButtonsAndAWayOut) {
    if (user.empty()) return;  // skipped
    // The interface language chosen before: no first-start language box.
    testing_support::PutFile(user, "text.xml",
                             testing_support::ReadFile(std::string(QUIL_APP_DIR) + "/Languages/English.xml"));
    const std::string obj = user + "/quad.obj";
    std::ofstream(obj) << kModel;
    // A picture for the commands that open one, and a folder for what they save.
    const std::string picture = user + "/in/picture.tga";
    testing_support::PutFile(user + "/in", "picture.tga", testing_support::Tga24(8, 8, [](int row, int col) {
        return std::array<uint8_t, 3>{uint8_t(40 + 20 * col), uint8_t(200 - 20 * row), 90};
    }));
    fs::create_directories(user + "/out");
    // Web pages, folders and files the commands hand to the desktop.
    testing_support::FakeDesktopOpener opener(user);
    Seen seen;
    g_seen = &seen;
    // The keys of the shipped English file.
    const std::string english = testing_support::ReadFile(std::string(QUIL_APP_DIR) + "/Languages/English.xml");
    for (size_t at = english.find("<ID>"); at != std::string::npos; at = english.find("<ID>", at + 1)) {
        const size_t end = english.find("</ID>", at);
        if (end == std::string::npos) break;
        seen.english.insert(english.substr(at + 4, end - at - 4));
    }
    ASSERT_GT(seen.english.size(), 1000u);
    const ui::DialogPlatform savedPlatform = ui::GetDialogPlatform();
    ui::GetDialogPlatform().runModalLoop = AnsweringLoop;
    if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
    const std::string program = fs::absolute(QUIL_APP_DIR).string();
    const std::string started = fs::current_path().string();
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        ++seen.fileDialogs;
        const std::string& f = r.initialFolder;
        seen.folders.push_back(seen.command + ": " + f);
        std::error_code e;
        if (f.empty() || !fs::is_directory(f, e))
            seen.Problem("a file dialog starts in \"" + f + "\", which is no folder");
        else if (Inside(f, program) || Inside(started, f))
            seen.Problem("a file dialog starts in the program's folder \"" + f + "\"");
        // The boxes behind the dialog: a picture is opened, a file saved
        // under the command's name; other files are not chosen.
        win32::FileDialogAnswer a;
        a.filterIndex = r.filterIndex;
        const size_t filter = r.filterIndex >= 1 && size_t(r.filterIndex) <= r.filters.size() ? size_t(r.filterIndex - 1) : 0;
        if (r.open) {
            for (const win32::FileFilter& f : r.filters)
                for (const std::string& p : f.patterns)
                    if (p == "*.tga") a.ok = true, a.path = picture;
        } else if (filter < r.filters.size() && !r.filters[filter].patterns.empty()) {
            const std::string& pattern = r.filters[filter].patterns[0];
            if (pattern.rfind("*.", 0) == 0 && pattern.size() > 2 && pattern.find('*', 1) == std::string::npos)
                a.ok = true, a.path = user + "/out/" + seen.command.substr(1) + pattern.substr(1);
        }
        return a;
    };
    dialogs.message = [](const win32::MessageBoxRequest&) { return win32::kMessageBoxClosed; };
    dialogs.input = [](const win32::InputBoxRequest&, std::string*) { return false; };
    dialogs.font = [](const win32::FontDialogRequest&, win32::FontDialogRequest*) { return false; };

    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(3);
    // Room by room, each command of its menus not run before, one a step
    // with frames of the program's own after it.
    auto done = std::make_shared<std::set<std::string>>();
    auto last = std::make_shared<std::vector<std::string>>();
    auto pending = std::make_shared<std::vector<std::string>>();
    // A command may build the menus anew, which fills their drop-downs when
    // next opened and drops the items whose conditions no longer hold: an
    // item not found is tried again a few steps later.
    auto tries = std::make_shared<std::map<std::string, int>>();
    auto run = [&seen, tries](std::vector<std::string>& queue, int room) {
        // A command may have gone to another room: the walk goes back first.
        if (room >= 0 && ui::CurrentRoom() != room) {
            ui::SwitchRoom(room);
            return;
        }
        const std::string name = queue.front();
        queue.erase(queue.begin());
        Running running;
        seen.command = name;
        ui::BaseWidget* item = script::FindWidgetByName(name.c_str());
        if (!item) {
            MenuCommands();
            item = script::FindWidgetByName(name.c_str());
        }
        if (!item) {
            if (++(*tries)[name] < 4) queue.push_back(name);
            return;
        }
        (*tries)[name] = -1;
        script::ClickWidget(item);
        ui::CloseOpenMenus();
    };
    for (size_t room = 0; room < 6; ++room) {
        script->Do([room] {
            if (room < ui::Rooms().size()) ui::SwitchRoom(int(room));
        });
        script->Wait(3);
        script->Do([room, done, last, pending] {
            pending->clear();
            if (room >= ui::Rooms().size()) return;
            for (const std::string& n : MenuCommands()) {
                if (!done->insert(n).second) continue;
                (RunLast(n) ? *last : *pending).push_back(n);
            }
        });
        auto frame = std::make_shared<int>(0);
        script->Until([pending, frame, run, room] {
            if (g_running || (*frame)++ % 3 != 0) return false;
            road::Post(win32::WM_MOUSEMOVE, 0, 600 + 8 * (*frame % 2), 500);
            if (pending->empty()) return true;
            run(*pending, int(room));
            return false;
        });
    }
    // The add-new cells of the item libraries' docks (strips, materials,
    // masks), found by their hints, each pressed as a person does.
    script->Do([] {
        for (int code = 0; code < ui::kPanelNumbers; ++code) ui::ShowPanelByNumber(code);
    });
    script->Wait(3);
    for (const char* hint : {"ADD_NEW_PEN_STRIP_HINT", "ADD_NEW_MTL_HINT", "ADD_NEW_PEN_MASK_HINT"}) {
        script->Until([&seen, hint] {
            if (g_running) return false;
            Running running;
            seen.command = hint;
            const std::string shown = ui::GetLocalizedText(hint);
            ui::BaseWidget* cell = nullptr;
            std::vector<ui::BaseWidget*> stack(ui::TopLevelWidgets().begin(), ui::TopLevelWidgets().end());
            while (!stack.empty() && !cell) {
                ui::BaseWidget* w = stack.back();
                stack.pop_back();
                if (!w || w->Dead) continue;
                if (w->Hint == shown && HasLeftDown(w)) cell = w;
                for (ui::BaseWidget* c : w->Children) stack.push_back(c);
            }
            if (cell) cell->SendEvent(ui::kEventLeftDown);
            else seen.Problem("no add-new cell in the docks");
            return true;
        });
        script->Wait(3);
    }
    auto frame = std::make_shared<int>(0);
    script->Until([last, frame, run] {
        if (g_running || (*frame)++ % 3 != 0) return false;
        if (last->empty()) return true;
        run(*last, -1);
        return false;
    });
    script->maxSeconds = road::kScriptSeconds;
    const int code = Run(obj, script);
    ui::GetDialogPlatform() = savedPlatform;
    g_seen = nullptr;
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Script::stoppedAt, Script::stepCount) << "the walk did not get through (at " << seen.command << ")";
    // The walk reached the boxes and the dialogs of the commands.
    EXPECT_GT(seen.boxes.size(), 20u);
    EXPECT_GT(seen.fileDialogs, 20);
    EXPECT_TRUE(seen.boxes.count("VDispExportHdr|")) << "the displacement export's options were not raised";
    std::string list;
    for (const std::string& p : seen.problems) list += "  " + p + "\n";
    EXPECT_EQ(list, "") << seen.problems.size() << " problems of " << seen.boxes.size() << " boxes and "
                        << seen.fileDialogs << " file dialogs:\n"
                        << list;
    if (std::getenv("QUIL_BOXES_REPORT")) {
        for (const auto& [box, command] : seen.boxes) std::fprintf(stderr, "BOX %s <- %s\n", box.c_str(), command.c_str());
        for (const std::string& f : seen.folders) std::fprintf(stderr, "FOLDER %s\n", f.c_str());
        for (const auto& [name, n] : *tries)
            if (n >= 0) std::fprintf(stderr, "NOT RUN %s\n", name.c_str());
    }
}

}  // namespace
