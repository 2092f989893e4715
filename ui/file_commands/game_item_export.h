#pragma once
// The export of the paint model as a game item through the game SDK's item
// tool: the item's parameters, the SDK and the game found in the registry,
// the model with its textures, a reduced copy for the level of detail, and a
// batch file that runs the item tool. (ExportGameItem in file_commands.h is
// the menu command.)

#include <string>
#include <vector>

#include "ClassEngine/members.h"

namespace comms {
class PolyMesh;
}

namespace ui {

class TF2Params : public BaseClass {
    QUIL_REFLECTED(TF2Params)
    TF2Params();
    _str ItemName;
    int ItemType = 0;  // "ITEMTYPE"
    float LodPolyPercent = 50.0f;
};
TF2Params& GameItemParams();

// The registry in place of the system's: read-only "ROOT\key\value=data"
// lines of a text file (the user's key store unless a test names another).
void SetGameRegistryFile(const char* path);
// True when some value lies under the key.
bool OpenRegistryKey(const char* root, const char* key);
// The value, cut to 255 bytes; false when it is missing.
bool QueryRegistryValue(const char* root, const char* key, const char* name, std::string* value);

// Item names: letters, digits, blanks, "_", "-" and ".".
bool IsSafeItemName(const std::string& name);
// Texts that go into the batch file: no quote, "&", "|", "%", "<", ">", "^"
// or control character.
bool IsSafeBatchText(const std::string& text);

struct ItemMaterial {
    std::string name, colourTexture, normalTexture;
};
// The item tool's options; the game folder may be empty; at most the first
// two materials are passed.
std::string BuildItemToolOptions(const std::string& gameFolder, const std::string& itemName,
                                 const std::string& itemClass, const std::string& modelPath,
                                 const std::string& lodPath, const std::vector<ItemMaterial>& materials);
// The batch text; pause keeps the console open.
std::string BuildItemToolBatch(const std::string& sdkFolder, const std::string& toolPath,
                               const std::string& options, bool pause);
// The level-of-detail copy: the triangles split at their UV seams, reduced to
// about percent of their count (kept within 10..95 %), the borders kept.
void BuildLodCopy(comms::PolyMesh& mesh, float percent);
// The item tool's path found last (kept for the rest of the run).
std::string& ItemToolPath();

}  // namespace ui
