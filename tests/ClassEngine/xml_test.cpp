#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "tests/ClassEngine/test_classes.h"
#include "tests/support/recording_hooks.h"
#include "tests/support/temp_files.h"

namespace {

// A folder of this run's own (never one a former process of the same id
// left behind), removed when the run ends.
struct RunFolder {
    const std::string path = testing_support::MakeTempDir("quil_xml_");
    ~RunFolder() { testing_support::RemoveTree(path); }
};

std::string TempPath(const std::string& name) {
    static RunFolder folder;
    return folder.path + "/" + name;
}

XmlNode* Leaf(const char* tag, const char* value) {
    XmlNode* n = XmlNode::Alloc();
    n->SetTag(tag);
    n->SetValue(value);
    return n;
}

std::string Text(const XmlNode& node) {
    DString out;
    node.Write(out, 0);
    return out.TextOr("");
}

// A growable byte stream for the stream form.
class TestStream final : public BinStream {
public:
    void Write(const void* data, int n) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    int Read(void* data, int n) override {
        int count = std::min<int>(n, static_cast<int>(bytes.size()) - pos);
        if (count <= 0) return 0;
        std::memcpy(data, bytes.data() + pos, count);
        pos += count;
        return count;
    }
    void SaveAs(const char*) override {}
    void Open(const char*) override {}
    int Size() override { return static_cast<int>(bytes.size()); }
    void SetReadPos(int p) override { pos = p; }
    void SetWritePos(int) override {}
    int ReadPos() override { return pos; }
    int WritePos() override { return static_cast<int>(bytes.size()); }
    uint8_t* Data() override { return bytes.data(); }
    void Close() override {
        bytes.clear();
        pos = 0;
    }
    std::vector<uint8_t> bytes;
    int pos = 0;
};

class Xml : public ::testing::Test {
protected:
    void SetUp() override { CorruptedBoxArmed = 1; }
    testing_support::RecordingHooks rec;
};

// Loads itself from the file its SourceFile names when LoadingRules is set.
class RuleSet : public BaseClass {
    QUIL_REFLECTED(RuleSet)
    _str SourceFile;
    bool LoadingRules = false;
    int value = 0;
    Inner inner;
};
QUIL_MEMBERS(RuleSet)
QUIL_STR_MEMBER(SourceFile);
QUIL_MEMBER(_bool, LoadingRules);
QUIL_MEMBER(_int, value);
QUIL_OBJECT_MEMBER(inner);
QUIL_MEMBERS_END

}  // namespace

TEST_F(Xml, LayoutOfNestedElements) {
    XmlNode root;
    root.SetTag("Example");
    root.AddChild(Leaf("Value", "1"));
    XmlNode* object = Leaf("Object", "");
    object->AddChild(Leaf("Inner", "2"));
    root.AddChild(object);
    XmlNode* array = Leaf("Array", "");
    for (const char* v : {"3", "4"}) {
        XmlNode* element = Leaf("Element", "");
        element->AddChild(Leaf("Member", v));
        array->AddChild(element);
    }
    root.AddChild(array);
    const char* expected =
        "<Example>\n"
        " <Value>1</Value>\n"
        " <Object>\n"
        "  <Inner>2</Inner>\n"
        " </Object>\n"
        " <Array>\n"
        "  <Element>\n"
        "   <Member>3</Member>\n"
        "  </Element>\n"
        "  <Element>\n"
        "   <Member>4</Member>\n"
        "  </Element>\n"
        " </Array>\n"
        "</Example>\n";
    EXPECT_EQ(Text(root), expected);

    XmlNode back;
    EXPECT_EQ(back.Parse(expected), static_cast<int>(std::strlen(expected)) - 1);
    EXPECT_EQ(Text(back), expected);
    ASSERT_EQ(back.ChildCount(), 3);
    EXPECT_STREQ(back.Child(2)->Child(1)->Child(0)->GetValue(), "4");
    EXPECT_EQ(back.Child(3), nullptr);
    EXPECT_EQ(back.FindChild("Object"), back.Child(1));
    back.RemoveChild(0);
    EXPECT_STREQ(back.Child(0)->GetTag(), "Object");

    XmlNode withValue;  // the value of an element with children sits on its own line
    withValue.SetTag("A");
    withValue.SetValue("text");
    withValue.AddChild(Leaf("B", ""));
    EXPECT_EQ(Text(withValue), "<A>\n text\n <B></B>\n</A>\n");
}

