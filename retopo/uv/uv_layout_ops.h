#pragma once
// What the UV layout commands share beside the mesh's own operations: the
// default rectangle of the write-backs, the rectangle prompt, the islands of
// unwrapped charts, and the UV-set commands of both rooms (the retopology
// room's sets of the mesh, the UV room's sets of the paint model).

#include <vector>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace retopo {

class ClusteredMesh;
class IslandSet;
class UnwrapCluster;
class UV_map_Tool;

// The rectangle every write-back of the commands fits the packed layout
// into: x, y, width, height.
inline constexpr float kDefaultUVRect[4] = {0.001f, 0.001f, 0.998f, 0.998f};

// The prompt "SelectRectToCack" over the remembered rectangle
// (RememberedUVRect, kept by the scene file): reversed bounds are swapped,
// the answer is remembered and written to out {x, y, width, height}. False,
// out all zero, when cancelled.
bool AskUVRect(float out[4]);

// Appends one island of the chart's current UVs to the set (positions,
// UVs, triangles with their source faces); active marks an island that is
// packed and written back.
void AppendChartIsland(IslandSet& set, const UnwrapCluster& chart, int index, bool active);

// ---- Charts the unwrap could not flatten

// The uv of every chart vertex, in vertex order, and its write-back.
std::vector<comms::cVec2> ChartUVs(const UnwrapCluster& chart);
void SetChartUVs(UnwrapCluster& chart, const std::vector<comms::cVec2>& uvs);
// Every uv finite and the triangles covering some uv area.
bool FlattenedSoundly(const UnwrapCluster& chart);
// Flattened charts laid out together: each scaled to its share of their
// surface, packed with turns and fitted into the rectangle (x, y, width,
// height of UV space); the charts' uvs take the result.
void PackChartsInto(const std::vector<UnwrapCluster*>& charts, const float rect[4], float aspect);
// Lists the UV set in the mesh's UnwrapFailedSets (once).
void NoteUnwrapFailure(ClusteredMesh& mesh, int uvSet);
// The notes of the last unwrap: "UNWRAP_SEAMS_PLACED" in the hint line when
// it cut closed charts open, and "UNWRAP_FAILED_SETS" followed by the names
// of the UV sets that could not be flattened; nothing when all were. True
// when the failure message was shown.
bool ReportUnwrapFailures(const ClusteredMesh& mesh);

// ---- UV-set commands of the pen panel ("add_new_uvset",
// "rename_curr_uvset", "delete_unused_uvsets" and the move list)

// Retopology room: the mesh's own UV sets. The text box opens at (x, y).
bool AddRetopoUVSet(ClusteredMesh& mesh, int x, int y);
bool RenameRetopoUVSet(ClusteredMesh& mesh, int x, int y);
// Removes the sets no face uses, keeping the order and renumbering the
// faces; CurUVSet stays within the list and an empty list gets "Default".
void DeleteUnusedRetopoUVSets(ClusteredMesh& mesh);
// The selected faces go to UV set a (one undo step), with seams between
// faces of different sets; nothing without a selection or for a set
// outside the list.
bool MoveSelectedFacesToRetopoUVSet(ClusteredMesh& mesh, int a);

// UV room: the paint model's UV sets, render targets and their materials.
// The new set's dialog "NEW_UVSET_HINT" starts at the sizes of the last
// render target; one name for render target, set and material.
bool AddPaintUVSet();
// Renames render target CurUVSet, and its UV set and first material where
// they carry the same name.
bool RenamePaintUVSet(const ClusteredMesh& mesh, int x, int y);
// Removes the paint model's unused sets, refused with "NEED_APPLY_UVSET"
// while the faces' assignment differs from the mesh's (ApplyUV first).
bool DeletePaintUVSetsUnused(ClusteredMesh& mesh);

// The UV room pen panel's "add_new_uvset", "rename_curr_uvset" (the text
// box at the centre of the pressed widget) and "delete_unused_uvsets" on
// the UV tool's mesh.
void AddNewUVSetCommand();
void RenameCurrentUVSetCommand();
void DeleteUnusedUVSetsCommand();

}  // namespace retopo
