#pragma once
// The application options record. AppOptions is a reflected record whose
// members, apart from the saved points, are process-wide option variables
// bound by absolute address: every instance reads and writes the same
// variables, and the class engine's XML load and save give each one a name,
// a value type and a section. The option files are written one section at a
// time by narrowing the member mask (see option_files.h).

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace ui {

// Section bits of the option members, and the files written with them.
enum OptionSection : int {
    kSectionTheme = 1,         // "Options_Theme.xml"
    kSectionMain = 2,          // "Options.xml"
    kSectionWindows = 4,       // "Options_Windows.xml"
    kSectionHotKeys = 8,       // "Options_Hotkeys.xml"
    kSectionPresets = 16,      // "Options_Presets.xml"
    kSectionNavigation = 32,   // "Options_Navigation.xml"
    kSectionAux = 64,          // "Options_Aux.xml"
    kSectionToolPresets = 1024 // read only, never written
};

// A picked point kept between runs.
class SavedPoint : public BaseClass {
    QUIL_REFLECTED(SavedPoint)
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class AppOptions : public BaseClass {
public:
    static constexpr const char* kClassName = "AppOptions";
    static constexpr int kSavedPointCount = 16;
    // Only the first eight saved points are members; the rest are never stored.
    static constexpr int kStoredPointCount = 8;

    AppOptions();
    ~AppOptions() override = default;

    const char* GetClassName() const override { return kClassName; }
    void RegisterMembers() override;
    bool HasMembers() override { return true; }
    int GetMemberMask() override;
    BaseClass* CreateInstance() override;
    ClassRecord* GetClassRecord() override;

    // Reads the option files into the option variables and repairs what was
    // read (start-up and every interface rebuild).
    void InitOptions();
    // Writes the option files, one section per file; the dock page, the
    // presets file and the hot keys file only when asked. Does nothing
    // before the first InitOptions of the run. Every file is tried; false
    // when one could not be written, which the file-write error record then
    // holds (for the frame step's "File write error!" box).
    bool SaveAllOptions(bool saveDockPage, bool writePresets, bool writeHotKeys);
    // Copies live state into option members just before writing.
    void PrepareOptionsForSave();

    SavedPoint points[kSavedPointCount];

private:
    // Registration helpers: a plain value member bound by address with the
    // type check, and a member that is itself a reflected object.
    template <class H, class V>
    void Plain(V* variable, const char* name, int section, void* extra = nullptr);
    void Index(int* variable, const char* name, const char* enumName, int section);
    void IntSlider(int* variable, const char* name, int section, int minimum, int maximum, int defaultValue);
    void FloatSlider(float* variable, const char* name, int section, float minimum, float maximum,
                     float defaultValue);
    template <class T>
    void Object(T* object, const char* name, int section, bool isStatic = true);
    void CheckVariable(BaseClass* handler, const char* typeName, int size, const char* name);

    void RegisterAuxMembers();
    void RegisterThemeMembers();
    void RegisterMainMembers();
};

// Registration helpers (used by the files that register the sections).
template <class H, class V>
inline void AppOptions::Plain(V* variable, const char* name, int section, void* extra) {
    SetPendingStatic();
    BaseClass* handler = GetTypeHandler<H>();
    RegisterMember(this, handler, variable, name, extra, kClassName, 0, section);
    const char* typeName = std::is_same_v<V, uint32_t> ? "unsigned long" : MemberTypeName<V>();
    CheckVariable(handler, typeName, sizeof(V), name);
}

template <class T>
inline void AppOptions::Object(T* object, const char* name, int section, bool isStatic) {
    if (isStatic) SetPendingStatic();
    PendingMemberFlags& pending = PendingFlags();
    const uint8_t keepStatic = pending.isStatic;
    const uint8_t keepHidden = pending.hiddenInPanel;
    const char* className = object->GetClassName();
    BaseClass* handler = GetTypeHandler<T>(className);
    pending.isStatic = keepStatic;
    pending.hiddenInPanel = keepHidden;
    RegisterMember(this, handler, object, name, nullptr, kClassName, 1, section);
    ClassRegistry::RegisterWithText(object, nullptr);
    object->SetParentRecursive(this);
}

// The current section mask: -1 (every member) except while the option files
// are written one section at a time.
int OptionsSectionMask();
void SetOptionsSectionMask(int mask);

// Writes the object's XML form to the file unless the file holds it already:
// the options are saved after every confirmed dialog, and most files rarely
// change. False when it could not be written.
bool SaveXmlIfChanged(BaseClass& object, const std::string& path);

// The file to read for an option file name: an absolute name as it stands;
// a relative one the user's copy when it exists, else the installed one.
std::string OptionFileReadPath(const char* name);

// InitOptions has run in this run (SaveAllOptions writes from then on).
bool OptionsLoaded();
void SetOptionsLoadedForTesting(bool loaded);

// Puts the out-of-range option values (and floats that are not numbers) to
// their repair values.
void RepairOptionRanges();

// Sets value to fallback when it is below 0.001 or above 1000 or not a
// number.
void ClampOrReset(float& value, float fallback);

// The option files by section bit, in the order they are written.
struct OptionFile {
    int section;
    const char* name;
};
extern const OptionFile kOptionFiles[7];

// The one options object of the program (made on first use, never freed).
AppOptions& Options();

// Member lookup by name for the services below the interface: the value of a
// float member; false when no float member of that name exists.
bool OptionFloatByName(const char* name, float* out);
// The same with a fallback: the member's value, or fallback when there is
// no float member of that name.
float OptionFloat(const char* name, float fallback);

// The newest entry of the recent-files list (newest last); false when the list
// is empty.
bool NewestRecentFile(std::string* out);

// Applies an options preset file (relative names: the user's copy first,
// then the installed one). Headers take the font colour and active tabs black
// text unless the file sets them; the editor path stays; the options are
// saved and the interface rebuild requested. True when the file was read.
bool LoadOptionsPreset(const char* path);
// Set into "HeadersFontColor1" before a preset is read: still there afterwards
// means the file does not set it. Almost transparent, which no theme uses.
inline constexpr uint32_t kHeadersFontMarker = 0x01FEDC01;
// Puts the options back to their built-in values and applies the shipped
// dark theme.
void RestoreDefaultOptions();
// Reads an options preset file through the preferences form with every page
// selected; true when the file was read.
bool LoadOptionsForm(const char* path);

// Applies the preset chosen for the start, without its material, tool and
// mode (ui/options/preset_apply.cpp); a preset never captured only clamps the
// pen values just read.
void ApplyStartupPreset();

}  // namespace ui
