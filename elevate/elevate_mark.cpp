#include "elevate/elevate_mark.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/ole/shell_link.h"
#include "platform/win32/folders.h"
#include "platform/win32/version.h"
#include "platform/win32/wide.h"

namespace elevate {

namespace {

constexpr int kMaxPath = win32::kMaxPath;

template <class T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Reads the next blank-delimited token of "link.txt" (the blanks of "%s")
// into token, zero bytes included (length counts them). False at the end of
// the file. *fits is false for a token that does not fit the buffer with its
// terminator; such a token is read to its end all the same.
bool NextToken(std::FILE* f, char (&token)[kTokenBuffer], size_t* length, bool* fits) {
    int c = std::getc(f);
    while (c != EOF && std::isspace(c)) c = std::getc(f);
    if (c == EOF) return false;
    size_t n = 0;
    *fits = true;
    for (; c != EOF && !std::isspace(c); c = std::getc(f)) {
        if (n + 1 < sizeof token)
            token[n++] = char(c);
        else
            *fits = false;
    }
    token[n] = 0;
    *length = n;
    return true;
}

}  // namespace

ole::HRESULT FlagShortcutElevated(const char16_t* path, ole::DWORD flag) {
    ole::CoInitializeEx(nullptr, ole::COINIT_APARTMENTTHREADED);
    ole::IShellLinkW* link = nullptr;
    ole::IPersistFile* file = nullptr;
    ole::IShellLinkDataList* data = nullptr;
    void* made = nullptr;
    ole::HRESULT hr =
        ole::CoCreateInstance(ole::CLSID_ShellLink, nullptr, ole::CLSCTX_INPROC_SERVER, ole::IID_IShellLinkW, &made);
    if (!ole::Failed(hr)) {
        link = static_cast<ole::IShellLinkW*>(made);
        hr = link->QueryInterface(ole::IID_IPersistFile, &made);
    }
    if (!ole::Failed(hr)) {
        file = static_cast<ole::IPersistFile*>(made);
        hr = file->Load(path, ole::STGM_READ);
    }
    if (!ole::Failed(hr)) hr = link->QueryInterface(ole::IID_IShellLinkDataList, &made);
    ole::DWORD flags = 0;
    if (!ole::Failed(hr)) {
        data = static_cast<ole::IShellLinkDataList*>(made);
        hr = data->GetFlags(&flags);
    }
    if (!ole::Failed(hr) && (flags & flag) != flag) {
        hr = data->SetFlags(flags | flag);
        if (!ole::Failed(hr)) hr = file->Save(nullptr, true);
        if (!ole::Failed(hr)) hr = file->SaveCompleted(nullptr);
    }
    Release(data);
    Release(file);
    Release(link);
    ole::CoUninitialize();
    return hr;
}

int wWinMain(void*, void*, char16_t*, int) {
    win32::OsVersionInfo version;
    if (!win32::GetVersionEx(&version) || version.majorVersion < 6) return 0;
    char16_t path[kMaxPath];
    if (!win32::SHGetSpecialFolderPathW(nullptr, path, win32::CSIDL_PROGRAMS, false)) return 0;
    size_t folder = 0;
    while (folder < size_t(kMaxPath) && path[folder]) ++folder;
    if (folder >= size_t(kMaxPath)) return 0;
    if (std::FILE* list = std::fopen("link.txt", "r")) {
        char token[kTokenBuffer];
        size_t length = 0;
        bool fits = false;
        std::u16string wide;
        while (NextToken(list, token, &length, &fits)) {
            // A zero byte or bytes that are not UTF-8 fail the conversion.
            if (!fits || !win32::Utf8ToUtf16(token, length, &wide) || folder + wide.size() >= size_t(kMaxPath))
                continue;
            wide.copy(path + folder, wide.size());
            path[folder + wide.size()] = 0;
            FlagShortcutElevated(path, ole::SLDF_RUNAS_USER);
        }
        std::fclose(list);
    } else {
        constexpr size_t kDefault = sizeof kDefaultShortcut / sizeof kDefaultShortcut[0];
        if (folder + kDefault > size_t(kMaxPath)) return 0;
        for (size_t i = 0; i < kDefault; ++i) path[folder + i] = kDefaultShortcut[i];
        FlagShortcutElevated(path, ole::SLDF_RUNAS_USER);
    }
    return 0;
}

}  // namespace elevate
