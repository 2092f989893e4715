#pragma once
// The preferences dialog. OptForm is a reflected record without values of its
// own: every member is bound to the address of an option variable, so the
// dialog's controls edit the options in place, and an OptForm written as XML
// is an option set file. The page mask chooses which members the dialog (and
// the XML load and save) sees.

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"

namespace ui {

// Page bits of the form's members; kOptionsEveryPage marks the button rows
// shown on every page.
enum OptionsPage : int {
    kOptionsGeneral = 1,
    kOptionsTheme = 2,
    kOptionsViewport = 4,
    kOptionsMouse3D = 8,
    kOptionsBrushing = 16,
    kOptionsBorders = 32,
    kOptionsEveryPage = 256,
};

// The page mask: survives between openings (General at first); -1 selects
// every member.
int& OptionsPageMask();

class OptForm : public BaseClass {
public:
    static constexpr const char* kClassName = "OptForm";

    OptForm() = default;
    ~OptForm() override = default;

    const char* GetClassName() const override { return kClassName; }
    void RegisterMembers() override;
    bool HasMembers() override { return true; }
    int GetMemberMask() override { return OptionsPageMask(); }
    BaseClass* CreateInstance() override;
    ClassRecord* GetClassRecord() override;

    // The three reset buttons.
    void RestoreHotKeys();
    void RestoreOptions();
    void RestoreWindow();

    // The page buttons.
    void ShowGeneral() { OptionsPageMask() = kOptionsEveryPage | kOptionsGeneral; }
    void ShowViewport() { OptionsPageMask() = kOptionsEveryPage | kOptionsViewport; }
    void ShowBrushing() { OptionsPageMask() = kOptionsEveryPage | kOptionsBrushing; }
    void ShowMouse3D() { OptionsPageMask() = kOptionsEveryPage | kOptionsMouse3D; }
    void ShowTheme() { OptionsPageMask() = kOptionsEveryPage | kOptionsTheme; }
    void ShowBorders() { OptionsPageMask() = kOptionsEveryPage | kOptionsBorders; }

    // The storage of the first row separator; the others share the global one.
    Delimiter rowDelimiter;

private:
    template <class H, class V>
    void Bind(V* variable, const char* name, int page, void* extra = nullptr);
    void Index(int* variable, const char* name, const char* enumName, int page);
    void FSlider(float* variable, const char* name, int page, float minimum, float maximum, float third);
    void ISlider(int* variable, const char* name, int page, int minimum, int maximum, int third);
    void Separator(const char* name, int page, Delimiter* storage = nullptr);
    void Button(void (OptForm::*function)(), const char* name);
};

// Runs the dialog until Ok or Cancel (Cancel puts the form's members back);
// applies what the changes need afterwards.
void ShowOptionsDialog();

// Writes the form's members of the page mask to an option set file; false
// when it could not be written.
bool SaveOptionsForm(const char* path, int pageMask);

}  // namespace ui
