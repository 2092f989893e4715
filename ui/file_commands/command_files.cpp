// File and folder helpers of the commands.
#include "ui/file_commands/command_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "io/exchange/export_state.h"
#include "paint/libraries/pen_libraries.h"
#include "platform/win32/diskfile.h"
#include "ui/panels/panels.h"
#include "ui/options/user_folders.h"

namespace ui {

namespace {

// IsPageAllowed's file is split with a wider set that adds the line ends; this one serves the
// extension lists only.
constexpr const char* kListSeparators = " ,;\t";
// "Pages.txt" is a short list of page names; more than this is no such list.
constexpr long kMaxPagesFile = 64 * 1024;

// Null becomes an empty string. The helpers below cut and compare at '/' alone, so a path has to
// pass through here before it reaches them.
std::string Slashed(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Only the ASCII letters A to Z are folded, so any other letter must match byte for byte even with
// ignoreCase. An empty prefix matches every text.
bool StartsWith(const std::string& text, const std::string& prefix, bool ignoreCase) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (ignoreCase) {
            if (a >= 'A' && a <= 'Z') a = char(a + 32);
            if (b >= 'A' && b <= 'Z') b = char(b + 32);
        }
        if (a != b) return false;
    }
    return true;
}

// True for a relative path that stays below its root.
bool StaysBelow(const std::string& path) {
    // An empty path is refused as well, since it names no file.
    if (path.empty() || comms::IsAbsolutePath(path.c_str())) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Whole components are compared, so "a/../b" is refused at its second component while
        // "a..b/c" passes. A backslash would not end a component, hence the caller's Slashed.
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Copies the matching files below source; the targets that were written.
std::vector<std::string> CopyTree(const char* source, const char* destination, const char* mask,
                                  bool ignoreCase) {
    std::vector<std::string> copied;
    ClassArray<_str> files;
    app::ListFilesRecursive(source, mask, files);
    const std::string prefix = Slashed(source);
    const std::string into = Slashed(destination);
    for (int i = 0; i < files.Count(); ++i) {
        if (!files[i]) continue;
        const std::string file = Slashed(files[i]->c_str());
        // The relative part is cut off by the length of the prefix, so an entry that does not
        // begin with it would yield a meaningless target.
        if (!StartsWith(file, prefix, ignoreCase)) {
            comms::LogMessage("Not copied, outside %s: %s", prefix.c_str(), file.c_str());
            continue;
        }
        // The strings are joined as they are: source "Lib/A/", destination "Out/" and file
        // "Lib/A/x/m.xml" give "Out/x/m.xml". Source and destination should therefore both end in
        // a separator; with "Out" the result would be "Outx/m.xml".
        const std::string target = into + file.substr(prefix.size());
        const size_t slash = target.rfind('/');
        if (slash != std::string::npos) comms::cIO::CreateFolders(target.substr(0, slash + 1).c_str());
        CopyFileResolved(file.c_str(), target.c_str(), false);
        copied.push_back(target);
    }
    files.ResetMembers(&files);
    return copied;
}

bool Exists(const comms::cStr& path) { return win32::Exists(path.text); }

bool OpenFileHas(const char* list) { return HasExtensionInList(FileToOpen(), list); }

}  // namespace

void CopyFolderTree(const char* source, const char* destination, const char* mask) {
    CopyTree(source, destination, mask, true);
}

void CopyMaterialsTree(const char* source, const char* oldRoot, const char* destination, const char* mask) {
    const std::string root = Slashed(oldRoot);
    for (const std::string& material : CopyTree(source, destination, mask, false)) {
        comms::cStr full = comms::cIO::FullPath(material.c_str());
        comms::cStr user = full;
        // The mapping changes its argument in place, so it works on a copy, and full keeps the
        // plain path when no user copy exists.
        if (comms::cIO::MapToWriteFolder(user) && Exists(user)) full = user;
        std::string textures[4];
        if (!paint::MaterialTexturePaths(full.text, textures)) continue;
        for (const std::string& texture : textures) {
            const std::string relative = Slashed(texture.c_str());
            if (relative.empty() || comms::IsAbsolutePath(relative.c_str())) continue;
            if (!StaysBelow(relative)) {
                comms::LogMessage("Texture path leaves its folder, not copied: %s", relative.c_str());
                continue;
            }
            // With oldRoot "Old/" the texture "Textures/a.png" is read from "Old/Textures/a.png"
            // and written to "Textures/a.png". oldRoot must end in a separator, as nothing adds
            // one here.
            CopyFileResolved((root + relative).c_str(), relative.c_str(), false);
        }
    }
}

void SaveMaterialFolder() {
    const std::string folder = paint::CurrentMaterialFolder() ? paint::CurrentMaterialFolder() : "";
    // No folder would mean the program folder itself.
    if (folder.empty()) return;
    comms::cList<comms::cStr> old;
    app::CollectFiles(folder.c_str(), "*.xml", old);
    // The old files go first; otherwise a list that has become shorter would leave the
    // higher-numbered files of the longer one behind.
    for (const comms::cStr& name : old) comms::cIO::RemoveFile(name.text);
    const int count = paint::MaterialCount();
    // Index 0 is not written, so with a count of 0 or 1 the folder ends up without any of its
    // "*.xml" files.
    for (int i = 1; i < count; ++i) {
        char path[1200];
        // Index 7 gives "0007.xml" and 10000 gives "10000.xml". snprintf returns the length it
        // needed, so a result of the buffer size or more means a cut name. Later indexes are never
        // shorter, so the loop ends instead of skipping one.
        if (std::snprintf(path, sizeof path, "%s%.04d.xml", folder.c_str(), i) >= int(sizeof path)) break;
        paint::SaveMaterialXml(i, path);
    }
}

bool MoveFileReplacing(const char* source, const char* target) {
    if (!source || !target) return false;
    const comms::cStr given = comms::cIO::FullPath(source);
    // The target is taken through the write folder like the source: a file
    // of the program folder is replaced by its write-folder copy, which is
    // the one the readers find first.
    comms::cStr to = comms::cIO::FullPath(target);
    if (comms::cIO::MapToWriteFolder(to)) comms::cIO::CreateFolders(to.text);
    comms::cStr user = given;
    const bool hasUserCopy = comms::cIO::MapToWriteFolder(user) && Exists(user);
    const comms::cStr& from = hasUserCopy ? user : given;
    bool across = comms::cIO::OnDifferentVolumes(from.text, to.text);
    if (!across) {
        if (win32::RenameFile(from.text, to.text)) return true;
        // The rename itself can still report two file systems after the check above saw one. errno
        // has to be read before any other call can change it.
        across = errno == EXDEV;
        if (!across) {
            // A source that does not exist gives false without setting the file error; only a
            // failed move of an existing file is reported.
            if (Exists(from)) FileWriteError().Set(2, to.text);
            return false;
        }
    }
    // The source goes only once its copy is complete; a full disk is told
    // as such, not as any failure.
    int code = 2;
    if (!diskfile::MoveOnto(from.text, to.text, &code)) {
        FileWriteError().Set(code, to.text);
        return false;
    }
    // Both the given file and its user copy are removed, so that the copy not used as the source
    // does not stay behind under the old name. The results are not checked: once the target is
    // complete, the move counts as done.
    win32::DeleteFile(given.text);
    if (hasUserCopy) win32::DeleteFile(user.text);
    return true;
}

// Unlike MoveFileReplacing, this does not look whether the user copy exists, creates no folders
// and has no copy step of its own when the rename fails.
bool RenameFileChecked(const char* source, const char* target) {
    if (!source || !target) return false;
    comms::cStr from = comms::cIO::FullPath(source);
    comms::cStr to = comms::cIO::FullPath(target);
    comms::cIO::MapToWriteFolder(from);
    comms::cIO::MapToWriteFolder(to);
    if (win32::RenameFile(from.text, to.text)) return true;
    FileWriteError().Set(2, to.text);
    return false;
}

// Both kinds of separator count. A path that ends in one, such as "a/b/", gives an empty name.
std::string PathFileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dot is looked for in the file name only, so "v1.2/readme" gives "readme". "a.tar.gz" gives
// "a.tar", and ".cfg" gives an empty stem.
std::string PathFileStem(const std::string& path) {
    std::string name = PathFileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

bool HasExtensionInList(const char* path, const char* list) {
    if (!path || !list) return false;
    const char* name = path;
    // The file name is found first, so that the dot of a folder such as "v1.2/readme" is not taken
    // for the start of an extension.
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    comms::cList<comms::cStr> entries;
    comms::cStr::Split(list, entries, kListSeparators);
    for (const comms::cStr& e : entries)
        if (std::strcmp(e.text, dot + 1) == 0) return true;
    return false;
}

bool IsSceneFileToOpen() { return OpenFileHas("qx"); }
bool IsPenPackageToOpen() { return OpenFileHas("penpack"); }
bool IsPictureOrClipToOpen() { return OpenFileHas("bmp,png,jpg,dds,tga,tif,tiff,exr,mclp"); }
// These five also stand in the list above, so a "png" passes both tests; a caller that tells the
// two groups apart must ask this one first.
bool IsPlainPictureToOpen() { return OpenFileHas("bmp,png,jpg,dds,tga"); }

namespace {

// Kept apart from the names because an empty list is a valid result; without the flag a missing
// "Pages.txt" would be looked for at every query.
bool g_pagesRead = false;

std::vector<std::string>& AllowedPages() {
    static auto* names = new std::vector<std::string>();
    return *names;
}

void ReadAllowedPages() {
    std::vector<std::string>& names = AllowedPages();
    // ForgetAllowedPages resets only the flag, so the names of the previous read are still here.
    names.clear();
    FILE* f = OpenFile("Pages.txt", "r");
    if (!f) return;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && long(text.size()) < kMaxPagesFile)
        text.append(buffer, n);
    CloseFile(f);
    // The loop stops at the limit, so reaching it is the sign of a file that is too large; one of
    // exactly 65536 bytes already counts. The names are still empty here, which allows every page.
    if (long(text.size()) >= kMaxPagesFile) {
        comms::LogMessage("Pages.txt is too large; every page is shown");
        return;
    }
    // Line ends part names too: the file is one a person writes.
    comms::cList<comms::cStr> entries;
    comms::cStr::Split(text.c_str(), entries, " ,;\t\r\n");
    // An empty entry must stay out: a list holding nothing else would no longer be empty, and
    // IsPageAllowed would then refuse every named page.
    for (const comms::cStr& e : entries)
        if (e.length) names.push_back(e.text);
}

}  // namespace

bool IsPageAllowed(const char* page) {
    if (!g_pagesRead) {
        // Set before the read, so a failed read is not repeated until ForgetAllowedPages is
        // called.
        g_pagesRead = true;
        ReadAllowedPages();
    }
    const std::vector<std::string>& allowed = AllowedPages();
    if (allowed.empty()) return true;
    // A null page is compared as an empty name, which the list never holds, so it is refused
    // whenever the list has entries.
    const std::string name = page ? page : "";
    for (const std::string& a : allowed)
        if (a == name) return true;
    return false;
}

void ForgetAllowedPages() { g_pagesRead = false; }

void LogDisplacementExport(float value) {
    FILE* f = OpenFile("ExportDispHistory.txt", "a");
    if (!f) return;
    const char* name = io::DisplacementExportFileName();
    // The value gets four decimals: a file "a.exr" with 0.25 adds the line "a.exr  : 0.2500".
    std::fprintf(f, "%s  : %.04f\n", name ? name : "", value);
    CloseFile(f);
}

}  // namespace ui
