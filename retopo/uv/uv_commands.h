#pragma once
// The command buttons of the UV modes: the lists the tools panel shows for
// the chosen UV element (the UV tool's "UVMODES" lists and the retopology
// tool's "RTPUV" lists), the turning of a pressed button into a command
// code shared by both, the dispatch of a code to its operation, and the
// bodies of the UV commands, the group buttons and the retopology room's
// menu items. Every body that changes the mesh pushes its undo step first.

#include "ClassEngine/dynarray.h"

class Enumerator;

namespace retopo {

class ClusteredMesh;
class UV_map_Tool;
class RetopoGroup;

// The digit of the element flags: 4 uvBody, else 1 uvFaces, 2 uvEdges,
// 3 uvVerts, 0 none.
int UVElementDigit(const UV_map_Tool& tool);
// The list "UVMODES<digit>" (retopoNumbering false) or "RTPUV<digit>", built
// on its first request and reused after.
Enumerator* UVCommandList(const UV_map_Tool& tool, bool retopoNumbering);
// The command code of button p (counted over the list's commands, headers
// left out).
int UVCommandCode(int button, bool retopoNumbering);
// Runs the operation of a command code for the element flags as they are
// now; a code without an operation does nothing.
void RunUVCommandCode(UV_map_Tool& tool, int code);

// The UV clipboard of "CopyUV" and "PasteUV": face indices, one list for the
// program.
DynArray<int>& UVClipboard();

// ---- bodies of the UV commands (each with its undo step)
void ClearUVClusters(UV_map_Tool& tool);
void ClearUVSeams(UV_map_Tool& tool);
void AutoUVSeams(UV_map_Tool& tool);
void ClearUVSelections(UV_map_Tool& tool);
// Inverts the selection within the current UV set: UV vertices, faces and
// UV edges, each when any is selected or its element flag is on.
void InvertUVSelection(UV_map_Tool& tool);
// Turns (angle in radians) or flips the selected UV elements.
void TransformSelectedUVs(UV_map_Tool& tool, float angle, bool flipU, bool flipV);
// Relaxes the selected UV elements: (2.0, n/2), (1.0, n/2 + 1), (0.5, 5).
void RelaxSelectedUVs(ClusteredMesh& mesh, int count);
// Each chain of selected UV edges onto the line through its ends; with
// horizontal the line keeps the first end's v, with vertical its u.
void StraightenUVChains(ClusteredMesh& mesh, bool horizontal, bool vertical);
// Each chain's vertices at equal steps between its ends.
void SpaceUVChainsEvenly(ClusteredMesh& mesh);
// Grows the selected UV edges along UV loops or rings.
void ExtendSelectedUVEdges(ClusteredMesh& mesh, bool rings);
// Unwraps the charts of the selected faces: 0 angle-based, 1 conformal.
void UnwrapSelectedFaces(ClusteredMesh& mesh, int method);
// The visibility commands: 0 "uvHide", 1 "uvInvHide", 2 "uvUnhide",
// 3 "uvUnhideAll"; on the UV mesh of the paint model they act on the paint
// model's faces.
void SetUVFacesVisibility(ClusteredMesh& mesh, int command);

// ---- bodies bound by panels and hooks
// Unwraps the faces of the current UV set that have corners but no UV
// corners; the face selection stays as it was.
void UnwrapNewFaces(ClusteredMesh& mesh);
// The selected faces go into UV set j of the paint model (j below its UV set
// count and faces selected), with seams along the new set borders.
void MoveSelectedFacesToUVSet(ClusteredMesh& mesh, int j);
// Closes the holes of the tool's mesh in one undo step, then its normals
// and face index follow (the Retopo menu's "Close_Holes").
void CloseHoles(UV_map_Tool& tool);
// The group buttons, each on the current group.
void MoveSelectionToGroup(ClusteredMesh& mesh);
void DeleteGroupFaces(UV_map_Tool& tool);
void SelectGroupFaces(UV_map_Tool& tool);
void SymmetrizeGroup(UV_map_Tool& tool);
void SubdivideGroup(UV_map_Tool& tool);
// Deletes the current group with its faces and renumbers the faces of the
// groups after it; nothing while fewer than two groups exist.
void DeleteCurrentGroup(UV_map_Tool& tool);
// Deletes the group of a row dropped onto the delete button; the current
// group stays on the group it was.
void DeleteGroupOfWidget(UV_map_Tool& tool, const RetopoGroup* group);
// Selects the edges whose faces' normals differ by more than angle degrees.
void SelectSharpEdges(ClusteredMesh& mesh, float angle, bool currentGroupOnly, bool currentUVSetOnly);

// The retopology room's menu items ("ApplyTopoSmooth" ... "RESTORE_RETOPO_MESH")
// on the tool; false for any other key. The menu reports the event as not
// consumed either way.
bool RunRetopoMenuBody(UV_map_Tool& tool, const char* key);

}  // namespace retopo
