#include "app/input/drop_target.h"

#include <cstring>
#include <strings.h>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "paint/tools/progress_box.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "comms/core/input.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "platform/win32/window.h"
#include "platform/wininet/wininet.h"

namespace app {

namespace {

constexpr int kChunkSize = 1024;

char* g_downloadBuffer = nullptr;  // kept for the rest of the run
bool g_progressClockSet = false;
uint32_t g_progressStart = 0;

uint32_t TickCount() { return uint32_t(int64_t(comms::GetTime() * 1000.0)); }


// Moves the input state to the drop point, so that the pointer queries report it.
void PointInputAt(ole::POINTL screen) {
    win32::Point p{screen.x, screen.y};
    comms::HWND window = comms::GetMainWindow();
    if (window) win32::ScreenToClient(window, &p);
    auto* e = new comms::cInputEvent;
    e->type = comms::kEventMouseMove;
    float pos[2];
    comms::ClientToBottomUp(p.x, p.y, pos);
    e->position = comms::cVec2(pos[0], pos[1]);
    comms::cInput::PostEvent(e, false);
    while (comms::cInputEvent* taken = comms::cInput::PopEvent()) delete taken;
}

// The bytes of a global text block, never past the block's end.
comms::cStr CopyText(ole::HGLOBAL block) {
    const char* bytes = ole::GlobalLock(block);
    const size_t size = ole::GlobalSize(block);
    comms::cStr text;
    if (bytes && size) {
        size_t n = strnlen(bytes, size);
        std::string copy(bytes, n);
        text = copy.c_str();
    }
    ole::GlobalUnlock(block);
    return text;
}

void Download(const char* link, comms::NamedBuffer& data) {
    if (!g_downloadBuffer) g_downloadBuffer = new char[kChunkSize];
    wininet::HINTERNET session = wininet::InternetOpenA("comms", wininet::INTERNET_OPEN_TYPE_DIRECT, nullptr,
                                                        nullptr, 0);
    if (!session) return;
    wininet::HINTERNET file = wininet::InternetOpenUrlA(session, link, "Accept: */*\r\n\r\n", -1,
                                                        wininet::INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (file) {
        int total = 0;
        for (;;) {
            wininet::DWORD read = 0;
            if (!wininet::InternetReadFile(file, g_downloadBuffer, kChunkSize, &read) || read == 0) break;
            if (read > uint32_t(kChunkSize)) read = kChunkSize;
            data.Write(g_downloadBuffer, int(read));
            total += int(read);
            if (!DownloadProgress(total)) {
                data.Reset();
                break;
            }
        }
        wininet::InternetCloseHandle(file);
    }
    wininet::InternetCloseHandle(session);
}

}  // namespace

ole::HRESULT cWinMain_IDrop::QueryInterface(const ole::GUID& iid, void** out) {
    if (!out) return ole::E_POINTER;
    if (iid == ole::IID_IUnknown || iid == ole::IID_IDropTarget) {
        *out = static_cast<ole::IDropTarget*>(this);
        return ole::S_OK;
    }
    *out = nullptr;
    return ole::E_NOINTERFACE;
}

ole::HRESULT cWinMain_IDrop::Drop(ole::IDataObject* data, ole::DWORD, ole::POINTL point, ole::DWORD*) {
    if (!data) return ole::S_OK;
    ole::FORMATETC format;
    format.cfFormat = ole::CF_HDROP;
    ole::STGMEDIUM medium;
    const bool haveFiles = !ole::Failed(data->GetData(&format, &medium));
    GetDropImage().Free();
    PointInputAt(point);

    if (haveFiles) {
        // Only the first file opens; its name is taken whole (a cut name would
        // name another file).
        comms::cStr name;
        if (ole::DragQueryFileA(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0) > 0) {
            const uint32_t length = ole::DragQueryFileA(medium.hGlobal, 0, nullptr, 0);
            std::string buffer(length + 1, '\0');
            ole::DragQueryFileA(medium.hGlobal, 0, buffer.data(), length + 1);
            name = buffer.c_str();
        }
        ole::ReleaseStgMedium(&medium);
        if (!name.IsEmpty()) {
            OpenDroppedFile(name.c_str());
            BringMainWindowToFront();
        }
        return ole::S_OK;
    }

    format.cfFormat = ole::CF_TEXT;
    if (ole::Failed(data->GetData(&format, &medium))) return ole::S_OK;
    const comms::cStr text = CopyText(medium.hGlobal);
    ole::ReleaseStgMedium(&medium);

    const comms::cStr link = CutLinkQuery(text.c_str());
    const comms::cStr extension = LinkExtension(link.c_str());
    if (extension.IsEmpty() || !IsImageExtension(extension.c_str())) {
        ShowNonPictureWarning();
        return ole::S_OK;
    }
    // Only web links are fetched; the link goes to the web client as data,
    // never through a shell.
    if (!wininet::IsWebLink(link.c_str())) {
        hooks::Log("Dropped link \"%s\" is not an http or https link", link.c_str());
        return ole::S_OK;
    }
    comms::NamedBuffer downloaded;
    Download(link.c_str(), downloaded);
    if (downloaded.Size() == 0) return ole::S_OK;
    downloaded.position = 0;
    comms::cIO::ImageCodec* codec = nullptr;
    for (const auto& entry : comms::cIO::GetImageCodecs())
        if (strcasecmp(entry.key.c_str(), extension.c_str()) == 0) {
            codec = entry.codec;
            break;
        }
    if (codec && codec->Decode(downloaded, GetDropImage())) {
        OpenDroppedFile(nullptr);
        BringMainWindowToFront();
    }
    return ole::S_OK;
}

cWinMain_IDrop& GetDropTarget() {
    static cWinMain_IDrop target;
    return target;
}

void RegisterDropTarget(void* window) {
    ole::OleInitialize();
    ole::RegisterDragDrop(window, &GetDropTarget());
}


comms::cImage& GetDropImage() {
    static comms::cImage image;
    return image;
}

comms::cStr CutLinkQuery(const char* link) {
    if (!link) return comms::cStr();
    std::string s(link);
    const size_t q = s.find('?');
    if (q != std::string::npos) s.erase(q);
    return comms::cStr(s.c_str());
}

comms::cStr LinkExtension(const char* link) {
    if (!link) return comms::cStr();
    const char* slash = nullptr;
    for (const char* p = link; *p; ++p)
        if (*p == '/' || *p == '\\') slash = p;
    const char* start = slash ? slash + 1 : link;
    const char* dot = std::strrchr(start, '.');
    return dot ? comms::cStr(dot + 1) : comms::cStr();
}

bool IsImageExtension(const char* extension) {
    if (!extension || !extension[0]) return false;
    for (const auto& entry : comms::cIO::GetImageCodecs())
        if (strcasecmp(entry.key.c_str(), extension) == 0) return true;
    return false;
}

void OpenDroppedFile(const char* path) {
    comms::cStr name;
    if (!path) {
        name = comms::cStr::Format("Temp/tmpimage%d.tga", int(TickCount()));
        const bool saved = comms::cIO::SaveImage(name.c_str(), GetDropImage());
        GetDropImage().Free();
        if (!saved) {
            hooks::Log("Can't write the dropped image to \"%s\"", name.c_str());
            return;
        }
        path = name.c_str();
    }
    float pos[2] = {0, 0};
    GetCursorPos2D(pos);
    RequestOpenAt(path, pos[0], pos[1]);
}

void BringMainWindowToFront() {
    if (!win32::SetForegroundWindow(comms::GetMainWindow()))
        hooks::Log("The main window could not be brought to the front");
}

std::string DownloadProgressCaption(int bytes) {
    const uint32_t now = TickCount();
    if (!g_progressClockSet) {
        g_progressClockSet = true;
        g_progressStart = now;
    }
    if (now - g_progressStart <= 200) return "";
    return comms::cStr::Format("%s (%d kB)", ui::GetLocalizedText("DOWNLOAD_PROGRESS"), bytes / 1000).c_str();
}

bool DownloadProgress(int bytes) {
    const std::string caption = DownloadProgressCaption(bytes);
    if (!caption.empty()) paint::ShowProgress(0, 0, caption.c_str());
    return !comms::GetKeyIndexState(0);
}

void ShowNonPictureWarning() {
    if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
    ui::ShowModalDialog("NON_PICTURE_WARNING", " ", ui::DialogButtonsOk, 0);
}

void ResetDropState() {
    g_progressClockSet = false;
    g_progressStart = 0;
}

}  // namespace app
