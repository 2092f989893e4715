#pragma once
// Which texture set of the paint model a texture import or export concerns,
// the UV-set manager, the two picture handlers of the file-open dispatcher,
// and the small shared routines of the texture commands: one file name per
// texture set, a material's pattern slots in XML, the removal of the tool
// parameter panels. Main thread only.

#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"

class XmlNode;

namespace ui {

// The question's record: "UVSET", an index into the value list "UVLIST".
class SelUV : public BaseClass {
    QUIL_REFLECTED(SelUV)
    int UVSET = -1;
};

// Ask which texture set (render targets while AnyUVSetMarked, else UV sets)
// the file belongs to; with one set no question, and with none nothing is
// chosen (false). The choice becomes
// the scene's ActiveTextureSet (-2 for "SAVEALL", offered by the export with
// allowAll and more than one set) with ActiveMaterial -2 and the texture
// size of the set. The first question of a run preselects the first set
// (import) or the last (export). False when refused.
bool AskUVSetToImport();
bool AskUVSetToExport(bool allowAll);
// The remembered choice of a question over render targets or UV sets.
SelUV& UVSetChoice(bool exportQuestion, bool renderTargets);
// The UV-set list of the scene in a dialog; Cancel puts it back as it was.
void ShowUVSetManager();
// File-open handlers: the picture as a new layer named after the file (after
// the import question), or as the picture tools' pending picture. True.
bool OpenImageAsNewLayer(const char* path);
bool OpenImageAsPendingTexture(const char* path);

// One file per exported texture set: "<folder><name>_<set name><ext>" for
// every set in use; the chosen path with set 0 when the scene has fewer
// than two sets.
struct UVSetFile {
    int uvSet = 0;
    std::string path;
};
std::vector<UVSetFile> BuildPerUVSetFileNames(const std::string& chosenPath);

// A material's four pattern slots ("Pattern0".."Pattern3" with "Texture" and
// "Enabled") under its XML element; only slots with a path are written. A
// slot read back takes its path, and its switch when "Enabled" is "true".
struct PatternSlot {
    std::string texture;
    bool enabled = false;
};
void ReadPatternSlots(PatternSlot (&slots)[4], const XmlNode& element);
void WritePatternSlots(const PatternSlot (&slots)[4], XmlNode& element);

// Hides and removes "TOOL_PARAM0".."TOOL_PARAM5" and their "_SINGLE"
// companions; answers 6.
int RemoveToolParamPanels();
// Appends "," when the text is not empty, then the name.
void AppendNameWithComma(std::string& text, const char* name);

}  // namespace ui
