/*
 * Registers the fields of the spline-point table and highlights the row of the current point.
 * OnMemberWidget hooks PaintRow onto a text widget's paint event, and PaintRow then compares the
 * row's knot with the set's current point at each paint and recolours the widget. The member
 * tables at the end place a line of captions above the array of rows.
 */
#include "voxel/settings/curve_element.h"

#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/curve_records.h"
#include "voxel/extensions/curve_set.h"

namespace voxel {

void CurvElement::OnMemberWidget(void*, void* b) {
    // The pointer must have been a ui::BaseWidget* before it became void*, because static_cast
    // cannot check that; other widget kinds fail the dynamic_cast and get no callback.
    auto* text = dynamic_cast<ui::TextWidget*>(static_cast<ui::BaseWidget*>(b));
    if (text) text->SetCallback(ui::kEventPaint, new ui::wpcallback<CurvElement>(this, &CurvElement::PaintRow));
}

bool CurvElement::PaintRow() {
    SplineCurve* curve = set ? set->Current() : nullptr;
    // Point() yields 0..65535, so -2 can never equal a real knot's point.
    const int point = curve && index >= 0 && index < curve->Knots.Count() ? curve->Knots[index].Point() : -2;
    selected = set && point == set->currentPoint;
    if (auto* text = dynamic_cast<ui::TextWidget*>(ui::GetCurrentWidget())) {
        text->OwnColour2 = true;
        text->TextColour = uint32_t(selected ? ui::opt::FontHighlightColor1 : ui::opt::FontColor1);
    }
    return false;
}

}  // namespace voxel

namespace {

// A static, unsaved layout entry.
void Layout(BaseClass* owner, const char* name) {
    PendingFlags().Clear();
    SetPendingStatic();
    SetPendingNoSave();
    ::RegisterMember<Delimiter>(owner, &GlobalDelimiter(), name);
    // Cleared again so that the static and no-save marks do not carry over to the next member
    // registered.
    PendingFlags().Clear();
}

}  // namespace

// Registration order is column order: label, x, y, z, radius and sharp must stay in step with the
// captions in SplContainer.
QUIL_MEMBERS(voxel::CurvElement)
Layout(this, "2444416");
::RegisterMember<_str>(this, &label, "!");
AddMember<_float>(&pos.x, "", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&pos.y, "", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&pos.z, "", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&Radius, "", MemberTypeName<float>(), sizeof(float));
AddMember<_bool>(&Sharp, "", MemberTypeName<bool>(), sizeof(bool));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::SplContainer)
Layout(this, "2444416");
for (const char* caption : {"N", "X", "Y", "Z", "Radius", "Sharp"}) Layout(this, caption);
AddObjectMember(spl, "spl");
QUIL_MEMBERS_END
