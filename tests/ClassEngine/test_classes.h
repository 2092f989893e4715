#pragma once
// Reflected classes shared by the ClassEngine tests.

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"

class Inner : public BaseClass {
    QUIL_REFLECTED(Inner)
    int level = 3;
    _str label;
};

// One member of each value type, and a nested object.
class Sample : public BaseClass {
    QUIL_REFLECTED(Sample)
    bool flag = false;
    int count = 0;
    float ratio = 0.0f;
    unsigned color = 0;
    int mode = 0;  // _index over "TEST_MODES"
    int texture = -1;
    _str name;
    Inner inner;
    float slider = 0.0f;
};

// A class derived from Sample with one more member.
class DerivedSample : public Sample {
    QUIL_REFLECTED(DerivedSample)
    int extra = 0;
};

// A class that shares some member names with Sample.
class Other : public BaseClass {
    QUIL_REFLECTED(Other)
    int count = 0;
    int ratio = 0;  // same name, another type: not copied from Sample
    _str name;
    int own = 0;
};

// Members selected by mode: mask 1 for mode 0, mask 3 for mode 1.
class Moded : public BaseClass {
    QUIL_REFLECTED(Moded)
    int GetMemberMask() override { return modeSwitch ? 3 : 1; }
    int a = 0;
    int b = 0;
    int c = 0;
    int modeSwitch = 0;  // last, so that a reset sees every member first
};

// Saves only the members that differ from the constructed defaults.
class Sparse : public BaseClass {
    QUIL_REFLECTED(Sparse)
    bool SaveOnlyChangedMembers() override { return true; }
    int first = 5;
    int second = 7;
    _str text{"default"};
};
