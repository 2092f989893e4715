#include "comms/core/cio.h"
#include "scene/file/undo_store.h"
#include "scene/file/undo_drop.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "scene/model/paint_scene.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/undo_groups.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/temp_files.h"

namespace scene {
namespace {

using testing_support::PathExists;

constexpr uint32_t kValueTag = MakeFourCC("VALU");

// The edited state: one int, recorded as tag + value.
int g_value = 0;
int g_applies = 0;

void WriteValueRecord(BinStream& out, int value) {
    out.WriteDWORD(int(kValueTag));
    out.WriteDWORD(value);
}

// Restores the value after recording the present one, as every maker does.
// A record without its four payload bytes is refused.
class ValueUndo : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kValueTag; }
    void Apply(BinStream& in) override {
        ++g_applies;
        if (in.Size() - in.ReadPos() < 4) return;
        MemoryBinStream present;
        WriteValueRecord(present, g_value);
        PushUndoChunk(present);
        g_value = int(in.ReadDWORD());
    }
};

// As ValueUndo, but the present state goes through a file writer opened on
// the store's next file name, as the large records of the volumes do.
constexpr uint32_t kFileValueTag = MakeFourCC("FVAL");

void PushFileValueRecord(int value) {
    FILE_WriteBinStream out(NextUndoFileName(), false);
    out.WriteDWORD(int(kFileValueTag));
    out.WriteDWORD(value);
    PushUndoChunk(out);
}

class FileValueUndo : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kFileValueTag; }
    void Apply(BinStream& in) override {
        if (in.Size() - in.ReadPos() < 4) return;
        const int value = int(in.ReadDWORD());
        PushFileValueRecord(g_value);
        g_value = value;
    }
};

// A maker that restores without recording the present state.
class OneWayUndo : public BasicUndoMaker {
public:
    static inline int destroyed = 0;
    ~OneWayUndo() override { ++destroyed; }
    uint32_t GetTag() override { return MakeFourCC("ONEW"); }
    void Apply(BinStream& in) override { g_value = int(in.ReadDWORD()); }
};

std::vector<std::string> g_log;
void Listen(const char* entry) { g_log.push_back(entry); }

// Each test gets an empty data folder and an empty store with the two makers.
class UndoStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Beside the working folder, where pathless writers keep their
        // temporary files, so that saving a record is a rename on one disk.
        folder = std::filesystem::current_path().string() + "/undo_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        // The steps are looked at where the store writes them: no write
        // folder re-roots the folder beside the program.
        keptWriteFolder = comms::cIO::GetWriteFolder().text ? comms::cIO::GetWriteFolder().text : "";
        comms::cIO::SetWriteFolder("");
        app::SetUserDataFolderForTesting(folder.c_str());
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        ClearUndoStore();
        AddUndoMaker(new ValueUndo);
        AddUndoMaker(new OneWayUndo);
        g_value = 0;
        g_applies = 0;
        g_log.clear();
        comms::SetLogListener(Listen);
    }
    void TearDown() override {
        comms::SetLogListener(nullptr);
        SetFreeDiskQueryForTesting(nullptr);
        FreeUndoMakers();
        UndoStore() = UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        comms::cIO::SetWriteFolder(keptWriteFolder.c_str());
        testing_support::RemoveTree(folder);
    }
    // An edit: records the value, then changes it.
    void Edit(int next) {
        MemoryBinStream record;
        WriteValueRecord(record, g_value);
        PushUndoChunk(record);
        g_value = next;
    }
    static bool StepExists(int n) {
        WaitForAsyncWrites();
        return PathExists(DiskName(n));
    }
    static std::string DiskName(int n) {
        char name[16];
        std::snprintf(name, sizeof name, "/%08d.dat", n);
        return std::string(app::GetUserDataFolder()) + "/Undo" + name;
    }
    static void WriteRaw(int n, const std::string& bytes) {
        std::FILE* f = std::fopen(DiskName(n).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string folder, keptWriteFolder;
};

TEST_F(UndoStoreTest, AGroupUndoesAndRedoesAsOneStepAndKeepsItsPlace) {
    AddUndoMaker(retopo::NewChunkDrop());
    Edit(1);
    Edit(2);
    Edit(3);
    retopo::PushUndoMarker(2);  // the last two edits go together
    Edit(4);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        UndoStep();
        EXPECT_EQ(g_value, 3);
        UndoStep();  // the group
        EXPECT_EQ(g_value, 1);
        UndoStep();
        EXPECT_EQ(g_value, 0);
        RedoStep();
        EXPECT_EQ(g_value, 1);
        RedoStep();  // the group
        EXPECT_EQ(g_value, 3);
        RedoStep();
        EXPECT_EQ(g_value, 4);
        RedoStep();  // nothing more
        EXPECT_EQ(g_value, 4);
    }
}

