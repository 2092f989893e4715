/*
 * Keeps manipulator widgets in step with a transform or an edited spline, and answers length,
 * position and tangent queries on the curve. RebuildSegments turns neighbouring nodes into Bezier
 * segments with cumulative length and parameter, cached in SampledCurve. The queries read that
 * cache and rebuild it only when it is empty, so code that changes nodes must reset or rebuild it.
 * During editing, UpdateSplineEditor creates the handles, and the editor widget's OnRender
 * constrains them, rebuilds the curve and draws it. The resampling commands read the old curve
 * completely before they replace its nodes.
 */
#include "comms/widgets/spline_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "comms/class/class_hooks.h"
#include "comms/core/dialogs.h"
#include "comms/core/spline.h"
#include "comms/widgets/manipulators.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/values.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

// Shared by the length sums in RebuildSegments and the inverse lookup in LocateByLengthExact, so
// both measure a segment in the same way.
constexpr float kArcStep = 0.01f;
// Subdivision depth at which a span is taken as it is; spans with
// non-finite control points are never split (they would never become flat).
constexpr int kMaxSubdivisionDepth = 20;
// Most dots the curve is drawn with in one frame.
constexpr int kMaxCurveDots = 100000;

cVec3 Apply(const cMat4& m, const cVec3& p) {
    cVec4 r = m.TransformPoint(p);
    return {r.x, r.y, r.z};
}

// Takes the pointer by reference so the owner's field becomes null too; the next update then sees
// that no manipulator exists and can create one.
template <class T>
void Remove(T*& widget) {
    if (!widget) return;
    RemoveWidget(widget, true);
    widget = nullptr;
}

// The cast gives null when the id now belongs to another kind of widget, so callers need only one
// null test.
cMoveTool* NodeTool(int id) { return id == -1 ? nullptr : dynamic_cast<cMoveTool*>(GetWidgetById(id)); }

void SetNodeMatrices(cSpline_Node& node, const cMat4& m, const cMat4& inv) {
    for (int id : {node.HandleCV0, node.HandleEP, node.HandleCV1})
        if (cMoveTool* tool = NodeTool(id)) tool->SetMatrices(m, inv);
}

// A matrix without an inverse, for example after a scale of 0 on one axis, gives the identity, so
// the handles still receive a usable matrix.
cMat4 Inverse(const cMat4& m) {
    cMat4 inv;
    if (!cMat4::Invert(m, inv)) inv.SetIdentity();
    return inv;
}

// Replaces the node list by `fresh` (whose nodes it takes) and rebuilds.
void ReplaceNodes(cSpline& spline, cList<cSpline_Node*>& fresh) {
    spline.Nodes.RemoveMembers(0, spline.Nodes.Count());
    for (cSpline_Node* node : fresh)
        if (node) spline.Nodes.Add(node);
    fresh.Reset();
    spline.SampledCurve.Reset();
    spline.RebuildSegments();
}

// SavedEP starts equal to EP because ApplyHandleConstraint reads their difference as the distance
// the point was dragged.
cSpline_Node* NewNode(const cVec3& in, const cVec3& point, const cVec3& out) {
    cSpline_Node* node = new cSpline_Node;
    if (!node) return nullptr;
    node->CV0 = in;
    node->EP = point;
    node->CV1 = out;
    node->SavedEP = point;
    return node;
}

struct Span {
    cVec3 p[4];
};

// Halves a curve until each piece is flat enough. The first half is finished before the second, so
// spans are appended in curve order and each one begins where the previous one ended.
void Subdivide(const cVec3 p[4], float maxErrSq, int depth, cList<Span>& out) {
    const float flatness = curve_detail::Flatness(p);
    // The finite test is needed separately: a NaN flatness fails the <= comparison and would
    // otherwise split down to the depth limit.
    if (flatness <= maxErrSq || !std::isfinite(flatness) || depth >= kMaxSubdivisionDepth) {
        Span s;
        for (int i = 0; i < 4; ++i) s.p[i] = p[i];
        out.Add(s);
        return;
    }
    cVec3 a[4], b[4];
    SplitBezier(p, a, b);
    Subdivide(a, maxErrSq, depth + 1, out);
    Subdivide(b, maxErrSq, depth + 1, out);
}

}  // namespace

// ---- transform ---------------------------------------------------------------------

