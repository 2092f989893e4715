#include "io/exchange/external_editor.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/shell.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/option_values.h"

namespace io {

QUIL_MEMBERS(BaseConnector)
QUIL_MEMBERS_END

namespace {

struct WatchClock {
    bool started = false;
    uint64_t lastCheck = 0;
};
WatchClock& Clock() {
    static WatchClock c;
    return c;
}

std::string StampName(const char* file) { return std::string(file ? file : "") + ".temp"; }

// The stamp made again, empty: its time is now, not older than the file.
void RenewStamp(const std::string& stamp) {
    const std::string disk = win32::DiskPath(stamp.c_str());
    std::remove(disk.c_str());
    if (FILE* f = std::fopen(disk.c_str(), "w")) std::fclose(f);
}

void ReplaceAll(std::string& s, const char* from, const char* to) {
    const size_t n = std::strlen(from), m = std::strlen(to);
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + m)) s.replace(at, n, to);
}

}  // namespace

ClassArray<BaseConnector>& OpenConnectors() {
    static auto* list = new ClassArray<BaseConnector>();  // lives for the whole run
    return *list;
}

std::string EditorArgumentPath(const char* path) {
    std::string s = path ? path : "";
    ReplaceAll(s, ":\\\\", ":\\");
    ReplaceAll(s, "://", ":/");
    return s;
}

std::string EditorArgumentText(const char* path) { return "\"" + EditorArgumentPath(path) + "\""; }

bool StartEditor(const char* program, const char* path) {
    if (!program || !*program) return false;
    // The program and the file travel as two arguments: no name can add a
    // third or reach a shell.
    const bool named = std::strchr(program, '/') || std::strchr(program, '\\');
    const std::vector<std::string> argv = {named ? win32::DiskPath(program) : std::string(program),
                                           win32::DiskPath(path ? path : "")};
    return win32::Spawn(argv, false, nullptr);
}

void RemoveConnectorsById(int id) {
    ClassArray<BaseConnector>& open = OpenConnectors();
    for (int i = open.NValues - 1; i >= 0; --i)
        if (open.Values[i]->id == id) open.RemoveMember(i);
}

void EditInExternalEditor(int id, BaseConnector* connector, const char* fileName) {
    if (!connector) return;
    const std::string full = comms::cIO::FullPath(fileName ? fileName : "").text;
    RemoveConnectorsById(id);
    connector->id = id;
    RenewStamp(StampName(full.c_str()));
    OpenConnectors().Add(connector);
    connector->fileName.Set(full.c_str());

    const std::string editor = ui::opt::EditorPath().c_str();
    const std::string argument = EditorArgumentText(full.c_str());
    comms::LogMessage("Execute (%s) : %s\nParams:%s", "open", editor.c_str(), argument.c_str());
    if (StartEditor(editor.c_str(), EditorArgumentPath(full.c_str()).c_str())) return;
    // No editor could be started: the user may name one; the exchange stays
    // open either way.
    if (ui::ShowModalDialog("FIND_PSD_EDITOR", "FIND_PSD_HEADER", ui::DialogButtonsOkCancel, 0) != 1) return;
    ui::OpenFileDialog dialog;
    dialog.SetFilter("*", "*");
    if (!dialog.Show()) return;
    const char* chosen = dialog.GetFileName();
    if (!chosen || !*chosen) return;
    ui::opt::EditorPath().Set(chosen);
    if (!StartEditor(chosen, EditorArgumentPath(full.c_str()).c_str()))
        comms::LogMessage("External editor: %s could not be started\n", chosen);
}

void WatchExternalEditorsAt(uint64_t nowMs) {
    WatchClock& clock = Clock();
    if (!clock.started) {
        clock.started = true;
        clock.lastCheck = nowMs;
    }
    if (nowMs - clock.lastCheck <= 300) return;
    // The time of this look, taken before the imports so that a long one
    // does not delay the next look.
    clock.lastCheck = nowMs;
    {
        ClassArray<BaseConnector>& open = OpenConnectors();
        for (int i = 0; i < open.NValues; ++i) {
            BaseConnector* c = open.Values[i];
            const std::string stamp = StampName(c->fileName.c_str());
            if (!comms::cIO::IsOlder(stamp.c_str(), c->fileName.c_str())) continue;
            // The stamp first, so that a save during the import is seen at the
            // next look and every save gives one call.
            RenewStamp(stamp);
            c->OnFileChanged();
        }
    }
}

bool ExternalEditorsOpen() { return OpenConnectors().NValues > 0; }

void WatchExternalEditors() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    WatchExternalEditorsAt(uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

}  // namespace io
