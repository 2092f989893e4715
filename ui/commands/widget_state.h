#pragma once
// Draw callbacks (event 15: they run every frame the widget is drawn and show
// the live state on the current widget) and action callbacks (they change the
// live state) of the general panels and menus, with the small computations
// the commands share. Main thread only.

#include <cstdint>

namespace ui {

class BaseWidget;

// ---- list choosers: the chosen index is -2 while the chooser runs
int& ChooserChoice();
bool ChooserRowDraw();
bool ChooserPick(int index);
bool ChooserDone();
// Ends the modal dialog that holds the popup list with answer 1.
bool PopupRowClose();

// ---- the "GridNavy" value panel
bool GridNavyHeight();
bool GridNavyPlace(BaseWidget* anchor);
// A field's icon is hot while the pointer is over the 32-pixel square at
// the offset, less than 32 pixels below the field's top.
bool FieldIconHot(int offset);
bool FieldIconHotAt(const BaseWidget& field, int offset, float pointerX, float pointerY);

// ---- sizes following other widgets
bool FitWidthToWidget(BaseWidget* other, int extra);
bool PushWidthToWidget(BaseWidget* other, int extra);
bool PushHeightToWidget(BaseWidget* other, int a);
bool SectionHeaderWidth();

// ---- menus and option bars
bool CycleFreezeView();
bool CycleIconicUI();
// Goes up when the panels must be laid out again.
extern int PanelLayoutChangeCount;
bool SetIconSize(int kind, int size);
bool FarPlaneDraw();
bool ToggleRadiusVariation();
bool ToggleDepthVariation();
bool ToggleByteFlag(bool* flag);
// Flips the pen's live channel switch (0..3) and saves the material
// library; handled.
bool ToggleChannel(int channel);
bool TwoColourHover(uint32_t hoverColour, uint32_t normalColour);
bool SwapColors();
bool NoColourCheck();
bool ToggleUseColour();
// The lock-scale state, 0 or 1.
extern int LockScaleState;
bool CycleLockScale();
bool MaterialSelectedCheck();
// The check follows the pointer; it stays while the button is held on it.
bool EditCurvesCheck();
// 0 raises the colour pick, 1 the second pick, 2 the layer pick (pick kind
// 2); 3 sets the pick kind 3.
extern int PickKind;
bool PickModeButton(int which);
// The "CONDITIONS" panel's switch.
extern bool ConditionsOn;
bool ToggleConditions();
// The icon button of the tool option bar last clicked (-1 none).
extern int HoveredButtonIndex;
bool SetHoveredButton(int index);
bool ButtonHot(int index);
// The mask clips of the material panel are drawn (with ExtrudeMaskBothSides
// the choice 0..3 of the "Mask_clips_drawing" group).
extern bool MaskClipsDrawing;
bool StencilChoiceDraw();
bool StencilChoicePick();
bool OpacityChoice();
bool OpacityListDraw();
bool MoreLessDraw();
// Asks the library of kind (paint/libraries/pen_libraries.h) to delete the item.
bool DeleteLibraryItem(int item, int kind);
// The palette's selected entry, -1 for none.
extern int SelectedPaletteEntry;
bool ResetPaletteSelection();
// After a grid item's own switch: a full surface refresh of the volumes.
bool GridChanged();
// The span (left and right x) of the pressure-by-colour slider.
extern float PressureColorSpan[2];
bool PressureColorSpanDraw();
// Keeps the widget's bottom the margin above the bottom of the dock area.
bool SnapToBottom(int margin);
// The start page's header is shown only on an empty start page, while its
// auto-hide flag is set (the scene reset sets it again).
extern int CurrentStartPage;
extern bool StartHeaderAutoHide;
bool PageStartHeader();
// The choices of the start page: the hovered one becomes current.
extern int CurrentStartChoice;
bool StartChoiceCheck(int choice);
bool StartChoiceHover(int choice);

// ---- the message box's fade: its alpha at `now` for a message posted at
// `postedAt` (ms; -1: none posted); -1 when it is hidden.
int NotificationAlpha(int64_t postedAt, int64_t now);

// ---- shared computations
void SwapFloats(float& a, float& b);
void SwapColors16(float a[4], float b[4]);
int NameHash(const char* text);
bool IsNearZero(float x);
void Clamp01(float& x);
void AdjustLightAmbient(float delta);
void ResetAllLibrarySelections();
void ClearRecentList();
// A face of the paint model has a texel patch.
bool AnyFaceHasPatch();
// The current room, 5 in place of 4 while the current volume is in surface
// mode.
int RoomKind();
// The last hovered visible "$" command widget below root, depth first.
BaseWidget* FindHoveredCommandWidget(BaseWidget* root);
// The widget and all its parents are visible.
bool IsWidgetShown(const BaseWidget* widget);
// The picture size of a hint as the tools give it; 390 x 96 when none does.
void GetHintImageSize(const char* hint, int* width, int* height);
void NoOperation();
void DebugTrace(const char* message);

}  // namespace ui
