#pragma once
// The framework's own small XML tree: elements and text only (no attributes,
// declarations or comments), one blank of indent per level, LF line ends, and
// the two escapes "&lt" and "&gt" without semicolons.

#include <cstdint>

#include "ClassEngine/dstring.h"
#include "ClassEngine/dynarray.h"

struct XmlAttribute {
    DString name;
    DString value;
};

class XmlNode {
public:
    XmlNode() = default;
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // Nesting beyond this depth fails the parse: a hostile file cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 512;

    void Init() {}
    static XmlNode* Alloc();
    static void Release(XmlNode* node);
    void Clear();

    void SetTag(const char* text) { tag.Assign(text ? text : ""); }
    const char* GetTag() const { return tag.TextOr(""); }
    void SetValue(const char* text) { value.Assign(text ? text : ""); }
    const char* GetValue() const { return value.TextOr(""); }
    void SetInt(int v) { value.SetInt(v); }
    void SetValueCopy(const DString& text) { value.Assign(text); }

    int AddChild(XmlNode* node);
    int ChildCount() const { return children.Count(); }
    XmlNode* Child(int i) const { return i >= 0 && i < children.Count() ? children.Values[i] : nullptr; }
    XmlNode* FindChild(const char* name) const;
    void RemoveChild(int i);

    // Appends the node's text at the given depth.
    void Write(DString& out, int depth) const;
    // Fills the node from text: characters consumed, 0 for empty text, -1 on failure.
    int Parse(const char* text);
    bool Load(const char* path);
    // Writes the tree to a file; false when the file could not be written
    // (the old file is then kept).
    bool SaveFile(const char* path);

    DString tag;
    DynArray<XmlNode*> children;
    DString value;
    DString fileText;
    DynArray<XmlAttribute*> attributes;

private:
    int ParseAt(const char* text, int depth);
};

// Load problems of LoadFromXml; with show 0 they are dropped.
struct ErrorCollector {
    DString text;
    uint8_t show = 0;
};

// The file being loaded (named in the corrupted-file box); "unknown" after a
// successful load.
DString& CurrentXmlFile();
// Set at start; the corrupted-file box is shown at most once per run.
extern uint8_t CorruptedBoxArmed;

void ShowCorruptedXmlBox(const char* text);
// How many texts XmlNode::Parse refused on the calling thread so far: a
// reader of a container whose parts hold XML (a scene file's chunks) tells
// from it which part's text was damaged.
int XmlParseFailures();
void ReportXmlProblem(ErrorCollector* errors, XmlNode* node, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