TEST_F(Xml, EscapesRoundTrip) {
    XmlNode n;
    n.SetTag("v");
    n.SetValue("a<b>c & d");
    const std::string text = Text(n);
    EXPECT_EQ(text, "<v>a&ltb&gtc & d</v>\n");
    XmlNode back;
    EXPECT_GT(back.Parse(text.c_str()), 0);
    EXPECT_STREQ(back.GetValue(), "a<b>c & d");

    XmlNode literal;  // text that itself holds "&lt" reads back with "<"
    literal.Parse("<v>x&lty</v>");
    EXPECT_STREQ(literal.GetValue(), "x<y");
}

TEST_F(Xml, ParsingRules) {
    const struct {
        const char* text;
        int result;
        const char* value;
    } cases[] = {
        {"<v> \t inner  text \r\n</v>", 24, "inner  text"},
        {"<v>   </v>", 10, ""},
        // An end tag whose name begins with the element's name ends it, a
        // longer name too; a shorter one does not.
        {"<ab>1</abc>", 11, "1"},
        {"<ab>1</a>", -1, ""},
        {"<ab>1</ab >", 11, "1"},
        {"<ab>1</ab\t>", 11, "1"},
        {"<r><ab>1</abc></r>", 18, ""},
        {"", 0, ""},
        {"no tags", -1, ""},
        {"</v>", -1, ""},
        {"<v", -1, ""},
        {"<v>1", -1, ""},
        {"<?xml version=\"1.0\"?><v>1</v>", -1, ""},
        {"<!-- note --><v>1</v>", -1, ""},
    };
    for (const auto& c : cases) {
        XmlNode n;
        EXPECT_EQ(n.Parse(c.text), c.result) << c.text;
        if (c.result > 0) {
            EXPECT_STREQ(n.GetValue(), c.value) << c.text;
        }
    }
    XmlNode tagged;
    tagged.Parse("<a b=\"1\">x</a b=\"1\">");  // the tag is taken whole
    EXPECT_STREQ(tagged.GetTag(), "a b=\"1\"");
}

TEST_F(Xml, BrokenTagsShowOneBoxPerRun) {
    XmlNode a;
    EXPECT_EQ(a.Parse("<r><x>1</y></r>"), -1);
    XmlNode b;
    EXPECT_EQ(b.Parse("<r><x>1</x></q>"), -1);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].caption, "XML Error!");
    EXPECT_EQ(rec.boxes[0].text.rfind("Probably XML file [", 0), 0u);
    EXPECT_NE(rec.boxes[0].text.find("<x>1</y></r>"), std::string::npos);
    EXPECT_EQ(CorruptedBoxArmed, 0);
}

TEST_F(Xml, LongTextIsShortenedInTheBox) {
    std::string text = "<r>\n";
    for (int i = 0; i < 100; ++i) text += " <x>" + std::to_string(i) + "</x>\n";
    text += "</q>";
    XmlNode n;
    EXPECT_EQ(n.Parse(text.c_str()), -1);
    ASSERT_EQ(rec.boxes.size(), 1u);
    const std::string& box = rec.boxes[0].text;
    EXPECT_NE(box.find("\n........\n"), std::string::npos);
    EXPECT_LT(box.size(), 800u);
    EXPECT_NE(box.find("</q>"), std::string::npos);
}

TEST_F(Xml, NestingStopsAtTheDepthLimit) {
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "<a>";
        for (int i = 0; i < levels; ++i) text += "</a>";
        return text;
    };
    static_assert(XmlNode::kMaxDepth == 512);
    const std::string fine = nested(512);  // the root and 511 levels below it
    XmlNode m;
    EXPECT_EQ(m.Parse(fine.c_str()), static_cast<int>(fine.size()));
    XmlNode n;
    EXPECT_EQ(n.Parse(nested(513).c_str()), -1);
}

