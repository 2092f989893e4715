// Feeds arbitrary bytes to the undo store as a run of edits whose step files
// may be damaged on disk: the input is a list of operations (push a record,
// undo, redo, describe the history, trim, overwrite a step file with bytes of
// the input, drop the redo steps). The one maker reads its records as every
// maker does (tag, then its payload, refusing what is short) and records the
// present state first. Nothing may crash or loop.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/pool.h"
#include "app/startup/app_main.h"
#include "scene/file/undo_store.h"

namespace {

constexpr uint32_t kTag = MakeFourCC("FUZZ");
int g_value = 0;
int g_freeMegabytes = 100000;

void WriteRecord(BinStream& out, int value, const uint8_t* extra, int n) {
    out.WriteDWORD(int(kTag));
    out.WriteDWORD(value);
    out.WriteDWORD(n);
    if (n > 0) out.Write(extra, n);
}

// Tag, value, then a counted run of bytes; a short record changes nothing.
class FuzzUndo : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kTag; }
    void Apply(BinStream& in) override {
        if (in.Size() - in.ReadPos() < 8) return;
        const int value = int(in.ReadDWORD());
        const int n = int(in.ReadDWORD());
        if (n < 0 || n > in.Size() - in.ReadPos()) return;
        MemoryBinStream present;
        WriteRecord(present, g_value, nullptr, 0);
        scene::PushUndoChunk(present);
        g_value = value;
    }
};

const std::string& Folder() {
    static std::string folder = [] {
        struct stat st;
        std::string base = ::stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp";
        std::string f = base + "/quil_fuzz_undo_" + std::to_string(::getpid());
        ::mkdir(f.c_str(), 0700);
        app::SetUserDataFolderForTesting(f.c_str());
        scene::SetFreeDiskQueryForTesting([] { return g_freeMegabytes; });
        static FuzzUndo* maker = new FuzzUndo;  // kept here too: the store's list goes at exit
        scene::AddUndoMaker(maker);
        return f;
    }();
    return folder;
}

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    int Byte() { return p < end ? *p++ : -1; }
    int Take(int want, const uint8_t** at) {
        const int n = int(end - p) < want ? int(end - p) : want;
        *at = p;
        p += n;
        return n;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hooks::Get() = hooks::Table{};  // no log
    Folder();
    scene::ClearUndoStore();
    scene::UndoStore().byteTotal = 0;
    g_value = 0;
    g_freeMegabytes = 100000;
    Reader r{data, data + size};
    for (int steps = 0; steps < 64; ++steps) {
        const int op = r.Byte();
        if (op < 0) break;
        switch (op % 8) {
            case 0: {  // an edit
                const uint8_t* extra = nullptr;
                const int n = r.Take(r.Byte() & 63, &extra);
                MemoryBinStream record;
                WriteRecord(record, ++g_value, extra, n);
                scene::PushUndoChunk(record);
                break;
            }
            case 1: {  // an edit written through a file stream, as large records are
                FILE_WriteBinStream out(scene::NextUndoFileName(), true);
                WriteRecord(out, ++g_value, nullptr, 0);
                scene::PushUndoChunk(out);
                break;
            }
            case 2: scene::UndoStep(); break;
            case 3: scene::RedoStep(); break;
            case 4: (void)scene::DescribeUndoHistory(); break;
            case 5: {  // the disk fills up, or frees again
                g_freeMegabytes = (r.Byte() & 1) ? 10 : 100000;
                scene::TrimUndoStore(scene::kUndoMinFreeMegabytes);
                break;
            }
            case 6: {  // a step file damaged behind the store's back
                const int number = r.Byte() & 15;
                const uint8_t* bytes = nullptr;
                const int n = r.Take(r.Byte() & 63, &bytes);
                WaitForAsyncWrites();
                std::string path = scene::UndoStepFileName(number);
                for (char& c : path)
                    if (c == '\\') c = '/';
                if (FILE* f = std::fopen(path.c_str(), "wb")) {
                    if (n > 0) std::fwrite(bytes, 1, size_t(n), f);
                    std::fclose(f);
                }
                break;
            }
            default: scene::DropRedoSteps(); break;
        }
        if (scene::UndoStore().cursor < 0) std::abort();
    }
    WaitForAsyncWrites();
    return 0;
}
