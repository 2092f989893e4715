#pragma once
// The dock panels that show reflected records of the paint model as class
// panels: "MATERIALS" (its materials) and "SUBOBJECTS" (its sub-objects),
// rebuilt whole on every resize and after their lists change. Main thread
// only.

class BaseClass;

namespace ui {

class BaseWidget;
class FrameWidget;

// Creates or finds the dock panel `name`, puts a fresh content widget into
// it, binds its resize event to RebuildClassDockPanel and builds the class
// panel of `record` at once. Null when no panel can be made.
FrameWidget* BuildClassDockPanel(BaseClass* record, const char* name, const char* captionKey, float x, float y,
                                 float width, float height, int minWidth, int maxWidth, int minHeight, int maxHeight,
                                 int topMargin, int bottomMargin);
// The resize handler on the panel that receives the event: the class panel
// of the record built again into the content (nothing when the content is no
// longer a child of that panel). False.
bool RebuildClassDockPanel(BaseClass* record, BaseWidget* content, int topMargin, int bottomMargin);

// The main builder's step: "SUBOBJECTS" at (-134, 48 + 201), 134 x 164, and
// "MATERIALS" 16 pixels below it, as high as freeY minus its top but at least
// 64; each hidden unless the saved layout has a window for it.
void BuildSceneListPanels(float freeY);
// After the sub-object list changed (RebuildMaterialsPanel does the same for
// the materials): the options saved, the panel built again at its place.
void RebuildSubObjectsPanel();


}  // namespace ui
