#pragma once
// The self-profiler's call tree: samples of the main thread's call stack, read
// from "suspend.txt", merged into a tree of code locations with sample counts
// and written as "profiling.xml".

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/dstring.h"

class ProfileItem : public BaseClass {
public:
    ProfileItem() = default;
    ProfileItem(const char* text, int samples) : count(samples) { code.Assign(text); }
    // Deletes the subtree without recursing (trees are as deep as the stacks).
    ~ProfileItem() override;

    // Merges one sample (its stack lines in file order, innermost first, each
    // an item with count 1) into this node's subtree; the items are adopted or
    // deleted, and the stack is left empty.
    void AddSample(ClassArray<ProfileItem>& stack);
    // Appends this node and its subtree as XML text (escaping the code texts).
    void WriteXml(DString& out, int indent, int samples);

    // The class engine sits below the engine library, so the stack line is
    // kept in its own string rather than in comms::cStr.
    DString code;
    ClassArray<ProfileItem> children;
    int count = 0;
};

// The global tree: one root item ("root", count 0) while a profile is held.
ClassArray<ProfileItem>& ProfileTree();

// Reads the samples of `input` and, when at least one had a stack, writes the
// tree to `output` (the write folder's copy). Answers the samples counted.
int BuildProfile(const char* input = "suspend.txt", const char* output = "profiling.xml");
