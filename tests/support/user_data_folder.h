#pragma once
// A user data folder of the test's own for the object's life, so that what the
// application writes there (undo steps, caches) never lands in the documents
// folder of the person running the tests. For tests that link the application
// library.

#include <string>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_main.h"
#include "tests/support/temp_files.h"

namespace testing_support {

class TempUserDataFolder {
public:
    TempUserDataFolder() : path(MakeTempDir("quil_userdata_")) { app::SetUserDataFolderForTesting(path.c_str()); }
    ~TempUserDataFolder() {
        app::SetUserDataFolderForTesting("");
        // A file still on its way (an undo step) would make the folder again.
        WaitForAsyncWrites();
        RemoveTree(path);
    }
    TempUserDataFolder(const TempUserDataFolder&) = delete;
    TempUserDataFolder& operator=(const TempUserDataFolder&) = delete;

    const std::string path;
};

}  // namespace testing_support
