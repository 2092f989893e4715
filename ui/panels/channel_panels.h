#pragma once
// How each paint channel (0 depth, 1 colour, 3 specular) is painted: the
// usage pop-up under the pen bar's channel switch (BuildChannelPopup,
// ui/panels/panels.h) and the channel's dock panel, "DepthChannel",
// "ColorChannel" or "SpecularChannel": the channel's pen sliders in percent,
// its option (additive depth, the colour choice), the disable, blank, open
// and texture buttons; the colour dock also holds the two colour swatches
// and a grid of the palette. Main thread only.

namespace ui {

class BaseWidget;

// The dock panel's name of a channel; "" for other indices.
const char* ChannelPanelName(int channel);
// Per-frame callback of a channel's dock panel: builds its content again
// when the content width (at most 300), the height, the palette's length or
// the room changed, or when the panel has no live child. False.
bool UpdateChannelPanel(int channel, BaseWidget* panel, int shader);
// The layout key of a channel dock: the wrap-around sum of the four.
int ChannelPanelHash(float contentWidth, float height, int paletteCount, int room);
// Creates the channel's dock panel (200 x 120) when it does not exist and
// registers it as panel number 6, 7 or 8; the panel, or null.
BaseWidget* OpenChannelPanel(int channel);

}  // namespace ui
