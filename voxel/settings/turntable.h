#pragma once
// The settings of the two turntable renders of the voxel room: a numbered
// picture sequence into a folder (TurnScr, kept in "TurnRender.xml") and a
// turntable in one of two video sizes (TurnYT); the commands that ask for
// them and the picture-sequence render.

#include <cstdint>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace voxel {

class TurnScr : public BaseClass {
    QUIL_REFLECTED(TurnScr)
public:
    TurnScr() { SequenceName.Set("render"); }
    TurnScr(const TurnScr&) = delete;
    TurnScr& operator=(const TurnScr&) = delete;
    // The turntable frame size follows the resolution; a frame count below
    // 1 becomes 1. Answers false.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
    // Values read from a file brought into range: at least one frame,
    // resolutions 1 .. 16384, a sequence name that is one plain folder path
    // below "RenderedImages/" ("render" otherwise).
    void Sanitize();

    int32_t NumFramesInSequence = 64;
    int32_t FrameResolutionX = 640;
    int32_t FrameResolutionY = 480;
    uint8_t StoreAlphaChannel = 0;
    _str SequenceName;
    _str PostRenderCommand;
    uint8_t PassFolderToCommand = 1;
    uint8_t OpenPicturesFolder = 1;
};

class TurnYT : public BaseClass {
    QUIL_REFLECTED(TurnYT)
public:
    TurnYT() = default;
    TurnYT(const TurnYT&) = delete;
    TurnYT& operator=(const TurnYT&) = delete;
    // The turntable frame size becomes 1280 x 720 or 640 x 480; the frame
    // count is kept within 1 .. 512. Answers false.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;

    int32_t NumFramesInSequence = 64;
    int32_t FrameResolution = 0;  // "YT_FrameResolution": 0 "640x480", 1 "1280x720"
};

TurnScr& TurnScrInstance();
TurnYT& TurnYTInstance();
// The video site of the last video command: 0 the first, 1 the second.
extern int TurntableVideoSite;

// The frame size of the video turntable: 1280 x 720 or 640 x 480.
void TurnYTFrameSize(const TurnYT& record, int* width, int* height);
// Where the turntable files live: "<user data folder>/" + name.
std::string TurntableFilePath(const char* name);
// Reads "TurnRender.xml" into the record (defaults first); false when there
// is no readable file.
bool LoadTurnScr(TurnScr& record);

// The folder of a picture sequence: the sequence name under the user data
// folder's "RenderedImages/", ending in a separator.
std::string TurntableFolder(const TurnScr& record);
// The picture-sequence render confirmed from its dialog (button 1; any other
// button only removes the frame helper): saves "TurnRender.xml" and
// "rparam2.xml", renders the sequence with the record's values in the render
// parameters, then (unless Escape stopped the render or is held) starts the
// record's program with the folder as its one argument and opens the folder,
// and in every case loads the render parameters back from "rparam2.xml".
void RenderTurntableSequence(int button);

// The viewport frame of the turntable size while a turntable dialog is
// open; made and removed by the turntable commands.
void AddRenderHelper();
void RemoveRenderHelper();

// Set by the still and turntable renders while they run their own dialog;
// the turntable commands clear both afterwards.
extern uint8_t RenderPollFlag, RenderPollFlag2;

// The render for the video site TurntableVideoSite with TurnYT (at most 512
// frames), and the gallery upload render in 840 x 585 (at most 32 frames):
// the frames go to "RenderedImages/temp_turn/" and, unless Escape is held
// afterwards, the page "RenderedImages/upload.html" is written and opened
// (voxel/settings/turntable_upload.h). Cancel (button 2) only removes the
// frame helper; the render settings come back from "rparam2.xml".
void RenderTurntableVideo(int button);
void RenderTurntableUpload(int button);

}  // namespace voxel
