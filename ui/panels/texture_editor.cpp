// The texture editor dock: its build, its view transform, the UV wireframe
// and the answers the pen and stroke code ask of the 2D view.
#include "ui/panels/texture_editor.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/grid2d.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/scene_panels.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

namespace RS = comms::RenderSystem;

// Height of the button row, which sits above the view at negative y, and also the width of its "?"
// button.
constexpr float kToolRow = 18;
constexpr float kTopArea = 48;
// The wireframe can queue a great many lines, so the queue is flushed each time this number has
// been added.
constexpr int kFlushEvery = 2000;
constexpr uint32_t kSquareColour = 0x40FFFF00u;

scene::PaintScene& Scene() { return scene::AppScene; }

// The dock whose resize callback runs (null otherwise).
BaseWidget* g_rebuilding = nullptr;
// The view widget of the last build (watched).
BaseWidget* g_view = nullptr;

// One hidden ancestor is enough to hide a widget. A null widget counts as shown, so the callers
// test g_view before asking about the dock.
bool ShownOnScreen(const BaseWidget* w) {
    for (; w; w = w->GetParentWidget())
        if (!w->IsVisible()) return false;
    return true;
}

// An index outside the list is set back to 0 in the shared view state, not just for this call. The
// result is null when there are no render targets or the entry itself is null.
const scene::MRenderTarget* ShownTarget() {
    scene::PaintScene& s = Scene();
    TextureEditorView& view = TextureEditor();
    if (view.UVSet < 0 || view.UVSet >= s.RenderTargets.NValues) view.UVSet = 0;
    return view.UVSet < s.RenderTargets.NValues ? s.RenderTargets[view.UVSet] : nullptr;
}


FrameWidget* RowButton(BaseWidget* parent, float x, float width, const std::string& text, const char* hint,
                       WBaseCallback* command) {
    auto* b = PlaceWidget(parent, new FrameWidget, x, -kToolRow, width, kToolRow);
    b->Text = text;
    b->FontSize = 12;
    b->SetHint(hint);
    b->HoverColour = opt::ButtonMOverColor;
    b->Colour = opt::ButtonsColor1;
    b->SetCallback(kEventLeftDown, command);
    return b;
}

bool TextureEditorKey() { return TextureEditorKeyCode(Input().CurrentKey); }

// Nothing to do on a change: the combo writes to UVSet, and DrawTextureEditorView reads it again
// at each paint.
bool TextureEditorUVSetChanged() { return false; }

// Tests the pointer against the stored screen rectangle. The left and top edges belong to the
// view, the right and bottom do not: a view at x 100 and 200 wide takes 100 to 299.
bool PointerInView() {
    if (!g_view || !ShownOnScreen(TextureEditorPanel())) return false;
    const TextureEditorView& v = TextureEditor();
    const float x = float(Input().MouseX), y = float(Input().MouseY);
    return x >= v.Rect[0] && x < v.Rect[0] + v.Rect[2] && y >= v.Rect[1] && y < v.Rect[1] + v.Rect[3];
}

}  // namespace

// ---- transform

void TextureViewTransform::ViewToTexture(float x, float y, float* u, float* vDown) const {
    // Zoom is texels per view pixel, and the pan moves the texture point shown at (half, half).
    // Both axes use half the width, so the view's height does not enter the mapping. With a view
    // 512 wide, a 1024 texture, zoom 2 and no pan, x = 0 gives u = 0 and x = 512 gives u = 1.
    const float half = viewWidth / 2;
    *u = panU + 0.5f + (x - half) * zoom / texWidth;
    *vDown = panV + 0.5f + (y - half) * zoom / texHeight;
}

void TextureViewTransform::TextureToView(float u, float vDown, float* x, float* y) const {
    // The exact inverse of ViewToTexture; a change to one must be made in the other, or strokes
    // and picture drift apart. In the same example u = 0.75 gives 256 + 0.25 * 1024 / 2 = 384.
    const float half = viewWidth / 2;
    *x = half + (u - 0.5f - panU) * texWidth / zoom;
    *y = half + (vDown - 0.5f - panV) * texHeight / zoom;
}

