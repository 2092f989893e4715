// The item libraries as the panels, the presets and the commands address
// them: by library kind and index.
#include <cstring>
#include <string>

#include "comms/core/cio.h"
#include "paint/libraries/item_folders.h"
#include "paint/libraries/material_clip.h"
#include "paint/libraries/model_stamps.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pen_styles.h"
#include "platform/win32/diskfile.h"
#include "ui/file_commands/command_files.h"
#include "ui/kit/widget_tree.h"

namespace paint {

namespace {

constexpr int kPaintEvent = 15;

// Only ever goes up, so a reader notices a change by comparing with the count it saw last.
int ModelLibraryChanges = 0;

ModelsFolder* ModelLibrary(int kind) {
    // The static_cast below is unchecked, so only the kinds whose library is a ModelsFolder may
    // get past this test; the rest give null.
    if (kind < kModelStampLibrary || kind > kRetopoModelLibrary) return nullptr;
    return static_cast<ModelsFolder*>(&LibraryOfKind(kind));
}

}  // namespace

// Returning a std::string copies the path out of the buffer that the folder queries share.
std::string LibraryCurrentFolder(int kind) { return LibraryOfKind(kind).CurrentFolderPath(); }

void SelectLibrarySubfolder(int kind, const char* name) { LibraryOfKind(kind).SelectFolderByPath(name); }

void SelectLibraryFolder(int kind, int index) {
    ItemsFolder& f = LibraryOfKind(kind);
    if (index < 0 || index >= f.FolderList.Count()) return;
    // Loads even when the folder is already current, which makes this a way to read it again;
    // SelectLibrarySubfolder skips that case.
    f.Load(index);
}

int AddLibraryFolder(int kind, const char* name) { return LibraryOfKind(kind).AddFolder(name); }

int RenameLibraryFolder(int kind, int index, const char* name) { return LibraryOfKind(kind).RenameFolder(index, name); }

void DeleteLibraryFolder(int kind, int index) { LibraryOfKind(kind).DeleteFolder(index); }

void MoveLibraryItemToFolder(int kind, ui::BaseWidget* item, int index) {
    if (!item) return;
    // An item widget of a library panel draws through its paint callback,
    // whose first argument is the item's index.
    for (ui::WBaseCallback* c : item->Callbacks)
        if (c && c->Event == kPaintEvent) {
            LibraryOfKind(kind).MoveItem(int(c->Args[0]), index);
            // Stops at the first paint callback, so one call moves at most one item.
            return;
        }
}

std::string LibraryFolderName(int kind, int index) { return LibraryOfKind(kind).GetFolderName(index); }

std::string LibraryInstallFolder(int kind, int index) {
    ItemsFolder& f = LibraryOfKind(kind);
    if (index < 0 || index >= f.FolderList.Count()) return {};
    const comms::cStr full = comms::cIO::FullPath(f.GetFolderPath(index));
    // The existence test uses the full path as it is, without mapping it to the write folder, and
    // a folder not found there gives an empty string.
    return win32::Exists(full.text) ? std::string(full.text) : std::string();
}

void DeleteLibraryItem(int kind, int index) {
    ItemsFolder& f = LibraryOfKind(kind);
    if (index < 0 || index >= f.ItemCount()) return;
    if (kind == kPenLibrary || kind == kStripLibrary) {
        // The files are removed while the index still leads to the item, so this has to come
        // before DeleteItem. Masks and model stamps go straight to DeleteItem.
        if (BasicPenShape* shape = kind == kPenLibrary ? PenShapeAt(index) : StripAt(index)) shape->DeleteItemFiles();
    } else if (kind == kMaterialLibrary) {
        if (const char* file = f.GetItemFile(index); file && *file) comms::cIO::RemoveFile(file);
    }
    f.DeleteItem(index);
    // Saved after the deletion, so that the item is already out of the list.
    if (kind == kMaterialLibrary) ui::SaveMaterialFolder();
    if (ModelLibrary(kind)) ++ModelLibraryChanges;
}

int ModelItemCount(int kind) {
    ModelsFolder* f = ModelLibrary(kind);
    return f ? f->Items.Count() : 0;
}

std::string ModelItemPath(int kind, int index) {
    ModelsFolder* f = ModelLibrary(kind);
    const char* file = f ? f->GetItemFile(index) : nullptr;
    // A kind without models, or an item without a file, gives an empty string rather than
    // constructing one from null.
    return file ? file : "";
}

void SetModelItemPath(int kind, int index, const char* path) {
    ModelsFolder* f = ModelLibrary(kind);
    if (!f || index < 0 || index >= f->Items.Count() || !f->Items[index]) return;
    f->Items[index]->FileName.Set(path);
}

void CountModelLibraryChange() { ++ModelLibraryChanges; }

int ModelLibraryChangeCount() { return ModelLibraryChanges; }

int ModelItemPreview(int kind, int index) {
    ModelsFolder* f = ModelLibrary(kind);
    if (!f || index < 0 || index >= f->Items.Count() || !f->Items[index]) return -1;
    return f->Items[index]->PreviewTexture;
}

bool AddMaterialClipPen(const char* path, int side, const MaterialClipTexel* texels) {
    if (!path || !*path || side <= 0 || !texels) return false;
    // The texels are copied as raw bytes between the two types, which requires equal sizes.
    static_assert(sizeof(MaterialClipTexel) == sizeof(ClipTexel));
    MaterialClip clip;
    if (!clip.CreateFull(side, side)) return false;
    // The sides are widened before multiplying, so the byte count is not computed in int, where a
    // large side could overflow.
    std::memcpy(static_cast<void*>(clip.Texels), texels, size_t(side) * size_t(side) * sizeof(ClipTexel));
    if (!clip.Save(path)) return false;
    // The pen is listed only once its file has been saved.
    PensLibrary().AddItem(path);
    return true;
}

}  // namespace paint
