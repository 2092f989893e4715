#pragma once
// The layer utilities' parameter records and dialogs: the depth clamp
// ("Clamp_layer_depth"), the spike removal ("Remove_spikes") and the channel
// copy between layers ("Copy_channels"). One instance of each lives for the
// run (scene/model/scene_globals.h), so a dialog offers the values entered last.

#include "ClassEngine/members.h"

namespace paint {

class DepthClamper : public BaseClass {
    QUIL_REFLECTED(DepthClamper)
    int LayerToClamp = 0;  // "M1LAYERS": 0 all layers, else one layer
    float MinDepth = -30.0f;
    float MaxDepth = 30.0f;
};

class RemoveSpikes : public BaseClass {
    QUIL_REFLECTED(RemoveSpikes)
    int LayerToCleanup = 0;  // "M1LAYERS"
    float MinDepthToCheck = 1.0f;
};

class ChannelsCopier : public BaseClass {
    QUIL_REFLECTED(ChannelsCopier)
    int SrcLayer = -1;    // "LRLIST": a list position; -1 the current layer
    int SrcChannel = 0;   // "CNLIST"
    int DstLayer = -1;    // "LRLIST"
    int DstChannel = 0;   // "CNLIST"
    int CopyMethod = 0;   // "CPMTH"
    float ModFactor = 1.0f;
};

// Each refills its lists from the application's layer list, brings the
// record's choices into range, shows the record with Ok and Cancel and, on
// Ok, runs the operation on the application's scene.
void RunClampLayerDepthDialog();
void RunRemoveSpikesDialog();
void RunCopyChannelsDialog();

// Refills "M1LAYERS" ("All_Layers", then every layer but layer 0, or every
// layer while a UV set is marked) and answers the layer id behind each entry
// (-1 for "All_Layers").
DynArray<int> RefillLayerChoices();

}  // namespace paint