// A snapshot of the shared view state. Sizes and zoom that are not positive become 1, so neither
// direction of the transform divides by zero before the view has been laid out.
TextureViewTransform CurrentTextureViewTransform() {
    const TextureEditorView& v = TextureEditor();
    TextureViewTransform t;
    t.viewWidth = v.Rect[2] > 0 ? v.Rect[2] : 1;
    t.texWidth = v.TexWidth > 0 ? v.TexWidth : 1;
    t.texHeight = v.TexHeight > 0 ? v.TexHeight : 1;
    t.zoom = v.Zoom > 0 ? v.Zoom : 1;
    t.panU = v.PanU;
    t.panV = v.PanV;
    return t;
}

void TextureEditorViewToTexture(float x, float y, float* u, float* vDown) {
    CurrentTextureViewTransform().ViewToTexture(x, y, u, vDown);
}

void TextureEditorTextureToView(float u, float vDown, float* x, float* y) {
    CurrentTextureViewTransform().TextureToView(u, vDown, x, y);
}

// Takes v growing upwards, as the face corners store it, and turns it over for the view, where y
// grows downwards: v = 1 lands on the texture's top edge.
void TextureEditorTextureToScreen(float u, float v, float* x, float* y) {
    TextureEditorTextureToView(u, 1 - v, x, y);
    *x += TextureEditor().OriginX;
    *y += TextureEditor().OriginY;
}

// ---- wireframe

namespace {

// One edge in view pixels, kept by a worker until the calling thread hands it to the sink.
struct WireLine {
    float x0, y0, x1, y1;
    uint32_t colour;
};

// The wireframe of faces [begin, end) handed to emit in face and corner
// order.
template <class Emit>
void CollectWireRange(const scene::PaintScene& s, int mode, int renderTarget, const TextureViewTransform& t,
                      float viewWidth, float viewHeight, int begin, int end, Emit&& emit) {
    // Mode 1 walks polygons and mode 2 faces; the key f is a polygon number or a face number
    // accordingly.
    const UniHash<int, int>& table = mode == 1 ? s.PolygonCorners : s.FaceCorners;
    auto inside = [&](float x, float y) { return x > 0 && x < viewWidth && y > 0 && y < viewHeight; };
    // The transform folded into two scales and an origin: v' = 1 - v.
    const float sx = t.texWidth / t.zoom, sy = t.texHeight / t.zoom, half = t.viewWidth / 2;
    // Follows from TextureToView with v' = 1 - v: x = x0 + u * sx and y = y0 - v * sy. For the 512
    // wide view at zoom 2 over a 1024 texture, x0 is 0 and y0 is 512, so v = 1 falls on y = 0.
    const float x0 = half + (-0.5f - t.panU) * sx, y0 = half + (0.5f - t.panV) * sy;
    const scene::FaceCorner* corners = s.Corners.Values;
    const int cornerCount = s.Corners.NValues;
    for (int f = begin; f < end; ++f) {
        int face = f;
        // Visibility and render target are stored per face, so a polygon is looked up through a
        // face that stands for it. Without an entry, or with a negative one, its own number is
        // tried.
        if (mode == 1 && f < s.FaceIndexUnmap.NValues && s.FaceIndexUnmap[f] >= 0) face = s.FaceIndexUnmap[f];
        // An unmapped number is taken as a face only when the scene has one.
        if (face < 0 || face >= s.Faces.NValues) continue;
        const scene::FacePatch& patch = s.Faces[face];
        if (!patch.Visible || patch.RenderTarget != renderTarget) continue;
        // The seam bits belong to the edges of that very face. A polygon mapped to another face
        // number has other edges, so it gets no marks.
        const uint32_t seams = face == f ? patch.SeamMask : 0;
        UniHash<int, int>::Iterator it;
        // Successive corners are joined in table order and no closing edge is added; an outline
        // closes only where the table lists the first corner again at the end.
        table.BeginKey(f, it);
        float px = 0, py = 0;
        bool havePrevious = false, previousInside = false;
        int j = 0;
        while (const int* c = table.NextValue(it)) {
            if (*c < 0 || *c >= cornerCount) {
                // A bad corner index breaks the chain, so no line is drawn across the gap; the
                // next valid corner starts afresh.
                havePrevious = false;
                continue;
            }
            const scene::FaceCorner& corner = corners[*c];
            const float x = x0 + corner.U * sx, y = y0 - corner.V * sy;
            const bool in = inside(x, y);
            if (havePrevious) {
                // An edge is passed on when at least one end is strictly inside the view. Bit j of
                // the mask marks edge j, so mask 4 marks the third edge. The count goes on for
                // edges left out here, which keeps the bits in step.
                if (previousInside || in) emit(px, py, x, y, (seams >> (j % 4) & 1) ? kMarkedWireColour : kWireColour);
                ++j;
            }
            px = x, py = y, previousInside = in;
            havePrevious = true;
        }
    }
}

}  // namespace

