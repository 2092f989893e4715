/*
 * Supplies the fixtures shared by the class and XML tests. The reflected classes register their
 * members in the order in which they should appear in the XML, and their constructors reset them
 * to defaults. LogRecorder hooks the log from construction to destruction, so it has to be created
 * before the action whose messages a test wants to see.
 */
#pragma once
// Small reflected classes and a log recorder for the class library's tests.

#include <string>
#include <vector>

#include "comms/class/class.h"
#include "comms/class/class_list.h"
#include "comms/class/members.h"
#include "comms/class/records.h"
#include "comms/class/registration.h"
#include "comms/core/log.h"

namespace class_tests {

// Records every log entry while it lives.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    std::vector<std::string> lines;
    // Looks for the text inside single entries, so a phrase that is split over two entries is not
    // found.
    bool Logged(const std::string& text) const;
    std::string All() const;
};

class TestPoint : public comms::cClass {
public:
    int32_t Y = 0;
    TestPoint() { ResetToDefaults(this); }
    // The class name "P_Class" differs from the member name "P" on purpose of lookup: as a member
    // of TestRoot the object is written under the tag P, not under its class name.
    COMMS_REFLECTED_CLASS(TestPoint, "P_Class")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        comms::RegisterValueMember<comms::_cInt>(this, Y, "Y", "Y");
    }
};

// Combines a plain value with a nested object. With X at 5 and P.Y at 7 it saves X as a leaf
// element and P as an element that contains Y.
class TestRoot : public comms::cClass {
public:
    int32_t X = 0;
    TestPoint P;
    TestRoot() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(TestRoot, "Root")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        comms::RegisterValueMember<comms::_cInt>(this, X, "X", "X");
        comms::RegisterObjectMember(this, P, "P", "P");
    }
};

// One member of every typed member kind, plus a list of splines.
class TestAll : public comms::cClass {
public:
    bool B = false;
    int32_t I = 0;
    float F = 0;
    comms::cStr S;
    comms::cVec3 V;
    int32_t Bind = 0;
    TestAll() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(TestAll, "TestAll")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        comms::RegisterValueMember<comms::_cBool>(this, B, "B", "B");
        comms::RegisterValueMember<comms::_cInt>(this, I, "I", "I");
        // Applies to the next registration alone, so F is the one member here that is marked as
        // not saved.
        comms::SetNotSavedMark();
        comms::RegisterValueMember<comms::_cFloat>(this, F, "F", "F");
        comms::RegisterValueMember<comms::_cStr>(this, S, "S", "S");
        comms::RegisterValueMember<comms::_cFloat3>(this, V, "V", "V");
        comms::RegisterValueMember<comms::_cBind>(this, Bind, "Bind", "Bind");
    }
};

// A list-holding record: a spline list and a colour.
class TestHolder : public comms::cClass {
public:
    comms::cClassList<comms::cSpline_Node> Nodes;
    comms::cColorEdit Color;
    TestHolder() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(TestHolder, "TestHolder")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        comms::RegisterObjectMember(this, Nodes, "Nodes", "Nodes");
        comms::RegisterObjectMember(this, Color, "Color", "Color");
    }
};

// Returns a copy of the object's XML, so the result stays valid after the local buffer is gone.
std::string SaveText(comms::cClass& object);

}  // namespace class_tests