// The reverse records of a group's steps that are written through a file
// writer land where the group's walk looks for them: undone and redone
// twice, every step of the group comes back.
TEST_F(UndoStoreTest, AGroupOfStepsWrittenThroughFilesUndoesAndRedoesWhole) {
    AddUndoMaker(retopo::NewChunkDrop());
    AddUndoMaker(new FileValueUndo);
    auto edit = [](int next) {
        PushFileValueRecord(g_value);
        g_value = next;
    };
    edit(1);
    edit(2);
    edit(3);
    edit(4);
    retopo::PushUndoMarker(3);  // the last three edits go together
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        UndoStep();  // the group
        EXPECT_EQ(g_value, 1);
        EXPECT_EQ(UndoStore().cursor, 1);
        UndoStep();
        EXPECT_EQ(g_value, 0);
        RedoStep();
        EXPECT_EQ(g_value, 1);
        RedoStep();  // the group
        EXPECT_EQ(g_value, 4);
        EXPECT_EQ(UndoStore().cursor, 5);
        RedoStep();  // nothing more
        EXPECT_EQ(g_value, 4);
    }
}

TEST_F(UndoStoreTest, UndoAndRedoWalkTheHistoryBothWays) {
    Edit(1);
    Edit(2);
    EXPECT_EQ(UndoStore().cursor, 2);
    EXPECT_TRUE(IsSceneModified());
    EXPECT_EQ(UndoStore().byteTotal, 16);

    UndoStep();
    EXPECT_EQ(g_value, 1);
    UndoStep();
    EXPECT_EQ(g_value, 0);
    EXPECT_EQ(UndoStore().cursor, 0);
    UndoStep();  // at the bottom: nothing
    EXPECT_EQ(UndoStore().cursor, 0);
    EXPECT_EQ(g_applies, 2);

    RedoStep();
    EXPECT_EQ(g_value, 1);
    RedoStep();
    EXPECT_EQ(g_value, 2);
    EXPECT_EQ(UndoStore().cursor, 2);
    EXPECT_FALSE(StepExists(2));
    EXPECT_FALSE(StepExists(3));
    RedoStep();  // nothing undone: the cursor stays
    EXPECT_EQ(UndoStore().cursor, 2);
    EXPECT_EQ(g_value, 2);

    // The history still undoes after the round trip.
    UndoStep();
    EXPECT_EQ(g_value, 1);
}

TEST_F(UndoStoreTest, AnEditAfterUndoDiscardsTheRedoSide) {
    Edit(1);
    Edit(2);
    Edit(3);
    UndoStep();
    UndoStep();
    EXPECT_EQ(g_value, 1);
    EXPECT_TRUE(StepExists(2));
    EXPECT_TRUE(StepExists(3));
    Edit(7);
    EXPECT_EQ(UndoStore().cursor, 2);
    EXPECT_FALSE(StepExists(2));
    EXPECT_FALSE(StepExists(3));
    EXPECT_EQ(UndoStore().byteTotal, 16);
    RedoStep();
    EXPECT_EQ(g_value, 7);
    EXPECT_EQ(UndoStore().cursor, 2);
    UndoStep();
    EXPECT_EQ(g_value, 1);
}

TEST_F(UndoStoreTest, AMakerThatRecordsNothingLeavesNoRedo) {
    MemoryBinStream record;
    record.WriteDWORD(int(MakeFourCC("ONEW")));
    record.WriteDWORD(5);
    PushUndoChunk(record);
    g_value = 9;
    UndoStep();
    EXPECT_EQ(g_value, 5);
    RedoStep();
    EXPECT_EQ(g_value, 5);
    EXPECT_EQ(UndoStore().cursor, 0);
}

