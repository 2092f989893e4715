// Folder listing and file operations of the engine file system.
#include <cstring>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/shell.h"

namespace comms {

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Components of a path split at both separators (runs count as one).
std::vector<std::string> Components(const char* path) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = path; p && *p; ++p) {
        if (IsSep(*p)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Lists `path` and, when it maps, its write-folder copy; each name once.
void ListMerged(const char* path, cList<cStr>& out, bool directories) {
    cIO::ListEntries(path, out, directories);
    cStr w(path);
    if (!cIO::MapToWriteFolder(w)) return;
    cList<cStr> extra;
    cIO::ListEntries(w.text, extra, directories);
    for (const cStr& e : extra) {
        cStr joined(path);
        joined.AppendPath(e.text + w.length);
        bool seen = false;
        for (const cStr& o : out)
            if (ComparePaths(o.text, joined.text) == 0) {
                seen = true;
                break;
            }
        if (!seen) out.Add(joined);
    }
}

}  // namespace

void cIO::ListFolderEntries(const char* fullFolder, const char* prefix, cList<cStr>& out, bool directories) {
    out.Reset();
    std::vector<std::string> names;
    if (!win32::ListFolder(fullFolder, directories, names)) return;
    for (const auto& n : names) {
        cStr e(prefix);
        e.AppendPath(n.c_str());
        out.Add(e);
    }
}

void cIO::ListEntries(const char* path, cList<cStr>& out, bool directories) {
    ListFolderEntries(FullPath(path).text, path, out, directories);
}

void cIO::ListFolders(const char* path, cList<cStr>& out) { ListMerged(path, out, true); }

void cIO::ListFiles(const char* path, cList<cStr>& out, bool merge) {
    if (merge)
        ListMerged(path, out, false);
    else
        ListEntries(path, out, false);
}

void cIO::ListFilesRecursive(const char* path, cList<cStr>& out) {
    ListFiles(path, out, true);
    cList<cStr> folders;
    ListFolders(path, folders);
    for (const cStr& f : folders) {
        // A linked folder is listed, not descended into (no loops, no escape).
        if (win32::IsSymbolicLink(FullPath(f.text).text)) continue;
        cList<cStr> below;
        ListFilesRecursive(f.text, below);
        out.AddArray(below.items, below.count);
    }
}

void cIO::ListAllFiles(const char* path, cList<cStr>& out) {
    out.Reset();
    ListFilesRecursive(path, out);
}

void cIO::ListFilesByExtension(const char* folder, cList<cStr>& out, const char* extensions) {
    out.Reset();
    cList<cStr> items;
    cStr::Split(extensions, items, " ,;\t");
    if (items.count == 0) return;
    cList<cStr> all;
    ListAllFiles(folder, all);
    for (const cStr& f : all) {
        cStr ext = f.GetExtension();
        if (!ext.length) continue;
        for (const cStr& it : items)
            if (StrICmp(ext.text, it.text) == 0) {
                out.Add(f);
                break;
            }
    }
}

bool cIO::CreateFolders(const char* path) {
    cStr p = FullPath(path);
    if (p.GetExtension().length) p.RemoveFileName();
    MapToWriteFolder(p);
    std::vector<std::string> comps = Components(p.text);
    if (comps.empty()) return false;
    cStr q;
    if (p.length >= 2 && IsSep(p.text[0]) && IsSep(p.text[1])) {
        q.Set("\\\\");
        q.Append(comps[0].c_str());
    } else if (p.length >= 1 && IsSep(p.text[0])) {
        // A root path: the first component is a folder below the root.
        q.Set("\\");
        q.Append(comps[0].c_str());
        if (!win32::MakeFolder(q.text, nullptr)) return false;
    } else {
        q.Set(comps[0].c_str());
    }
    for (size_t i = 1; i < comps.size(); ++i) {
        q.AppendPath(comps[i].c_str());
        if (!win32::MakeFolder(q.text, nullptr)) return false;
    }
    return true;
}

bool cIO::RemoveFile(const char* path) {
    bool removed = false;
    cStr p = FullPath(path);
    ClearReadOnly(p.text);
    removed |= win32::DeleteFile(p.text);
    cStr m = FullPath(path);
    if (MapToWriteFolder(m)) {
        ClearReadOnly(m.text);
        removed |= win32::DeleteFile(m.text);
    }
    return removed;
}

namespace {

// Removes one physical folder (the program folder's or the write folder's
// copy; the other pass takes the other copy). A symbolic link is removed as a
// link and never descended into, so nothing outside the tree is touched.
bool RemoveOneFolder(const char* p, bool recursive) {
    if (win32::IsSymbolicLink(p)) return win32::DeleteFile(p);
    if (recursive) {
        cList<cStr> files, folders;
        cIO::ListFolderEntries(p, p, files, false);
        for (const cStr& f : files) {
            win32::SetNormalAttributes(f.text);
            win32::DeleteFile(f.text);
        }
        cIO::ListFolderEntries(p, p, folders, true);
        for (const cStr& f : folders) RemoveOneFolder(f.text, true);
    }
    return win32::DeleteEmptyFolder(p);
}

}  // namespace

bool cIO::RemoveFolder(const char* path, bool recursive) {
    bool removed = RemoveOneFolder(FullPath(path).text, recursive);
    cStr m = FullPath(path);
    if (MapToWriteFolder(m)) removed |= RemoveOneFolder(m.text, recursive);
    return removed;
}

bool cIO::IsOlder(const char* first, const char* second) {
    int64_t a = 0, b = 0;
    if (!win32::IsRegularFile(FullPath(first).text) || !win32::LastWriteTime(FullPath(first).text, &a)) return true;
    if (!win32::IsRegularFile(FullPath(second).text) || !win32::LastWriteTime(FullPath(second).text, &b)) return true;
    return a < b;
}

void cIO::GetExistingPrefixStat(const char* path, struct stat* record) {
    cStr full = FullPath(path);
    std::vector<std::string> comps = Components(full.text);
    if (comps.empty() || !record) return;
    struct stat st;
    cStr p;
    size_t first = 0;
    if (IsSep(full.text[0])) {
        p.Set("\\");  // the root
    } else {
        p.Set(comps[0].c_str());
        p.EnsureTrailingSlash();
        first = 1;
    }
    if (::stat(win32::DiskPath(p.text).c_str(), &st) == 0) *record = st;
    for (size_t i = first; i < comps.size(); ++i) {
        p.AppendPath(comps[i].c_str());
        if (::stat(win32::DiskPath(p.text).c_str(), &st) == 0) *record = st;
    }
}

bool cIO::OnDifferentVolumes(const char* first, const char* second) {
    struct stat a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    GetExistingPrefixStat(first, &a);
    GetExistingPrefixStat(second, &b);
    return a.st_dev != b.st_dev;
}

bool ShellExplore(const char* path) {
    return win32::Spawn({"xdg-open", win32::DiskPath(cIO::FullPath(path).text)}, false, nullptr);
}

}  // namespace comms
