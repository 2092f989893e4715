#pragma once
// The interface basics ("ui2.xml", or "ui.xml" when the first lists no
// icons): the dock gap, two look switches and the icon and tooltip picture of
// each tool or command, looked up by identifier. Main thread only.

#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui {

// One tool or command with its pictures.
class IconicText : public BaseClass {
    QUIL_REFLECTED(IconicText)

public:
    IconicText();
    _str ID;        // the tool or command identifier (a text key)
    _str ToolName;  // the display name; the localized ID when empty
    _str Texture;   // picture file under "textures/icons64/" and "textures/tooltips/"; "-1" none
    int IconTexture = -1;
    int TooltipTexture = -1;
};

// The record over the global variables DockSpaceDist, SimpleButtons,
// IconSizeInToolset (ui/kit/docking.h) and the icon list.
class UI_basics : public BaseClass {
    QUIL_REFLECTED(UI_basics)
};
UI_basics& InterfaceBasics();
ClassArray<IconicText>& InterfaceIcons();

// Reads the interface basics and loads the pictures of the icon list; a
// dock gap outside 1..10 becomes 5.
void LoadInterfaceIcons();
// The entry of an identifier, made (without pictures) when the list has none.
IconicText* GetIconicText(const char* id);
// The entry of an identifier, null when the list has none.
IconicText* FindIconicText(const char* id);

}  // namespace ui