TEST_F(UndoStoreTest, RecordsWrittenThroughFileStreamsAreStored) {
    // A writer opened on the next step's name: the store only closes it.
    {
        FILE_WriteBinStream out(NextUndoFileName(), false);
        WriteValueRecord(out, 11);
        PushUndoChunk(out);
    }
    // A pathless writer: the store saves it under the step's name.
    {
        FILE_WriteBinStream out(nullptr, false);
        WriteValueRecord(out, 12);
        PushUndoChunk(out);
    }
    EXPECT_TRUE(StepExists(0));
    EXPECT_TRUE(StepExists(1));
    EXPECT_EQ(UndoStore().byteTotal, 16);
    UndoStep();
    EXPECT_EQ(g_value, 12);
    UndoStep();
    EXPECT_EQ(g_value, 11);
}

TEST_F(UndoStoreTest, ShortUnknownAndMissingStepsAreConsumedWithoutEffect) {
    Edit(1);
    Edit(2);
    Edit(3);
    Edit(4);
    g_applies = 0;
    WriteRaw(3, "LAV");                                    // shorter than a tag
    WriteRaw(2, std::string("\x01\x02\x03\x04\x05", 5));   // no maker has this tag
    std::remove(DiskName(1).c_str());                      // trimmed or never written
    UndoStep();
    UndoStep();
    UndoStep();
    EXPECT_EQ(UndoStore().cursor, 1);
    EXPECT_EQ(g_value, 4);
    EXPECT_EQ(g_applies, 0);
    EXPECT_FALSE(UndoStore().undoing);
    bool shortLogged = false, tagLogged = false;
    for (const std::string& line : g_log) {
        shortLogged |= line.find("Undo step 3 holds no record") != std::string::npos;
        tagLogged |= line.find("Undo step 2: no maker for tag 0x04030201") != std::string::npos;
    }
    EXPECT_TRUE(shortLogged);
    EXPECT_TRUE(tagLogged);
    UndoStep();
    EXPECT_EQ(g_value, 0);

    // A truncated payload reaches its maker, which refuses it.
    WriteRaw(0, std::string("ULAV\x07", 5));
    UndoStore().cursor = 1;
    g_value = 8;
    UndoStep();
    EXPECT_EQ(g_value, 8);
}

// The sum of the sizes of the step files in the undo folder.
int64_t BytesOnDisk() {
    WaitForAsyncWrites();
    int64_t total = 0;
    const std::string undo = std::string(app::GetUserDataFolder()) + "/Undo";
    for (const auto& entry : std::filesystem::directory_iterator(undo)) total += int64_t(entry.file_size());
    return total;
}

std::vector<int> g_freeSpace;
size_t g_freeCalls = 0;
int ScriptedFreeSpace() {
    const size_t i = g_freeCalls++;
    return i < g_freeSpace.size() ? g_freeSpace[i] : g_freeSpace.back();
}

TEST_F(UndoStoreTest, TheOldestStepsGoWhenTheHistoryIsTooLarge) {
    Edit(1);
    Edit(2);
    Edit(3);
    UndoStore().byteTotal = kUndoHistoryLimit + 10;
    Edit(4);  // trims files 0 and 1, then writes file 3
    EXPECT_FALSE(StepExists(0));
    EXPECT_FALSE(StepExists(1));
    EXPECT_TRUE(StepExists(2));
    EXPECT_TRUE(StepExists(3));
    EXPECT_EQ(UndoStore().byteTotal, kUndoHistoryLimit - 6 + 8);
    EXPECT_EQ(UndoStore().first, 2);
    UndoStore().byteTotal = BytesOnDisk();  // back to what the folder holds
    UndoStep();
    UndoStep();
    EXPECT_EQ(g_value, 2);
    EXPECT_EQ(UndoStore().cursor, 2);
    // The trimmed steps are out of the history: undo stops above them
    // instead of consuming steps that restore nothing.
    UndoStep();
    EXPECT_EQ(g_value, 2);
    EXPECT_EQ(UndoStore().cursor, 2);
    // The way back still works, and clearing starts the history at 0 again.
    RedoStep();
    RedoStep();
    EXPECT_EQ(g_value, 4);
    ClearUndoStore();
    EXPECT_EQ(UndoStore().first, 0);
    Edit(5);
    UndoStep();
    EXPECT_EQ(g_value, 4);
}

