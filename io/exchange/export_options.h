#pragma once
// The model export's options: one program-wide ExportOpt record, the body of
// the export dialog, kept in "Export.xml" between runs and preset by the
// upload package, the game item export and the exchange bridge.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace io {

// One morph target of the export: its name in the file and the paint layer
// it comes from (entry k of "NZLAYERS" is layer k + 1 of the layer list).
class OneMorphInfo : public BaseClass {
    QUIL_REFLECTED(OneMorphInfo)
    _str MrName;
    int LayerID = 0;

    // Takes the morph out of the morph list that holds it (which deletes it);
    // nothing when it is in none.
    void DelMorph();
};

class ExportOpt : public BaseClass {
    QUIL_REFLECTED(ExportOpt)
    ExportOpt();

    // The defaults of a fresh record; the members without one are kept.
    void ResetMembers(void* obj) override;
    // 2 mid-poly, else 1 with source positions (3 without); 128 for an LWO
    // target, 256 with the measurement scale; 2 cleared while a texture set
    // is marked; with a displacement map 512 and 1024 << DisplDepth.
    int GetMemberMask() override;
    // Appends "Morph<n + 1>" from the first layer entry.
    void AddMorph();

    int ExportResolution = 1;    // "MRESL": 0 low-poly, 1 mid-poly
    int ColorFileExtension = 0;  // "TEXEXT"
    int SpecNormExtension = 0;   // "TEXEXT"
    bool ExportUVSetsAsTiles = false;
    bool ExportColor = true;
    bool ExportSpecular = true;
    bool ExportSpecularColor = false;
    bool ExportEmissive = false;
    bool ExportEmissivePower = false;
    bool ExportNormalmap = true;
    bool ExportSpecularAsNormalmapAlpha = false;
    bool ExportDispl = false;
    int DisplDepth = 0;  // "VMADEP": 0 8 bits, 1 16 bits, 2 32 bits
    int DisplExt = 0;    // into the list of the depth: "DISPEXT8", "DISPEXT16", "DISPEXT32"
    int DisplNorm = 0;   // "VMAPTYPE"
    bool CreatePadding = true;
    bool PreserveInitialNodes = false;
    bool PickDepthFromLayer0 = false;
    bool CoarseMesh = false;
    bool PickSourcePositions = false;
    bool TargetIsLwo = false;  // not a member: set by the export for ".lwo" files
    bool ApplyMeasurementScale = false;
    float MeasurementScale = 1.0f;
    ClassArray<OneMorphInfo> Morphs;
};

// The program-wide record (made on first use, never freed).
ExportOpt& ExportOptions();

// Creates and fills (while empty) "MRESL", "TEXEXT", "VMADEP", "VMAPTYPE",
// "DISPEXT", "DISPEXT8", "DISPEXT16" and "DISPEXT32".
void BuildExportEnumerators();

// The bridge's setters. From text: kind 0 DisplDepth, 1 DisplNorm, 2 DisplExt
// (over the list of the current depth), 3 ColorFileExtension, 4
// SpecNormExtension, 5 ExportResolution; the text must match an entry
// exactly, the last match wins; no match changes nothing.
void SetExportOptionFromText(int kind, const char* text);
// 0 PickSourcePositions, 1 PickDepthFromLayer0, 2 CoarseMesh, 3 SwapYZ,
// 4 ApplyMeasurementScale, 5 ExportUVSetsAsTiles.
void SetExportFlagFromBridge(int index, bool on);
// 0 ExportColor, 1 ExportSpecular, 2 ExportNormalmap, 3 ExportDispl,
// 4 ExportSpecularColor, 5 ExportEmissive, 6 ExportEmissivePower.
void SetExportMapFlagFromBridge(int index, bool on);

// The file the options live in: "Export.xml", a name of the program's file
// system (read from the user's copy first, written to it).
const char* ExportOptionsFile();

// The index members clamped into their lists, so that an edited file cannot
// index past the extension tables.
void ClampExportOptions(ExportOpt& options);

}  // namespace io