cMat4 TransformMatrix(const cTransform& t) {
    cMat3 r = cMat3::RotationEuler(t.Rotate.x, t.Rotate.y, t.Rotate.z);
    // Each row of three belongs to one object axis, so scaling the rows applies the scale before
    // the rotation.
    for (int c = 0; c < 3; ++c) {
        r.m[c] *= t.Scale.x;
        r.m[3 + c] *= t.Scale.y;
        r.m[6 + c] *= t.Scale.z;
    }
    return cMat4::FromMat3(r, t.Translate);
}

namespace {
// Forgets a manipulator that the widget table no longer holds (it was
// cleared): the pointer is compared, never followed.
template <class T>
void ForgetIfGone(T*& widget) {
    if (widget && FindWidgetId(widget) == -1) widget = nullptr;
}
}  // namespace

void UpdateTransformManipulators(cTransform& t) {
    // This must come first: the code below removes these widgets or calls methods on them, which
    // would follow a dangling pointer.
    ForgetIfGone(t.MoveManipulator);
    ForgetIfGone(t.ScaleManipulator);
    ForgetIfGone(t.RotateManipulator);
    // 1 shows the move tool, 2 rotate, 3 scale and 4 all three; with another value, such as 0, all
    // three are removed. A tool that is still wanted is kept, not recreated, from one update to
    // the next.
    const int mode = t.ShowManipulator;
    const bool wantMove = mode == 1 || mode == 4, wantScale = mode == 3 || mode == 4,
               wantRotate = mode == 2 || mode == 4;
    if (wantMove && !t.MoveManipulator) {
        // The tool receives the addresses of the record's own fields, so the record must stay
        // where it is for as long as the tool exists.
        t.MoveManipulator = new cMoveTool(&t.Rotate, &t.Translate, 0);
        if (t.MoveManipulator) AddWidget(t.MoveManipulator, 1);
    } else if (!wantMove) {
        Remove(t.MoveManipulator);
    }
    if (wantScale && !t.ScaleManipulator) {
        t.ScaleManipulator = new cScaleTool(&t.Scale, &t.Rotate, &t.Translate);
        if (t.ScaleManipulator) AddWidget(t.ScaleManipulator, 1);
    } else if (!wantScale) {
        Remove(t.ScaleManipulator);
    }
    if (wantRotate && !t.RotateManipulator) {
        t.RotateManipulator = new cRotateTool(&t.Rotate, &t.Translate, 0);
        if (t.RotateManipulator) AddWidget(t.RotateManipulator, 1);
    } else if (!wantRotate) {
        Remove(t.RotateManipulator);
    }
    // Space, matrices and the universal flag are passed on at every update, so a change in the
    // record also reaches tools created earlier.
    const bool universal = mode == 4;
    if (cMoveTool* m = t.MoveManipulator) {
        m->SetSpace(t.ObjectSpace ? 1 : 0);
        m->SetMatrices(t.ObjectMatrix, t.InverseObjectMatrix);
        m->universal = universal;
    }
    if (cRotateTool* r = t.RotateManipulator) {
        r->SetSpace(t.ObjectSpace ? 1 : 0);
        r->SetMatrices(t.ObjectMatrix, t.InverseObjectMatrix);
        r->universal = universal;
    }
    if (cScaleTool* s = t.ScaleManipulator) {
        s->SetMatrix(t.ObjectMatrix);
        s->universal = universal;
    }
}

// ---- spline queries ----------------------------------------------------------------

int cSpline::SegmentCount() const {
    // Four nodes give three segments when open and four when closed. An open spline without nodes
    // gives -1, which is why RebuildSegments tests for n <= 0.
    int n = Nodes.Count();
    return Closed ? n : n - 1;
}