TEST_F(UndoStoreTest, TheByteTotalCountsEachExistingFileOnce) {
    Edit(1);
    Edit(2);
    Edit(3);
    EXPECT_EQ(UndoStore().byteTotal, BytesOnDisk());
    // Undo leaves its file in place and adds the reverse record.
    UndoStep();
    UndoStep();
    EXPECT_EQ(UndoStore().byteTotal, BytesOnDisk());
    EXPECT_EQ(UndoStore().byteTotal, 4 * 8);  // files 0 to 3
    // Redo deletes the reverse record and writes over the before-record.
    RedoStep();
    EXPECT_EQ(UndoStore().byteTotal, BytesOnDisk());
    // A push over the before-record of the step undone last replaces it.
    Edit(9);
    EXPECT_EQ(UndoStore().byteTotal, BytesOnDisk());
    // A trim of everything takes away exactly what was there: the total never
    // goes below zero, so a later history is bounded as it should be.
    SetFreeDiskQueryForTesting([] { return 0; });
    TrimUndoStore(kUndoMinFreeMegabytes);
    SetFreeDiskQueryForTesting(nullptr);
    EXPECT_EQ(BytesOnDisk(), 0);
    EXPECT_EQ(UndoStore().byteTotal, 0);
}

TEST_F(UndoStoreTest, ATrimThatReachesTheRedoSideDropsAllOfIt) {
    for (int v = 1; v <= 4; ++v) Edit(v);
    UndoStep();
    UndoStep();
    UndoStep();  // cursor 1; reverse records at 2, 3 and 4
    EXPECT_EQ(g_value, 1);
    ASSERT_TRUE(StepExists(4));
    g_freeSpace = {0, 0, 0, 0, 0, 500};
    g_freeCalls = 0;
    SetFreeDiskQueryForTesting(ScriptedFreeSpace);
    TrimUndoStore(kUndoMinFreeMegabytes);  // deletes 0, 1, then 2 of the redo side
    SetFreeDiskQueryForTesting(nullptr);
    for (int n = 0; n <= 4; ++n) EXPECT_FALSE(StepExists(n)) << n;
    EXPECT_EQ(UndoStore().byteTotal, 0);
    RedoStep();
    EXPECT_EQ(g_value, 1);
    EXPECT_EQ(UndoStore().cursor, 1);
    UndoStep();
    EXPECT_EQ(UndoStore().cursor, 1);
    // New edits build a history that walks both ways again.
    Edit(6);
    UndoStep();
    EXPECT_EQ(g_value, 1);
    RedoStep();
    EXPECT_EQ(g_value, 6);
}

TEST_F(UndoStoreTest, LowFreeSpaceTrimsUntilAboveTheMinimum) {
    Edit(1);
    Edit(2);
    Edit(3);
    SetFreeDiskQueryForTesting(ScriptedFreeSpace);

    g_freeSpace = {200};  // exactly the minimum: no trim
    g_freeCalls = 0;
    TrimUndoStore(kUndoMinFreeMegabytes);
    EXPECT_TRUE(StepExists(0));

    // Start at 199; after the first deletion 200 is still too little; 201 ends it.
    g_freeSpace = {199, 200, 201};
    g_freeCalls = 0;
    TrimUndoStore(kUndoMinFreeMegabytes);
    EXPECT_FALSE(StepExists(0));
    EXPECT_FALSE(StepExists(1));
    EXPECT_TRUE(StepExists(2));
    EXPECT_EQ(UndoStore().byteTotal, 8);
    EXPECT_EQ(UndoStore().cursor, 3);
}

TEST_F(UndoStoreTest, ReverseRecordsDuringAGroupUndoLandOneHigher) {
    Edit(1);
    Edit(2);
    UndoStore().groupOffset = 1;
    UndoStep();  // reverse record at 1 + 1 + 1
    UndoStore().groupOffset = 0;
    EXPECT_TRUE(StepExists(3));
    EXPECT_FALSE(StepExists(2));
    EXPECT_EQ(g_value, 1);
}

TEST_F(UndoStoreTest, NextFileNameFollowsTheApplyDirection) {
    Edit(1);
    Edit(2);
    const std::string folder = std::string(app::GetUserDataFolder()) + "/Undo/";
    EXPECT_EQ(NextUndoFileName(), folder + "00000002.dat");
    UndoStore().undoing = 1;
    EXPECT_EQ(NextUndoFileName(), folder + "00000003.dat");
    UndoStore().undoing = 0;
    UndoStore().redoing = 1;
    EXPECT_EQ(NextUndoFileName(), folder + "00000001.dat");
    UndoStore().redoing = 0;
}

