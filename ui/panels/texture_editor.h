#pragma once
// The texture editor dock ("TEXTURE_EDITOR"): one render target of the paint
// model shown flat in one of four channel views, with the faces' UV layout
// drawn over it, zoomed and panned by its own transform; pens paint in it
// through the transform below. The state is TextureEditor() (ui/commands/
// panel_callbacks.h) and lives for the run. Main thread only.

#include <cstdint>
#include <functional>

namespace scene {
class PaintScene;
}

namespace ui {

class BaseWidget;

// The view transform, with W the view width (also the vertical centre):
// u = panU + 0.5 + (x - W/2) * zoom / texW, v' = panV + 0.5 + (y - W/2) *
// zoom / texH, where v' = 1 - v counts downwards; and its inverse.
struct TextureViewTransform {
    float viewWidth = 1, texWidth = 1, texHeight = 1, zoom = 1, panU = 0, panV = 0;
    void ViewToTexture(float x, float y, float* u, float* vDown) const;
    void TextureToView(float u, float vDown, float* x, float* y) const;
};
TextureViewTransform CurrentTextureViewTransform();
void TextureEditorViewToTexture(float x, float y, float* u, float* vDown);
void TextureEditorTextureToView(float u, float vDown, float* x, float* y);
// Texture (u, v upwards) to absolute screen pixels.
void TextureEditorTextureToScreen(float u, float v, float* x, float* y);

// The UV wireframe of mode 1 (the polygon corner table, its numbers mapped
// to faces) or 2 (the faces' own corner table) for one render target, in
// view pixels of a view viewWidth x viewHeight: every listed point joined to
// the next, a line given only when one end lies strictly inside the view.
// Faces hidden, of another render target, or whose face number or corner
// numbers lie outside the scene's arrays are passed over. The marked colour
// goes to the edges whose bit is set in the face's seam mask. Answers the
// number of lines given.
constexpr uint32_t kWireColour = 0xFFFFFF00u;
constexpr uint32_t kMarkedWireColour = 0xFF00FFFFu;
using WireLineSink = std::function<void(float x0, float y0, float x1, float y1, uint32_t colour)>;
int CollectUVWireframe(const scene::PaintScene& scene, int mode, int renderTarget, const TextureViewTransform& t,
                       float viewWidth, float viewHeight, const WireLineSink& sink);

// Builds the dock (when the paint model has a render target) or its content
// into the dock being rebuilt; previewTexture and previewShader start the
// view, dockRef receives the dock.
void BuildTextureEditorPanel(int previewTexture, int previewShader, BaseWidget** dockRef);
// Opens the dock (built when missing) on a channel: 0 colour, 1 normals, 2
// specular.
void OpenTextureEditor(int channel);

// ---- commands and callbacks of the dock (false unless told)
bool DrawTextureEditorView();
bool ResetTextureEditorView();
bool CycleTextureEditorWireframe();
bool ShowTextureEditorHelp();
// Key codes 107 and 187 zoom in by 1.1, 109 and 189 out.
bool TextureEditorKeyCode(int virtualKey);
// A key-down while the pointer lies over the shown view: its zoom keys are
// the view's before any hot key; true when the key was one of them.
bool TextureEditorTakesKey(int virtualKey);
bool RebuildTextureEditorOnResize();
// The texture view built again into its dock, when there is one (after the
// render targets changed under it).
void RebuildOpenTextureEditor();

}  // namespace ui
