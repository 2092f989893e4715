/*
 * Asks the user for a file to open or save, and lets a script answer in the user's place. Show
 * clears the cancelled flag, returns at once if a pending name is waiting, and otherwise picks a
 * start folder from the extensions and runs the engine's request. The extensions must therefore be
 * set before Show, and the result is read from the same object afterwards. The pending name and
 * the cancelled flag are shared by the dialogs, so a later open or save request overwrites the
 * flag of an earlier one.
 */
#include "ui/options/file_dialogs.h"

#include <cstring>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/dialogs.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"

namespace ui {

namespace {

// The text without its leading and trailing "*" and "." characters.
comms::cStr StripWildcards(const char* text) {
    const char* s = text ? text : "";
    int begin = 0, end = int(std::strlen(s));
    // Characters are tested at the two ends only, so "*.tar.gz" gives "tar.gz" with its inner dot.
    // For "*.*" the first loop runs to the end and the second has nothing left, which leaves
    // length 0.
    auto wild = [](char c) { return c == '*' || c == '.'; };
    while (begin < end && wild(s[begin])) ++begin;
    while (end > begin && wild(s[end - 1])) --end;
    comms::cStr out;
    out.AssignRange(s, begin, end - begin);
    return out;
}

bool AnyContains(const comms::cList<comms::cStr>& extensions, std::initializer_list<const char*> parts) {
    for (const comms::cStr& e : extensions)
        for (const char* part : parts)
            if (std::strstr(e.text, part)) return true;
    return false;
}

comms::cStr ForDisplay(const comms::cStr& path) {
    comms::cStr s = path;
    s.ToForwardSlashes();
    return s;
}

}  // namespace

comms::cStr& PendingDialogFileName() {
    // Allocated once and never deleted, so the name stays usable while other static objects are
    // destroyed at exit.
    static auto* name = new comms::cStr;
    return *name;
}

bool& FileDialogCancelled() {
    static bool cancelled = false;
    return cancelled;
}

const char* FileDialogFolderKey(const comms::cList<comms::cStr>& extensions) {
    // The order decides mixed lists: "qx" together with "png" gives "SaveFiles", because "qx" is
    // tried first.
    if (AnyContains(extensions, {"qlmscript"})) return "Scripts";
    if (AnyContains(extensions, {"Obj", "Stl"})) return "Models";
    if (AnyContains(extensions, {"qx"})) return "SaveFiles";
    if (AnyContains(extensions, {"png", "exr", "tif", "psd"})) return "Images";
    if (AnyContains(extensions, {"eps"})) return "Curves";
    return "Unknown";
}

void BasicFileDialog::SetFilter(const char*, const char* list) {
    comms::cList<comms::cStr> pieces;
    comms::cStr::Split(list, pieces, " ,;\t");
    // Pieces are appended to what earlier calls added; the list is not cleared here.
    for (const comms::cStr& piece : pieces) extensions_.Add(StripWildcards(piece.text));
}

void BasicFileDialog::SetDefaultExtension(const char* extension) { defaultExtension_ = StripWildcards(extension); }

bool BasicFileDialog::Show() { return false; }

void BasicFileDialog::SetFileName(const char* name) { fileName_.Set(name ? name : ""); }

const char* BasicFileDialog::GetFileName() { return fileName_.text; }

bool BasicFileDialog::TakePendingName() {
    const comms::cStr& pending = PendingDialogFileName();
    if (!pending.length) return false;
    // The pending name is left in place, so the next dialog gets the same answer.
    fileName_ = pending;
    return true;
}

void BasicFileDialog::PrepareStartFolder() {
    folderKey_.Set(FileDialogFolderKey(extensions_));
    // The proposed file's own folder; the engine's places hold folders.
    if (fileName_.length && !comms::cIO::HasPlace(folderKey_.text))
        comms::cIO::SetPlace(folderKey_.text, comms::cIO::FullPath(fileName_.text).GetFolder().text);
}

bool OpenFileDialog::Show() {
    FileDialogCancelled() = false;
    if (TakePendingName()) return true;
    ClearInterfaceForDialog(true);
    PrepareStartFolder();
    // A copy, because fileName_ is also handed over to receive the choice.
    const comms::cStr proposed = fileName_;
    const bool chosen = comms::ShowOpenFileDialog("", extensions_, fileName_, folderKey_.text, proposed.text);
    FileDialogCancelled() = !chosen;
    return chosen;
}

bool SaveFileDialog::Show() {
    FileDialogCancelled() = false;
    if (TakePendingName()) return true;
    ClearInterfaceForDialog(true);
    PrepareStartFolder();
    const comms::cStr proposed = fileName_;
    if (!comms::ShowSaveFileDialog("", extensions_, fileName_, folderKey_.text, defaultExtension_.text,
                                   proposed.text)) {
        FileDialogCancelled() = true;
        return false;
    }
    // The mapping works on a copy, so GetFileName keeps returning the path the user chose.
    comms::cStr written = fileName_;
    if (comms::cIO::MapToWriteFolder(written)) {
        // Shown as it stands ("#"): the paths are no language key.
        std::string text = "#";
        text += GetLocalizedText("ATTEMPT_TO_WRITE");
        text += "\n";
        text += ForDisplay(fileName_).text;
        text += "\n";
        text += GetLocalizedText("WILL_BE_ACTUALLY_WRITTEN_TO");
        text += "\n";
        text += ForDisplay(written).text;
        ShowModalDialog(text.c_str(), " ", DialogButtonsOk, 0);
    }
    return true;
}

}  // namespace ui