TEST_F(Xml, ObjectsRoundTripThroughFiles) {
    Enumerator* modes = EnumeratorRegistry::GetOrCreate("TEST_MODES");
    modes->Add("Off", 0);
    modes->Add("On", 4);
    Sample s;
    s.flag = true;
    s.count = -3;
    s.ratio = 0.25f;
    s.color = 0xAABBCCDDu;
    s.mode = 4;
    s.name.Set("a<b>");
    s.inner.level = 11;
    s.inner.label.Set("lbl");
    s.slider = 2.5f;
    const std::string path = TempPath("sample.xml");
    ASSERT_TRUE(s.SaveXmlFile(path.c_str()));

    DString file;
    file.LoadFromFile(path.c_str());
    const char* expected =
        "<Sample>\n"
        " <flag>true</flag>\n"
        " <count>-3</count>\n"
        " <ratio>0.250000</ratio>\n"
        " <color>AABBCCDD</color>\n"
        " <mode>On</mode>\n"
        " <texture></texture>\n"
        " <name>a&ltb&gt</name>\n"
        " <inner>\n"
        "  <level>11</level>\n"
        "  <label>lbl</label>\n"
        " </inner>\n"
        " <line></line>\n"
        " <slider>2.500000</slider>\n"
        "</Sample>\n";
    EXPECT_STREQ(file.TextOr(""), expected);

    Sample back;
    ASSERT_TRUE(back.LoadXmlFile(path.c_str()));
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.count, -3);
    EXPECT_FLOAT_EQ(back.ratio, 0.25f);
    EXPECT_EQ(back.color, 0xAABBCCDDu);
    EXPECT_EQ(back.mode, 4);
    EXPECT_STREQ(back.name.c_str(), "a<b>");
    EXPECT_EQ(back.inner.level, 11);
    EXPECT_STREQ(back.inner.label.c_str(), "lbl");
    EXPECT_EQ(back.inner.GetParent(), &back);
    EXPECT_FLOAT_EQ(back.slider, 2.5f);
    EXPECT_STREQ(CurrentXmlFile().TextOr(""), "unknown");
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(Xml, UnknownElementsAreReportedAndSkipped) {
    Sample s;
    XmlNode tree;
    ASSERT_GT(tree.Parse("<Sample><count>5</count><bogus>1</bogus><inner><level>8</level></inner></Sample>"), 0);
    ErrorCollector shown;
    shown.show = 1;
    EXPECT_TRUE(s.LoadFromXml(&tree, &s, &shown, nullptr));
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.inner.level, 8);
    EXPECT_EQ(std::string(shown.text.TextOr("")).rfind("Unknown identifier bogus of class Sample.\n", 0), 0u);
    ASSERT_EQ(rec.boxes.size(), 1u);

    ErrorCollector silent;  // dropped without a box
    s.LoadFromXml(&tree, &s, &silent, nullptr);
    EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST_F(Xml, FileFailures) {
    Sample s;
    EXPECT_FALSE(s.LoadXmlFile(TempPath("missing.xml").c_str()));
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(GetTypeHandler<_int>()->LoadXmlFile("x"));  // no members
    EXPECT_FALSE(GetTypeHandler<_int>()->SaveXmlFile("x"));

    const std::string broken = TempPath("broken.xml");
    ASSERT_TRUE(DString("<Sample><count>1</count></Wrong>").SaveToFile(broken.c_str()));
    EXPECT_FALSE(s.LoadXmlFile(broken.c_str()));
    EXPECT_FALSE(s.LoadXmlFile(broken.c_str()));
    EXPECT_EQ(rec.boxes.size(), 1u);  // once per run
    EXPECT_NE(rec.boxes[0].text.find(broken), std::string::npos);
    EXPECT_TRUE(rec.Logged("XML Load Error! XML: " + broken));
    EXPECT_TRUE(std::filesystem::exists(broken));

    hooks::Get().isCtrlPressed = [] { return true; };  // Ctrl held: the file goes
    EXPECT_FALSE(s.LoadXmlFile(broken.c_str()));
    EXPECT_FALSE(std::filesystem::exists(broken));

    FileWriteError().Take(nullptr);
    ASSERT_TRUE(DString("x").SaveToFile(broken.c_str()));  // a file where a folder should be
    EXPECT_FALSE(s.SaveXmlFile((broken + "/not/a/folder.xml").c_str()));
    EXPECT_EQ(FileWriteError().Take(nullptr), 2);
    const std::string folder = TempPath("a_folder");  // a folder where the file should be
    std::filesystem::create_directories(folder + "/keep");
    EXPECT_FALSE(s.SaveXmlFile(folder.c_str()));
    EXPECT_EQ(FileWriteError().Take(nullptr), 2);
    EXPECT_TRUE(std::filesystem::exists(folder + "/keep"));
}