TEST_F(UndoStoreTest, ClearingForgetsTheHistoryAndTheModifiedFlag) {
    Edit(1);
    Edit(2);
    WriteRaw(17, "stray");
    ClearUndoStore();
    EXPECT_FALSE(IsSceneModified());
    EXPECT_EQ(UndoStore().cursor, 0);
    EXPECT_EQ(UndoStore().byteTotal, 0);
    EXPECT_FALSE(StepExists(0));
    EXPECT_FALSE(StepExists(17));
    UndoStep();
    EXPECT_EQ(g_value, 2);
    EXPECT_EQ(UndoStore().makers.size(), 2u);
}

// The modified flag follows whether the scene differs from the one saved:
// undoing or redoing back to it clears the flag, leaving it sets it again;
// once the way back is gone (an edit after undoing past it, a change that
// leaves no step) only a save clears it. Each walk: E = edit, S = save
// (what the scene writer does on success), U = undo, R = redo, M = a change
// without a step; the flag after each move, and the value, worked out by hand.
TEST_F(UndoStoreTest, TheModifiedFlagFollowsTheSavedScene) {
    struct Walk {
        const char* moves;
        const char* modified;  // '1' or '0' after each move
        int value;
    };
    const Walk walks[] = {
        {"SEU", "010", 0},          // an edit after the save, undone: the saved scene
        {"SEUR", "0101", 1},        // redone: changed again
        {"ESU", "101", 0},          // undoing below the save changes it too
        {"ESUR", "1010", 1},        // and redoing back up reaches it
        {"EEUSEU", "111010", 1},    // saved with a redo side: an edit drops that side only
        {"ESUEU", "10111", 0},      // an edit after undoing below the save: no way back
        {"SMEU", "0111", 0},        // a change outside the history stays unsaved
        {"SMSEU", "01010", 0},      // until the next save
        {"EEUUSRRUU", "111001110", 0}, // back at the start: the scene opened
    };
    for (const Walk& w : walks) {
        ClearUndoStore();
        g_value = 0;
        int next = 0;
        std::string seen;
        for (const char* m = w.moves; *m; ++m) {
            switch (*m) {
                case 'E': Edit(++next); break;
                case 'S': ClearSceneModified(); break;
                case 'U': UndoStep(); break;
                case 'R': RedoStep(); break;
                case 'M': MarkSceneModified(); break;
            }
            seen += IsSceneModified() ? '1' : '0';
        }
        EXPECT_EQ(seen, w.modified) << w.moves;
        EXPECT_EQ(g_value, w.value) << w.moves;
    }
}

TEST_F(UndoStoreTest, ClearingTheApplicationSceneEmptiesTheStoreButATemporaryKeepsIt) {
    Edit(1);
    {
        PaintScene temporary;
        temporary.Clear(true);
    }
    EXPECT_TRUE(StepExists(0));
    EXPECT_TRUE(IsSceneModified());
    AppScene.Clear(false);
    EXPECT_FALSE(StepExists(0));
    EXPECT_FALSE(IsSceneModified());
    EXPECT_EQ(UndoStore().cursor, 0);
}

// A tool that records what it held when it is reset, as the reference
// picture tool does.
class RecordingTool : public paint_testing::FakeTool {
public:
    int resets = 0;
    void ResetState() override {
        ++resets;
        MemoryBinStream record;
        WriteValueRecord(record, 40 + resets);
        PushUndoChunk(record);
    }
};

int g_diskQueries = 0;
int CountedFreeDisk() {
    ++g_diskQueries;
    return 100000;
}

