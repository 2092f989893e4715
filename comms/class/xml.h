#pragma once
// comms::cXmlNode: the engine's small XML element tree with its own writer and
// parser. Elements and text only: no attributes in the text, declarations,
// comments, entities or self-closing elements. Values are escaped with "&lt"
// and "&gt" (no semicolons); one blank of indentation per level.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/str.h"

namespace comms {

struct cXmlAttribute {
    cStr name;
    cStr value;
};

class cXmlNode {
public:
    // Nesting deeper than this fails the parse, so that a hostile document
    // cannot exhaust the stack.
    static constexpr int kMaxDepth = 1000;

    cStr tag;
    cList<cXmlNode*> children;  // owned; a null entry is skipped by the writer
    cStr value;                 // unescaped text content
    cStr source;                // working text while parsing or writing
    cList<cXmlAttribute*> attributes;  // owned; never filled by the parser
    bool isList = false;

    cXmlNode() = default;
    ~cXmlNode();
    cXmlNode(const cXmlNode&) = delete;
    cXmlNode& operator=(const cXmlNode&) = delete;

    // A new node from the string pool, and its return.
    static cXmlNode* Alloc();
    static void Free(cXmlNode* node);

    void Clear();

    const char* GetTag() const { return tag.text; }
    void SetTag(const char* text) { tag = text; }
    const char* GetValue() const { return value.text; }
    void SetValue(const char* text) {
        value.Clear();
        value = text;
    }
    void SetInt(int32_t v) { value = cStr::SetInt(v); }

    int GetChildCount() const { return children.count; }
    cXmlNode* GetChild(int i) const { return i >= 0 && i < children.count ? children[i] : nullptr; }
    int AddChild(cXmlNode* node);
    void RemoveChild(int i);

    // Appends the element as text at the given depth.
    void Write(cStr& out, int depth) const;
    // As Write, stopping soon after `out` passes `limit` characters.
    void WriteLimited(cStr& out, int depth, int limit) const;
    void WriteToBuffer(NamedBuffer& buffer);

    // Characters consumed, 0 for an empty text, -1 on failure.
    int Parse(const char* text);
    bool ParseBuffer(const NamedBuffer& buffer);
    bool LoadFile(const char* path);

private:
    int ParseAt(const char* text, int depth);
    bool WriteAt(cStr& out, int depth, int limit) const;
};

// The sink of reading complaints; nothing is collected or logged unless report.
struct cXmlErrors {
    cStr text;
    bool report = false;

    cXmlErrors() = default;
    explicit cXmlErrors(bool reportOn) : report(reportOn) {}
};

// Appends the message to the sink and logs it with the node's text (cut at 500
// characters) as "Class engine warning!".
void ReportXmlError(cXmlErrors* errors, const cXmlNode* node, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Removes from `a` (and `b`) every leaf whose value equals the leaf at the same
// place in `b`, except the elements of list nodes; sets changed when one went.
void DropDefaultChildren(cXmlNode* a, cXmlNode* b, bool& changed);

// Set while SaveToBuffer resets its copy of defaults: lists then reset their
// elements instead of deleting them.
bool& ResetListElementsFlag();

}  // namespace comms
