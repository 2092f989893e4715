#pragma once
// The control fixture with the fonts of edits, combo boxes, panels and
// swatches measured too, held keys under the test's control and a clipboard
// kept inside the process (SDL's dummy video driver).

#include <SDL.h>

#include <cstdlib>
#include <set>
#include <string>

#include "comms/widgets/control_util.h"
#include "control_fixture.h"

namespace control_test {

inline std::set<int>& HeldKeys() {
    static std::set<int> keys;
    return keys;
}
inline bool TestHeld(int key) { return HeldKeys().count(key) != 0; }

// A typed character (not a key code).
inline void PostText(const char* text) {
    for (const char* p = text; *p; ++p) {
        auto* e = new cInputEvent;
        e->type = kEventKeyStroke;
        e->value = static_cast<unsigned char>(*p);
        e->isKey = 0;
        e->position = Posted();
        cInput::PostEvent(e, false);
    }
}

class Fields : public Controls {
public:
    void SetUp() override {
        Controls::SetUp();
        // A window without a theme reads the library's own metrics: give the
        // form one, so that the recording metrics answer.
        static int themeStandIn = 0;
        form->theme = reinterpret_cast<cTheme*>(&themeStandIn);
        for (int m : {kMetricEditFont, kMetricComboBoxFont, kMetricPanelFont, kMetricImageSwatchFont,
                      kMetricColorSwatchFont})
            Overrides()[m] = 0;
        HeldKeys().clear();
        KeyHeldSource() = TestHeld;
    }
    void TearDown() override {
        KeyHeldSource() = [](int key) { return cInput::IsKeyDown(key) != 0; };
        HeldKeys().clear();
        Controls::TearDown();
    }
    // A typed key code (isKey) while `held` keys are down.
    void Stroke(int code, std::initializer_list<int> held = {}) {
        for (int k : held) HeldKeys().insert(k);
        PostChar(code);
        Frame();
        for (int k : held) HeldKeys().erase(k);
    }
    void Press(int key, std::initializer_list<int> held = {}) {
        for (int k : held) HeldKeys().insert(k);
        PostKey(key, true);
        PostKey(key, false);
        Frame();
        for (int k : held) HeldKeys().erase(k);
    }
};

// SDL's dummy video driver keeps the clipboard inside the process.
struct ProcessClipboard {
    std::string savedDriver;
    bool hadDriver = false;
    ProcessClipboard() {
        const char* saved = std::getenv("SDL_VIDEODRIVER");
        hadDriver = saved != nullptr;
        if (saved) savedDriver = saved;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~ProcessClipboard() {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (hadDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }
    bool ok = false;
};

}  // namespace control_test
