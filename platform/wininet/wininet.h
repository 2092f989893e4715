#pragma once
// The internet calls of the program (open a session, open a link, read it in
// chunks, close), over a `WebClient`. The default client speaks plain HTTP/1.0
// over a socket; https links are answered as unsupported (no TLS library here).
// Tests install their own client and never touch the network.

#include <cstdint>
#include <memory>
#include <string>

namespace wininet {

using HINTERNET = void*;
using DWORD = uint32_t;

constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;

// One open link: the body of the answer, read front to back.
class WebRequest {
public:
    virtual ~WebRequest() = default;
    // False on a failure; *read 0 at the end.
    virtual bool Read(void* buffer, DWORD size, DWORD* read) = 0;
};

class WebClient {
public:
    virtual ~WebClient() = default;
    // Null when the link cannot be opened. headers are extra request header
    // lines, each ending in "\r\n".
    virtual std::unique_ptr<WebRequest> Open(const std::string& url, const std::string& agent,
                                             const std::string& headers, DWORD flags) = 0;
};

// The client in use (plain HTTP unless a test installed its own); null
// restores the default. The caller keeps ownership.
WebClient& Client();
void SetClient(WebClient* client);

// True for "http://" and "https://" links (letter case ignored).
bool IsWebLink(const char* url);

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass, DWORD flags);
// headersLength -1: headers is zero-terminated. Only http and https links are
// opened.
HINTERNET InternetOpenUrlA(HINTERNET session, const char* url, const char* headers, int32_t headersLength,
                           DWORD flags, uintptr_t context);
bool InternetReadFile(HINTERNET file, void* buffer, DWORD size, DWORD* read);
bool InternetCloseHandle(HINTERNET handle);

}  // namespace wininet
