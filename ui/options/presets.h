#pragma once
// Pen presets: a snapshot of the painting and sculpting state that the
// presets panel applies again (the active tool with its mode and settings,
// the pen values, colours, pen shape or random pens, strip, material,
// fill pattern and the edit-mode block), the switches that decide which
// groups a preset restores, the quick-access items, and the manager that
// keeps the preset list and the quick-access items in "Presets.xml".
// Tool presets are pen presets kept per tool under "ToolsPresets/Tools/".
//
// Main thread only.

#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "paint/pens/spline_points.h"

namespace ui {

// Which groups of a preset are restored when it is applied.
class PresetsSettings : public BaseClass {
    QUIL_REFLECTED(PresetsSettings)
    PresetsSettings();
    void ResetMembers(void* obj) override;

    bool StoreCurrentTool = true;
    bool StoreEMode = true;
    bool StorePenShape = true;
    bool StorePenSettings = false;  // kept as read; applying does not consult it
    bool StoreStrip = true;
    bool StoreRadius = true;
    bool StoreDepth = true;
    bool StoreFocal = true;
    bool StoreSmooth = true;
    bool StoreColors = false;
    bool StoreOpacity = true;
    bool StoreSpecular = true;
    bool StoreSpeclOpacity = true;
    bool StoreMaterial = true;
    bool StoreFillPattern = true;
};

// One pen of a random-pen set, by the pen's reference name.
class OneRandomPen : public BaseClass {
    QUIL_REFLECTED(OneRandomPen)
    _str Name;
    int PreviewTexture = -1;  // not stored
};

class OnePreset : public BaseClass {
    QUIL_REFLECTED(OnePreset)
    OnePreset();

    _str Name;
    ClonesArray<OneRandomPen> RPens;
    PresetsSettings Sets;
    _str MtlPreviewTexture;
    _str PensFolder;
    _str StripsFolder;
    _str MtlsFolder;
    _str ShapeName;
    _str StripName;
    _str BrushSettings;
    _str ToolName;
    _str SubTool;
    _str ToolParam;
    _str ToolParam2;
    int EModeHash = 0;
    int PenPressureType = 0;
    bool FlatternCurveChanged = false;
    _str FlatternCurve;
    bool RadiusCurveChanged = false;
    _str RadiusCurve;
    bool DepthCurveChanged = false;
    _str DepthCurve;
    bool OpacityCurveChanged = false;
    _str OpacityCurve;
    bool SpecCurveChanged = false;
    _str SpecCurve;
    bool SmoothCurveChanged = false;
    _str SmoothCurve;
    bool HasExtraEOptions = false;
    bool IgnoreBackFaces = false;
    float EBorderWidth = 0;
    bool EAllowDepthLimit = false;
    float EDepthLimit = 0;
    bool splTrnMode = false;
    bool splEditMode = false;
    bool splAddMode = false;
    ClassArray<paint::SplinePoint2> SelPoints;
    int SelectionMode = 0;
    bool AllowRadiusVariation = false;
    bool AllowDepthVariation = false;
    bool AllowOpacityVariation = false;
    bool AllowSpecVariation = false;
    bool AllowSmoothVariation = false;
    bool Interpolation = false;
    float InterpValue = 8.0f;
    bool StorePressureFlow = false;
    _str PressureFlow;
    bool coBSplines = false;
    bool coClosedSpline = false;
    bool coSameRadius = false;
    bool coHideHelpers = false;
    float Radius = 0;
    float Depth = 0;
    float Focal = 0;
    float Falloff = 0;
    float Smooth = 0;
    int Color = 0;
    int Color2 = 0;
    int VoxelToolID = 0;
    bool VoxSurfMode = false;
    bool InvertToolAction = false;
    float Opacity = 0;
    float SpecOpacity = 0;
    float Specular = 0;
    int MtlIndex = -1;
    int MappingType = 0;
    bool IgnoreColor = false;
    int PrimIndex = -1;
    _str CustomPrimModel;
    float PatternTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool EnableFillPattern = false;
    _str Filler;

