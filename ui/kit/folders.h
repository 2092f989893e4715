#pragma once
// Containers that structure panels: the folder, a caption that opens and
// closes the group of widgets under it and pushes the widgets below it; the
// plain panel painted with a four-corner gradient; the property pop-up of a
// widget (BaseWidget::AddPropertyPanel, AddPropertyButton). Main thread only.

#include "ui/kit/text_widgets.h"

namespace ui {

class WidgetsFolder : public TextWidget {
    QUIL_WIDGET_CLASS(WidgetsFolder)

public:
    WidgetsFolder();
    ~WidgetsFolder() override;
    void Reset() override;
    uint32_t GetWidgetTypeId() const override { return kTypeWidgetsFolder; }

    void SetOpen(bool open);
    // The height of the caption row; the folder's height at the first paint
    // or toggle when 0.
    float& ClosedHeight() { return TextBoxHeight; }

    // The widget whose other children move when the folder opens or closes;
    // null = the folder's parent.
    BaseWidget* Container = nullptr;
    bool Open = false;
    // Opening and closing leave the siblings and the container alone.
    bool FixedSiblings = false;
    int Unused = 0;
    int InnerMargin = 4;

    bool Paint();
    bool Toggle();
};

class PanelWidget : public BaseWidget {
    QUIL_WIDGET_CLASS(PanelWidget)

public:
    PanelWidget();
    void Reset() override;
    std::string GetWidgetClassName() const override { return "PlaneWidget"; }
    uint32_t GetWidgetTypeId() const override { return kTypePanelWidget; }

    // Paints inside the current batch instead of flushing around itself.
    bool KeepState = false;
    // Top-left, top-right, bottom-left, bottom-right.
    uint32_t Corners[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

    bool Paint();
};

}  // namespace ui