void cSpline::RebuildSegments() {
    SampledCurve.Reset();
    SampleBounds.SetEmpty();
    const int n = SegmentCount(), count = Nodes.Count();
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) {
        const cSpline_Node* a = Nodes[i];
        // The modulo matters only for a closed spline, whose last segment runs back to node 0.
        const cSpline_Node* b = Nodes[(i + 1) % count];
        CubicBezier seg{};
        if (a) seg.p0 = a->EP, seg.p1 = a->CV1;
        if (b) seg.p2 = b->CV0, seg.p3 = b->EP;
        seg.param = float(i + 1) / float(n);
        SampledCurve.Add(seg);
    }
    float cum = 0;
    for (CubicBezier& seg : SampledCurve) {
        // Lengths are cumulative: segments of 2, 3 and 5 store 2, 5 and 10, and the division by
        // the total below gives the parameters 0.2, 0.5 and 1.
        cum += seg.ArcLength(0, 1, kArcStep);
        seg.length = cum;
        cSphere s = cSphere::FromPoints(seg.P(), 4);
        seg.sphereCentre = s.Centre();
        seg.sphereRadius = s.radius;
        // A Bezier curve stays inside the hull of its control points, so this box contains the
        // curve but can be larger than it.
        for (int k = 0; k < 4; ++k) SampleBounds.Extend(seg.P()[k]);
    }
    // With no length (all points equal, or not finite) the provisional
    // (i + 1) / n stays.
    const float total = cum;
    if (total > 0 && std::isfinite(total))
        for (CubicBezier& seg : SampledCurve) seg.param = seg.length / total;
    SampledCurve[SampledCurve.count - 1].param = 1;
}

// Not const, since it fills an empty cache. The last cumulative length is the total; without
// segments the result is 0.
float cSpline::TotalLength() {
    if (SampledCurve.count == 0 && Nodes.Count() > 0) RebuildSegments();
    return SampledCurve.count ? SampledCurve[SampledCurve.count - 1].length : 0.0f;
}

// With cumulative lengths 2, 5 and 10, segment 1 covers 2 to 5. An index outside the list gives
// the empty range 0 to 0.
void cSpline::LengthRange(int i, float& start, float& end) const {
    start = end = 0;
    if (i < 0 || i >= SampledCurve.count) return;
    start = i > 0 ? SampledCurve[i - 1].length : 0.0f;
    end = SampledCurve[i].length;
}

void cSpline::ParamRange(int i, float& start, float& end) const {
    start = end = 0;
    if (i < 0 || i >= SampledCurve.count) return;
    start = i > 0 ? SampledCurve[i - 1].param : 0.0f;
    end = SampledCurve[i].param;
}

namespace {
// First segment whose field at `offset` is at least x (the last one when none is).
int FirstAtLeast(const cList<CubicBezier>& segs, const float* field, float x) {
    // The search steps by whole segments, so `field` must point into the first one, and the values
    // must not decrease. For parameters 0.2, 0.5 and 1, x = 0.3 finds index 1. The list must not
    // be empty, or the result would be -1.
    int i = LowerBound(x, field, segs.count, int(sizeof(CubicBezier)));
    return std::min(i, segs.count - 1);
}
float Clamp01(float v) { return v >= 0 ? (v <= 1 ? v : 1.0f) : 0.0f; }  // NaN gives 0

// The segment holding arc length s (clamped into the curve) and its length
// range; false without segments.
struct LengthSpan {
    int segment = 0;
    float s = 0, start = 0, end = 0;
};
bool SpanAtLength(cSpline& curve, float s, LengthSpan& at) {
    // Called before the count is tested because it builds the segments when the cache is empty.
    const float total = curve.TotalLength();
    if (!curve.SampledCurve.count) return false;
    at.s = s >= 0 ? (s <= total ? s : total) : 0.0f;
    at.segment = FirstAtLeast(curve.SampledCurve, &curve.SampledCurve[0].length, at.s);
    curve.LengthRange(at.segment, at.start, at.end);
    return true;
}
}  // namespace

// Uses the fraction of the segment's length directly as t, which is quick but approximate, as a
// Bezier does not advance evenly with t. With lengths 2, 5 and 10, s = 4 gives segment 1 and t =
// 2/3.
cSpline::Location cSpline::LocateByLength(float s) {
    LengthSpan at;
    if (!SpanAtLength(*this, s, at)) return {};
    return {at.segment, at.end > at.start ? Clamp01((at.s - at.start) / (at.end - at.start)) : 0.0f};
}

// Solves for the t at which the arc length from the segment's start reaches the remainder, so
// equal steps in s give evenly spaced points.
cSpline::Location cSpline::LocateByLengthExact(float s) {
    LengthSpan at;
    if (!SpanAtLength(*this, s, at)) return {};
    return {at.segment, ParameterAtLength(SampledCurve[at.segment].P(), at.s - at.start, kArcStep)};
}

// With parameters 0.2, 0.5 and 1, u = 0.35 lies halfway through segment 1 and gives t = 0.5.
cSpline::Location cSpline::LocateByParam(float u) {
    if (SampledCurve.count == 0 && Nodes.Count() > 0) RebuildSegments();
    if (!SampledCurve.count) return {};
    u = Clamp01(u);
    int i = FirstAtLeast(SampledCurve, &SampledCurve[0].param, u);
    float a, b;
    ParamRange(i, a, b);
    return {i, b > a ? Clamp01((u - a) / (b - a)) : 0.0f};
}

