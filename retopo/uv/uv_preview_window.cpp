// The UV preview window: its creation, its drawing each frame (island
// preview, unit square, layout, selection, highlights, brush, transform
// control, rectangle prompt), its press and its item in the "Popups" menu.
#include "retopo/uv/uv_preview.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/uv/chart_preview.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/transform_control.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_pick_grid.h"
#include "retopo/uv/uv_rect.h"
#include "retopo/uv/uv_view.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"
#include "ui/menus/room_commands.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec2;
namespace R = comms::cRender;
namespace RS = comms::RenderSystem;

float PreviewDrawnRect[4] = {0, 0, 0, 0};

namespace {

// Loaded on first use; -1 when missing.
struct PreviewResources {
    int layoutShader = -2;
    int rectLT = -1, rectRB = -1, opacity = -1;
    int hudShader = -2;
};
PreviewResources& Resources() {
    static PreviewResources r;
    return r;
}

bool InDockSpace(const ui::BaseWidget* w) {
    for (const ui::BaseWidget* p = w; p; p = p->GetParentWidget())
        if (p->GetWidgetTypeId() == ui::kTypeDockSpace) return true;
    return false;
}

// The window the preview panel floats in: its highest ancestor under the
// main window widget.
ui::BaseWidget* TopOf(ui::BaseWidget* w) {
    ui::BaseWidget* main = ui::MainWindowWidget();
    while (w && w->GetParentWidget() && w->GetParentWidget() != main) w = w->GetParentWidget();
    return w;
}

void Line(const cVec2& a, const cVec2& b, uint32_t colour) { ui::DrawLineZ1(a.x, a.y, b.x, b.y, 0, colour); }

cVec2 UVPoint(const ClusteredMesh& mesh, int t) {
    const cVec2 uv = UVOf(mesh.UVVerts, t);
    return UVToScreen(uv.x, uv.y);
}

// The outline of a face's UV ring.
void FaceUVOutline(const ClusteredMesh& mesh, int f, uint32_t colour, cVec2* sum, int* count) {
    int previous = -1;
    ForEachRingEntry(mesh.FaceUVs, f, [&](int t) {
        if (previous >= 0) {
            const cVec2 a = UVPoint(mesh, previous), b = UVPoint(mesh, t);
            Line(a, b, colour);
            if (sum) *sum += a + b, *count += 2;
        }
        previous = t;
    });
}

// The UV corner of the face at mesh vertex v; -1 when the face has none.
int FaceUVOfVertex(const ClusteredMesh& mesh, int f, int v) {
    DynArray<int> verts, uvs;
    mesh.GetFaceVertRing(f, verts);
    mesh.GetFaceUVRing(f, uvs);
    for (int i = 0; i < verts.NValues && i < uvs.NValues; ++i)
        if (verts[i] == v) return uvs[i] >= 0 && uvs[i] < mesh.UVVerts.NValues ? uvs[i] : -1;
    return -1;
}

void TexturedRect(int texture, int shader, float x, float y, float w, float h, uint32_t colour) {
    if (texture < 0 || shader < 0) return;
    RS::FlushAll();
    RS::SetShaderOverride(shader);
    RS::SetTexture(0, texture);
    const float rect[4] = {x, y, x + w, y + h};
    const float uv[4] = {0, 0, 1, 1};
    RS::QueueScreenRectUVColor(rect, uv, 0, colour);
    RS::Flush(true, false, false, false);
    RS::ResetShaderOverride();
}

// The island preview of the chart under the pointer; false when it is not
// drawn this frame.
bool DrawIslandPreview(UV_map_Tool& tool, const float r[4]) {
    ClusteredMesh& mesh = tool.Mesh;
    const int face = mesh.Hover.HitFace;
    if (face < 0 || face >= mesh.Faces.NValues) return false;
    const int id = mesh.Faces[face].Cluster;
    if (id < 1 || id > mesh.Clusters.NValues) return false;
    const ChartPreview* chart = mesh.Clusters[id - 1].Cache;
    if (!chart) {
        tool.PreviewJob.Start(id, &tool);
        return false;
    }
    const float w = chart->Width, h = chart->Height;
    const float m = std::max(w, h);
    if (!(w > 0) || !(h > 0)) return false;
    const float s = std::min(r[2] * m / w, r[3] * m / h);
    auto at = [&](int k) {
        if (k < 0 || k >= chart->PreviewVerts.NValues) return cVec2(r[0], r[1]);
        return cVec2(r[0] + s * chart->PreviewVerts[k].U, r[1] + s * chart->PreviewVerts[k].V);
    };
    const DynArray<int32_t>& pf = chart->PreviewFaces;
    for (int i = 0; i + 5 <= pf.NValues; i += 5) {
        const int source = pf[i + 1];
        uint32_t colour = 0xFFFFFF00u;
        if (source != face) {
            const float scale = source >= 0 && source < mesh.Faces.NValues ? mesh.Faces[source].PreviewStretch : 0;
            const int k = int(std::clamp(scale, 0.0f, 1.0f) * 255.0f);
            colour = BlendColours(0x80FFFFFFu, k, 0x80FF0000u, 255 - k);
        }
        const cVec2 a = at(pf[i + 2]), b = at(pf[i + 3]), c = at(pf[i + 4]);
        ui::DrawTriangle2D(comms::cVec3(a.x, a.y, 0), comms::cVec3(b.x, b.y, 0), comms::cVec3(c.x, c.y, 0), colour, colour,
                           colour);
        Line(a, b, 0x60FFFFFFu);
        Line(b, c, 0x60FFFFFFu);
        Line(c, a, 0x60FFFFFFu);
    }
    return true;
}

// The layout through the "uvpreview" shader: faces, then the wires.
void DrawLayout(ClusteredMesh& mesh, bool customShown) {
    PreviewResources& res = Resources();
    if (res.layoutShader == -2) {
        res.layoutShader = R::GetShader("uvpreview", comms::VF_PosColor, "");
        if (res.layoutShader >= 0) {
            res.rectLT = R::GetShaderConstant(res.layoutShader, "RectLT");
            res.rectRB = R::GetShaderConstant(res.layoutShader, "RectRB");
            res.opacity = R::GetShaderConstant(res.layoutShader, "Opacity");
        }
    }
    if (res.layoutShader < 0 || res.rectLT < 0 || res.rectRB < 0) return;
    const float* screen = ui::ScreenRect();
    const float sw = screen[2] > 0 ? screen[2] : 1, sh = screen[3] > 0 ? screen[3] : 1;
    const cVec2 p0 = UVToScreen(0, 0), p1 = UVToScreen(1, 1);
    const float lt[4] = {2 * p0.x / sw - 1, 1 - 2 * p0.y / sh, 0, 0};
    const float rb[4] = {2 * (p1.x - p0.x) / sw, -2 * (p1.y - p0.y) / sh, 0, 0};
    RS::FlushAll();
    RS::SetDepthTest(false);
    R::SetShader(res.layoutShader);
    R::SetConstantFloat4(res.rectLT, lt);
    R::SetConstantFloat4(res.rectRB, rb);
    if (res.opacity >= 0) R::SetConstantFloat(res.opacity, customShown ? 0.6f : 1.0f);
    if (mesh.UVFaceMesh) {
        mesh.UVFaceMesh->SetShader(res.layoutShader);
        mesh.UVFaceMesh->Draw();
    }
    if (res.opacity >= 0) R::SetConstantFloat(res.opacity, 1.0f);
    if (mesh.UVLineMesh) {
        mesh.UVLineMesh->SetShader(res.layoutShader);
        mesh.UVLineMesh->Draw();
    }
    RS::ResetShaderOverride();
}

// The UV brush's profile over the pointer and its circle.
void DrawBrush(float px, float py) {
    const bool shift = app::IsShiftPressed();
    const uint32_t colour = shift ? 0xA000FF00u : 0xA0FF0000u;
    const float A = shift ? paint::SmoothDegree : ui::opt::GeneralPen.DeepDegree;
    const float R = paint::PenRadius;
    cVec2 previous(0, 0);
    for (int i = 0; i <= 100; ++i) {
        const float d = -1.0f + 0.02f * float(i);
        const float f = shift ? (1 - d) * (1 - d) * (1 + d) * (1 + d) : paint::PenShapeDepth(d, 0);
        const cVec2 p(px + d * R, py - A * f * R);
        if (i > 0) Line(previous, p, colour);
        previous = p;
    }
    ui::DrawCircle(px, py, R, 0, colour);
}

bool OpenPreviewFromMenu(UV_map_Tool* tool) { return tool && tool->PopupsPreviewItem(); }

// The preview's grid lent to the mesh's UV picks for the rest of the drawing
// (the picks of the highlights and of the click selection).
struct LentPickGrid {
    LentPickGrid(ClusteredMesh& m, bool needed) : mesh(m) { mesh.PickGrid = needed ? PreviewPickGrid(mesh) : nullptr; }
    ~LentPickGrid() { mesh.PickGrid = nullptr; }
    ClusteredMesh& mesh;
};

}  // namespace

