#pragma once
// Calls of the paint model into the subsystems above it (tools, pens, stroke
// engine, layers, interface, options, undo store) and into services that are
// wired in later. The programs fill the slots at start-up; tests fill them
// with their own. Every slot is optional: its comment names what an empty slot
// does (the path taken when the service has nothing to do). New slots are
// appended at the end of the table.

#include "scene/tool_input.h"

class BaseClass;

namespace comms {
class cMeshMaterial;
}

namespace scene {
class PaintScene;
}

namespace scene::scene_hooks {

struct Table {
    // Deletes the source material record of a material (the mesh codecs own
    // its type). Absent: the record is not deleted (no codec made one).
    void (*deleteMeshMaterial)(comms::cMeshMaterial* material) = nullptr;

    // The part of emptying a scene that reaches outside it, run by
    // PaintScene::Clear at its points of the clearing order. step names the
    // point: 1 module caches, widget pointers and the selection list (always);
    // 2 exchange answer files (application's scene, state not kept); 4 tools,
    // dead widgets, measuring scales (state not kept); 6 the face-record
    // counter (always); 8 the scene-file names (always; the handler looks at
    // isGlobal); 9 the tool record and the face buffer cache (state not kept);
    // 10 the change counter (always); 14 the undo store and the element panels
    // (state not kept). The application's scene is also cleared while it is
    // destroyed at exit. Absent: no state outside the scene is touched.
    void (*clearGlobalState)(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState) = nullptr;

    // Deletes every face of the application's scene whose material (kind 0)
    // or sub-object (kind 1) is index, then refreshes the lists that show the
    // scene's elements. Absent: nothing is deleted.
    void (*deleteElementFaces)(int kind, int index) = nullptr;

    // --- tool framework, for the scene input widget ---
    // A query of the active tool. Absent: no tool, false.
    bool (*activeToolQuery)(ToolQuery query) = nullptr;
    // Hands an event to the active tool's hook; true when consumed. Absent:
    // no tool, nothing consumed.
    bool (*activeToolInput)(ToolInput event) = nullptr;
    // Offers an event to a pending point pick (left press only) and then to
    // the tools that take input in the background, in registry order; true at
    // the first that takes it. Absent: nothing takes it.
    bool (*offerInputToBackground)(ToolInput event) = nullptr;
    // The framework's shared handling before the tool's hook (left double
    // click, right press, left release, pointer move). Absent: nothing.
    void (*prepareToolInput)(ToolInput event) = nullptr;
    // The framework's handling of a left press the active tool did not take.
    // Absent: not consumed.
    bool (*leftDownFallback)() = nullptr;
    // The F11 screenshot action. Absent: nothing.
    void (*screenshotKey)() = nullptr;

    // --- pens and stroke engine, for the pen texel density ---
    // The faces of the stroke engine's list under the current dab. Absent:
    // no dab, no faces.
    int (*dabFaceCount)() = nullptr;
    int (*dabFace)(int i) = nullptr;
    // The current pen shape's radius and pattern size ((0, 0) for shapes
    // without a pattern); false when no pen shape is set. Absent: false.
    bool (*penPattern)(float* radius, float* sizeS, float* sizeT) = nullptr;

    // Fills FaceIndexMap of a scene with subdivision weights: for each face
    // the polygon of the imported model it was made from (-1 none). Absent:
    // the maps are left as they are.
    void (*buildSubdividedFaceMap)(PaintScene& scene) = nullptr;

    // The model import dialog's list of texture-set size records (a
    // ClassArray) and the remembered copy of its first entry; false while no
    // import dialog is open. Absent: no dialog.
    bool (*importTextureSizeRecords)(BaseClass** uvSets, BaseClass** remembered) = nullptr;

    // Maps a pointer position of the 2D texture view (view pixels, y from the
    // bottom) to texture space through the view's pan and zoom. Absent: the
    // view rectangle shows the unit square, u to the right and v upwards.
    bool (*textureViewToUV)(float x, float y, const float view[4], float* u, float* v) = nullptr;
};

Table& Get();

// Forwarders: each calls its slot or takes the absent path.
void DeleteMeshMaterial(comms::cMeshMaterial* material);
void ClearGlobalState(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState);
void DeleteElementFaces(int kind, int index);
bool ActiveToolQuery(ToolQuery query);
bool ActiveToolInput(ToolInput event);
bool OfferInputToBackground(ToolInput event);
void PrepareToolInput(ToolInput event);
bool LeftDownFallback();
void ScreenshotKey();
int DabFaceCount();
int DabFace(int i);  // -1 outside the list
bool PenPattern(float* radius, float* sizeS, float* sizeT);

// True when a builder ran.
bool BuildSubdividedFaceMap(PaintScene& scene);
bool ImportTextureSizeRecords(BaseClass** uvSets, BaseClass** remembered);
void TextureViewToUV(float x, float y, const float view[4], float* u, float* v);

}  // namespace scene::scene_hooks
