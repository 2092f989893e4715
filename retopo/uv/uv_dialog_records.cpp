/*
 * Registers the members of the three dialog records and converts between texture sizes and entries
 * of the size list. Entry i stands for 64 << i in the list, in UVTextureSizeIndex and in
 * UVTextureSizeOfIndex, so the three must change together. The last two functions each hand out
 * one record that keeps its values between calls.
 */
#include "retopo/uv/uv_dialog_records.h"

#include <algorithm>

#include "ClassEngine/slider_range.h"

namespace retopo {
namespace {

constexpr const char* kSizeList = "UVTEXTURE_SIZE_ENUM";
FloatSliderRange g_angleRange{0.0f, 180.0f, 60.0f, 1.0f, 0};
FloatSliderRange g_boundRange{0.0f, 1.0f, 0.0f, 1.0f, 0};

}  // namespace

QUIL_MEMBERS(UV_set_params)
QUIL_MEMBER(_str, UV_SetName);
QUIL_INDEX_MEMBER(TEXTURE_SIZE_X, kSizeList);
QUIL_INDEX_MEMBER(TEXTURE_SIZE_Y, kSizeList);
QUIL_MEMBERS_END

QUIL_MEMBERS(EnterAngle)
AddMember<CtrlFSlider>(&CreaseAngle, "CreaseAngle", "float", sizeof(float), &g_angleRange);
QUIL_MEMBER(_bool, OnlyCurrentGroup);
QUIL_MEMBER(_bool, OnlyCurrentUVSet);
QUIL_MEMBERS_END

QUIL_MEMBERS(AskRect)
QUIL_DELIMITER("2");
AddMember<CtrlFSlider>(&MinU, "MinU", "float", sizeof(float), &g_boundRange);
AddMember<CtrlFSlider>(&MaxU, "MaxU", "float", sizeof(float), &g_boundRange);
QUIL_DELIMITER("2");
AddMember<CtrlFSlider>(&MinV, "MinV", "float", sizeof(float), &g_boundRange);
AddMember<CtrlFSlider>(&MaxV, "MaxV", "float", sizeof(float), &g_boundRange);
QUIL_MEMBERS_END

void FillUVTextureSizeList() {
    Enumerator* list = EnumeratorRegistry::GetOrCreate(kSizeList);
    // Emptied first, so that a repeated call does not double the entries.
    list->Clear();
    static const char* const kNames[kUVTextureSizeCount] = {"64", "128", "256", "512", "1024", "2048", "4096", "8192"};
    for (int i = 0; i < kUVTextureSizeCount; ++i) list->Add(kNames[i], i);
}

int UVTextureSizeIndex(int size) {
    if (size <= 0) return 5;
    int k = 0;
    while (k < kUVTextureSizeCount - 1 && (64 << k) < size) ++k;
    return k;
}

// Index -3 gives 64 and index 12 gives 8192.
int UVTextureSizeOfIndex(int index) { return 64 << std::clamp(index, 0, kUVTextureSizeCount - 1); }

EnterAngle& SharpEdgeAngleParams() {
    static EnterAngle params;
    return params;
}

AskRect& UVRectParams() {
    static AskRect params;
    return params;
}

}  // namespace retopo
