#pragma once
// Globals of the scene-file code and the two start-up services that open a
// scene without a file dialog: the crash backup offer of the first frame and
// the command line, handled once on the fourth frame step.

#include "comms/core/geometry.h"
#include "comms/core/str.h"

#include <string>
#include <vector>

class BinStream;

namespace scene {

class PaintScene;

// The full path of the scene file last written, mapped to the write folder.
extern comms::cStr LastSceneFilePath;
// The preview picture waiting to be written beside the next saved scene.
extern comms::cStr PendingPreviewImagePath;
// The file name of the scene open in the application's scene.
extern comms::cStr CurrentSceneName;

// The crash backup that an earlier run may have left in the user data folder.
constexpr const char* kCrashBackupName = "UserData\\AutoBackupOnCrash.qx";
// Its full path (the "UserData" prefix standing for the user data folder).
comms::cStr CrashBackupPath();
// True when `path` names the crash backup (in any of the forms a path may
// take).
bool IsCrashBackupPath(const char* path);
// Writes the scene as the crash backup (SaveSceneCopy) with the name of the
// scene file it is kept from, CurrentSceneName, so that the scene loaded
// from it saves where the work came from. False when the write failed.
bool SaveCrashBackup(PaintScene& scene);
// After the person saved the scene that this run loaded from the crash
// backup: the backup is no longer the only copy of that work, and goes.
void DropRecoveredCrashBackup();

// Once per run: offers to load ("Load"), delete ("Delete") or keep ("Skip")
// the crash backup when it exists. A loaded backup stays on the disk until
// its work is saved (DropRecoveredCrashBackup).
void CheckCrashBackup();
// Lets the next CheckCrashBackup ask again.
void ResetCrashBackupCheckForTesting();

// Called every frame; on the fourth call opens what the command line names:
// a scene, a model to paint on ("-ref" as a reference, "-mv" with
// micro-vertices, otherwise per-pixel) or, with "-recent", the newest entry of
// the recent-files list.
bool ProcessCommandLine();
// The frames left before the command line is handled (4 at start, 0 after).
int& CommandLineCountdown();
// Handles `text` as a command line at once (the countdown is not touched).
void OpenFromCommandLine(const char* text);
// True while the countdown runs and the command line names something to
// open: the interface then waits for it rather than greeting an empty scene.
bool CommandLineOpenPending();

// The scene loads of this run and the whole seconds since the last one.
void MeshLoads(int* count, int* secondsSince);

class PaintScene;

// The scene being written or read while the tools' scene chunks are, for
// the chunk code; null otherwise.
extern PaintScene* SceneFileScene;

// Empties the scene and fills it from a native scene file (a path ending in
// ".jpg" opens the scene of that preview picture), then rebuilds what the
// file does not store. True when the file opened, began with "MESH" and its
// version, its chunk list ended at the file's end and no chunk was refused.
// A file that cannot be read leaves the scene empty; a damaged one keeps
// every chunk before the damage (LastSceneLoad lists what was lost).
// The crash backup loaded into the application's scene never gives the
// scene its own name: the scene takes the name of the scene file the backup
// was kept from (none when it names none), is marked changed, and the
// backup stays out of the recent-files list.
bool LoadSceneFile(PaintScene& scene, const char* path);

// What the last scene load lost. While a load runs, the readers of its
// chunks note what they could not read (a chunk cut by the end of the file,
// a payload refused as damaged); LoadSceneFile then answers false. Opened is
// false for a file that was no scene at all (missing, too short, not
// "MESH"): nothing was loaded from it.
struct SceneLoadOutcome {
    bool opened = false;
    std::vector<std::string> lost;
    std::string path;  // the scene file, as it was given to the load
    // A crash backup: the scene file it was kept from (its "ORGN" chunk);
    // empty for every other file.
    std::string madeFrom;
};
const SceneLoadOutcome& LastSceneLoad();
// Releases what LastSceneLoad holds (once its box has been read).
void ForgetLastSceneLoad();
// True while LoadSceneFile reads chunks.
bool SceneLoadRunning();
// Notes a loss of the running load (logged at once); outside a load only
// logged.
void NoteSceneLoadLoss(const std::string& what);
// What a chunk of the scene file holds, as the load losses name it: the
// localized words with the tag in brackets ("the painted texels of a texture
// [MAQ2]"); a tag of no known chunk is named as a tool's data.
std::string DescribeSceneChunk(const char* tag);
// After an interactive open or merge: when the last load lost something,
// the "FileIsBroken" box lists what was not loaded. True when it was shown.
bool ShowSceneLoadLosses();
// Why the last model import on this thread gave no model, in the user's
// words (the reader's refusal, or faces none of which can be used); empty
// when it gave one or no reason is known.
std::string LastModelImportRefusal();
// After a model file was read for use elsewhere than the paint model (a
// voxel merge, a retopology mesh): when the reader found less than the file
// promised, a box names the file and what was missing. True when shown.
bool TellModelFileDamage(const char* path);
// Writes the scene and every tool's chunks into a temporary file that
// replaces `path` once complete, then the preview picture "<path>.jpg". False
// when the write failed (the failure also reaches the file-write error); the
// old file and its preview then stay as they were.
bool SaveSceneFile(PaintScene& scene, const char* path);
// The same scene file without the preview picture, the recent list, the
// bridge's last-scene path or the modified flag: a copy kept for a while
// (the safety copy of an operation that may have to be undone). False when
// the write failed.
bool SaveSceneCopy(PaintScene& scene, const char* path);
// The header and every chunk of a scene file, as SaveSceneFile writes them.
void WriteSceneChunks(BinStream& file, PaintScene& scene);

// Old colour blend code -> current code, for files without "NBLN".
extern const int OldBlendCodeMap[8];
// Imports a model into the application's scene: kind 0 for per-pixel
// painting, 1 as a reference model, 2 for painting with micro-vertices (no
// Ptex). True when the scene holds the model.
bool ImportModel(int kind, const char* path);
// The current camera fitted to a box of world space inside the work area, as
// an imported model is framed; nothing for an empty box.
void FrameWorldBox(const comms::cBounds& box);
// Set when the user cancelled the last model import's options question
// (cleared by ImportModel).
extern bool ImportCancelled;

}  // namespace scene
