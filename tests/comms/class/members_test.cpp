/*
 * Checks the handlers that turn single values in memory into XML text and back. WriteText and
 * ReadText wrap one value in a node and call the handler on a raw address, usually one inside a
 * Cell, whose fill pattern shows which words were not written. Tables then pair input text with
 * the expected result, value and error message. The remaining tests cover defaults, copying, type
 * checks, names looked up in an enum, and float formatting compared with snprintf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>
#include <memory>
#include <string>

#include "comms/class/enum.h"
#include "comms/class/members.h"
#include "test_records.h"

namespace {

using namespace comms;
using class_tests::LogRecorder;

// A value cell big enough for every typed member, compared as raw words.
struct Cell {
    // One block of 16 bytes seen as ints, floats or a single byte, since handlers receive just an
    // address. The string stays outside the union because it has to be constructed and destroyed.
    union {
        int32_t i[4];
        float f[4];
        uint8_t b;
    };
    cStr s;
    // Fills the bytes with a value other than zero, so a handler that leaves the cell alone cannot
    // pass for one that stored 0. The ints and floats share their 16 bytes, so both are covered.
    Cell() { std::memset(i, 0x5A, sizeof i); }
};

// The preset text separates a handler that writes nothing, which yields "untouched", from one that
// writes an empty text, which yields "". The result is copied into a string because the node ends
// with the function.
std::string WriteText(cClass& type, void* address, void* extra = nullptr) {
    cXmlNode node;
    node.SetTag("M");
    node.SetValue("untouched");
    type.WriteXml(&node, address, extra);
    return node.GetValue();
}

// Reads text into the cell; returns the result and the error text.
bool ReadText(cClass& type, const char* text, void* address, std::string* message, void* extra = nullptr) {
    cXmlNode node;
    node.SetTag("M");
    // A null text leaves the node with no value set at all, which is a different input from an
    // empty string.
    if (text) node.SetValue(text);
    cXmlErrors errors(true);
    bool ok = type.ReadXml(&node, address, &errors, extra);
    // Assigned on success as well, so a message from an earlier call does not linger in the
    // caller's string.
    if (message) *message = errors.text.text;
    return ok;
}

TEST(TypedMembers, WrittenTexts) {
    Cell c;
    _cBool b;
    c.b = 1;
    EXPECT_EQ(WriteText(b, &c.b), "true");
    // Changes one byte; the other three of the word keep the fill. A handler that read a whole int
    // would see a value other than zero and write "true".
    c.b = 0;
    EXPECT_EQ(WriteText(b, &c.b), "false");
    c.i[0] = -42;
    // The element type is spelled out because the four pointers have different types and nothing
    // could be deduced. The loop frees each handler after use.
    for (cClass* t : std::initializer_list<cClass*>{new _cInt, new _cSliderI, new _cEditSliderI, new _cBind}) {
        EXPECT_EQ(WriteText(*t, c.i), "-42") << t->GetClassName();
        delete t;
    }
    _cImageID image;
    EXPECT_EQ(WriteText(image, c.i), "untouched");  // handles are never written
    // The third value, 0.0004, is below half of the last printed digit, so with three decimals it
    // reads 0.000.
    c.f[0] = 1.0f, c.f[1] = 2.5f, c.f[2] = 0.0004f, c.f[3] = -3.25f;
    _cFloat f;
    EXPECT_EQ(WriteText(f, c.f), "1.000");
    _cFloat2 f2;
    EXPECT_EQ(WriteText(f2, c.f), "1.000 2.500");
    _cFloat3 f3;
    EXPECT_EQ(WriteText(f3, c.f), "1.000 2.500 0.000");
    _cFloat4 f4;
    _cColor color;
    EXPECT_EQ(WriteText(f4, c.f), "1.000 2.500 0.000 -3.250");
    EXPECT_EQ(WriteText(color, c.f), "1.000 2.500 0.000 -3.250");
    c.i[0] = 1, c.i[1] = -2, c.i[2] = 3;
    _cVec2i v2;
    _cVec3i v3;
    _cSliderRangedI ri;
    EXPECT_EQ(WriteText(v2, c.i), "1 -2");
    EXPECT_EQ(WriteText(v3, c.i), "1 -2 3");
    EXPECT_EQ(WriteText(ri, c.i), "1 -2 3");
    c.s = "a path\\file.png";
    _cStr s;
    _cImageFile file;
    _cLabel label;
    EXPECT_EQ(WriteText(s, &c.s), "a path\\file.png");
    EXPECT_EQ(WriteText(file, &c.s), "a path\\file.png");
    EXPECT_EQ(WriteText(label, &c.s), "untouched");
}

TEST(TypedMembers, ReadTable) {
    // One read: the text, the result, the words left in memory and the exact error text with its
    // newline. Ints not listed in a row are zero.
    struct Case {
        cClass* type;
        const char* text;  // null: no text
        bool ok;
        int32_t ints[3];   // expected words (floats compared as floats below)
        const char* message;
    };
    _cBool b;
    _cInt i;
    _cBind bind;
    _cImageID image;
    // A bool needs lower-case "true" after optional spaces; trailing letters are ignored and other
    // texts give false without an error. 4294967297 is 2^32 + 1, so 1 is left after wrapping. On
    // unreadable text an int becomes 0 but a bind becomes -1, and an image handle becomes -1
    // whatever the text says.
    const Case intCases[] = {
        {&b, "  true", true, {1}, ""},
        {&b, "trueish", true, {1}, ""},
        {&b, "True", true, {0}, ""},
        {&b, "1", true, {0}, ""},
        {&b, nullptr, true, {0}, ""},
        {&i, "12abc", true, {12}, ""},
        {&i, "+7", true, {7}, ""},
        {&i, "abc", false, {0}, "unable to read dword from XML: abc\n"},
        {&i, "4294967297", true, {1}, ""},  // too long for int32: wraps
        {&bind, "17", true, {17}, ""},
        {&bind, "x", false, {-1}, "Parsing error during \"int\" read from XML: x\n"},
        {&image, "55", true, {-1}, ""},
    };
    for (const Case& c : intCases) {
        Cell cell;
        std::string message;
        EXPECT_EQ(ReadText(*c.type, c.text, cell.i, &message), c.ok) << c.type->GetClassName() << " " << c.text;
        // A bool is one byte, so the rest of its word still holds the fill and comparing the full
        // int would fail.
        if (c.type == &b)
            EXPECT_EQ(cell.b, uint8_t(c.ints[0])) << (c.text ? c.text : "null");
        else
            EXPECT_EQ(cell.i[0], c.ints[0]) << c.text;
        EXPECT_EQ(message, c.message);
    }

    struct FloatCase {
        cClass* type;
        const char* text;
        bool ok;
        float values[4];
        const char* message;
    };
    _cFloat f;
    _cSliderF sf;
    _cFloat2 f2;
    _cFloat3 f3;
    _cSliderRangedF rf;
    _cFloat4 f4;
    _cColor color;
    // A comma is a decimal sign for a single float ("3,5" is 3.5) but a separator between
    // components ("1,2;3" is 1, 2, 3). Surplus numbers are ignored, while too few fail and zero
    // the components, even those that could be read. The ranged slider and the colour report
    // errors under the names _cFloat3 and _cFloat4.
    const FloatCase floatCases[] = {
        {&f, "3,5", true, {3.5f}, ""},
        {&f, "1e3", true, {1000.0f}, ""},
        {&sf, "-0.25", true, {-0.25f}, ""},
        {&f, "x", false, {0}, "unable to read float from XML: x\n"},
        {&f2, "1;2", true, {1, 2}, ""},
        {&f2, "1", false, {0, 0}, "Parsing error during \"_cFloat2\" read from XML: 1\n"},
        {&f3, "1,2;3", true, {1, 2, 3}, ""},
        {&f3, "4 5 6 7", true, {4, 5, 6}, ""},
        {&f3, "1 2", false, {0, 0, 0}, "Parsing error during \"_cFloat3\" read from XML: 1 2\n"},
        {&f3, "1 a 3", false, {0, 0, 0}, "Parsing error during \"_cFloat3\" read from XML: 1 a 3\n"},
        {&rf, "0.5\t0 1", true, {0.5f, 0, 1}, ""},
        {&rf, "", false, {0, 0, 0}, "Parsing error during \"_cFloat3\" read from XML: \n"},
        {&f4, "1 2 3 4", true, {1, 2, 3, 4}, ""},
        {&color, "0.1 0.2 0.3", false, {0, 0, 0, 0}, "Parsing error during \"_cFloat4\" read from XML: 0.1 0.2 0.3\n"},
    };
    for (const FloatCase& c : floatCases) {
        Cell cell;
        std::string message;
        EXPECT_EQ(ReadText(*c.type, c.text, cell.f, &message), c.ok) << c.type->GetClassName() << " " << c.text;
        // Compares as many floats as the type has components; the words after those are not part
        // of its value.
        int n = c.type == &f || c.type == &sf ? 1 : c.type == &f2 ? 2 : (c.type == &f4 || c.type == &color) ? 4 : 3;
        for (int k = 0; k < n; ++k) EXPECT_FLOAT_EQ(cell.f[k], c.values[k]) << c.text << " " << k;
        EXPECT_EQ(message, c.message) << c.text;
    }

    _cVec2i v2;
    _cVec3i v3;
    _cSliderRangedI ri;
    // Int vectors are stricter than float vectors: the number of components must match exactly, so
    // "3 4 5" fails for two and "4 5 6 7" fails for three.
    const Case vecCases[] = {
        {&v2, "3 4", true, {3, 4}, ""},
        {&v2, "3 4 5", false, {0, 0}, "Parsing error during \"_cVec2i\" read from XML: 3 4 5\n"},
        {&v3, "4 5 6 7", false, {0, 0, 0}, "Parsing error during \"_cVec3i\" read from XML: 4 5 6 7\n"},
        {&v3, "1,2;3", true, {1, 2, 3}, ""},
        {&ri, "1 2", false, {0, 0, 0}, "Parsing error during \"_cVec3i\" read from XML: 1 2\n"},
    };
    for (const Case& c : vecCases) {
        Cell cell;
        std::string message;
        EXPECT_EQ(ReadText(*c.type, c.text, cell.i, &message), c.ok) << c.text;
        int n = c.type == &v2 ? 2 : 3;
        for (int k = 0; k < n; ++k) EXPECT_EQ(cell.i[k], c.ints[k]) << c.text;
        EXPECT_EQ(message, c.message);
    }

    _cStr s;
    _cXmlFile xmlFile;
    _cLabel label;
    Cell cell;
    cell.s = "old";
    EXPECT_TRUE(ReadText(s, "new text", &cell.s, nullptr));
    EXPECT_STREQ(cell.s.text, "new text");
    // Reading a node without text clears the string and does not keep the old one.
    EXPECT_TRUE(ReadText(xmlFile, nullptr, &cell.s, nullptr));
    EXPECT_STREQ(cell.s.text, "");
    cell.s = "shown";
    // A label accepts the stored text but does not take it over; the string ends up empty.
    EXPECT_TRUE(ReadText(label, "stored", &cell.s, nullptr));
    EXPECT_STREQ(cell.s.text, "");
}

TEST(TypedMembers, DefaultsCopyAndTypeChecks) {
    Cell c;
    _cSliderRangedF rf;
    // The ranged types hold three numbers and reset to 0, 0, 1.
    rf.ResetToDefaults(c.f);
    EXPECT_EQ(c.f[0], 0.0f);
    EXPECT_EQ(c.f[1], 0.0f);
    EXPECT_EQ(c.f[2], 1.0f);
    _cSliderRangedI ri;
    ri.ResetToDefaults(c.i);
    EXPECT_EQ(c.i[2], 1);
    _cBind bind;
    bind.ResetToDefaults(c.i);
    EXPECT_EQ(c.i[0], -1);

    // An image handle survives a copy but not a trip through XML.
    _cImageID image;
    int32_t a = 9, t = 0;
    EXPECT_TRUE(image.CopyValue(&a, nullptr, &image, &t, nullptr));
    EXPECT_EQ(t, 9);
    cXmlNode node;
    // Writes nothing for a handle, and the read that follows stores -1, so t loses the 9 it was
    // just given by the copy.
    image.WriteXml(&node, &a, nullptr);
    image.ReadXml(&node, &t, nullptr, nullptr);
    EXPECT_EQ(t, -1);
    cStr from("text"), to;
    _cStr s;
    s.CopyValue(&from, nullptr, &s, &to, nullptr);
    EXPECT_STREQ(to.text, "text");

    struct Check {
        cClass* type;
        const char* name;
        int size;
        bool ok;
    };
    _cBool b;
    _cInt i;
    _cFloat f;
    _cFloat2 f2;
    _cFloat3 f3;
    _cFloat4 f4;
    _cColor color;
    _cVec2i v2;
    _cVec3i v3;
    _cIndex index;
    _cStr str;
    _cSeparator separator;
    // The handlers differ in what they compare. _cInt goes by size, taking a "float" of 4 bytes
    // but not an "int" of 8; _cFloat goes by name, taking a "float" of 8. _cBind wants an int by
    // name. _cFloat4 and _cColor have the same size but refuse each other's type name, while
    // _cFloat3 takes both cVec3 and cAngles.
    const Check checks[] = {
        {&b, "bool", 1, true},      {&b, "int", 4, false},       {&i, "float", 4, true},
        {&i, "int", 8, false},      {&bind, "int", 4, true},     {&bind, "float", 4, false},
        {&image, "int", 4, true},   {&f, "float", 8, true},      {&f, "int", 4, false},
        {&f2, "cVec2", 8, true},    {&f3, "cAngles", 12, true},  {&f3, "cVec3", 12, true},
        {&f3, "cVec4", 12, false},  {&f4, "cVec4", 16, true},    {&f4, "cColor", 16, false},
        {&color, "cColor", 16, true}, {&v2, "cVec.int.2", 8, true}, {&v3, "cVec.int.3", 12, true},
        {&v3, "cVec3", 12, false},  {&index, "anything", 4, true}, {&str, "anything", 99, true},
        {&separator, "x", 0, true},
    };
    for (const Check& k : checks)
        EXPECT_EQ(k.type->IsCompatibleType(k.name, k.size), k.ok) << k.type->GetClassName() << " " << k.name;
    EXPECT_TRUE(separator.IsFlat());
    EXPECT_FALSE(f.IsClass());
}

TEST(TypedMembers, NormalisedTypeNames) {
    // The text from typeid differs between compilers, so it is brought to one form, with template
    // arguments joined by dots.
    EXPECT_STREQ(NormaliseTypeName(typeid(cVec<int, 2>).name()).text, "cVec.int.2");
    EXPECT_STREQ(NormaliseTypeName(typeid(cVec<int, 3>).name()).text, "cVec.int.3");
    EXPECT_STREQ(NormaliseTypeName(typeid(cColor).name()).text, "cColor");
    EXPECT_STREQ(NormaliseTypeName(typeid(float).name()).text, "float");
    // The same form serves as the reflected class name of a list, so the two spellings have to
    // agree.
    EXPECT_STREQ(NormaliseTypeName(typeid(cClassList<cSpline_Node>).name()).text, "cClassList.cSpline_Node");
}

TEST(TypedMembers, IndexReadsNamesOfItsEnum) {
    cEnum* e = FindOrCreateEnum("TypedMembers_Index");
    // The enum is found by name and may already exist, so old entries are cleared first.
    e->Clear();
    e->Add("Zero", 0);
    e->Add("One", 1);
    e->Add("Two", 2);
    _cIndex index;
    int32_t v = 0;
    std::string message;
    EXPECT_TRUE(ReadText(index, "Two", &v, &message, e));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(ReadText(index, "two", &v, &message, e));  // names are case-sensitive
    // An unknown name stores 0, overwriting the 2 read before, and still counts as success. The
    // result cannot be told from reading "Zero".
    EXPECT_EQ(v, 0);
    EXPECT_EQ(message, "");
    v = 1;
    EXPECT_EQ(WriteText(index, &v, e), "One");
    v = 7;
    // A value without a name writes an empty text, whereas a missing enum leaves the node as it
    // was.
    EXPECT_EQ(WriteText(index, &v, e), "");
    EXPECT_EQ(WriteText(index, &v, nullptr), "untouched");
    v = 2;
    EXPECT_FALSE(ReadText(index, "One", &v, &message, nullptr));
    // Without an enum the read fails before the value is changed, so v keeps its 2.
    EXPECT_EQ(v, 2);
    EXPECT_EQ(message, "cEnum not assigned for type \"_cIndex\" for variable M\n");
}

}  // namespace

namespace {

// Holds the float writer to the exact output of "%.3f", over chosen edge cases and a large set of
// generated values.
TEST(TypedMembers, FloatTextMatchesPrintf) {
    comms::_cFloat f;
    // The picks cover negative zero, small negatives that round to -0.000, values near a tie in
    // the third decimal such as 0.0005 and 0.0025, and magnitudes with many digits before the
    // point.
    std::vector<float> values = {0.0f, -0.0f, 0.0005f, 0.0015f, 0.0025f, -0.0004f, 1.0005f, 2.5f, 1e-9f,
                                 123456.789f, -98765.4321f, 1e20f, -3e38f, 16777216.0f, 0.1f, 0.7f};
    // A fixed start gives the same values on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps at 2^32, which the generator relies on; the same step in a
        // signed type would be undefined behaviour.
        seed = seed * 1664525u + 1013904223u;
        float v;
        uint32_t bits = seed;
        // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules.
        std::memcpy(&v, &bits, 4);
        // Random bits can form infinities and NaNs of either sign; those are dropped here, and one
        // of each kind is added after the loop.
        if (std::isfinite(v)) values.push_back(v);
        // Random bits yield mostly very large or very small numbers. Dividing by 4096 adds values
        // within about ±524288, where the three decimals matter.
        values.push_back(float(int32_t(seed)) / 4096.0f);
    }
    values.push_back(std::numeric_limits<float>::infinity());
    values.push_back(std::numeric_limits<float>::quiet_NaN());
    for (float v : values) {
        // Large enough for the longest finite float: 39 digits before the point, three after it,
        // the point, a sign and the ending zero take 45 characters.
        char expected[128];
        std::snprintf(expected, sizeof expected, "%.3f", double(v));
        comms::cXmlNode node;
        f.WriteXml(&node, &v, nullptr);
        // Stops at the first mismatch, since a fault in the formatting could otherwise be reported
        // thousands of times.
        ASSERT_STREQ(node.GetValue(), expected) << v;
    }
}

}  // namespace