cVec3 cSpline::PointAt(const Location& at) {
    if (SampledCurve.count == 0 && Nodes.Count() > 0) RebuildSegments();
    if (at.segment < 0 || at.segment >= SampledCurve.count) return {0, 0, 0};
    return SampledCurve[at.segment].Eval(at.t);
}

// Gives the derivative by the whole curve's parameter, not by the segment's t. A segment spanning
// 0.2 to 0.5 has its derivative multiplied by 1 / 0.3, about 3.33.
cVec3 cSpline::TangentAt(const Location& at) {
    if (SampledCurve.count == 0 && Nodes.Count() > 0) RebuildSegments();
    if (at.segment < 0 || at.segment >= SampledCurve.count) return {0, 0, 0};
    float a, b;
    ParamRange(at.segment, a, b);
    cVec3 d = SampledCurve[at.segment].Derivative(at.t);
    // A segment of no length spans no parameter: its raw derivative.
    return b > a ? d * (1.0f / (b - a)) : d;
}

cVec3 cSpline::PointAtParam(float u) {
    if (SampledCurve.count == 0 && Nodes.Count() > 0) RebuildSegments();
    if (!SampledCurve.count) return {0, 0, 0};
    return PointAt(LocateByParam(u));
}

// ---- spline editing ----------------------------------------------------------------

void ApplyHandleConstraint(cSpline_Node& node, const cMat4& m) {
    const cColor blue(0, 0, 1, 1);
    cVec3 p = Apply(m, node.EP);
    widget_hooks::DrawColoredLine3D(p, Apply(m, node.CV0), blue);
    widget_hooks::DrawColoredLine3D(p, Apply(m, node.CV1), blue);
    // Turns the other handle to point directly away from the dragged one but keeps its own length:
    // with the point at the origin, a handle dragged to (2,0,0) puts one of length 3 at (-3,0,0).
    // A dragged handle lying on the point has no direction and changes nothing.
    auto opposite = [&](const cVec3& dragged, cVec3& other) {
        cVec3 d = dragged - node.EP;
        float len = d.Length();
        if (!(len > 0)) return;
        d = d * (1.0f / len);
        if (std::fabs(d.LengthSq() - 1) > 0.001f) return;
        other = node.EP - d * (node.EP - other).Length();
    };
    if (node.HandleCV1 != -1 && IsCaptureId(node.HandleCV1)) {
        opposite(node.CV1, node.CV0);
    } else if (node.HandleCV0 != -1 && IsCaptureId(node.HandleCV0)) {
        opposite(node.CV0, node.CV1);
    } else if (node.HandleEP != -1 && IsCaptureId(node.HandleEP)) {
        // The point's tool moves SavedEP, not EP, so the difference is the movement since the last
        // call. Both handles are shifted by it, and EP then catches up, so the same movement is
        // not added twice.
        cVec3 delta = node.SavedEP - node.EP;
        node.CV0 += delta;
        node.CV1 += delta;
        node.EP = node.SavedEP;
    }
}

void cSplineEditor::OnRender() {
    if (!spline) return;
    // The matrices are computed afresh, the constraints applied next and the segments rebuilt
    // last, so the dots show this frame's drag.
    const cMat4 m = TransformMatrix(spline->Transform), inv = Inverse(m);
    for (cSpline_Node* node : spline->Nodes.elements)
        if (node) SetNodeMatrices(*node, m, inv);
    for (cSpline_Node* node : spline->Nodes.elements)
        if (node) ApplyHandleConstraint(*node, m);
    spline->RebuildSegments();
    const float L = spline->TotalLength();
    // A curve of almost no length would make the step below huge or infinite, so nothing is drawn
    // for it.
    if (!(std::fabs(L) > 0.001f) || !std::isfinite(L)) return;
    cList<cVec3> dots;
    const float step = 1.0f / L;
    for (int k = 0; k < kMaxCurveDots; ++k) {
        float u = k * step;
        // The step of 1 / L puts dots about one unit apart: L = 10 gives 11 dots, from u = 0 to 1.
        // The margin above 1 keeps the end dot despite rounding, and LocateByParam clamps the
        // excess.
        if (!(u < 1.001f)) break;
        dots.Add(Apply(m, spline->PointAtParam(u)));
    }
    widget_hooks::DrawMarkers3D(dots.items, dots.count, 0.5f, cColor(1, 0, 0, 1));
}

