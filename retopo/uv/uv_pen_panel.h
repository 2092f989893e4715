#pragma once
// The pen panel of the UV tool (UV_map_Tool::BuildPenPanel) and what its
// controls run: the checker choice with its custom texture, and the UV-set
// commands under the set list.

namespace retopo {

class UV_map_Tool;

// The checker choice changed: the faces are drawn anew; "CustomTexture"
// asks for a picture (folder "SEL_TEXT") and takes it as the custom
// checker. A cancelled dialog keeps the texture there was.
void OnUVCheckerChanged(UV_map_Tool& tool);
// A freshly loaded texture becomes the custom checker and the previous one
// is deleted; a texture that did not load (-1) keeps the previous one
// (logged). True when adopted.
bool AdoptCustomChecker(int texture);

// The commands under the UV-set list of the UV room: a new UV set of the
// paint model, the deletion of the unused ones, the renaming of the current
// one (retopo/uv/uv_set_commands.cpp).
void AddNewUVSetCommand();
void DeleteUnusedUVSetsCommand();
void RenameCurrentUVSetCommand();

}  // namespace retopo
