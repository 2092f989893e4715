#pragma once
// The main window's drop target: a dropped file opens at the drop point; a
// dropped link to an image is downloaded, decoded, written to a temporary
// image file and opened the same way; any other link brings up a warning.

#include <cstdint>
#include <string>

#include "comms/core/image.h"
#include "comms/core/str.h"
#include "platform/ole/ole.h"

namespace app {

class cWinMain_IDrop : public ole::IDropTarget {
public:
    ole::HRESULT QueryInterface(const ole::GUID& iid, void** out) override;
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    ole::HRESULT DragEnter(ole::IDataObject*, ole::DWORD, ole::POINTL, ole::DWORD*) override { return ole::S_OK; }
    ole::HRESULT DragOver(ole::DWORD, ole::POINTL, ole::DWORD*) override { return ole::S_OK; }
    ole::HRESULT DragLeave() override { return ole::S_OK; }
    // Always success.
    ole::HRESULT Drop(ole::IDataObject* data, ole::DWORD keyState, ole::POINTL point, ole::DWORD* effect) override;
};

// The one drop target of the program.
cWinMain_IDrop& GetDropTarget();
// Registers the drop target for the window (the engine's hook slot).
void RegisterDropTarget(void* window);

// The image a downloaded link decodes into; empty between drops.
comms::cImage& GetDropImage();

// The text of a dropped link up to its first '?', and its extension: the
// characters after the last '.' that follows the last '/' or '\'.
comms::cStr CutLinkQuery(const char* link);
comms::cStr LinkExtension(const char* link);
// Whether a registered image codec has that extension (letter case ignored).
bool IsImageExtension(const char* extension);

// With a path: asks for it to be opened at the pointer. With null: writes the
// drop image to "Temp/tmpimage%d.tga" first and opens that.
void OpenDroppedFile(const char* path);
// Shows progress after the first 200 ms of the run; false (stop) while Escape
// is held with the main window in front.
bool DownloadProgress(int bytes);
// The caption of that progress: empty during the first 200 ms of the run,
// else the download text and the kilobytes received.
std::string DownloadProgressCaption(int bytes);
void ShowNonPictureWarning();
// Forgets the progress clock (tests).
void ResetDropState();

// Brings the main window to the front (a drop lands while another program is
// in front).
void BringMainWindowToFront();

}  // namespace app
