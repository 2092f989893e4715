#pragma once
// The undo store: the edit history of the running program on disk, one file
// per step ("%08d.dat" in the "Undo" folder of the user data folder). A step
// file holds a u32 four-character tag followed by the payload of the maker
// registered for that tag; the store adds no header. Before an edit, the code
// that performs it pushes a record of the state it is about to change; undo
// hands the newest record to its maker, which first pushes a record of the
// present state (kept as the reverse record for redo) and then restores.
//
// Undo records may hold identities of live objects and are valid only inside
// the process that wrote them: the folder is emptied at start-up, on scene
// load and clear, and at exit. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BinStream;

namespace scene {

// Base of the undo makers: one stateless instance per tag.
class BasicUndoMaker {
public:
    virtual ~BasicUndoMaker() = default;
    // The maker's tag (the base answers 0).
    virtual uint32_t GetTag();
    // Applies a step; the stream is positioned just after the tag. Makers treat
    // the payload as untrusted: a short or inconsistent record is refused with
    // a log line and changes nothing. The base does nothing.
    virtual void Apply(BinStream& stream);
};

struct UndoStoreState {
    int cursor = 0;          // steps below the cursor
    int first = 0;           // the oldest step left: trimming raises it, undo stops there
    int64_t byteTotal = 0;   // bytes of the step files that exist (the sum of stepBytes)
    std::map<int, int64_t> stepBytes;  // bytes counted for each step file written and not deleted
    uint8_t undoing = 0;     // 1 while an undo step is applied
    uint8_t redoing = 0;     // 1 while a redo step is applied
    int groupOffset = 0;     // added to reverse-record numbers while a group is undone (1) or redone (-1)
    uint8_t passOver = 0;    // set by a maker: the step is passed over, the next one follows
    uint8_t modified = 0;    // the scene's modified flag
    // The cursor at which the scene is the one last saved (or started): an undo
    // or redo that lands there clears the modified flag, one that leaves it sets
    // it. -1 when no step leads back there (the steps towards it were dropped,
    // or a change was made outside the history).
    int savedAt = 0;
    int trimHeld = 0;        // above 0 while a group of steps is pushed, undone or redone: no trimming
    std::vector<BasicUndoMaker*> makers;  // owned; registration order is dispatch order
};

UndoStoreState& UndoStore();

// The history is trimmed while it holds more than this many bytes.
constexpr int64_t kUndoHistoryLimit = 300000000;
// Every caller of TrimUndoStore passes this minimum free space (MB).
constexpr int kUndoMinFreeMegabytes = 200;

// The undo folder (created when missing), without a trailing separator.
std::string UndoFolderPath();
// The full name of step file `number`.
std::string UndoStepFileName(int number);

// Stores one record whose bytes begin with the tag. The caller keeps the
// stream. While a step is applied the record becomes the reverse record.
void PushUndoChunk(BinStream& stream);
// Trims the store and names the file that the next push occupies (a static
// buffer overwritten by the next call). The caller opens a
// FILE_WriteBinStream on it, writes the record and pushes that stream.
const char* NextUndoFileName();
void UndoStep();
// Set by an operation whose newest step is to be rolled back: the frame step
// clears it and undoes one step near the end of the next frame.
extern uint8_t UndoRequested;
void RedoStep();
// Called by a maker while it applies a step that does not concern the
// present state: the same command goes on to the next step.
void PassOverUndoStep();
void ClearUndoStore();
void DropRedoSteps();
// Around the pushes of a group of steps that one marker joins, and around
// its undo and redo: the store is not trimmed meanwhile, since trimming
// deletes the oldest steps and could take some of the group's own.
void BeginStepGroup();
void EndStepGroup();
// Deletes the oldest step files while the free space (MB) is at most
// minFreeMegabytes or the history exceeds kUndoHistoryLimit. The trimmed steps
// leave the history (undo stops above them); when the trim has to reach the
// redo side, every redo step goes with it.
void TrimUndoStore(int minFreeMegabytes);

// Takes ownership; a maker whose tag is already registered is destroyed.
void AddUndoMaker(BasicUndoMaker* maker);
// First frame step: empties the folder left by a previous run, then creates
// the makers.
void RegisterUndoMakers();
// Creates and adds (AddUndoMaker) the undo makers, one per tag, in their
// registration order (undo_makers.cpp).
void CreateUndoMakers();
// Destroys every maker (at exit and in tests).
void FreeUndoMakers();

bool IsSceneModified();
void ClearSceneModified();
// For changes that take no undo step (a layer taken back from an external
// editor): the scene still counts as unsaved.
void MarkSceneModified();

// "(%d) " with the cursor, then the first four bytes of the step files from
// cursor - 1 down to 1, each followed by a blank; stops once past 50 characters.
std::string DescribeUndoHistory();

// Free space (MB, as a signed 32-bit value) on the file system of the undo
// folder. Tests may replace the query (null restores it).
int FreeDiskMegabytes();
void SetFreeDiskQueryForTesting(int (*query)());

// Redo command: frees the stroke engine's face buffer cache, then redoes.
void RedoCommand();

}  // namespace scene