void UpdateSplineEditor(cSpline& spline) {
    // Ids whose widget is no longer this spline's (the table was cleared) are forgotten.
    if (spline.EditingWidget != -1) {
        auto* editor = dynamic_cast<cSplineEditor*>(GetWidgetById(spline.EditingWidget));
        if (!editor || editor->spline != &spline) spline.EditingWidget = -1;
    }
    for (cSpline_Node* node : spline.Nodes.elements) {
        if (!node) continue;
        int* ids[3] = {&node->HandleCV0, &node->HandleEP, &node->HandleCV1};
        const cVec3* values[3] = {&node->CV0, &node->SavedEP, &node->CV1};
        for (int k = 0; k < 3; ++k) {
            cMoveTool* tool = NodeTool(*ids[k]);
            // Comparing addresses shows whether the tool still edits this very node, as an id
            // alone could by now name another node's tool.
            if (*ids[k] != -1 && (!tool || tool->position != values[k])) *ids[k] = -1;
        }
    }
    const bool editing = spline.Transform.ShowManipulator != 0;
    if (editing && spline.EditingWidget == -1) {
        auto* editor = new cSplineEditor(&spline);
        if (editor) spline.EditingWidget = AddWidget(editor, 0);
    } else if (!editing && spline.EditingWidget != -1) {
        RemoveWidgetById(spline.EditingWidget, true);
        spline.EditingWidget = -1;
    }
    for (cSpline_Node* node : spline.Nodes.elements) {
        if (!node) continue;
        if (editing && node->HandleEP == -1 && node->HandleCV0 == -1 && node->HandleCV1 == -1) {
            // Synchronised before the tools exist, so that the first drag of the point starts from
            // a difference of zero.
            node->SavedEP = node->EP;
            int* ids[3] = {&node->HandleCV0, &node->HandleEP, &node->HandleCV1};
            cVec3* values[3] = {&node->CV0, &node->SavedEP, &node->CV1};
            for (int k = 0; k < 3; ++k) {
                auto* tool = new cMoveTool(values[k]);
                *ids[k] = tool ? AddWidget(tool, 1) : -1;
            }
        } else if (!editing) {
            node->FreeResources();
        }
    }
    // Gives newly created handles their matrices at once, without waiting for the editor's
    // OnRender.
    const cMat4 m = TransformMatrix(spline.Transform), inv = Inverse(m);
    for (cSpline_Node* node : spline.Nodes.elements)
        if (node) SetNodeMatrices(*node, m, inv);
}

void SplineCenterTransform(cSpline& spline) {
    if (spline.Nodes.Count() == 0) return;
    const cMat4 m = TransformMatrix(spline.Transform);
    cBounds box = cBounds::Empty();
    for (cSpline_Node* node : spline.Nodes.elements)
        if (node) box.Extend(Apply(m, node->EP));
    // The transform is baked into the nodes and replaced by a plain translation to the box centre,
    // so the curve stays in place. Points at world x = 2 and 6 give c = 4 and node values -2 and
    // 2. Only the edit points count for the box, not the handles.
    const cVec3 c = (box.min + box.max) * 0.5f;
    spline.Transform.Scale = cVec3(1, 1, 1);
    spline.Transform.Rotate = cAngles(0, 0, 0);
    spline.Transform.Translate = c;
    for (cSpline_Node* node : spline.Nodes.elements) {
        if (!node) continue;
        node->CV0 = Apply(m, node->CV0) - c;
        node->EP = Apply(m, node->EP) - c;
        node->CV1 = Apply(m, node->CV1) - c;
        node->SavedEP = node->EP;
    }
    // The cached segments still hold the old coordinates; emptying the list makes the next query
    // rebuild them.
    spline.SampledCurve.Reset();
    spline.SampleBounds.SetEmpty();
}

