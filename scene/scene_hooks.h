#pragma once
// Calls of the paint model into the subsystems above it (tools, pens, stroke
// engine, layers, interface, options, undo store) and into services that are
// wired in later. The programs fill the slots at start-up; tests fill them
// with their own. Every slot is optional: its comment names what an empty slot
// does (the path taken when the service has nothing to do). New slots are
// appended at the end of the table.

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

    // Fills FaceIndexMap of a scene with subdivision weights: for each face
    // the polygon of the imported model it was made from (-1 none). Absent:
    // the maps are left as they are.
    void (*buildSubdividedFaceMap)(PaintScene& scene) = nullptr;
};

Table& Get();

// Forwarders: each calls its slot or takes the absent path.
void DeleteMeshMaterial(comms::cMeshMaterial* material);
void ClearGlobalState(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState);
void DeleteElementFaces(int kind, int index);
// True when a builder ran.
bool BuildSubdividedFaceMap(PaintScene& scene);

}  // namespace scene::scene_hooks