    // Preview texture handles (not stored): the pen, the strip (-1 for the
    // no-strip entry) and the material.
    int PenPreview = -1;
    int StripPreview = -1;
    int MtlPreview = -1;
};

// A tool's remembered pen state; its key is the inherited `Name`. The extra
// "ToolName" travels with the file, written first, and is never set here.
class OneToolPreset : public OnePreset {
    QUIL_REFLECTED(OneToolPreset)
    OneToolPreset();
    _str ToolNameCopy;
};

// One slot of a quick-access panel. An `ACode` above 0xFFFF stands for a
// preset of the list, named by `ItemName`; otherwise `ItemName` is the
// command's text key.
class OneQAItem : public BaseClass {
    QUIL_REFLECTED(OneQAItem)
    int PageID = 0;
    int Key = 0;
    int ACode = 0;
    _str ItemName;
};

// The action code of a quick-access slot that applies a preset of the list.
constexpr int kPresetQAAction = 0x10000;

class PresetsManager : public BaseClass {
    QUIL_REFLECTED(PresetsManager)
    PresetsManager();

    ClonesArray<OnePreset> Presets;
    ClonesArray<OneQAItem> QA;

    // Creates a preset from the live state, named after the active tool
    // mode (made unique with 1..99), puts it first and saves "Presets.xml".
    bool AddPreset();
    bool Save(const char* fileName);
    // The first item of the page whose slot is key (any slot for -1) and,
    // when itemName is given, whose name is exactly itemName.
    OneQAItem* FindQAItem(int pageID, int key, const char* itemName = nullptr);
    // The item of (pageID, key), appended when missing, given the action
    // and name.
    OneQAItem* SetQAItem(int pageID, int key, int aCode, const char* itemName);
    void RemoveQAItems(int pageID, int key, const char* itemName = nullptr);
    // Reads a presets file: replacing the list, or putting the file's
    // presets in front of the current ones. False when it cannot be read.
    bool LoadPresets(const char* path, bool replace);
    // Applies the preset at index and rebuilds the tool panel.
    void ApplyPresetAt(int index);
};

// The global presets manager.
PresetsManager& Presets();
constexpr const char* kPresetsFile = "Presets.xml";

// The check value of a preset's edit-mode block.
int EditModeHash(const OnePreset& p);

// Fills the preset from the live tool and pen state.
void CapturePreset(OnePreset& preset);

// The option members "CurPreset", "PresSets" and "ToolPresets".
OnePreset& CurPreset();
PresetsSettings& PresSets();
ClassArray<OneToolPreset>& ToolPresets();

// Where a presets file of that name is written: relative names go to the
// user data folder (its folders are made); absolute ones stay.
std::string PresetWritePath(const char* name);

// The file of a tool preset key: path and other unsafe characters become
// "_", in "ToolsPresets/Tools/%s.xml".
std::string ToolPresetPath(const char* key);
// The key with those characters replaced: a name safe as a file stem.
std::string ToolPresetFileStem(const char* key);
// Whether the key's tool preset has been written in the user data folder
// (the tool was left before, in this run or an earlier one).
bool ToolPresetStored(const char* key);
// The switches a tool preset is captured with.
void SetToolPresetSwitches(OnePreset& preset);
// The tool preset of a key, made from the live state and its file on first
// use; null for a null key.
OneToolPreset* GetToolPreset(const char* key);
// Captures the live state into the key's preset and writes its file;
// nothing while no pen shape is current.
void SaveToolPreset(const char* key);

// Applies a preset to the live tool and pen state; stops after the tool
// step when the user declines the voxel/surface switch or it does not
// happen.
void ApplyPreset(OnePreset& preset);
// Applies the tool preset of a tool or voxel mode key (tool switches).
void ApplyToolPreset(const char* toolName);
// Selects a pen by reference name ("#n" or a file name; the last match
// wins); negative or out-of-range indices change nothing.
void SelectPenShapeByName(const char* name, bool addToRandomSet);
// Selects the strip of that file name; no match or no name selects the
// no-strip entry.
void SelectStripByName(const char* name);
// The index a pen name resolves to among count pens, -1 for none.
int ResolvePenIndex(const char* name, int count, std::string (*nameOf)(int));
// A pen's reference name: its picture or curve name, else with allowIndex
// "#" and its index, else empty.
std::string PenReferenceName(int index, bool allowIndex);
// A stored pen name as a presets file is read: "#n" for n of 6 or more names
// pen n of count pens by its reference name, or "#0" beyond the list (also
// for a negative n); the built-in shapes "#0".."#5" and file names stay.
std::string RepairShapeName(const char* name, int count, std::string (*nameOf)(int));
// The preview of the pen (strip) of a name, -1 for none: "#n" outside the
// list shows pen 0; the last picture pen of that file name, else a picture
// pen made from the file for the preview alone.
int GetPenPreviewByName(const char* name);
int GetStripPreviewByName(const char* name);

// Moves the first preset of the presets manager's list into `into` and
// removes it from the list; false when the list is empty.
bool TakeFirstPreset(OnePreset& into);

}  // namespace ui