// Returns the number of lines given to the sink, 0 for modes other than 1 and 2. The sink is
// called only on the calling thread, so it may use the render queue without a lock.
int CollectUVWireframe(const scene::PaintScene& s, int mode, int renderTarget, const TextureViewTransform& t,
                       float viewWidth, float viewHeight, const WireLineSink& sink) {
    if (mode != 1 && mode != 2) return 0;
    const int last = mode == 1 ? s.CountPolygons() : s.Faces.NValues;
    int lines = 0;
    // Small layouts in one go; large ones in blocks of faces collected by
    // the worker threads, a batch ahead of the sink, which this thread
    // feeds in face order.
    constexpr int kBlock = 8192;
    // Up to 32768 faces or polygons are collected directly into the sink, with no buffers and no
    // worker threads.
    if (last <= 4 * kBlock) {
        CollectWireRange(s, mode, renderTarget, t, viewWidth, viewHeight, 0, last,
                         [&](float a, float b, float c, float d, uint32_t colour) {
                             sink(a, b, c, d, colour);
                             ++lines;
                         });
        return lines;
    }
    // Rounded up so that the last partial block counts: 40000 faces make 5 blocks.
    const int blocks = (last + kBlock - 1) / kBlock;
    // hardware_concurrency may return 0 when the count is unknown; the minimum of 4 keeps the
    // batch from being empty. With 8 threads a batch is 16 blocks.
    const int batch = std::max(4, 2 * int(std::thread::hardware_concurrency()));
    // Two sets of buffers: the sink reads from ready while the workers fill next, so neither
    // touches the other's data.
    std::vector<std::vector<WireLine>> ready(static_cast<size_t>(batch)), next(static_cast<size_t>(batch));
    auto collect = [&](std::vector<std::vector<WireLine>>& into, int first) {
        const int count = std::min(batch, blocks - first);
        // Each task writes only to its own buffer, so no lock is needed, and the buffer's index
        // preserves the face order.
        tbb::parallel_for(0, count, [&](int i) {
            std::vector<WireLine>& out = into[size_t(i)];
            // Clearing keeps the capacity, so later batches reuse the memory.
            out.clear();
            const int b = first + i;
            CollectWireRange(s, mode, renderTarget, t, viewWidth, viewHeight, b * kBlock,
                             std::min(last, (b + 1) * kBlock),
                             [&out](float a, float bb, float c, float d, uint32_t colour) {
                                 out.push_back(WireLine{a, bb, c, d, colour});
                             });
        });
        // The last batch may be shorter than the buffers; lines left in the rest from an earlier
        // batch would otherwise be drawn again.
        for (int i = count; i < batch; ++i) into[size_t(i)].clear();
    };
    collect(ready, 0);
    for (int first = 0; first < blocks; first += batch) {
        tbb::task_group ahead;
        // The start of the next batch is copied into the task. On the last round there is nothing
        // to collect ahead.
        if (first + batch < blocks) ahead.run([&, from = first + batch] { collect(next, from); });
        for (const std::vector<WireLine>& block : ready)
            for (const WireLine& l : block) sink(l.x0, l.y0, l.x1, l.y1, l.colour);
        for (const std::vector<WireLine>& block : ready) lines += int(block.size());
        // The workers must be done with next before the swap turns it into the set the sink reads.
        ahead.wait();
        std::swap(ready, next);
    }
    return lines;
}

