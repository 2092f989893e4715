#pragma once
// Copying the user's libraries and settings from the previous major version:
// the record the migration dialog shows and the copy itself. Main thread only.

#include "ClassEngine/members.h"

namespace ui {

// What to take from the old installation; a fresh record for every run.
class MigrationParams : public BaseClass {
    QUIL_REFLECTED(MigrationParams)
    _str OldLocation;  // the old version's folder, or its executable
    bool CopyPens = true;
    bool CopyStrips = true;
    bool CopyMaterials = true;
    bool CopyMasks = true;
    bool CopyShaders = true;
    bool CopyVoxelPatterns = true;
    bool CopyWorkspace = false;
    bool CopyQX = false;
    // The button "SelectOldLocation": the old executable picked in a file dialog.
    void SelectOldLocation();
};

// Copies the chosen categories from the folder of params.OldLocation (up to
// its last separator) into the current installation and the user data
// folder, then asks for an interface rebuild. False, with nothing copied,
// when the program folder lies inside the old location (any letter case).
bool RunMigration(const MigrationParams& params);

}  // namespace ui
