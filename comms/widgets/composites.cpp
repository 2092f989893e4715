/*
 * Builds compound fields out of simple edits, sliders and buttons. Each constructor creates the
 * parts, binds them straight to the caller's variables and hands them to AddChild, so those
 * variables must outlive the composite. Measure places the parts relative to the composite's own
 * anchor and joins their rectangles into bounds; UpdateLayout repeats this before the base layout,
 * so a moved anchor carries the parts along. The file-name panel adds behaviour of its own: its
 * button opens a file dialog and a changed name is reported to the parent.
 */
#include "comms/widgets/composites.h"

#include <strings.h>

#include <cstring>

#include "comms/core/cio.h"
#include "comms/widgets/control_util.h"

namespace comms {

namespace {

// Sets no anchor: the composites take no position when built, so the owner has to set one before
// measuring.
void InitComposite(cWnd* w, cWnd* parent, bool visible, bool enabled) {
    w->parent = parent;
    w->theme = parent ? parent->GetTheme() : nullptr;
    w->visible = visible;
    w->enabled = enabled;
}

// One numeric edit box and the gap to the next.
float BoxStep(const cWnd* w) {
    // With a narrow width of 50, padding 3 and gap 6 the step is 50 + 6 + 6 = 62, so component 2
    // starts 124 from the first.
    return ThemeValue(w, kMetricEditNarrowWidth) + 2 * ThemeValue(w, kMetricEditPadding) +
           ThemeValue(w, kMetricFieldGap);
}

// Replaces the placeholder position given at construction and measures at once, so that the caller
// can read the child's GetControlRect right afterwards.
void Place(cWnd* child, float x, float y, int align) {
    child->anchorX = x;
    child->anchorY = y;
    child->anchorCode = align;
    child->Measure();
}

// An empty rectangle drops out instead of stretching the result.
cBounds2 UnionOf(const cBounds2& a, const cBounds2& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return cBounds2::Union(a, b);
}

}  // namespace

// ---- vector edit --------------------------------------------------------------

void cEditVec::Init(cWnd* p, int dim, bool vis, bool en) {
    InitComposite(this, p, vis, en);
    // Anything below 3 becomes 2 and anything above 4 becomes 4, so components must point at no
    // fewer than 2 consecutive values, even for a dim of 1.
    dimension = dim < 3 ? 2 : (dim > 4 ? 4 : dim);
}

cEditVec::cEditVec(int dim, cWnd* p, int* components, const char* caption, bool vis, bool en) {
    Init(p, dim, vis, en);
    for (int k = 0; k < dimension; ++k)
        AddChild(new cEdit(p, components + k, k == 0 ? caption : nullptr, 0, 0, -1, vis, en));
}

cEditVec::cEditVec(int dim, cWnd* p, float* components, const char* caption, bool vis, bool en) {
    Init(p, dim, vis, en);
    for (int k = 0; k < dimension; ++k)
        AddChild(new cEdit(p, components + k, k == 0 ? caption : nullptr, 0, 0, -1, vis, en));
}

void cEditVec::Measure() {
    const float step = BoxStep(this);
    for (int k = 0; k < children.count; ++k) Place(children[k], anchorX + k * step, anchorY, anchorCode);
    // The edits stand in one row in component order, so the first and last rectangles span those
    // between them.
    bounds = children.count ? UnionOf(children[0]->GetControlRect(), children[children.count - 1]->GetControlRect())
                            : EmptyRect();
}

void cEditVec::UpdateLayout() {
    if (ChildAreaEmpty(parent)) return;
    Measure();
    cWnd::UpdateLayout();
}

// ---- edit-slider --------------------------------------------------------------

cEditSlider::cEditSlider(cWnd* p, float* value, float* min, float* max, const char* caption, bool vis, bool en) {
    InitComposite(this, p, vis, en);
    edit = new cEdit(p, value, caption, 0, 0, -1, vis, en);
    edit->SetFloatLimits(min, max);
    AddChild(edit);
    // Edit and slider share one value and one pair of limits, so a change made in either is a
    // change to the same variable.
    slider = new cSlider(p, value, min, max, nullptr, 0, 0, -1, vis, en);
    slider->besideEdit = true;
    AddChild(slider);
}

cEditSlider::cEditSlider(cWnd* p, int* value, int* min, int* max, const char* caption, bool vis, bool en) {
    InitComposite(this, p, vis, en);
    edit = new cEdit(p, value, caption, 0, 0, -1, vis, en);
    edit->SetIntLimits(min, max);
    AddChild(edit);
    slider = new cSlider(p, value, min, max, nullptr, 0, 0, -1, vis, en);
    slider->besideEdit = true;
    AddChild(slider);
}

void cEditSlider::Measure() {
    // The slider is measured first because its height sets the edit's position. With a slider 30
    // high and an edit 20 high, the edit moves by -15 + 10 = -5, which puts the two centres level
    // when both hang from their top edge.
    Place(slider, anchorX + BoxStep(this), anchorY, anchorCode);
    const cBounds2 r = slider->GetControlRect();
    const float h = r.IsEmpty() ? 0 : r.Height();
    Place(edit, anchorX, anchorY - h / 2 + ThemeValue(this, kMetricEditHeight) / 2, anchorCode);
    bounds = UnionOf(r, edit->GetControlRect());
}

void cEditSlider::UpdateLayout() {
    if (ChildAreaEmpty(parent)) return;
    Measure();
    cWnd::UpdateLayout();
}

// ---- ranged slider ------------------------------------------------------------

cSliderRanged::cSliderRanged(cWnd* p, float* value, float* min, float* max, const char* caption, bool vis,
                             bool en) {
    InitComposite(this, p, vis, en);
    valueEdit = new cEdit(p, value, caption, 0, 0, -1, vis, en);
    valueEdit->SetFloatLimits(min, max);
    minEdit = new cEdit(p, min, nullptr, 0, 0, -1, vis, en);
    maxEdit = new cEdit(p, max, nullptr, 0, 0, -1, vis, en);
    slider = new cSlider(p, value, min, max, nullptr, 0, 0, -1, vis, en);
    Link();
}

cSliderRanged::cSliderRanged(cWnd* p, int* value, int* min, int* max, const char* caption, bool vis, bool en) {
    InitComposite(this, p, vis, en);
    valueEdit = new cEdit(p, value, caption, 0, 0, -1, vis, en);
    valueEdit->SetIntLimits(min, max);
    minEdit = new cEdit(p, min, nullptr, 0, 0, -1, vis, en);
    maxEdit = new cEdit(p, max, nullptr, 0, 0, -1, vis, en);
    slider = new cSlider(p, value, min, max, nullptr, 0, 0, -1, vis, en);
    Link();
}

void cSliderRanged::Link() {
    AddChild(valueEdit);
    AddChild(minEdit);
    AddChild(maxEdit);
    AddChild(slider);
    // The two limit boxes learn of each other here, so both must exist before Link is called.
    minEdit->upperPartner = maxEdit;
    maxEdit->lowerPartner = minEdit;
}

// Puts the value box at the left, and the minimum and maximum boxes flush with the slider's right
// end. With S 200, B 40, I 3 and G 6 a box is 46 wide: the maximum starts at 154 and the minimum
// at 200 - 92 - 6 = 102, ending 6 before it. The maximum is measured first because its width
// places the minimum.
void cSliderRanged::Measure() {
    const float S = ThemeValue(this, kMetricSliderWidth);
    const float B = ThemeValue(this, kMetricEditNarrowWidth);
    const float I = ThemeValue(this, kMetricEditPadding);
    const float G = ThemeValue(this, kMetricFieldGap);
    const float R = ThemeValue(this, kMetricRowSpacing);
    Place(valueEdit, anchorX, anchorY, anchorCode);
    const cBounds2 r0 = valueEdit->GetControlRect();
    Place(maxEdit, anchorX + S - (2 * I + B), anchorY, anchorCode);
    const cBounds2 r2 = maxEdit->GetControlRect();
    Place(minEdit, anchorX + S - 2 * (r2.IsEmpty() ? 0 : r2.Width()) - G, anchorY, anchorCode);
    Place(slider, anchorX, anchorY - ((r0.IsEmpty() ? 0 : r0.Height()) + R), anchorCode);
    // The minimum and maximum boxes lie in the value box's row and within the slider's width, so
    // these two rectangles cover them too.
    bounds = UnionOf(r0, slider->GetControlRect());
}

void cSliderRanged::UpdateLayout() {
    if (ChildAreaEmpty(parent)) return;
    Measure();
    cWnd::UpdateLayout();
}

// ---- file-name panel ----------------------------------------------------------

cFilePn::cFilePn(cWnd* p, cStr* name, const char* caption, bool vis, bool en) {
    InitComposite(this, p, vis, en);
    boundName = name;
    edit = new cEdit(p, name, caption, 0, 0, -1, vis, en);
    // The name changes through the dialog, not by typing.
    edit->readOnly = true;
    AddChild(edit);
    button = new cButton(p, "...", 0, 0, -1, vis, en);
    button->compact = true;
    // Routes the button's press to OnChildChanged here rather than to the form.
    button->listener = this;
    AddChild(button);
}

void cFilePn::Measure() {
    Place(edit, anchorX, anchorY, anchorCode);
    const float bx = anchorX + 2 * ThemeValue(this, kMetricEditPadding) + ThemeValue(this, kMetricEditWidth) +
                     ThemeValue(this, kMetricFileButtonGap);
    // Shifts the button by half the height difference to centre it on the edit: 24 against 20
    // gives 2.
    const float by = anchorY + (ThemeValue(this, kMetricToolButtonY) - ThemeValue(this, kMetricEditHeight)) / 2;
    Place(button, bx, by, anchorCode);
    bounds = UnionOf(edit->GetControlRect(), button->GetControlRect());
}

void cFilePn::UpdateLayout() {
    if (ChildAreaEmpty(parent)) return;
    Measure();
    cWnd::UpdateLayout();
}

void cFilePn::OnChildChanged(int, int change, const void*, const void*) {
    if (change == kChangePressed) Browse();
}

// Returns true only if the name really changed. Cancelling, or picking the same file again, leaves
// the text equal to the copy taken first, so nothing is reported.
bool cFilePn::Browse() {
    if (!boundName) return false;
    const cStr before = *boundName;
    const bool hasName = !boundName->IsEmpty();
    cStr chosen;
    bool picked = false;
    // The media kinds share one preset folder; their own extension
    // preselects the file itself.
    auto media = [&](const char* ownExtension, void (*setFile)(const char*), bool (*browse)(cStr&)) {
        if (hasName) {
            const cStr ext = boundName->GetExtension();
            // The comparison ignores case. A name with another extension still opens the dialog in
            // its folder, but selects no file.
            if (strcasecmp(ext.text, ownExtension) == 0) setFile(boundName->text);
            else cIO::SetLastMediaFolder(boundName->GetFolder().text);
        }
        picked = browse(chosen);
        // The preset is shared through cIO, so it is cleared after the dialog, whether or not a
        // file was picked, to keep it from showing up in the next one.
        setFile("");
    };
    auto plain = [&](void (*setFile)(const char*), bool (*browse)(cStr&)) {
        if (hasName) setFile(boundName->text);
        picked = browse(chosen);
        setFile("");
    };
    switch (fileType) {
    case kFileImage: plain(cIO::SetLastImageFile, cIO::BrowseImageFile); break;
    case kFileModel: media("cModel", cIO::SetLastModelFile, cIO::BrowseModelFile); break;
    case kFileAnim: media("cAnim", cIO::SetLastAnimFile, cIO::BrowseAnimFile); break;
    case kFileCamera: media("cCamera", cIO::SetLastCameraFile, cIO::BrowseCameraFile); break;
    case kFileBsp: media("cBsp", cIO::SetLastBspFile, cIO::BrowseBspFile); break;
    case kFileSound: plain(cIO::SetLastSoundFile, cIO::BrowseSoundFile); break;
    case kFileXml: plain(cIO::SetLastXmlFile, cIO::BrowseXmlFile); break;
    default: return false;
    }
    if (picked) *boundName = chosen;
    if (std::strcmp(before.text, boundName->text) == 0) return false;
    // Both texts are passed as pointers, and the old one belongs to a local copy, so the parent
    // must copy it to keep it.
    if (parent) parent->OnChildChanged(WidgetId(this), kChangeFileName, before.text, boundName->text);
    return true;
}

}  // namespace comms