void SplineSetAdaptiveSampled(cSpline& spline) {
    float e = spline.SetAdaptiveSampledMaxErrSq;
    // Written as a negated comparison so that NaN also falls back to the minimum, along with zero
    // and negative values.
    if (!(e > 0.001f)) e = 0.001f;
    char text[160];
    std::snprintf(text, sizeof text, "Are you sure you want to set adaptive sampled spline with error %.2f ?", e);
    if (!AskYesNo("Confirm Set Adaptive Sampled", text)) return;
    if (spline.SampledCurve.count == 0) spline.RebuildSegments();
    if (spline.Nodes.Count() < 2) return;

    cList<Span> spans;
    for (const CubicBezier& seg : spline.SampledCurve) Subdivide(seg.P(), e, 0, spans);
    if (!spans.count) return;
    const int m = spans.count;
    cList<cSpline_Node*> fresh;
    // m spans need m + 1 nodes. An inner node takes its incoming handle from the span before it
    // and its outgoing handle from the span after it; the two end nodes lack one of these and
    // mirror the handle they have.
    for (int k = 0; k <= m; ++k) {
        cVec3 in, point, out;
        if (k == 0) {
            point = spans[0].p[0], out = spans[0].p[1];
            in = point + (point - out);
        } else if (k == m) {
            in = spans[m - 1].p[2], point = spans[m - 1].p[3];
            out = point + (point - in);
        } else {
            in = spans[k - 1].p[2], point = spans[k - 1].p[3], out = spans[k].p[1];
        }
        fresh.Add(NewNode(in, point, out));
    }
    ReplaceNodes(spline, fresh);
}

void SplineSetUniformSampled(cSpline& spline) {
    int n = std::max(spline.SetUniformSampledNodeCount, 3);
    char text[160];
    std::snprintf(text, sizeof text, "Are you sure you want to set uniform sampled spline with %d nodes ?", n);
    if (!AskYesNo("Confirm Set Uniform Sampled", text)) return;
    if (spline.SampledCurve.count == 0) spline.RebuildSegments();
    if (spline.Nodes.Count() < 2) return;

    const float L = spline.TotalLength();
    // A closed spline has as many segments as nodes, an open one has one fewer. For L = 12 and n =
    // 4, the open nodes lie at 0, 4, 8 and 12, the closed ones at 0, 3, 6 and 9.
    const int p = spline.Closed ? n : n - 1;
    const float step = L / p, du = 1.0f / p;
    cList<cSpline_Node*> fresh;
    for (int k = 0; k < n; ++k) {
        cSpline::Location at = spline.LocateByLengthExact(k * step);
        // A cubic Bezier's end derivative is three times its handle offset. TangentAt is per unit
        // of the whole parameter and each new segment covers du of it, hence the factor du / 3.
        cVec3 point = spline.PointAt(at), d = spline.TangentAt(at) * (du / 3);
        cSpline_Node* node = NewNode(point - d, point, point + d);
        if (!node) break;
        fresh.Add(node);
    }
    ReplaceNodes(spline, fresh);
}

// ---- hooks -------------------------------------------------------------------------

namespace {

void HookDestroyManipulator(int kind, void* widget) {
    if (!widget) return;
    // The concrete type must be restored from the void pointer before it converts to the widget
    // base, so `kind` has to match the object. Unknown kinds are ignored.
    switch (kind) {
    case class_hooks::kScaleManipulator: RemoveWidget(static_cast<cScaleTool*>(widget), true); break;
    case class_hooks::kRotateManipulator: RemoveWidget(static_cast<cRotateTool*>(widget), true); break;
    case class_hooks::kMoveManipulator: RemoveWidget(static_cast<cMoveTool*>(widget), true); break;
    default: break;
    }
}

void HookSplineCommand(cSpline* spline, int command) {
    if (!spline) return;
    switch (command) {
    case class_hooks::kCenterTransform: SplineCenterTransform(*spline); break;
    case class_hooks::kSetUniformSampled: SplineSetUniformSampled(*spline); break;
    case class_hooks::kSetAdaptiveSampled: SplineSetAdaptiveSampled(*spline); break;
    default: break;
    }
}

void HookUpdateTransform(cTransform* t) {
    if (t) UpdateTransformManipulators(*t);
}

void HookUpdateSpline(cSpline* s) {
    if (s) UpdateSplineEditor(*s);
}

}  // namespace

// Sets these four slots and leaves the other entries of the shared table as they are.
void InstallRecordEditorHooks() {
    class_hooks::Table& t = class_hooks::Get();
    t.destroyManipulator = HookDestroyManipulator;
    t.splineCommand = HookSplineCommand;
    t.updateTransform = HookUpdateTransform;
    t.updateSpline = HookUpdateSpline;
}

}  // namespace comms
