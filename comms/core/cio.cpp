#include "comms/core/cio.h"

#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "ClassEngine/diskfile.h"
#include "ClassEngine/tempfiles.h"
#include "comms/core/log.h"
#include "platform/win32/diskfile.h"

namespace comms {

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

// True when path lies at or below root: the prefix matches and ends at a
// separator or at the end of the path. A bare prefix is not enough: a sibling
// folder such as "Prog2" beside "Prog" would otherwise be re-rooted into the
// write folder, and files the user keeps there would be read and written
// under a name that is not theirs.
bool LiesUnder(const char* path, const char* root) {
    size_t n = std::strlen(root);
    if (n == 0 || std::strlen(path) < n || ComparePathsN(path, root, static_cast<int>(n)) != 0) return false;
    return path[n] == 0 || IsSep(path[n]) || IsSep(root[n - 1]);
}

struct State {
    bool started = false;
    cList<cIO::Source*> sources;
    SourceFolder* defaultSource = nullptr;
};

State& S() {
    static State* s = new State;  // lives until the process ends
    return *s;
}

std::string ToBackslashes(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

}  // namespace

bool IsAbsolutePath(const char* path) {
    if (!path || !path[0]) return false;
    if (IsSep(path[0])) return true;
    if (!path[1]) return false;
    char c = path[0];
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && path[1] == ':';
}

SourceFolder::SourceFolder(const char* folderText, const char* writeFolderText) {
    folder.Set(folderText);
    writeFolder.Set(writeFolderText);
}

void SourceFolder::SetFolder(const char* text) {
    folder.Set(text);
    // Relative names that reach the disk name files beside the program.
    if (this == S().defaultSource) diskfile::SetBaseFolder(folder.text);
}

bool SourceFolder::Load(const char* path, NamedBuffer& target) {
    cStr p(folder);
    p.AppendPath(path);
    return cIO::ReadDiskFile(p.text, target);
}

bool SourceFolder::Save(const char* path, const void* data, int count, bool append) {
    cStr p(writeFolder.length ? writeFolder : folder);
    p.AppendPath(path);
    return cIO::WriteDiskFile(p.text, data, count, append);
}

cStr cIO::ProgramFolderFor(const char* executable) {
    cStr folder(ToBackslashes(executable ? executable : "").c_str());
    folder.RemoveFileName();
    const char* last = std::strrchr(folder.text, '\\');
    if (last) {
        static const char* names[] = {"Debug", "Release"};
        for (const char* name : names) {
            if (::strcasecmp(last + 1, name) == 0) {
                LogMessage("Program is running under output directory \"%s\"", name);
                folder.Truncate(static_cast<int>(last - folder.text));
                break;
            }
        }
    }
    return folder;
}

void cIO::Init() {
    State& s = S();
    if (s.started) return;
    s.started = true;
    cStr folder = ProgramFolderFor(win32::ExecutablePath().c_str());
    s.defaultSource = new SourceFolder(folder.text, nullptr);
    s.sources.Add(s.defaultSource);
    s.defaultSource->SetFolder(FullPath(folder.text).text);
    LogMessage("Default file source is folder \"%s\"", s.defaultSource->folder.text);
    RegisterBuiltinCodecs();
}

SourceFolder* cIO::DefaultSource() {
    Init();
    return S().defaultSource;
}

bool cIO::IsURL(const char* path) {
    if (!path) return false;
    return ::strncasecmp(path, "http://", 7) == 0 || ::strncasecmp(path, "ftp://", 6) == 0;
}

cStr cIO::FullPath(const char* path) {
    if (!path) path = "";
    if (IsURL(path)) return cStr(path);
    cStr full;
    if (IsAbsolutePath(path)) {
        full.Set(path);
    } else {
        full.Set(GetProgramFolder().text);
        full.AppendPath(path);
    }
    full.ToBackSlashes();
    return full;
}

const cStr& cIO::GetProgramFolder() {
    Init();
    return S().defaultSource->GetFolder();
}

void cIO::SetWriteFolder(const char* folder) { DefaultSource()->SetWriteFolder(folder); }

const cStr& cIO::GetWriteFolder() { return DefaultSource()->writeFolder; }

bool cIO::MapToWriteFolder(cStr& path) {
    const cStr& write = GetWriteFolder();
    if (!write.length) return false;
    cStr full = FullPath(path.text);
    const cStr& root = GetProgramFolder();
    if (!LiesUnder(full.text, root.text) || LiesUnder(full.text, write.text)) return false;
    cStr mapped(write);
    mapped.AppendPath(full.text + root.length);
    path = FullPath(mapped.text);
    return true;
}

bool cIO::LoadFile(const char* path, NamedBuffer* target, bool report) {
    if (!target) return false;
    target->Reset();
    if (!path) return false;
    if (IsAbsolutePath(path)) {
        if (ReadDiskFile(path, *target)) return true;
    } else {
        Init();
        for (Source* src : S().sources)
            if (src->Load(path, *target)) return true;
    }
    if (report) LogError("Can't load file \"%s\"", path);
    return false;
}

bool cIO::ReadDiskFile(const char* path, NamedBuffer& target) {
    target.Reset();
    cStr full = FullPath(path);
    cStr mapped(full);
    if (MapToWriteFolder(mapped) && ReadWholeFile(mapped.text, target)) return true;
    return ReadWholeFile(full.text, target);
}

bool cIO::ReadWholeFile(const char* fileName, NamedBuffer& target) {
    if (!fileName) return false;
    win32::FileHandle h = win32::FileOpenRead(fileName);
    if (h == win32::kInvalidFile) return false;
    int64_t size = win32::FileSize(h);
    if (size < 0 || size >= kMaxFileSize) {
        if (size >= kMaxFileSize)
            LogError("File \"%s\" is too large (%lld bytes)", fileName, static_cast<long long>(size));
        win32::FileClose(h);
        return false;
    }
    char* block = new (std::nothrow) char[size > 0 ? size : 1];
    if (!block) {
        win32::FileClose(h);
        return false;
    }
    win32::PrepareLargeBuffer(block, size);
    int64_t got = size > 0 ? win32::FileRead(h, block, size) : 0;
    win32::FileClose(h);
    if (got != size) {
        delete[] block;
        return false;
    }
    std::string name = ToBackslashes(fileName);
    if (size == 0) {
        delete[] block;
        target.Adopt(nullptr, 0, name.c_str());
    } else {
        target.Adopt(block, static_cast<int>(size), name.c_str());
    }
    return true;
}

bool cIO::SaveBytes(const char* path, const void* data, int count, bool append, bool report) {
    if (!path || !data) return false;
    bool ok = false;
    if (IsAbsolutePath(path)) {
        ok = WriteDiskFile(path, data, count, append);
    } else {
        Init();
        for (Source* src : S().sources)
            if ((ok = src->Save(path, data, count, append))) break;
    }
    if (!ok && report) LogError("Can't save file \"%s\"", path);
    return ok;
}

bool cIO::SaveFile(const char* path, NamedBuffer& buffer, bool append, bool report) {
    if (!path) path = buffer.name.text;
    if (buffer.Size() == 0) return false;
    return SaveBytes(path, buffer.Data(), buffer.Size(), append, report);
}

bool cIO::WriteDiskFile(const char* path, const void* data, int count, bool append) {
    if (!path || !data || !IsAbsolutePath(path) || count < 0) return false;
    cStr p(path);
    MapToWriteFolder(p);
    p.ToBackSlashes();
    if (append) {
        win32::FileHandle h = win32::FileOpenWrite(p.text, true);
        if (h == win32::kInvalidFile) return false;
        bool ok = win32::FileWrite(h, data, count) == count;
        ok = win32::FileClose(h) && ok;
        ClearReadOnly(p.text);
        return ok;
    }
    // A new file is written beside the target under a name of its own and
    // renamed over it only when complete, so a failed write keeps the old file.
    std::string temp;
    win32::FileHandle h = tempfiles::CreateBeside(win32::DiskPath(p.text), &temp);
    if (h < 0) return false;
    bool ok = count == 0 || win32::FileWrite(h, data, count) == count;
    ok = win32::FileSync(h) && ok;
    ok = win32::FileClose(h) && ok;
    if (!ok || !win32::RenameFile(temp.c_str(), p.text)) {
        win32::DeleteFile(temp.c_str());
        return false;
    }
    ClearReadOnly(p.text);
    return true;
}

void cIO::ClearReadOnly(const char* path) {
    cStr p = FullPath(path);
    MapToWriteFolder(p);
    win32::SetNormalAttributes(p.text);
}

}  // namespace comms
