#pragma once
// A tool for the tool framework tests: a chosen order key, an active flag
// that its enter and leave hooks set and clear, chosen answers to the input
// hooks, and a shared log of the hooks called ("<name>.<hook>").

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"

namespace paint_testing {

inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class FakeTool : public paint::BasicTool {
public:
    explicit FakeTool(float key = paint::kBaseOrderKey, bool stays = false) : key(key) { staysActive = stays; }

    float key;
    bool active = false;
    bool takesInput = false;  // answer of the button, move and handle hooks
    bool takesKeyDown = false;
    bool takesShortcut = false;
    bool listed = true;
    int category = 0;

    void Note(const char* hook) { Log().push_back(std::string(name.c_str()) + "." + hook); }

    float GetOrderKey() override { return key; }
    bool IsActive() override { return active; }
    void OnActivate() override {
        active = true;
        Note("enter");
    }
    void OnDeactivate() override {
        active = false;
        Note("leave");
    }
    bool IsListed() override { return listed; }
    int GetCategory() override { return category; }
    bool OnLeftButtonDown() override { return Answer("leftDown"); }
    bool OnLeftButtonUp() override { return Answer("leftUp"); }
    bool OnRightButtonDown() override { return Answer("rightDown"); }
    bool OnMouseMove() override { return Answer("move"); }
    bool IsPointerOverHandle() override { return Answer("handle"); }
    bool OnKeyDown(int) override {
        Note("keyDown");
        return takesKeyDown;
    }
    bool OnShortcutKey(int) override {
        Note("shortcut");
        return takesShortcut;
    }
    void ProcessInput() override { Note("input"); }
    void DrawOverlay() override { Note("overlay"); }
    void RunOperation() override { Note("operation"); }
    void OnSceneMeshesCreated() override { Note("meshes"); }

private:
    bool Answer(const char* hook) {
        Note(hook);
        return takesInput;
    }
};

// Empties the registry and the log around each test.
class ToolTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        paint::ResetToolRegistryForTests();
        Log().clear();
    }
};

}  // namespace paint_testing
