#pragma once
// What the frame step, the scene input widget, the cursor pick and the status
// line ask of the tool framework beyond the registry itself: the active
// tool's answers that take more than one of its hooks, the tool switch by
// name, the panels the switch fills and the framework's shared input
// handling.

#include <string>

#include "comms/core/math.h"
#include "scene/picks/tool_input.h"

namespace paint {

// A query of the active tool.
bool ActiveToolQuery(scene::ToolQuery query);
// Hands an event to the active tool's hook; true when consumed.
bool ActiveToolInput(scene::ToolInput event);
// Offers an event to a pending point pick (left press only) and then to the
// tools that take input in the background, in registry order; true at the
// first that takes it.
bool OfferInputToBackground(scene::ToolInput event);

// The name of the tool a command asked to activate (null for none); entering
// a tool by that name reaches that very tool.
const char* RequestedToolName();
// Makes the named tool active, counts the activation and calls its enter hook.
void EnterToolByName(const char* name);
// Clears the pen panel and lets the active tool fill it.
void FillPenPanel();
// The pen panel's parts 0, 1, 3, 4 and 5: as the active tool uses them, or
// all enabled.
void SetPenPanelParts(bool all);
// Whether SetPenPanelParts enables that part: always with all, else part 4
// (the strips row) and part 5 (the materials row) as the active tool uses
// them, the others as it uses that pen channel.
bool PenPanelPartEnabled(int part, bool all);
// The centre of the scene focus box of the last tool switch; false before
// the first.
bool ToolBoxCentre(float out[3]);
// The active tool's status text for the status line.
std::string ToolStatusText();
// The active tool's four stroke switches: pattern in the cursor, pen
// preview, mask opacity in the cursor, depth profile in the cursor.
void ToolStrokeSwitches(bool out[4]);
// The active tool's three panel-shape answers: pen panel, menus, options.
void ToolPanelShapes(int out[3]);
// The pressure may change the radius: the radius variation switch is on and
// neither of the active tool's opt-outs refuses.
bool PressureChangesRadius();

// The stroke shapes' handling before the tool's hook (left double click,
// right press, left release, pointer move); true when a right press was
// taken by the spline.
bool PrepareToolInput(scene::ToolInput event);
// The stroke shapes' handling of a left press the active tool did not take.
bool LeftDownFallback();

// Lets every registered tool prepare for the exit (its OnExit), in registry
// order; the exit prompt calls it once the user asks to leave.
void ToolsOnAppExit();
// Ends a running stroke before an area operation takes the pen: the stroke's
// changes become its undo step and the next dab starts a new path.
void EndToolStroke();

}  // namespace paint
