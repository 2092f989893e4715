// The bridge applications registered in the exchange folders and the answer
// files of an export.
#include "ui/file_commands/bridge_exchange.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "ClassEngine/tempfiles.h"
#include "comms/core/cio.h"
#include "comms/core/list.h"
#include "comms/core/log.h"
#include "comms/core/services.h"
#include "scene/file/scene_files.h"
#include "ui/file_commands/command_files.h"
#include "ui/options/user_folders.h"

namespace ui {

namespace {

// A description file holds a path or a word; anything larger is no such file.
constexpr int kMaxDescriptionBytes = 64 * 1024;

std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool EndsInSeparator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

// The file's text with trailing line ends and blanks removed; nothing when it
// cannot be opened; `empty` tells a file of zero bytes.
std::optional<std::string> ReadDescription(const std::string& path, bool* empty) {
    *empty = false;
    const comms::FileHandle h = comms::FileOpenRead(path.c_str());
    if (h == comms::kInvalidFileHandle) return std::nullopt;
    const int size = comms::FileSize(h);
    if (size < 0 || size > kMaxDescriptionBytes) {
        comms::FileClose(h);
        comms::LogMessage("Bridge file skipped, %d bytes is too large for it: %s", size, path.c_str());
        return std::nullopt;
    }
    std::string text(size_t(size), '\0');
    const int read = size ? comms::FileRead(h, text.data(), size) : 0;
    comms::FileClose(h);
    text.resize(size_t(read > 0 ? read : 0));
    *empty = text.empty();
    // The text ends at a zero byte, as a C string would.
    text.resize(std::strlen(text.c_str()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Reads one description into `field`; a file of zero bytes keeps the default.
bool ReadInto(const std::string& path, std::string* field) {
    bool empty = false;
    std::optional<std::string> text = ReadDescription(path, &empty);
    if (!text) return false;
    if (!empty) *field = std::move(*text);
    return true;
}

std::string FolderName(std::string folder) {
    while (EndsInSeparator(folder)) folder.pop_back();
    const size_t cut = folder.find_last_of("/\\");
    return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

template <class Each>
void ForEachExchangeFolder(Each each) {
    for (int i = 0;; ++i) {
        const std::optional<std::string> folder = GetExchangePath("", i);
        if (!folder) break;
        each(i, *folder);
    }
}

void WriteAnswerFiles(const std::string& exportText, const std::string* target) {
    std::string textures;
    for (const std::string& line : BridgeExportedTextures()) textures += line + "\r\n";
    const std::string lastScene = scene::LastSceneFilePath.text ? scene::LastSceneFilePath.text : "";
    ForEachExchangeFolder([&](int i, const std::string& folder) {
        comms::cIO::CreateFolders(folder.c_str());
        WriteFileReplacing(*GetExchangePath("textures.txt", i), textures);
        if (!lastScene.empty()) WriteFileReplacing(*GetExchangePath("last_saved_qx_file.txt", i), lastScene);
        // The same target for every folder: written once.
        if (!target) WriteFileReplacing(*GetExchangePath("export.txt", i), exportText);
    });
    if (target) WriteFileReplacing(*target, exportText);
    BridgeExportedTextures().clear();
}

}  // namespace

std::vector<BridgeApplication>& BridgeApplications() {
    static auto* list = new std::vector<BridgeApplication>();
    return *list;
}

void RegisterBridgeApplications() {
    std::vector<BridgeApplication>& list = BridgeApplications();
    list.clear();
    ForEachExchangeFolder([&](int, const std::string& exchange) {
        comms::cList<comms::cStr> folders;
        comms::cIO::ListFolders(exchange.c_str(), folders);
        for (const comms::cStr& entry : folders) {
            std::string folder = entry.text ? entry.text : "";
            if (!EndsInSeparator(folder)) folder += '\\';
            const std::string disk = Slashed(folder);
            BridgeApplication app;
            if (!ReadInto(disk + "run.txt", &app.RunCommand)) continue;
            ReadInto(disk + "params.txt", &app.RunParameters);
            ReadInto(disk + "process.txt", &app.ProcessName);
            ReadInto(disk + "extension.txt", &app.Extension);
            app.Name = FolderName(folder);
            bool known = false;
            for (const BridgeApplication& a : list) known = known || a.Name == app.Name;
            if (known) continue;
            app.FolderPath = folder;
            app.ExportFilePath = folder + "export.txt";
            if (app.ProcessName.empty()) app.ProcessName = PathFileStem(app.RunCommand);
            const comms::FileHandle flag = comms::FileOpenRead((disk + "need_full_tex_path.txt").c_str());
            app.NeedFullTexturePath = flag != comms::kInvalidFileHandle;
            if (app.NeedFullTexturePath) comms::FileClose(flag);
            list.push_back(std::move(app));
        }
    });
}

std::vector<std::string>& BridgeExportedTextures() {
    static auto* lines = new std::vector<std::string>();
    return *lines;
}

void AddBridgeExportedTexture(const std::string& material, const std::string& uvSet, const std::string& kind,
                              const std::string& path) {
    std::vector<std::string>& lines = BridgeExportedTextures();
    for (const std::string* s : {&material, &uvSet, &kind, &path}) lines.push_back(*s);
}

void WriteBridgeExportFiles(const std::string& exportText) { WriteAnswerFiles(exportText, nullptr); }

void WriteBridgeExportFilesTo(const std::string& exportText, const std::string& target) {
    WriteAnswerFiles(exportText, &target);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
    const std::string disk = Slashed(path);
    const size_t slash = disk.rfind('/');
    if (slash != std::string::npos) comms::cIO::CreateFolders(disk.substr(0, slash + 1).c_str());
    std::string temporary;
    const int fd = tempfiles::CreateBeside(disk, &temporary);
    if (fd < 0) {
        comms::LogMessage("Could not write %s: %s", disk.c_str(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), disk.c_str()) == 0;
    if (!ok) {
        comms::LogMessage("Could not write %s: %s", disk.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
    }
    return ok;
}

}  // namespace ui
