#pragma once
// The scripting tests' surroundings: a program folder and a user data folder
// of their own (the write folder off), the script log read back, the message
// loop replaced by a counter of its passes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "script/script_engine.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/kit/modal_dialog.h"

namespace script_testing {

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::MakeTempDir("quil_script_");
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(root.c_str());
        comms::cIO::SetWriteFolder("");
        savedPlatform = ui::GetDialogPlatform();
        if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
        LogLines().clear();
        comms::SetLogListener([](const char* entry) { LogLines().push_back(entry); });
    }
    void TearDown() override {
        comms::SetLogListener(nullptr);
        ui::GetDialogPlatform() = savedPlatform;
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        testing_support::RemoveTree(root);
    }
    std::string ScriptLog() const { return testing_support::ReadFile(script::ScriptLogPath()); }
    static std::vector<std::string>& LogLines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Logged(const std::string& text) {
        for (const std::string& l : LogLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    testing_support::TempUserDataFolder user;
    std::string root, savedFolder, savedWrite;
    ui::DialogPlatform savedPlatform{};
};

}  // namespace script_testing