// ---- build

void BuildTextureEditorPanel(int previewTexture, int previewShader, BaseWidget** dockRef) {
    // Serves two cases: with g_rebuilding set it refills that dock, otherwise it creates one. The
    // callbacks on the dock itself are set only at creation; the content and its callbacks are
    // made anew each time.
    scene::PaintScene& s = Scene();
    if (s.RenderTargets.NValues == 0) return;
    TextureEditorView& state = TextureEditor();
    BaseWidget* dock = g_rebuilding;
    if (!dock) {
        FrameWidget* made = CreateDockPanel("TEXTURE_EDITOR", "TEXTURE_EDITOR", -505, kTopArea + 16, 519, 559, true,
                                            100, 10000, 140, 10000, false, false, true);
        if (!made) return;
        dock = made;
        dock->SetCallback(kEventResized, NewCallback(GetPenInterface(), &RebuildTextureEditorOnResize));
        dock->RemoveCallbacks(kEventLeftDown);
        dock->RemoveCallbacks(kEventRightDown);
        dock->RemoveCallbacks(kEventRightUp);
    }
    const scene::MRenderTarget* target = ShownTarget();
    // At least 1, since the size is a divisor in the view transform.
    state.TexWidth = target ? float(std::max(target->rtSizeX, 1)) : 1;
    state.TexHeight = target ? float(std::max(target->rtSizeY, 1)) : 1;
    // Read before Rect is overwritten below; the zoom of a rebuilt view is scaled from it.
    const float previousW = state.Rect[2];
    const float W = std::max(dock->Width, 1.0f), H = std::max(dock->Height - kToolRow - 3, 1.0f);
    state.Rect[2] = W;
    state.Rect[3] = H;
    // A rebuild keeps the same stretch of texture across the view: going from 400 to 800 pixels
    // wide turns zoom 2 into 1. A new dock instead starts with the whole texture width fitted.
    if (g_rebuilding && previousW > 0)
        state.Zoom = previousW / W * state.Zoom;
    else
        state.Zoom = state.TexWidth / W;

    dock->MarkChildrenDead();
    auto* content = PlaceWidget(dock, new BaseWidget, 0, 16, W, H);
    content->Name = "TextureEditorView";
    // Only a caller that creates the dock passes a place for it; the rebuilds pass null, as the
    // dock stays the same.
    if (dockRef) *dockRef = dock;

    PenInterface* pi = GetPenInterface();
    // The row is "?" plus four quarters cut to whole pixels, and the last box takes the remainder:
    // at width 519 a quarter is 125 and the UV set box 126.
    const int q = int(W - kToolRow) / 4;
    RowButton(content, 0, kToolRow, "?", "HOW_TO_USE_TP", NewCallback(pi, &ShowTextureEditorHelp));
    RowButton(content, kToolRow, float(q), GetLocalizedText("TP_RESET"), "TP_RESET_HINT",
              NewCallback(pi, &ResetTextureEditorView));
    RowButton(content, kToolRow + float(q), float(q), GetLocalizedText("TP_WIREFRAME"), "TP_WIREFRAME_HINT",
              NewCallback(pi, &CycleTextureEditorWireframe));
    auto* channel = PlaceWidget(content, new ComboBox, kToolRow + 2.0f * float(q), -19, float(q), 19);
    channel->Name = "TextureEditorChannel";
    for (const char* key : {"TexColor", "TexNormals", "TexSpecular", "TexAll"}) channel->AddListItem(key, "");
    channel->Bound = &state.PreviewMode;
    channel->Selected = std::clamp(state.PreviewMode, 0, 3);
    auto* sets = PlaceWidget(content, new ComboBox, kToolRow + 3.0f * float(q), -19, W - kToolRow - 3.0f * float(q), 19);
    sets->Name = "TextureEditorUVSet";
    sets->Bound = &state.UVSet;
    sets->SetCallback(kEventPaint, NewCallback(pi, &RefreshRenderTargetCombo));
    sets->SetCallback(kEventValueChanged, NewCallback(pi, &TextureEditorUVSetChanged));
    // RefreshRenderTargetCombo is written as a paint handler and gets no widget passed in. Making
    // the box current for one direct call fills its list now rather than at the first paint.
    SetCurrentWidget(sets);
    RefreshRenderTargetCombo();
    RestoreCurrentWidget();

    auto* view = PlaceWidget(content, new DrawTexRect, 0, 0, W, H);
    view->Name = "TextureEditorPicture";
    view->Textures[0] = previewTexture;
    view->Shader = previewShader;
    content->RemoveCallbacks(kEventRightDown);
    content->RemoveCallbacks(kEventRightUp);
    // The view's presses are its own (pan, stroke, navigation), never the
    // dock's drag scroll, nor its window's or the 3D view's.
    content->State2 |= kState2NoDragScroll | kState2TakesOtherButtons;
    content->SetCallback(kEventKeyDown, NewCallback(pi, &TextureEditorKey));
    content->SetCallback(kEventLeftDown, NewCallback(pi, &TexturePreviewPress));
    // The middle button only pans: it starts no stroke.
    content->SetCallback(kEventMiddleDown, NewCallback(pi, &TexturePreviewPanPress));
    content->SetCallback(kEventRightDown, NewCallback(pi, &TextureEditorRightDown));
    view->SetCallback(kEventPaint, NewCallback(pi, &DrawTextureEditorView));
    view->SetCallback(kEventPaint, NewCallback(pi, &StoreTexturePreviewRect));
    view->SetCallback(kEventPaint, NewCallback(pi, &DrawTexturePreview, false));
    // A stroke begun on the view goes on while the button is held.
    view->SetCallback(kEventPaint, NewCallback(pi, &TexturePreviewDrag));
    g_view = view;
    WatchWidgetPointer(&g_view);
    dock->ArrangeChildren();
    dock->UpdateScreenPositionChain();
    // The rectangle is stored now so that pointer tests and the transform have it before the first
    // paint. This has to follow UpdateScreenPositionChain, which settles the view's screen
    // position.
    SetCurrentWidget(view);
    StoreTexturePreviewRect();
    RestoreCurrentWidget();
    TextureEditor().OriginX = view->ScreenX;
    TextureEditor().OriginY = view->ScreenY;
}

