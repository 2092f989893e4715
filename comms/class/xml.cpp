/*
 * Turns reflected objects into XML text and back, with a tree of nodes in between. Saving walks
 * the member records into nodes, drops those equal to the defaults if the class asks for it, and
 * writes the tree as indented text. Loading parses the text into nodes and matches each tag to a
 * member by name, so members absent from the text keep their current values. A node owns its
 * children, which come from the string pool and must go back through cXmlNode::Free.
 */
#include "comms/class/xml.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "comms/class/class.h"
#include "comms/class/members.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/strpool.h"

namespace comms {

// Nodes -------------------------------------------------------------------------

cXmlNode::~cXmlNode() {
    Clear();
    children.Free();
    attributes.Free();
}

cXmlNode* cXmlNode::Alloc() {
    // The node is built in place in pool memory, so plain delete must never be used on it.
    void* block = StrPoolAlloc(int(sizeof(cXmlNode)));
    return new (block) cXmlNode;
}

void cXmlNode::Free(cXmlNode* node) {
    if (!node) return;
    // The destructor is called by hand, as the pool only takes back raw memory; the size must
    // match the one given in Alloc.
    node->~cXmlNode();
    StrPoolFree(node, int(sizeof(cXmlNode)));
}

void cXmlNode::Clear() {
    tag.Clear();
    value.Clear();
    source.Clear();
    // Free runs the child's destructor, which clears that child in turn, so the whole subtree
    // goes.
    for (cXmlNode* c : children) Free(c);
    children.Reset();
    for (cXmlAttribute* a : attributes) delete a;
    attributes.Reset();
    isList = false;
}

// Takes ownership of the node and returns the new number of children, not an index: the first
// child added gives 1.
int cXmlNode::AddChild(cXmlNode* node) {
    children.Add(node);
    return children.count;
}

// Frees the child and moves the later ones down by one, so a loop that removes must look at the
// same index again. An index out of range is ignored.
void cXmlNode::RemoveChild(int i) {
    if (i < 0 || i >= children.count) return;
    Free(children[i]);
    children.RemoveRange(i, 1);
}

// Writer ------------------------------------------------------------------------

namespace {

// The string grows to the exact size it needs; the writer doubles instead, so
// that documents beyond the initial reserve stay linear.
void Append(cStr& out, const char* text, int start, int count) {
    // Equality also grows the string, which leaves room for the terminator. With capacity 100 and
    // length 90, adding 20 characters reserves 200; adding 300 reserves 391, since doubling isn't
    // enough.
    if (out.length + count >= out.capacity) {
        // Computed in 64 bits, as doubling a large capacity would overflow an int before the cap
        // applies.
        int64_t want = int64_t(out.capacity) * 2;
        if (want < int64_t(out.length) + count + 1) want = int64_t(out.length) + count + 1;
        if (want > 0x7FFFFFE0) want = 0x7FFFFFE0;
        out.Reserve(int(want), true);
    }
    out.AppendText(text, start, count);
}

void AppendBlanks(cStr& out, int n) {
    static const char blanks[] = "                                                                ";
    // Works in runs of up to 64, so 70 blanks take one run of 64 and one of 6; zero or less writes
    // nothing.
    while (n > 0) {
        int k = n < 64 ? n : 64;
        Append(out, blanks, 0, k);
        n -= k;
    }
}

// Copies the stretches between angle brackets whole and replaces only the brackets: "a<b" becomes
// "a&ltb". The escapes carry no semicolon, and Unescape looks for exactly this form.
void AppendEscaped(cStr& out, const cStr& s) {
    int run = 0;
    for (int i = 0; i < s.length; ++i) {
        char c = s.text[i];
        if (c != '<' && c != '>') continue;
        Append(out, s.text, run, i - run);
        Append(out, c == '<' ? "&lt" : "&gt", 0, 3);
        run = i + 1;
    }
    Append(out, s.text, run, s.length - run);
}

}  // namespace

// A leaf fits on one line, as in "<Closed>1</Closed>", while a node with children puts its value
// and each child on lines of their own, one blank deeper. A negative limit means no limit;
// otherwise false tells the callers up the tree to stop.
bool cXmlNode::WriteAt(cStr& out, int depth, int limit) const {
    const bool hasChildren = children.count > 0;
    AppendBlanks(out, depth);
    Append(out, "<", 0, 1);
    Append(out, tag.text, 0, tag.length);
    Append(out, ">", 0, 1);
    if (hasChildren) Append(out, "\n", 0, 1);
    if (value.length > 0) {
        if (hasChildren) AppendBlanks(out, depth + 1);
        AppendEscaped(out, value);
        if (hasChildren) Append(out, "\n", 0, 1);
    }
    // The limit is tested after text has been added, so the output can run past it and may lack
    // closing tags. ReportXmlError cuts the excess itself.
    if (limit >= 0 && out.length > limit) return false;
    for (const cXmlNode* c : children)
        if (c && !c->WriteAt(out, depth + 1, limit)) return false;
    if (hasChildren) AppendBlanks(out, depth);
    Append(out, "</", 0, 2);
    Append(out, tag.text, 0, tag.length);
    Append(out, ">\n", 0, 2);
    return limit < 0 || out.length <= limit;
}

void cXmlNode::Write(cStr& out, int depth) const { WriteAt(out, depth, -1); }

void cXmlNode::WriteLimited(cStr& out, int depth, int limit) const { WriteAt(out, depth, limit); }

void cXmlNode::WriteToBuffer(NamedBuffer& buffer) {
    buffer.Reset();
    // Uses the node's own source string as scratch space, with one MiB reserved up front so that
    // ordinary documents need no regrowth.
    source.Reserve(1048576, false);
    source.Clear();
    Write(source, 0);
    buffer.Write(source.text, source.length);
    source.Clear();
}

// Parser ------------------------------------------------------------------------

namespace {

bool IsBlank(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

void Unescape(cStr& v) {
    if (v.length == 0 || v.FindChar('&') < 0) return;
    v.Replace("&lt", "<");
    v.Replace("&gt", ">");
}

}  // namespace

int cXmlNode::Parse(const char* text) { return ParseAt(text, 0); }

// Returns how many characters of the text were used, up to and including the closing '>', or -1 on
// malformed input. "<A>5</A>" gives tag "A", value "5" and a result of 8.
int cXmlNode::ParseAt(const char* text, int depth) {
    // Empty text counts as 0 characters used, not as an error, so ParseBuffer tests for it
    // separately.
    if (!text || !*text) {
        Unescape(value);
        return 0;
    }
    tag.Clear();
    const char* open = std::strchr(text, '<');
    // Text before the first '<' is skipped, but a closing tag found there means no element starts
    // here.
    if (!open || open[1] == '/') return -1;
    const char* close = std::strchr(open + 1, '>');
    if (!close) return -1;
    // Bounds the recursion, so that deeply nested input fails instead of exhausting the stack.
    if (depth >= kMaxDepth) return -1;
    // Everything between the brackets becomes the tag; attributes aren't split off.
    tag.AssignRange(open + 1, 0, int(close - open - 1));
    const char* pos = close + 1;
    const char* next;
    for (;;) {
        next = std::strchr(pos, '<');
        if (!next) return -1;
        const char* a = pos;
        while (a < next && IsBlank(*a)) ++a;
        // Blank stretches, such as the indentation between children, leave the value alone. When
        // several stretches hold text, the last one stays.
        if (a < next) {
            const char* b = next;
            while (b > a && IsBlank(b[-1])) --b;
            value.AssignRange(a, 0, int(b - a));
        }
        if (next[1] == '/') break;
        cXmlNode* child = Alloc();
        // Attached before it is parsed, so that a child that fails is still owned by this node and
        // freed with it.
        AddChild(child);
        // The child gets the text from pos, blanks included, so its result can be added to pos
        // directly to step past its closing tag.
        int n = child->ParseAt(pos, depth + 1);
        if (n < 0) return -1;
        pos += n;
    }
    const char* name = next + 2;
    // A closing tag that doesn't begin with the opening tag's text fails the whole parse, as -1 is
    // handed up through every level.
    if (std::strncmp(name, tag.text, size_t(tag.length)) != 0) return -1;
    const char* end = std::strchr(name + tag.length, '>');
    if (!end) return -1;
    // Done once the element's end is found, so a '<' restored here can't be taken for markup.
    Unescape(value);
    return int(end - text + 1);
}

bool cXmlNode::ParseBuffer(const NamedBuffer& buffer) {
    source.Clear();
    // The parser searches for characters up to a terminator, so it works on a string copy rather
    // than on the sized buffer.
    if (buffer.Size() > 0) source.AssignRange(buffer.Data(), 0, buffer.Size());
    bool ok = source.text[0] != 0 && Parse(source.text) != -1;
    source.Clear();
    return ok;
}

bool cXmlNode::LoadFile(const char* path) {
    LogMessage(" # Loading xml file \"%s\"...", path ? path : "");
    NamedBuffer buffer;
    if (!cIO::LoadFile(path, &buffer, true)) return false;
    return ParseBuffer(buffer);
}

// Reports -----------------------------------------------------------------------

void ReportXmlError(cXmlErrors* errors, const cXmlNode* node, const char* format, ...) {
    if (!errors || !errors->report) return;
    va_list args;
    va_start(args, format);
    cStr message = cStr::FormatV(format, args);
    va_end(args);
    cStr text;
    // Quotes only the start of the node, so that an error in a large document doesn't write the
    // whole of it to the log. Text longer than 500 characters is cut to 500 and ends in "...".
    if (node) node->WriteLimited(text, 0, 500);
    if (text.length > 500) {
        text.Truncate(500);
        text.Append("...");
    }
    // The message is also collected in the errors object, without the XML excerpt that goes to the
    // log.
    errors->text.AppendText(message.text, 0, message.length);
    LogError("Class engine warning!\r\n\r\n%sXML source: %s\r\n", message.text, text.text);
}

bool& ResetListElementsFlag() {
    static bool flag = false;
    return flag;
}

// Compares the two trees by position, so they must have the same layout on entry. A match is
// removed from both to keep the rest aligned: values 1, 2, 3 against defaults 1, 5, 3 leave 2 and
// 5.
void DropDefaultChildren(cXmlNode* a, cXmlNode* b, bool& changed) {
    for (int i = 0; i < a->GetChildCount();) {
        cXmlNode* ca = a->GetChild(i);
        cXmlNode* cb = b->GetChild(i);
        if (!ca || !cb) {
            ++i;
            continue;
        }
        // A child with children of its own is only descended into. If that empties it, it becomes
        // a leaf that a later pass can drop.
        if (ca->GetChildCount() > 0) {
            DropDefaultChildren(ca, cb, changed);
            ++i;
            continue;
        }
        // List elements stay even when equal to the default, because leaving one out would change
        // the number of elements read back.
        if (!a->isList && ca->value == cb->value) {
            a->RemoveChild(i);
            b->RemoveChild(i);
            changed = true;
            continue;
        }
        ++i;
    }
}

// Object persistence ------------------------------------------------------------

namespace {
bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
}  // namespace

void cClass::WriteXml(cXmlNode* node, void* object, void* extra) {
    if (!object || !node || !IsClass()) return;  // a handler without a text form writes nothing
    cClass* obj = AsObject(object);
    // Makes sure the member records exist before they are counted and walked.
    obj->RegisterMembers();
    const int n = obj->GetMemberCount();
    for (int i = 0; i < n; ++i) {
        cMemberRecord* record = obj->GetMemberRecord(i);
        if (record && record->NotSaved) continue;
        cXmlNode* child = cXmlNode::Alloc();
        child->SetTag(obj->GetMemberName(i));
        void* address = obj->GetMemberAddress(i, object);
        void* memberExtra = obj->GetMemberExtra(i);
        // A member without extra data of its own gets that of the enclosing object.
        if (!memberExtra) memberExtra = extra;
        if (!address) {
            child->SetValue("NULL");
        } else if (cClass* handler = obj->GetMemberType(i)) {
            // Marks the node so that DropDefaultChildren keeps its elements.
            if (StartsWith(handler->GetClassName(), "cClassList.")) child->isList = true;
            // The handler decides the form: a value type can write its own text, while a record
            // comes back through this method and adds a level.
            handler->WriteXml(child, address, memberExtra);
        }
        node->AddChild(child);
    }
    // Nested nodes already carry their member name, so in practice the root alone receives the
    // class name.
    if (node->tag.IsEmpty()) node->SetTag(obj->GetClassName());
}

// Unknown tags are reported and skipped, and the result is true even then; it doesn't show whether
// every tag was matched.
bool cClass::ReadXml(cXmlNode* node, void* object, cXmlErrors* errors, void* extra) {
    if (!object || !node || !IsClass()) return true;  // nor does it read anything
    cClass* obj = AsObject(object);
    const char* className = GetClassName();
    // Lists and pointers are emptied first, so that what they held before doesn't mix with what is
    // read. For other records the current values remain as the base.
    if (StartsWith(className, "cClassList.") || StartsWith(className, "cClassPtr.")) {
        Release(object);
        ResetToDefaults(object);
    }
    obj->RegisterMembers();
    for (int i = 0; i < node->GetChildCount(); ++i) {
        cXmlNode* child = node->GetChild(i);
        if (!child) continue;
        cClass* type = nullptr;
        void* address = nullptr;
        void* memberExtra = nullptr;
        if (FindMember(child->GetTag(), &type, &address, &memberExtra, object) && type && address) {
            if (!memberExtra) memberExtra = extra;
            // The parent is set before the nested read, so it is already known while the member
            // loads.
            if (IsClass() && type->IsClass()) AsObject(address)->SetParent(obj);
            type->ReadXml(child, address, errors, memberExtra);
        } else {
            const char* own = obj->GetClassName();
            ReportXmlError(errors, node, "Unknown identifier %s of class %s.\n", child->GetTag(), own ? own : "");
        }
    }
    return true;
}

// An object with a string member "SourceFile" and a true bool member "LoadingRules" is reloaded
// from that file; then its members get the same treatment.
void cClass::ApplyLoadingRules(void* object, void* extra) {
    if (!IsClass() || !object) return;
    cClass* obj = AsObject(object);
    const int n = obj->GetMemberCount();
    cStr* sourceFile = nullptr;
    bool rules = false;
    for (int i = 0; i < n; ++i) {
        const char* name = obj->GetMemberName(i);
        cClass* type = obj->GetMemberType(i);
        void* address = obj->GetMemberAddress(i, object);
        if (!name || !type || !address) continue;
        // The handler's type is checked before the address is cast, as a member of the same name
        // could hold something else.
        if (StrCmp(name, "SourceFile") == 0 && dynamic_cast<_cStr*>(type)) sourceFile = static_cast<cStr*>(address);
        if (StrCmp(name, "LoadingRules") == 0 && dynamic_cast<_cBool*>(type))
            rules = *static_cast<uint8_t*>(address) != 0;
    }
    if (sourceFile && rules) {
        cXmlNode root;
        // The path is copied because the reset below may change the very member it points to.
        cStr path = *sourceFile;
        // The reset waits until the file has been parsed, so a failed load leaves the object as it
        // was.
        if (root.LoadFile(path.text)) {
            ResetToDefaults(object);
            cXmlErrors errors(true);
            ReadXml(&root, object, &errors, extra);
        }
    }
    // Counted again, as the reload may have changed the members.
    const int count = obj->GetMemberCount();
    for (int i = 0; i < count; ++i)
        if (cClass* type = obj->GetMemberType(i))
            if (type->IsClass()) type->ApplyLoadingRules(obj->GetMemberAddress(i, object), obj->GetMemberExtra(i));
}

bool cClass::SaveToBuffer(NamedBuffer& buffer) {
    buffer.Reset();
    if (!IsClass()) return false;
    cXmlNode root;
    WriteXml(&root, this, nullptr);
    if (SaveOnlyChanged()) {
        cClass* defaults = CreateInstance();
        if (defaults) {
            cXmlErrors errors(true);
            // Reading the saved tree into the defaults object first gives it matching list
            // elements and pointers, so that the two trees can be compared by position afterwards.
            defaults->ReadXml(&root, defaults, &errors, nullptr);
            bool& flag = ResetListElementsFlag();
            // Raised for these two calls alone; it is shared by the whole program and must be down
            // again before anything else is reset.
            flag = true;
            defaults->Release(defaults);
            defaults->ResetToDefaults(defaults);
            flag = false;
            cXmlNode def;
            defaults->WriteXml(&def, defaults, nullptr);
            bool changed = true;
            // Repeats until a pass removes nothing. A Transform with only default values loses its
            // children in the first pass and is itself dropped in the second.
            while (changed) {
                changed = false;
                DropDefaultChildren(&root, &def, changed);
            }
            def.Clear();
            delete defaults;
        }
    }
    root.WriteToBuffer(buffer);
    return true;
}

bool cClass::SaveFile(const char* path) {
    NamedBuffer buffer;
    if (!SaveToBuffer(buffer)) return false;
    // The write's own result: a file that could not be written is not
    // reported as saved, so callers (the Class Explorer's save) can say so.
    return cIO::SaveFile(path, buffer, false, true);
}

bool cClass::LoadFile(const char* path) {
    LogMessage("Loading Xml file \"%s\"...", path ? path : "");
    NamedBuffer buffer;
    if (!cIO::LoadFile(path, &buffer, true)) return false;
    return LoadXmlBuffer(buffer);
}

// The text is parsed completely before the object is touched, so malformed XML returns false and
// changes nothing.
bool cClass::LoadXmlBuffer(NamedBuffer& buffer) {
    if (!IsClass()) return false;
    cXmlNode root;
    if (!root.ParseBuffer(buffer)) return false;
    cXmlErrors errors(true);
    ReadXml(&root, this, &errors, nullptr);
    return true;
}

bool cClass::LoadXmlFile(const char* path) {
    if (!IsClass()) return false;
    cXmlNode root;
    if (!root.LoadFile(path)) return false;
    cXmlErrors errors(false);
    ReadXml(&root, this, &errors, nullptr);
    return true;
}

bool cClass::SaveToStr(cStr& out) {
    // Cleared before saving, so a failure leaves an empty string and not the old text.
    out.Clear();
    NamedBuffer buffer;
    if (!SaveToBuffer(buffer)) return false;
    out.AssignRange(buffer.Data(), 0, buffer.Size());
    return true;
}

bool cClass::LoadFromStr(const cStr& in) {
    NamedBuffer buffer;
    buffer.Set(in.text, in.length, "");
    return LoadXmlBuffer(buffer);
}

}  // namespace comms
