// The execution log of the scripts.
#include <cstdio>
#include <ctime>

#include "script/script_engine.h"
#include "ui/options/user_folders.h"

namespace script {

// Appends script messages to one text file in the user's data folder, opening and closing it for
// each message; when it cannot be opened, the message is dropped.
std::string ScriptLogPath() { return ui::GetUserDataPath("Scripts/log.txt"); }

void AppendScriptLog(const char* text, bool stamped) {
    FILE* log = ui::OpenFile(ScriptLogPath().c_str(), "a");
    if (!log) return;
    if (stamped) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        // tm counts months from 0 and years from 1900: tm_mon 2 and tm_year 99 print as 03 and
        // 1999.
        std::fprintf(log, "%02d.%02d.%04d %02d:%02d:%02d : %s\n", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                     t.tm_hour, t.tm_min, t.tm_sec, text ? text : "");
    } else {
        std::fprintf(log, "%s\n", text ? text : "");
    }
    ui::CloseFile(log);
}

}  // namespace script