// Clearing a scene resets the tools and then empties the store: what the
// tools push on being reset is not written (no step file, no free-space
// query), and the store ends as an emptied one does, the change mark set as
// by any push. Pushes before and after the clear are stored as ever.
TEST_F(UndoStoreTest, AClearWritesNoStepOfWhatTheToolsHeld) {
    paint::ResetToolRegistryForTests();
    RecordingTool tool;
    paint::RegisterTool(&tool, "Recording");
    SetFreeDiskQueryForTesting(CountedFreeDisk);
    Edit(1);
    ASSERT_TRUE(StepExists(0));
    g_diskQueries = 0;
    AppScene.ChangeMark = 0;

    AppScene.Clear(false);
    EXPECT_GE(tool.resets, 1);
    EXPECT_EQ(g_diskQueries, 0);
    EXPECT_FALSE(UndoPushesAreDropped());
    EXPECT_EQ(UndoStore().cursor, 0);
    EXPECT_EQ(UndoStore().byteTotal, 0);
    EXPECT_TRUE(UndoStore().stepBytes.empty());
    EXPECT_FALSE(IsSceneModified());
    EXPECT_FALSE(StepExists(0));
    EXPECT_FALSE(StepExists(1));
    EXPECT_EQ(AppScene.ChangeMark, 1);

    // A clear that keeps the program's state resets no tool and keeps the
    // store; afterwards a push is stored again.
    const int resets = tool.resets;
    {
        PaintScene temporary;
        temporary.Clear(true);
    }
    EXPECT_EQ(tool.resets, resets);
    Edit(2);
    EXPECT_TRUE(StepExists(0));
    EXPECT_EQ(g_diskQueries, 1);
    EXPECT_TRUE(IsSceneModified());
    UndoStep();
    EXPECT_EQ(g_value, 1);
    paint::ResetToolRegistryForTests();
}

TEST_F(UndoStoreTest, PushAndRedoSetTheChangeMark) {
    AppScene.ChangeMark = 0;
    Edit(1);
    EXPECT_EQ(AppScene.ChangeMark, 1);
    UndoStep();
    AppScene.ChangeMark = 0;
    RedoStep();
    EXPECT_EQ(AppScene.ChangeMark, 1);
}

TEST_F(UndoStoreTest, AMakerRegisteredTwiceKeepsTheFirst) {
    OneWayUndo::destroyed = 0;
    AddUndoMaker(new OneWayUndo);
    EXPECT_EQ(OneWayUndo::destroyed, 1);
    EXPECT_EQ(UndoStore().makers.size(), 2u);
}

TEST_F(UndoStoreTest, RegisteringTheMakersEmptiesAPreviousRunsFolder) {
    Edit(1);
    RegisterUndoMakers();
    EXPECT_FALSE(StepExists(0));
    EXPECT_EQ(UndoStore().cursor, 0);
    // Those registered stay first; the maker table follows, with the tool
    // framework's spline points' maker among its rows.
    ASSERT_GT(UndoStore().makers.size(), 3u);
    EXPECT_EQ(UndoStore().makers[0]->GetTag(), kValueTag);
    EXPECT_EQ(UndoStore().makers[1]->GetTag(), MakeFourCC("ONEW"));
    int splines = 0;
    for (BasicUndoMaker* m : UndoStore().makers) splines += m->GetTag() == paint::kSplineUndoTag;
    EXPECT_EQ(splines, 1);
}

// A tool that answers whether an undo is allowed now.
struct BusyTool : paint::BasicTool {
    bool allow = false;
    bool IsActive() override { return true; }
    bool AllowsUndo() override { return allow; }
};

TEST_F(UndoStoreTest, UndoAsksTheActiveToolFirst) {
    Edit(1);
    BusyTool tool;
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&tool, "Busy");
    UndoStep();
    EXPECT_EQ(g_value, 1);
    EXPECT_EQ(UndoStore().cursor, 1);
    tool.allow = true;
    UndoStep();
    EXPECT_EQ(g_value, 0);
    paint::ResetToolRegistryForTests();
}

TEST_F(UndoStoreTest, HistoryTextListsTagsFromTheNewestDownToStepOne) {
    for (int i = 0; i < 3; ++i) WriteRaw(i, "HSEMpayload");
    UndoStore().cursor = 3;
    EXPECT_EQ(DescribeUndoHistory(), "(3) HSEM HSEM ");
    UndoStore().cursor = 0;
    EXPECT_EQ(DescribeUndoHistory(), "(0) ");
    // Long histories stop once past 50 characters.
    for (int i = 0; i < 20; ++i) WriteRaw(i, "ULAV");
    UndoStore().cursor = 20;
    const std::string text = DescribeUndoHistory();
    EXPECT_GT(text.size(), 50u);
    EXPECT_LE(text.size(), 55u);
}

TEST_F(UndoStoreTest, TheFrameStepsReachTheStore) {
    // The window title's modified mark and the end of the step's undo.
    Edit(1);
    EXPECT_TRUE(IsSceneModified());
    UndoStep();
    EXPECT_EQ(g_value, 0);
}

}  // namespace
}  // namespace scene
