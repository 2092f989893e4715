#pragma once
// The undo store that retopology tests record into: empty, over a user data
// folder of the test's own, with the makers of the retopology steps.

#include <string>

#include "app/startup/app_main.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/undo_groups.h"
#include "scene/file/undo_store.h"
#include "tests/support/temp_files.h"

namespace retopo::fixture {

// Answers the new folder (the caller removes it).
inline std::string OpenRetopoUndoStore(const char* folderPrefix) {
    std::string folder = testing_support::MakeTempDir(folderPrefix);
    app::SetUserDataFolderForTesting(folder.c_str());
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    scene::ClearUndoStore();
    scene::AddUndoMaker(NewRetopoUndo());
    scene::AddUndoMaker(NewTransformerUndo());
    scene::AddUndoMaker(NewChunkDrop());
    return folder;
}

}  // namespace retopo::fixture
