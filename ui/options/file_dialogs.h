#pragma once
// The application's file dialogs. A caller builds one for one question, gives
// it the extensions, optionally a default extension and a proposed name, and
// reads the chosen path after a true Show. The dialog starts in the folder
// remembered under a key chosen from the extensions, and runs the engine's
// open or save request. A script answers every dialog in advance through the
// pending file name. Main thread only.

#include "comms/core/list.h"
#include "comms/core/str.h"

namespace ui {

class BasicFileDialog {
public:
    BasicFileDialog() = default;
    virtual ~BasicFileDialog() = default;
    BasicFileDialog(const BasicFileDialog&) = delete;
    BasicFileDialog& operator=(const BasicFileDialog&) = delete;

    // Adds the extensions of a list split at " ,;\t" (empty pieces dropped),
    // each without its leading and trailing "*" and "." ("*.obj" gives "obj",
    // "*.*" an empty entry). The description is not used.
    virtual void SetFilter(const char* description, const char* extensions);
    // Stores the extension without leading and trailing "*" and ".".
    virtual void SetDefaultExtension(const char* extension);
    // True when a file name was chosen (or supplied by a script). The base
    // dialog asks nothing and answers false.
    virtual bool Show();
    virtual void SetFileName(const char* name);
    virtual const char* GetFileName();

    const comms::cList<comms::cStr>& Extensions() const { return extensions_; }
    const comms::cStr& DefaultExtension() const { return defaultExtension_; }
    // The start folder key that the last Show used.
    const comms::cStr& FolderKey() const { return folderKey_; }

protected:
    // The pending file name answers: true with it as the file name.
    bool TakePendingName();
    // Stores the key of the extensions and, when a name was proposed and
    // nothing is remembered under the key yet, remembers its folder there.
    void PrepareStartFolder();

    comms::cList<comms::cStr> extensions_;
    comms::cStr defaultExtension_;
    comms::cStr fileName_;
    comms::cStr folderKey_;
};

class OpenFileDialog : public BasicFileDialog {
public:
    bool Show() override;
};

// After the choice, a name inside the program folder (while a write folder is
// set) is told in a box where the file will really be written; the name
// itself stays the chosen one, and the file writers re-root it.
class SaveFileDialog : public BasicFileDialog {
public:
    bool Show() override;
};

// The start folder key of an extension list: each rule is tried over the
// whole list before the next, by case-sensitive substring: "qlmscript" gives
// "Scripts"; "Obj" or "Stl" gives "Models"; "qx" "SaveFiles"; "png", "exr",
// "tif" or "psd" "Images"; "eps" "Curves"; otherwise "Unknown".
const char* FileDialogFolderKey(const comms::cList<comms::cStr>& extensions);

// While not empty, every dialog answers this name at once without asking
// (set by scripts, emptied when a script run starts and ends).
comms::cStr& PendingDialogFileName();
// Cleared by every Show of either kind, set when the user cancelled.
bool& FileDialogCancelled();

}  // namespace ui
