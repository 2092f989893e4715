#pragma once
// The morph render: a folder of key scenes rendered as a sequence of frames
// that blend each key into the next (camera, paint-model vertices, volume
// transforms and surface vertices or samples), one PNG per frame.

#include <string>

namespace voxel {

class MorphKeyFrame;

// Where frame j of n falls among m key scenes: the pair (key, key + 1) and
// the fraction between them. Frame 0 is the first key exactly and frame
// n - 1 the last (key m - 2, fraction 1); a single frame shows the first.
struct MorphFramePlace {
    int key = 0;
    float fraction = 0;
};
MorphFramePlace MorphFrameAt(int frame, int frames, int keys);

// The name of frame j in the destination folder: "<folder>/000123.png".
std::string MorphFrameFile(const char* folder, int frame);
// True for a name the render writes: six digits and ".png".
bool IsMorphFrameName(const char* fileName);
// Removes the frames an earlier render left in the folder: only files named
// as IsMorphFrameName says; the user's other files stay. The count removed.
int RemoveOldMorphFrames(const char* folder);

// Brings snapshot a to fileA and b to fileB (loading what they do not hold
// yet; a pair that starts where the last one ended takes b over as a), then
// sets the scene to a * (1 - x) + b * x.
void MorphStep(const char* fileA, const char* fileB, float x, MorphKeyFrame& a, MorphKeyFrame& b);

// Renders n frames from the "*.qx" key scenes of the folder (sorted by name)
// into the destination folder; nothing with fewer than two keys. Escape or
// Space stops after the frame in progress. Ends in the render room.
// The number of frames rendered.
int RenderMorphSequence(const char* folder, int frames, const char* destination);

// The frame step's part: when "RenderAnimation" asked since the last call,
// the parameter dialog, then the whole sequence inside this frame.
void RunPendingMorphRender();

// Settles the scene and renders it into the file of the render settings
// (one application step, then the render); tests put a recorder here.
extern void (*MorphFrameRenderer)(int frame);

}  // namespace voxel