TEST_F(Xml, SaveOnlyChangedMembers) {
    Sparse s;
    s.second = 9;
    const std::string path = TempPath("sparse.xml");
    ASSERT_TRUE(s.SaveXmlFile(path.c_str()));
    DString file;
    file.LoadFromFile(path.c_str());
    EXPECT_STREQ(file.TextOr(""), "<Sparse>\n <second>9</second>\n</Sparse>\n");

    Sparse back;
    back.first = 1;  // absent from the file: kept
    ASSERT_TRUE(back.LoadXmlFile(path.c_str()));
    EXPECT_EQ(back.first, 1);
    EXPECT_EQ(back.second, 9);
    EXPECT_STREQ(back.text.c_str(), "default");

    _str out;  // the string form writes every member
    s.SaveXmlToString(&out);
    EXPECT_NE(std::string(out.c_str()).find("<first>5</first>"), std::string::npos);
}

TEST_F(Xml, StringForm) {
    Sample s;
    s.count = 12;
    _str text;
    s.SaveXmlToString(&text);
    Sample back;
    back.LoadXmlFromString(&text);
    EXPECT_EQ(back.count, 12);

    _str partial("<Sample><count>4</count><ratio>1,5</ratio>");  // loaded as far as parsed
    Sample p;
    p.LoadXmlFromString(&partial);
    EXPECT_EQ(p.count, 4);
    EXPECT_FLOAT_EQ(p.ratio, 1.5f);
    _str empty;
    p.LoadXmlFromString(&empty);
    EXPECT_EQ(p.count, 4);
}

TEST_F(Xml, StreamFormLeavesTheReadPositionAfterTheText) {
    Sample s;
    s.count = 77;
    s.name.Set("streamed");
    TestStream stream;
    s.WriteXmlToStream(&stream);
    stream.WriteDWORD(0x12345678);
    uint32_t length = stream.bytes[0] | stream.bytes[1] << 8 | stream.bytes[2] << 16 | stream.bytes[3] << 24;
    EXPECT_EQ(length + 8, stream.bytes.size());
    EXPECT_EQ(stream.bytes[4], '<');

    Sample back;
    back.ReadXmlFromStream(&stream);
    EXPECT_EQ(back.count, 77);
    EXPECT_STREQ(back.name.c_str(), "streamed");
    EXPECT_EQ(stream.ReadDWORD(), 0x12345678u);
}

TEST_F(Xml, StreamLengthsAreChecked) {
    for (int32_t length : {-5, 1000}) {
        TestStream stream;
        stream.WriteDWORD(length);
        const char text[] = "<Sample><count>3</count></Sample>";
        stream.Write(text, sizeof text - 1);
        Sample back;
        back.ReadXmlFromStream(&stream);
        EXPECT_EQ(back.count, 0) << length;
    }
    EXPECT_TRUE(rec.Logged("refused"));
}

TEST_F(Xml, LoadingRulesReadTheSourceFileAndEnd) {
    const std::string path = TempPath("rules.xml");
    ASSERT_TRUE(DString("<RuleSet><value>5</value><inner><level>4</level></inner></RuleSet>").SaveToFile(
        path.c_str()));
    RuleSet r;
    r.SourceFile.Set(path.c_str());
    r.LoadingRules = true;
    r.ApplyLoadingRules(&r, nullptr);
    EXPECT_EQ(r.value, 5);
    EXPECT_EQ(r.inner.level, 4);
    EXPECT_FALSE(r.LoadingRules);  // reset before the load, absent from the file

    RuleSet off;
    off.SourceFile.Set(path.c_str());
    off.ApplyLoadingRules(&off, nullptr);
    EXPECT_EQ(off.value, 0);
}

TEST_F(Xml, ProblemSourceIsCutAt500Characters) {
    XmlNode node;
    node.SetTag("count");
    node.SetValue(std::string(600, 'z').c_str());
    ErrorCollector shown;
    shown.show = 1;
    int v = 1;
    GetTypeHandler<_int>()->LoadFromXml(&node, &v, &shown, nullptr);
    const std::string text = shown.text.TextOr("");
    const std::string source = "<count>" + std::string(493, 'z') + "...\n";
    EXPECT_NE(text.find("XML source:\n\n" + source), std::string::npos);
    rec.boxAnswer = 1;  // OK: loading goes on
    GetTypeHandler<_int>()->LoadFromXml(&node, &v, &shown, nullptr);
    EXPECT_EQ(rec.boxes.size(), 2u);
}
