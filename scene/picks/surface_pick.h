#pragma once
// The record of a pick on the surface of the paint model. The scene keeps the
// current one (PaintScene::PenHit), which the cursor pick of every frame
// updates and the paint tools, the stroke engine and the cursor drawing read.

#include <cstdint>

#include "comms/core/math.h"

namespace scene {

struct SurfacePick {
    comms::cVec3 Point;         // hit position (display units: model coordinates times DisplayScale)
    float Cursor[2] = {0, 0};   // pointer position of the pick, view pixels, y from the bottom
    float U = 0.0f;             // texture coordinate of the hit (not written by the cursor pick)
    float V = 0.0f;
    int Face = -1;              // hit face, -1 none
    uint8_t Hit = 0;            // the point is valid
    uint8_t TextureHit = 0;     // the hit was found in texture space
    uint8_t Hold = 0;           // set by tools, cleared by a surface hit: no stroke-plane point while set
    uint8_t OnPlane = 0;        // the point lies on the stroke plane, not on the surface
    float TextureView[4] = {0, 0, 0, 0};  // x, y, width, height of the 2D texture view (view pixels)
    int Counter = 0;            // reset by every pick
    void* Object = nullptr;     // when set, an object that answers the pick instead of the model

    SurfacePick() : Point(0.0f, 0.0f, 0.0f) {}
};

// An object that answers the pointer pick in place of the model: set as
// SurfacePick::Object, it is asked with the record holding the pointer point
// (x, y, 0); it answers true when it refuses the pick (the record then holds
// no hit), false when the pick stands.
class PickOverride {
public:
    virtual ~PickOverride() = default;
    virtual bool AnswerPick(SurfacePick& record) = 0;
};
// The pick query of SurfacePick::Object (a PickOverride); false without one
// (scene/picks/cursor_pick.cpp).
bool ObjectPick(void* object, SurfacePick& record);

}  // namespace scene