// ---------------------------------------------------------------------------
// Pieces

UVControlStep PreviewControlStep(int grab, float dx, float dy, float cx, float cy, float px, float py,
                                 float scaleU, float scaleV, float zoom) {
    UVControlStep step;
    if (dx == 0 && dy == 0) return step;
    const float z = zoom != 0 ? zoom : 1.0f;
    switch (grab) {
        case 100 + kHandleMove:
            step.du = dx / (scaleU != 0 ? scaleU : 1) / z;
            step.dv = dy / (scaleV != 0 ? scaleV : 1) / z;
            break;
        case 100 + kHandleScale: step.scaleU = step.scaleV = std::exp((dx + dy) / 100.0f); break;
        case 100 + kHandleScaleX: step.scaleU = std::exp((cx > px ? -dx : dx) / 100.0f); break;
        case 100 + kHandleScaleY: step.scaleV = std::exp((cy > py ? -dy : dy) / 100.0f); break;
        case 100 + kHandleRotate: {
            // a to the pointer, b to where it was.
            float ax = px - cx, ay = py - cy, bx = px - dx - cx, by = py - dy - cy;
            const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
            if (!(la > 0) || !(lb > 0)) break;
            ax /= la, ay /= la, bx /= lb, by /= lb;
            const float cross = ax * by - ay * bx;
            float angle = std::asin(std::min(1.0f, std::fabs(cross)));
            if (cross > 0) angle = -angle;
            step.angle = angle;
            break;
        }
        default: break;
    }
    return step;
}

