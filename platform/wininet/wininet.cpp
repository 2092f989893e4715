#include "platform/wininet/wininet.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <strings.h>

namespace wininet {

namespace {

struct Handle {
    bool session = false;
    std::string agent;
    std::unique_ptr<WebRequest> request;
};

class SocketRequest : public WebRequest {
public:
    explicit SocketRequest(int fd) : fd_(fd) {}
    ~SocketRequest() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // Reads the status line and headers; false unless the status is 2xx.
    bool ReadHead() {
        std::string head;
        char c;
        while (head.size() < 65536) {
            ssize_t n = ::recv(fd_, &c, 1, 0);
            if (n <= 0) return false;
            head.push_back(c);
            if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) break;
        }
        if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0) return false;
        size_t sp = head.find(' ');
        return sp != std::string::npos && sp + 1 < head.size() && head[sp + 1] == '2';
    }
    bool Read(void* buffer, DWORD size, DWORD* read) override {
        if (read) *read = 0;
        if (size == 0) return true;
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n < 0) return false;
        if (read) *read = DWORD(n);
        return true;
    }

private:
    int fd_;
};

class HttpClient : public WebClient {
public:
    std::unique_ptr<WebRequest> Open(const std::string& url, const std::string& agent, const std::string& headers,
                                     DWORD) override {
        if (strncasecmp(url.c_str(), "http://", 7) != 0) return nullptr;  // https: no TLS here
        std::string rest = url.substr(7);
        size_t slash = rest.find('/');
        std::string hostPort = rest.substr(0, slash);
        std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
        std::string host = hostPort, port = "80";
        size_t colon = hostPort.rfind(':');
        if (colon != std::string::npos) {
            host = hostPort.substr(0, colon);
            port = hostPort.substr(colon + 1);
        }
        if (host.empty() || host.find_first_of("\r\n ") != std::string::npos ||
            path.find_first_of("\r\n ") != std::string::npos)
            return nullptr;
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return nullptr;
        int fd = -1;
        for (addrinfo* a = found; a; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (fd < 0) continue;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
            ::close(fd);
            fd = -1;
        }
        freeaddrinfo(found);
        if (fd < 0) return nullptr;
        auto request = std::make_unique<SocketRequest>(fd);
        std::string text = "GET " + path + " HTTP/1.0\r\nHost: " + hostPort + "\r\nUser-Agent: " + agent +
                           "\r\nCache-Control: no-store\r\nConnection: close\r\n";
        // The caller's header block ends with an empty line of its own.
        std::string extra = headers;
        if (extra.size() < 2 || extra.compare(extra.size() - 2, 2, "\r\n") != 0) extra += "\r\n";
        if (extra.size() < 4 || extra.compare(extra.size() - 4, 4, "\r\n\r\n") != 0) extra += "\r\n";
        text += extra;
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return nullptr;
            sent += size_t(n);
        }
        if (!request->ReadHead()) return nullptr;
        return request;
    }
};

HttpClient g_http;
WebClient* g_client = nullptr;

}  // namespace

WebClient& Client() { return g_client ? *g_client : g_http; }
void SetClient(WebClient* client) { g_client = client; }

bool IsWebLink(const char* url) {
    return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0);
}

HINTERNET InternetOpenA(const char* agent, DWORD, const char*, const char*, DWORD) {
    auto* h = new Handle;
    h->session = true;
    h->agent = agent ? agent : "";
    return h;
}

HINTERNET InternetOpenUrlA(HINTERNET session, const char* url, const char* headers, int32_t headersLength,
                           DWORD flags, uintptr_t) {
    auto* s = static_cast<Handle*>(session);
    if (!s || !s->session || !IsWebLink(url)) return nullptr;
    std::string h;
    if (headers) h = headersLength < 0 ? std::string(headers) : std::string(headers, size_t(headersLength));
    std::unique_ptr<WebRequest> r = Client().Open(url, s->agent, h, flags);
    if (!r) return nullptr;
    auto* out = new Handle;
    out->request = std::move(r);
    return out;
}

bool InternetReadFile(HINTERNET file, void* buffer, DWORD size, DWORD* read) {
    auto* h = static_cast<Handle*>(file);
    if (read) *read = 0;
    if (!h || !h->request) return false;
    return h->request->Read(buffer, size, read);
}

bool InternetCloseHandle(HINTERNET handle) {
    if (!handle) return false;
    delete static_cast<Handle*>(handle);
    return true;
}

}  // namespace wininet