void OpenTextureEditor(int channel) {
    // Without render targets the build returns early and there is still no panel, hence the second
    // test below; the channel is stored in either case.
    if (!TextureEditorPanel()) BuildTextureEditorPanel(-1, -1, &TextureEditorPanel());
    if (BaseWidget* panel = TextureEditorPanel()) OpenDockPanel(panel);
    TextureEditor().PreviewMode = channel;
}

bool RebuildTextureEditorOnResize() {
    BaseWidget* dock = GetCurrentWidget();
    if (!dock) return false;
    // Tells the builder to refill this dock instead of creating another. It must be null again
    // afterwards, or the next build would be taken for a rebuild.
    g_rebuilding = dock;
    BuildTextureEditorPanel(-1, -1, nullptr);
    g_rebuilding = nullptr;
    return false;
}

void RebuildOpenTextureEditor() {
    BaseWidget* dock = TextureEditorPanel();
    // A rebuild already under way is left to finish; a nested one would mark its new widgets dead
    // and clear g_rebuilding too early.
    if (!dock || g_rebuilding) return;
    g_rebuilding = dock;
    BuildTextureEditorPanel(-1, -1, nullptr);
    g_rebuilding = nullptr;
}

bool ResetTextureEditorView() {
    TextureEditorView& v = TextureEditor();
    // Fits the texture's width to the view: 1024 texels over 512 pixels gives zoom 2.
    v.Zoom = v.TexWidth / (v.Rect[2] > 0 ? v.Rect[2] : 1);
    v.PanU = v.PanV = 0;
    return false;
}

bool CycleTextureEditorWireframe() {
    TextureEditorView& v = TextureEditor();
    // Steps through 0, 1 and 2: no wireframe, polygons, faces.
    v.Wireframe = (v.Wireframe + 1) % 3;
    return false;
}

