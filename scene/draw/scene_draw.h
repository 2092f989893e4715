#pragma once
// Drawing the paint model in the 3D view: the view mode of the View menu,
// the constants that every scene shader reads (pen colours, light, shadow
// map, view direction, freeze marking), the freeze pattern, and the two
// vertex formats of the cell meshes. The draw itself and the view shaders
// are PaintScene::DrawScene and PaintScene::SelectViewShader.

namespace scene {

// The View menu's shading: 0 shaded, 1 sky shaded, 2 low shaded, 3 not
// shaded, 4 specular only, 5 relief only (any other value shades as 0).
extern int SceneViewMode;

// Sets the scene constants that the bound shader declares, and only those
// ("CurrColor" ... "depK1" and "depK2"), binds its custom samplers
// "CustomSampler1".."CustomSampler8" (each picture looked for once per run)
// and the shadow map, then the freeze pattern's tiling. lightScale is the
// light intensity (1 from the scene view). The shader becomes the one that
// FreezePatternTexture binds to. Shader -1 sets nothing.
void SetSceneShaderConstants(int shader, float lightScale);

// The eight textures SetSceneShaderConstants binds to "CustomSampler1".."8":
// -1 not loaded yet (loaded from "Shaders/CustomSampler%d.dds" when bound),
// -2 known to be missing.
int* SceneCustomTextures();

// The freeze pattern chosen by the option "FreezeViewMode" (mod 6), bound
// to "s_Sampler2" of the shader of the last SetSceneShaderConstants; the six
// pictures are loaded on the first call. -1 when the picture is missing.
int FreezePatternTexture();

// The vertex formats of the cell meshes: position, normal and texture
// coordinate; and position, texture coordinate and the packed tangent frame.
int PreviewVertexFormat();
int TangentFrameVertexFormat();

// Forgets every handle the scene drawing keeps (view shaders, pictures, the
// dirty faces' batches, vertex formats), so that the next draw asks the
// renderer again: after the renderer was replaced.
void ResetSceneDrawState();

}  // namespace scene
