/*
 * Pins down the XML dialect of the class library, from writing and parsing single nodes to loading
 * whole objects. The parser is stricter and simpler than standard XML: declarations, comments and
 * self-closing tags make a document fail, and attributes count as part of the tag name. Parse
 * reports the number of characters consumed, or -1 on failure. Loading builds on this, so a
 * document that does not parse leaves the object unchanged, while unknown elements are skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_files.h"
#include "comms/class/xml.h"
#include "comms/core/cio.h"
#include "test_records.h"

namespace {

using comms::cStr;
using comms::cXmlNode;
using class_tests::LogRecorder;
using class_tests::TestRoot;

std::string Written(const cXmlNode& node) {
    cStr out;
    node.Write(out, 0);
    return out.text;
}

TEST(XmlWriter, RootWithLeafAndCompoundMember) {
    TestRoot root;
    root.X = 5;
    root.P.Y = 7;
    cXmlNode node;
    root.WriteXml(&node, &root, nullptr);
    EXPECT_EQ(Written(node), "<Root>\n <X>5</X>\n <P>\n  <Y>7</Y>\n </P>\n</Root>\n");
    // The text parses back into the same values, whatever the root tag.
    TestRoot back;
    // The root is called Other although the class is Root; loading looks at the elements inside
    // and ignores the outer name.
    cStr text("<Other>\n <X>5</X>\n <P>\n  <Y>7</Y>\n </P>\n</Other>\n");
    ASSERT_TRUE(back.LoadFromStr(text));
    EXPECT_EQ(back.X, 5);
    EXPECT_EQ(back.P.Y, 7);
}

TEST(XmlWriter, EscapesAndValueWithChildren) {
    cXmlNode node;
    node.SetTag("A");
    node.SetValue("a<b>&\"c\"");
    // Angle brackets become "&lt" and "&gt" without a semicolon, while ampersands and quotes are
    // written as they are.
    EXPECT_EQ(Written(node), "<A>a&ltb&gt&\"c\"</A>\n");
    cXmlNode* child = cXmlNode::Alloc();
    child->SetTag("C");
    node.AddChild(child);
    node.children.Add(nullptr);  // a null entry is skipped
    // Once a node has a child, its value moves to a line of its own, indented like the children.
    EXPECT_EQ(Written(node), "<A>\n a&ltb&gt&\"c\"\n <C></C>\n</A>\n");
}

TEST(XmlParser, EscapeRoundTripsAndTrims) {
    struct Case {
        const char* value;   // value set before writing
        const char* parsed;  // value read back
    } cases[] = {
        {"a<b>&c", "a<b>&c"},
        {"&lt", "<"},  // a value holding the escape text itself reads as "<"
        {" \t padded\r\n ", "padded"},
        {" \n\t ", ""},
        {"x > y", "x > y"},
    };
    for (const Case& c : cases) {
        cXmlNode node;
        node.SetTag("V");
        node.SetValue(c.value);
        cStr text;
        node.Write(text, 0);
        cXmlNode back;
        // The written text ends with a line feed after the closing tag, and parsing stops before
        // it, hence one less than the length.
        EXPECT_EQ(back.Parse(text.text), text.length - 1) << c.value;  // up to the last ">"
        EXPECT_STREQ(back.GetValue(), c.parsed) << c.value;
        EXPECT_STREQ(back.GetTag(), "V");
    }
}

TEST(XmlParser, TagAndClosingRules) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"<A><B>1</B></A>", true},
        {"<A>1</AB>", true},          // a closing name that starts with the tag closes it
        {"<AB>1</A>", false},         // a shorter closing name does not
        {"<A>1</B>", false},
        {"<A>1", false},              // never closed
        {"</A>", false},              // stray closing tag
        {"no tag at all", false},
        {"<?xml version=\"1.0\"?>\n<A>1</A>", false},  // a declaration is never closed
        {"<!-- note -->\n<A>1</A>", false},
        {"<A/>", false},              // self-closing is not recognised
        {"<A", false},
    };
    for (const Case& c : cases) {
        cXmlNode node;
        EXPECT_EQ(node.Parse(c.text) != -1, c.ok) << c.text;
    }
    cXmlNode attributed;
    // Closing names are compared with the full tag text, so "A" does not close a tag read as A
    // k="v"; repeating the attribute in the closing tag does.
    EXPECT_EQ(attributed.Parse("<A k=\"v\">1</A>"), -1);  // the closing tag lacks the attribute text
    ASSERT_GT(attributed.Parse("<A k=\"v\">1</A k=\"v\">"), 0);
    EXPECT_STREQ(attributed.GetTag(), "A k=\"v\"");  // the attribute stays inside the tag
    cXmlNode empty;
    // Empty and null input consume nothing and return 0, which is distinct from the -1 of
    // malformed text.
    EXPECT_EQ(empty.Parse(""), 0);
    EXPECT_EQ(empty.Parse(nullptr), 0);
}

TEST(XmlParser, LaterTextReplacesEarlierAndCountIsConsumed) {
    cXmlNode node;
    const char* text = "<A>first<B>2</B>second</A>tail";
    // The count ends with the root's closing tag: 3 + 5 for the opening tag and "first", 8 for the
    // B element, 6 for "second" and 4 for the closing tag make 26, and "tail" stays unread.
    EXPECT_EQ(node.Parse(text), 26);
    EXPECT_STREQ(node.GetValue(), "second");
    ASSERT_EQ(node.GetChildCount(), 1);
    EXPECT_STREQ(node.GetChild(0)->GetValue(), "2");
    EXPECT_EQ(node.GetChild(1), nullptr);
}

TEST(XmlParser, DeepNestingFailsWithoutExhaustingTheStack) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    cXmlNode ok;
    // The limit itself is still accepted; one level more must fail.
    EXPECT_GT(ok.Parse(nested(cXmlNode::kMaxDepth).c_str()), 0);
    cXmlNode deep;
    EXPECT_EQ(deep.Parse(nested(cXmlNode::kMaxDepth + 1).c_str()), -1);
    cXmlNode hostile;
    // At 200000 levels the parser has to give up at its depth limit, long before recursion could
    // use up the stack.
    EXPECT_EQ(hostile.Parse(nested(200000).c_str()), -1);
}

TEST(XmlLoad, BadDocumentsLeaveTheObjectUntouched) {
    const char* bad[] = {
        "<?xml version=\"1.0\"?><Root><X>9</X></Root>",
        "<Root><!-- c --><X>9</X></Root>",
        "<Root><X>9</Y></Root>",
        "<Root><X/></Root>",
        "<Root><X k=\"1\">9</X></Root>",
        "",
    };
    for (const char* text : bad) {
        TestRoot root;
        // A value different from the 9 in the documents reveals any load that stored something
        // before it failed.
        root.X = 3;
        // The empty string belongs in this list too: parsing it returns 0 and not -1, yet loading
        // must report failure.
        EXPECT_FALSE(root.LoadFromStr(cStr(text))) << text;
        EXPECT_EQ(root.X, 3) << text;
    }
}

TEST(XmlLoad, UnknownElementsAreReportedAndSkipped) {
    LogRecorder log;
    TestRoot root;
    // The first X element carries an attribute, so its name is the whole text X k="1" and matches
    // no member. The plain X after it is loaded, which gives 8 and not 4.
    std::string text = "<Root><Nope>%s%n</Nope><X k=\"1\">4</X k=\"1\"><X>8</X>";
    // The 800 characters of padding push the source past the 500 character limit, so that the cut
    // is really exercised.
    text += "<Pad>" + std::string(800, 'p') + "</Pad></Root>";
    ASSERT_TRUE(root.LoadFromStr(cStr(text.c_str())));
    EXPECT_EQ(root.X, 8);
    EXPECT_TRUE(log.Logged("Unknown identifier Nope of class Root."));
    EXPECT_TRUE(log.Logged("Unknown identifier X k=\"1\" of class Root."));
    EXPECT_TRUE(log.Logged("Class engine warning!"));
    // The node text is cut at 500 characters and the "%" text stays literal.
    EXPECT_TRUE(log.Logged("<Nope>%s%n</Nope>"));
    bool cut = false;
    for (const std::string& line : log.lines) {
        size_t at = line.find("XML source: ");
        // Skips the 12 characters of the "XML source: " label. Carriage returns are dropped below
        // because the limit counts characters before the log widens the line ends.
        if (at == std::string::npos) continue;
        std::string source;  // the log writes line ends as CR LF
        for (char ch : line.substr(at + 12))
            if (ch != '\r') source += ch;
        EXPECT_EQ(source.substr(0, 500).size(), 500u);
        EXPECT_EQ(source.substr(500, 3), "...");
        cut = true;
    }
    // Without this check the loop would pass silently if no entry quoted any source.
    EXPECT_TRUE(cut);
}

TEST(XmlLoad, FilePathsAndSaveResult) {
    const std::string dirMade = testing_support::MakeTempDir("quil_xml");
    ASSERT_FALSE(dirMade.empty());
    const char* dir = dirMade.c_str();
    std::string file = std::string(dir) + "/root.xml";
    TestRoot root;
    root.X = 12;
    EXPECT_TRUE(root.SaveFile(file.c_str()));
    TestRoot back;
    EXPECT_TRUE(back.LoadFile(file.c_str()));
    EXPECT_EQ(back.X, 12);
    TestRoot quiet;
    EXPECT_TRUE(quiet.LoadXmlFile(file.c_str()));
    EXPECT_EQ(quiet.X, 12);
    EXPECT_FALSE(quiet.LoadFile((std::string(dir) + "/missing.xml").c_str()));
    // A write that fails is reported as a failure.
    EXPECT_FALSE(root.SaveFile((file + "/under_a_file.xml").c_str()));
    std::remove(file.c_str());
    std::remove(dir);
}

TEST(XmlLoad, LoadXmlFileIsSilentAboutUnknownElements) {
    const std::string dirMade = testing_support::MakeTempDir("quil_xml");
    ASSERT_FALSE(dirMade.empty());
    const char* dir = dirMade.c_str();
    std::string file = std::string(dir) + "/r.xml";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("<Root><Nope>1</Nope><X>2</X></Root>", f);
    std::fclose(f);
    LogRecorder log;
    TestRoot root;
    EXPECT_TRUE(root.LoadXmlFile(file.c_str()));
    EXPECT_EQ(root.X, 2);
    // The unknown element is skipped without a message, and the X after it still loads; the notice
    // about loading the file is logged all the same.
    EXPECT_FALSE(log.Logged("Unknown identifier"));
    EXPECT_TRUE(log.Logged(" # Loading xml file"));
    std::remove(file.c_str());
    std::remove(dir);
}

TEST(XmlLoad, LargeFloatsWrittenWithTheirDecimalsReadBack) {
    // Found by fuzzing: "%.3f" of 5.3e37 has 38 digits before its decimals;
    // reading them overflowed the mantissa and the vector came back as zeros.
    using class_tests::TestAll;
    TestAll a;
    // The last component is the largest finite float, and the second is a large negative one, so
    // both the sign and the extreme end of the range are covered.
    a.V = comms::cVec3(1.5f, -5.3333316e37f, 3.4028235e38f);
    const std::string text = class_tests::SaveText(a);
    TestAll back;
    ASSERT_TRUE(back.LoadFromStr(comms::cStr(text.c_str())));
    EXPECT_FLOAT_EQ(back.V.x, 1.5f);
    EXPECT_FLOAT_EQ(back.V.y, -5.3333316e37f);
    EXPECT_FLOAT_EQ(back.V.z, 3.4028235e38f);
    // Saving the loaded object again must give identical text, which shows that the round trip
    // loses nothing the format can express.
    EXPECT_EQ(class_tests::SaveText(back), text);
}

}  // namespace