int CachedUVFacePick(const ClusteredMesh& mesh, float u, float v) {
    struct Kept {
        const ClusteredMesh* mesh = nullptr;
        float u = 0, v = 0;
        int set = 0, stamp = 0, shape = 0, faces = 0, builds = 0, face = -1;
    };
    static Kept kept;
    const int stamp = mesh.GetUVStamp();
    if (kept.mesh != &mesh || kept.u != u || kept.v != v || kept.set != mesh.CurUVSet || kept.stamp != stamp ||
        kept.shape != paint::ShapeMode || kept.faces != mesh.Faces.NValues || kept.builds != PreviewLayoutBuilds ||
        mesh.Changed) {
        kept = Kept{&mesh, u, v, mesh.CurUVSet, stamp, paint::ShapeMode, mesh.Faces.NValues, PreviewLayoutBuilds,
                    mesh.PickUVFace(u, v)};
    }
    return kept.face;
}

bool PreviewShowsControl(const UV_map_Tool& tool, int summedPoints, bool shift, bool ctrl) {
    return summedPoints > 0 && tool.uvManipulate && !shift && !ctrl &&
           (tool.uvVerts || tool.uvEdges || tool.uvFaces || tool.uvBody);
}

uint32_t BlendColours(uint32_t a, int weightA, uint32_t b, int weightB) {
    const uint32_t wa = uint32_t(std::clamp(weightA, 0, 255)), wb = uint32_t(std::clamp(weightB, 0, 255));
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        const uint32_t c = (ca * wa + cb * wb + (wa + wb) / 2) / 256;
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

// ---------------------------------------------------------------------------
// The window

namespace {

// The floating window the preview stands in while it is alone there: a dock
// window of its own, not docked; null otherwise.
ui::BaseWidget* OwnFloatingWindow(ui::BaseWidget* preview) {
    if (!preview || InDockSpace(preview)) return nullptr;
    ui::BaseWidget* window = TopOf(preview);
    if (!window || window == preview || window->GetWidgetTypeId() != ui::kTypeDockableHeader) return nullptr;
    for (const ui::FrameWidget* p : ui::TabPanels(window))
        if (p != preview) return nullptr;
    return window;
}

}  // namespace

void UV_map_Tool::CreatePreviewWindow() {
    const int column = ui::ToolPanel().width;
    if (!UVView) {
        const float x = float(column), y = ui::TopBarHeight() + 36;
        ui::FrameWidget* window = ui::CreatePanel("UV_PREV", "UV_PREV", "UV preview", x, y, 400, 404, true, 80, 1000,
                                                  80, 1000, true, false, true);
        if (!window) return;
        UVView = window;
        ui::WatchWidgetPointer(&UVView);
        PreviewColumn = -1;
        if (const ui::BaseWidget* own = OwnFloatingWindow(window); own && !own->Floating) {
            PreviewColumn = column;
            PreviewPlacedX = own->X;
        }
        window->State |= ui::kStateVisible;
        window->Colour = 0x80606060u;
        window->OwnColour = true;
        window->SetCallback(ui::kEventPaint, ui::NewCallback(this, &UV_map_Tool::DrawPreviewWindow));
        window->SetCallback(ui::kEventLeftDown, ui::NewCallback(this, &UV_map_Tool::OnUVPreviewPress));
        window->SetCallback(ui::kEventWheel, ui::NewCallback(this, &UV_map_Tool::OnUVPreviewWheel));
    }
    // The window stands beside the room's tool column. Made in the frame a
    // room was entered, it was placed by the column of the room before, which
    // the new room measures afresh: while the person has not moved it, it
    // follows the column, so that it never covers the column's labels.
    if (PreviewColumn >= 0 && column != PreviewColumn) {
        ui::BaseWidget* own = OwnFloatingWindow(UVView);
        if (own && !own->Floating && own->X == PreviewPlacedX) {
            own->X += float(column - PreviewColumn);
            PreviewPlacedX = own->X;
            PreviewColumn = column;
        } else {
            PreviewColumn = -1;  // moved, docked or joined: the person's place
        }
    }
    if (GetWorkMode() > 2 && !InDockSpace(UVView))
        if (ui::BaseWidget* top = TopOf(UVView)) top->State &= uint8_t(~ui::kStateVisible);
}

void UV_map_Tool::ClosePreviewWindow() {
    if (!UVView) return;
    ShowPreviewWindow(false);
    // A floating preview goes with the window it stands in. Left behind,
    // hidden, that window would take in the next preview made, this tool's
    // or the other room's tool's, at the place and by the tool column of the
    // room that made it: the UV room's preview would cover its tool column.
    // A docked preview leaves its place in the person's dock; a window that
    // holds other panels too stays for them.
    ui::BaseWidget* own = OwnFloatingWindow(UVView);
    // Hidden and left to the widget sweep: a docked preview would otherwise
    // stay in its dock, blank, and a second one join it next time. (Marking
    // clears the watched reference.)
    UVView->MarkDead();
    UVView = nullptr;
    if (own) own->MarkDead();
    PreviewColumn = -1;
}

void UV_map_Tool::ShowPreviewWindow(bool visible) {
    if (!UVView || InDockSpace(UVView)) return;
    ui::BaseWidget* top = TopOf(UVView);
    if (!top) return;
    if (visible)
        top->State |= ui::kStateVisible;
    else
        top->State &= uint8_t(~ui::kStateVisible);
}

bool UV_map_Tool::DrawPreviewWindow() {
    ClusteredMesh& mesh = Mesh;
    if (!app::Frame().buttons[0]) mesh.UVGizmoHandle = -1;
    ui::BaseWidget* w = UVView;
    if (!w) return false;
    const float r[4] = {w->ScreenX, w->ScreenY, w->Width, w->Height};
    if (r[3] < 8) return false;
    std::copy(r, r + 4, PreviewDrawnRect);
    UpdateUVViewScale();
    RS::FlushAll();
    const comms::cBounds2 keptClip = R::GetScissorRect();
    ui::SetScissorRect(r[0], r[1], r[2], r[3]);
    RS::ResetShaderOverride();

    const float px = float(ui::Input().MouseX), py = float(ui::Input().MouseY);
    const bool inside = px >= r[0] && px < r[0] + r[2] && py >= r[1] && py < r[1] + r[3];
    const int mode = GetWorkMode();
    float prompt[4] = {0, 0, 0, 0};
    const bool promptOpen = UVRectPromptShown(prompt);
    const bool shift = app::IsShiftPressed(), ctrl = app::IsCtrlPressed();

    bool island = false;
    if (mesh.UVGizmoHandle == -1 && !inside && !promptOpen && ui::opt::RealtimeUVPreview && mode < 3)
        island = DrawIslandPreview(*this, r);
    if (!island) {
        // The unit square, with the custom checker under the layout.
        const cVec2 a = UVToScreen(0, 0), b = UVToScreen(1, 1);
        const bool custom = ui::opt::UVChecker == 3 && ui::opt::CustomCheckerTexture >= 0;
        if (custom) {
            PreviewResources& res = Resources();
            if (res.hudShader == -2) res.hudShader = RS::GetScreenShader("hud");
            TexturedRect(ui::opt::CustomCheckerTexture, res.hudShader, a.x, a.y, b.x - a.x, b.y - a.y, 0xFFFFFFFFu);
        }
        const float square[4] = {a.x, a.y, b.x - a.x, b.y - a.y};
        ui::DrawRectFrame(square, 0, 0x80FFFF00u);
        const int signature = mesh.GetUVStamp();
        if (signature != mesh.BatchStamp || !mesh.UVFaceMesh || !mesh.UVLineMesh) {
            mesh.BatchStamp = signature;
            BuildUVViewMeshes(mesh);
            ++PreviewLayoutBuilds;
        }
        DrawLayout(mesh, custom);

        // The selection, its points summed for the control.
        cVec2 sum(0, 0);
        int count = 0;
        for (int f : mesh.SelFaces) {
            if (f < 0 || f >= mesh.Faces.NValues) continue;
            FaceUVOutline(mesh, f, 0xFF00FFFFu, &sum, &count);
            const cVec2 c = mesh.GetFaceUVCenter(f);
            const cVec2 s = UVToScreen(c.x, c.y);
            ui::DrawPointSquare(s.x, s.y, 3, 0xFF00FFFFu);
        }
        for (const IntPair& e : mesh.SelEdges)
            ForEachRingEntry(mesh.EdgeFaces, EdgeKey(e.a, e.b), [&](int f) {
                const int ua = FaceUVOfVertex(mesh, f, e.a), ub = FaceUVOfVertex(mesh, f, e.b);
                if (ua < 0 || ub < 0) return;
                const cVec2 p = UVPoint(mesh, ua), q = UVPoint(mesh, ub);
                for (float ox : {-0.5f, 0.5f})
                    for (float oy : {-0.5f, 0.5f}) Line(p + cVec2(ox, oy), q + cVec2(ox, oy), 0xFF00FFFFu);
            });
        for (const IntPair& e : mesh.SelUVEdges) {
            if (e.a < 0 || e.b < 0 || e.a >= mesh.UVVerts.NValues || e.b >= mesh.UVVerts.NValues) continue;
            const cVec2 p = UVPoint(mesh, e.a), q = UVPoint(mesh, e.b);
            Line(p, q, 0xFF00FFFFu);
            sum += p + q, count += 2;
        }
        for (int t : mesh.SelUVVerts) {
            if (t < 0 || t >= mesh.UVVerts.NValues) continue;
            const cVec2 p = UVPoint(mesh, t);
            ui::DrawPointSquare(p.x, p.y, 3, 0xFF00FFFFu);
            sum += p, ++count;
        }

        // What lies under the pointer, looked up in the layout's grid.
        LentPickGrid lent(mesh, inside);
        if (inside) {
            const cVec2 c = ScreenToUV(px, py);
            constexpr uint32_t kHover = 0xFFFFFF00u;
            if (uvFaces) {
                const int f = CachedUVFacePick(mesh, c.x, c.y);
                if (f >= 0) mesh.DrawFaceUVEdges(f, kHover);
            }
            if (uvEdges) {
                const IntPair e = mesh.PickUVEdge(c.x, c.y);
                if (e.a >= 0 && e.b >= 0) mesh.DrawUVEdge(e.a, e.b, kHover);
            }
            if (uvVerts) mesh.DrawUVVertexMarker(mesh.PickUVVertex(c.x, c.y), kHover);
            if (uvTweak) {
                RetopoPick pick;
                if (mesh.PickUV(c.x, c.y, pick)) {
                    if (pick.Face >= 0) mesh.DrawFaceUVEdges(pick.Face, kHover);
                    if (pick.EdgeA >= 0 && pick.EdgeB >= 0) mesh.DrawUVEdge(pick.EdgeA, pick.EdgeB, kHover);
                    mesh.DrawUVVertexMarker(pick.Vertex, kHover);
                }
            }
            if (uvBrush) DrawBrush(px, py);
        }

        // (No debug segments are drawn here: the UV estimate of a vertex on a
        // face keeps no trace of the neighbours it used, so there is nothing
        // to show.)

        // The transform control.
        if (PreviewShowsControl(*this, count, shift, ctrl)) {
            const cVec2 mean = sum * (1.0f / float(count));
            const float cx = std::trunc(std::clamp(mean.x, r[0], r[0] + r[2]));
            const float cy = std::trunc(std::clamp(mean.y, r[1], r[1] + r[3]));
            if (mesh.UVGizmoHandle >= 100) {
                const float dx = px - float(mesh.UVGizmoDragPos[0]), dy = py - float(mesh.UVGizmoDragPos[1]);
                if (dx != 0 || dy != 0) {
                    const UVControlStep s = PreviewControlStep(mesh.UVGizmoHandle, dx, dy, cx, cy, px, py,
                                                               UVViewScale[0], UVViewScale[1], UVViewZoom);
                    mesh.TransformUVSelection(s.du, s.dv, s.angle, s.scaleU, s.scaleV, false, false,
                                              uvFaces || uvBody, uvEdges, uvVerts, uvBody);
                    mesh.Changed = true;
                    if (uvBody) mesh.ForceRefresh = true;
                }
                mesh.UVGizmoDragPos[0] = int(px);
                mesh.UVGizmoDragPos[1] = int(py);
            } else if (mode < 3 || mode == 13) {
                const float pointer[2] = {px, py};
                mesh.UVGizmoHandle = TransformControlHandleAt(cx, cy, pointer);
            }
        }

        // A click selects while it is not a control drag.
        if (mode < 3 && inside && mesh.UVGizmoHandle < 100 && app::Frame().buttons[0])
            mesh.PickSelectUV(ScreenToUV(px, py).x, ScreenToUV(px, py).y, false);

        // The selection shape being drawn, over the layout it selects from.
        if (paint::ShapeMode != 0) paint::DrawStrokeHelpers(nullptr, paint::kShapeLineColour);

        // The rectangle prompt's bounds across the unit square.
        if (promptOpen) {
            const float ua = prompt[0], ub = prompt[1], va = prompt[2], vb = prompt[3];
            Line(UVToScreen(ua, 0), UVToScreen(ua, 1), 0xFF00FFFFu);
            Line(UVToScreen(ub, 0), UVToScreen(ub, 1), 0xFF00FFFFu);
            Line(UVToScreen(0, va), UVToScreen(1, va), 0xFF00FFFFu);
            Line(UVToScreen(0, vb), UVToScreen(1, vb), 0xFF00FFFFu);
        }
    }
    RS::FlushAll();
    R::SetScissorRect(keptClip);
    return false;
}

bool UV_map_Tool::OnUVPreviewPress() {
    const int mode = GetWorkMode();
    if (!(mode < 3 || mode == 13) || !UVView) return false;
    ClusteredMesh& mesh = Mesh;
    const float px = float(ui::Input().MouseX), py = float(ui::Input().MouseY);
    if (mesh.UVGizmoHandle == -1) {
        const ui::WidgetRect r = UVView->GetRect();
        if (px < r.x || px >= r.x + r.width || py < r.y || py >= r.y + r.height) return false;
        UpdateUVViewScale();
        const cVec2 uv = ScreenToUV(px, py);
        mesh.PressInUVPreview(uv.x, uv.y);
        return true;
    }
    if (mesh.UVGizmoHandle >= 100) return false;
    PushRetopoUndo(0);
    mesh.UVGizmoHandle += 100;
    mesh.UVGizmoDragPos[0] = int(px);
    mesh.UVGizmoDragPos[1] = int(py);
    return false;
}

bool UV_map_Tool::OnUVPreviewWheel() {
    ui::InputState& in = ui::Input();
    if (!UVView || in.WheelStep == 0) return false;
    ZoomUVView(40.0f * float(in.WheelStep) / 120.0f, 0);
    in.WheelStep = 0;  // the pen keeps its radius
    return true;
}

bool UV_map_Tool::PopupsPreviewItem() {
    if (!UVView) CreatePreviewWindow();
    if (!UVView) return false;
    ShowPreviewWindow(true);
    ui::DockHeaderClicked(UVView);
    return false;
}

void UV_map_Tool::AddActiveMenuItems(ui::BaseWidget* menu, const char* menuName) {
    if (!menu || !menuName || std::string(menuName) != "Popups") return;
    if (ui::TextWidget* item = menu->AddTextItem("UV_PREV", ""))
        item->SetCallback(ui::kEventLeftDown, ui::NewCallback(ui::GetPenInterface(), &OpenPreviewFromMenu,
                                                              static_cast<UV_map_Tool*>(this)));
}

}  // namespace retopo
