#pragma once
// Calls from the application's small services up to parts of the program that
// are wired in later (options, interface texts, exporters, UV geometry). Each
// slot may be empty; the forwarders then take the documented absent path.

namespace app::kernel_hooks {

struct Table {
    // Application option FillBordersMode: 0 ask, 1 fill, 2 do not fill.
    int (*fillBordersMode)() = nullptr;
    // Application option BorderEdgesWidth (5..200).
    int (*borderEdgesWidth)() = nullptr;
    // True while an exporter writes the second or a later texture of one export.
    bool (*exportLaterItem)() = nullptr;
    // Interface text of a language key.
    const char* (*localizedText)(const char* key) = nullptr;
    // The main window's question box with Yes and No: 1 Yes, 0 No.
    int (*askYesNo)(const char* caption, const char* text) = nullptr;
    // Crossing of segment a1-a2 with b1-b2: false when parallel, else true only
    // when both parameters t (along a) and u (along b) lie in [0, 0.9999999999].
    bool (*segmentsCross2D)(float a1x, float a1y, float a2x, float a2y, float b1x, float b1y, float b2x,
                            float b2y, float* t, float* u) = nullptr;
};

Table& Get();

// Empty slot: 0 (ask).
int FillBordersMode();
// Empty slot: 64. The answer is kept within 5..200.
int BorderEdgesWidth();
// Empty slot: false (every texture is the first of its export).
bool ExportLaterItem();
// Empty slot: the key itself.
const char* LocalizedText(const char* key);
// Empty slot: the platform Yes/No box of the engine library.
bool AskYesNo(const char* caption, const char* text);
// Empty slot: the plain 2x2 solve with the same parameter range.
bool SegmentsCross2D(float a1x, float a1y, float a2x, float a2y, float b1x, float b1y, float b2x, float b2y);

}  // namespace app::kernel_hooks