bool ShowTextureEditorHelp() {
    ShowModalDialog("TP_HOWTO_TEXT", "TP_HOWTO_HDR", DialogButtonsOk, 0);
    return false;
}

bool TextureEditorKeyCode(int key) {
    TextureEditorView& v = TextureEditor();
    // A smaller zoom puts fewer texels on a view pixel, so the picture grows. The pan is
    // unchanged, and the texture point at (half, half) stays put.
    if (key == 107 || key == 187) v.Zoom /= 1.1f;
    if (key == 109 || key == 189) v.Zoom *= 1.1f;
    return false;
}

// True tells the caller that the key was used here. Off the view the zoom keys are declined; the
// codes must match those of TextureEditorKeyCode.
bool TextureEditorTakesKey(int key) {
    if (key != 107 && key != 109 && key != 187 && key != 189) return false;
    if (!PointerInView()) return false;
    TextureEditorKeyCode(key);
    return true;
}

bool DrawTextureEditorView() {
    scene::PaintScene& s = Scene();
    TextureEditorView& v = TextureEditor();
    // The picture is taken from the current widget, so this works only as its paint handler. The
    // early return comes before the scissor or any state is changed.
    auto* view = dynamic_cast<DrawTexRect*>(GetCurrentWidget());
    if (!view || v.UVSet < 0 || v.UVSet >= s.RenderTargets.NValues || !s.RenderTargets[v.UVSet]) return false;
    // Kept so that the scissor can be set back to the whole viewport at the end; otherwise
    // whatever is drawn later would be cut to this view.
    float viewport[4];
    GetViewportRect(viewport);
    const scene::MRenderTarget& target = *s.RenderTargets[v.UVSet];
    // Read again at each paint, since another UV set may have been chosen. State is updated before
    // the transform is taken, so the picture, the wireframe and pointer queries agree.
    v.TexWidth = float(std::max(target.rtSizeX, 1));
    v.TexHeight = float(std::max(target.rtSizeY, 1));
    v.OriginX = view->ScreenX;
    v.OriginY = view->ScreenY;
    v.Rect[0] = view->ScreenX;
    v.Rect[1] = view->ScreenY;
    v.Rect[2] = view->Width;
    v.Rect[3] = view->Height;
    const TextureViewTransform t = CurrentTextureViewTransform();
    float ua, va, ub, vb;
    // The view's two opposite corners give the visible part of the texture. A 512 pixel square
    // view of a 1024 texture at zoom 1 without pan shows 0.25 to 0.75, stored as start 0.25 and
    // extent 0.5.
    t.ViewToTexture(0, 0, &ua, &va);
    t.ViewToTexture(view->Width, view->Height, &ub, &vb);
    // The quad's texture rectangle starts at its top edge and the render
    // target's first row is v = 0: the top of the view samples v' of the
    // visible region, so the picture stands as the wireframe and the pick
    // read it and paint lands under the pointer.
    view->Uv[0] = ua;
    view->Uv[1] = va;
    view->Uv[2] = ub - ua;
    view->Uv[3] = vb - va;
    SetScissorRect(view->ScreenX, view->ScreenY, view->Width, view->Height);
    const float ox = view->ScreenX, oy = view->ScreenY;
    int queued = 0;
    // The collected lines are relative to the view; the widget's screen position is added here.
    auto line = [&](float x0, float y0, float x1, float y1, uint32_t colour) {
        RS::QueueScreenLineColor(ox + x0, oy + y0, ox + x1, oy + y1, 0, colour);
        if (++queued % kFlushEvery == 0) RS::Flush(false, false, true, false);
    };
    CollectUVWireframe(s, v.Wireframe, v.UVSet, t, view->Width, view->Height, line);
    RS::Flush(false, false, true, false);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Outlines the 0 to 1 square of the texture; the modulo joins the last corner to the first.
    for (int i = 0; i < 4; ++i) {
        float x0, y0, x1, y1;
        t.TextureToView(corners[i][0], 1 - corners[i][1], &x0, &y0);
        t.TextureToView(corners[(i + 1) % 4][0], 1 - corners[(i + 1) % 4][1], &x1, &y1);
        RS::QueueScreenLineColor(ox + x0, oy + y0, ox + x1, oy + y1, 0, kSquareColour);
    }
    // The queued lines must go out while the scissor is still set to the view.
    RS::Flush(false, false, true, false);
    // The flat grid lies over the texture as it does over the 3D view.
    if (Grid2D().shown && opt::Grid2DSize != 0 && opt::Grid2DSub >= 0) DrawGrid();
    SetScissorRect(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The tool's own drawing and its stroke shapes are drawn here, over the
    // view, in place of the frame step's call this frame.
    paint::GetActiveTool()->DrawOverlay();
    paint::StrokeShapeStep();
    // Read through TextureViewDrewOverlay, and stays set until ClearTextureViewOverlay is called.
    v.DrewThisFrame = true;
    return false;
}

// ---- what the pen and stroke code ask of the 2D view

bool TextureEditorActive() { return PointerInView(); }

TextureEditorCursorSpace TextureEditorCursor() {
    TextureEditorCursorSpace space;
    const TextureEditorView& v = TextureEditor();
    space.Pointer[0] = float(Input().MouseX) - v.OriginX;
    space.Pointer[1] = float(Input().MouseY) - v.OriginY;
    // The pen paints its radius in texels here: the ring shows that reach,
    // a texel being 1 / zoom view pixels.
    const float zoom = v.Zoom > 0 ? v.Zoom : 1;
    space.Zoom[0] = space.Zoom[1] = zoom;
    return space;
}

// From view pixels to screen pixels; the third component of the input is not used.
void TextureEditorToScreen(const float in[3], float out[2]) {
    out[0] = in[0] + TextureEditor().OriginX;
    out[1] = in[1] + TextureEditor().OriginY;
}

bool TextureViewDrewOverlay() { return TextureEditor().DrewThisFrame; }
void ClearTextureViewOverlay() { TextureEditor().DrewThisFrame = false; }
bool TextureViewIsPaintReceiver() { return PointerInView(); }

// False means there is no dock at all. A dock that is hidden or has no area gives true with a zero
// rectangle, so callers must handle an empty one.
bool TextureViewPickRect(float out[4]) {
    if (!TextureEditorPanel()) return false;
    for (int i = 0; i < 4; ++i) out[i] = 0;
    const TextureEditorView& v = TextureEditor();
    if (!g_view || !ShownOnScreen(TextureEditorPanel()) || !(v.Rect[2] > 0) || !(v.Rect[3] > 0)) return true;
    float bottom[2];
    // The lower left corner is converted, not the upper: a view at (100, 50) of 200 x 300 passes
    // in (100, 350). Width and height are returned unconverted.
    app::ClientToCursorPos2D(v.Rect[0], v.Rect[1] + v.Rect[3], bottom);
    out[0] = bottom[0];
    out[1] = bottom[1];
    out[2] = v.Rect[2];
    out[3] = v.Rect[3];
    return true;
}

// Depends only on the dock's existence: a hidden dock still answers with its own set.
int TextureViewShownSet(int fallback) { return TextureEditorPanel() ? TextureEditor().UVSet : fallback; }

// The result says whether the view is on screen, and *over is written only then; the caller must
// not read it after false.
bool PenOverTextureView(bool* over) {
    if (!g_view || !ShownOnScreen(TextureEditorPanel())) return false;
    *over = PointerInView();
    return true;
}

// The points are in view pixels and z is ignored. Fewer than two draw nothing, n points make n - 1
// segments, and the line is not closed.
void DrawTexturePolyline(const comms::cVec3* points, int count, uint32_t argb) {
    if (!points || count < 2 || !g_view || !ShownOnScreen(TextureEditorPanel())) return;
    const TextureEditorView& v = TextureEditor();
    for (int i = 0; i + 1 < count; ++i)
        RS::QueueScreenLineColor(v.OriginX + points[i].x, v.OriginY + points[i].y, v.OriginX + points[i + 1].x,
                                 v.OriginY + points[i + 1].y, 0, argb);
    RS::FlushAll();
}

}  // namespace ui
