#include "ClassEngine/xmlnode.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/ctext.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/pool.h"

uint8_t CorruptedBoxArmed = 1;

DString& CurrentXmlFile() {
    static DString* path = new DString("unknown");
    return *path;
}

// Nodes -----------------------------------------------------------------------

XmlNode::~XmlNode() {
    Clear();
    tag.Free();
    value.Free();
    fileText.Free();
}

XmlNode* XmlNode::Alloc() {
    void* block = GetSmallBlockAllocator().Alloc(sizeof(XmlNode));
    std::memset(block, 0, sizeof(XmlNode));
    return new (block) XmlNode();
}

void XmlNode::Release(XmlNode* node) {
    if (!node) return;
    node->~XmlNode();
    GetSmallBlockAllocator().Free(node, sizeof(XmlNode));
}

void XmlNode::Clear() {
    fileText.Clear();
    tag.Clear();
    value.Clear();
    for (int i = 0; i < children.Count(); ++i) Release(children.Values[i]);
    children.Free();
    for (int i = 0; i < attributes.Count(); ++i) delete attributes.Values[i];
    attributes.Free();
}

int XmlNode::AddChild(XmlNode* node) {
    children.Add(node);
    return children.Count();
}

XmlNode* XmlNode::FindChild(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < children.Count(); ++i) {
        XmlNode* c = children.Values[i];
        if (c && std::strcmp(c->GetTag(), name) == 0) return c;
    }
    return nullptr;
}

void XmlNode::RemoveChild(int i) {
    if (i < 0 || i >= children.Count()) return;
    Release(children.Values[i]);
    children.RemoveRange(i, 1);
}

// Writer ------------------------------------------------------------------------

namespace {

void AppendBlanks(DString& out, int n) {
    static const char blanks[] = "                                                                ";
    while (n > 0) {
        int k = n < 64 ? n : 64;
        out.AppendBytes(blanks, k);
        n -= k;
    }
}

void AppendEscaped(DString& out, const char* s) {
    const char* run = s;
    for (const char* p = s; *p; ++p) {
        if (*p != '<' && *p != '>') continue;
        out.AppendBytes(run, static_cast<int>(p - run));
        out.AppendBytes(*p == '<' ? "&lt" : "&gt", 3);
        run = p + 1;
    }
    out.Append(run);
}

}  // namespace

void XmlNode::Write(DString& out, int depth) const {
    const bool hasChildren = children.Count() > 0;
    AppendBlanks(out, depth);
    out.AppendBytes("<", 1);
    out.Append(GetTag());
    out.AppendBytes(">", 1);
    if (hasChildren) out.AppendBytes("\n", 1);
    if (value.length > 0) {
        if (hasChildren) AppendBlanks(out, depth + 1);
        AppendEscaped(out, value.text);
        if (hasChildren) out.AppendBytes("\n", 1);
    }
    for (int i = 0; i < children.Count(); ++i)
        if (XmlNode* c = children.Values[i]) c->Write(out, depth + 1);
    if (hasChildren) AppendBlanks(out, depth);
    out.AppendBytes("</", 2);
    out.Append(GetTag());
    out.AppendBytes(">\n", 2);
}

// Parser ------------------------------------------------------------------------

namespace {

bool IsBlank(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

void Unescape(DString& v) {
    if (v.length == 0 || !std::strchr(v.text, '&')) return;
    v.ReplaceAll("&lt", "<");
    v.ReplaceAll("&gt", ">");
}

}  // namespace

namespace {
thread_local int t_parseFailures = 0;
}  // namespace

int XmlParseFailures() { return t_parseFailures; }

int XmlNode::Parse(const char* text) {
    const int n = ParseAt(text, 0);
    if (n < 0) ++t_parseFailures;
    return n;
}

int XmlNode::ParseAt(const char* text, int depth) {
    if (!text || !*text) {
        Unescape(value);
        return 0;
    }
    tag.Clear();
    const char* q = std::strchr(text, '<');
    if (!q || q[1] == '/') return -1;
    const char* r = std::strchr(q + 1, '>');
    if (!r) return -1;
    tag.AppendBytes(q + 1, static_cast<int>(r - q - 1));
    if (depth >= kMaxDepth) {
        ShowCorruptedXmlBox(text);
        return -1;
    }
    const char* tagText = tag.TextOr("");
    const size_t tagLen = static_cast<size_t>(tag.length);
    long consumed = 0;
    for (;;) {
        const char* from = r + consumed + 1;
        const char* p = std::strchr(from, '<');
        if (!p) return -1;
        // The text between holds the value when it is more than blanks.
        const char* a = from;
        while (a < p && IsBlank(*a)) ++a;
        if (a < p) {
            const char* b = p;
            while (b > a && IsBlank(b[-1])) --b;
            value.length = 0;  // keeps the block for the new text
            if (value.text) value.text[0] = 0;
            value.AppendBytes(a, static_cast<int>(b - a));
        }
        if (p[1] == '/') {
            // An end tag whose name begins with this element's name ends it
            // (a longer name too, as files of earlier versions may hold).
            const char* after = p + 2 + tagLen;
            if (std::strncmp(p + 2, tagText, tagLen) != 0) break;
            const char* e = std::strchr(after, '>');
            if (!e) return -1;
            Unescape(value);
            return static_cast<int>(e - text + 1);
        }
        XmlNode* child = Alloc();
        AddChild(child);
        int n = child->ParseAt(from, depth + 1);
        if (n == -1) break;
        consumed += n;
    }
    ShowCorruptedXmlBox(text);
    return -1;
}

void ShowCorruptedXmlBox(const char* text) {
    if (!CorruptedBoxArmed) return;
    CorruptedBoxArmed = 0;
    DString msg;
    msg.AppendFormat(
        "Probably XML file [%s] is corrupted.\nPlease delete it manually. Press and keep CTRL to skip errors "
        "and delete corrupted XML files automatically.\n",
        CurrentXmlFile().TextOr(""));
    const char* t = text ? text : "";
    const int len = SafeStrLen(t);
    if (len < 400) {
        msg.Append(t);
    } else {
        int head = 200;
        while (head < len && t[head] != '\r' && t[head] != '\n') ++head;
        if (head > 290) head = 290;
        int tail = len - 200;
        while (tail > 0 && t[tail] != '\r' && t[tail] != '\n') --tail;
        if (len - tail > 290) tail = len - 290;
        msg.AppendBytes(t, head);
        msg.Append("\n........\n");
        msg.AppendBytes(t + tail, len - tail);
    }
    hooks::MessageBox("XML Error!", msg.TextOr(""), 2);
}

// Files -------------------------------------------------------------------------

bool XmlNode::Load(const char* path) {
    CurrentXmlFile().Assign(path ? path : "");
    int size = fileText.LoadFromFile(path);
    if (size <= 0) {
        fileText.Clear();
        return false;
    }
    int n = Parse(fileText.text);
    fileText.Clear();
    if (n != -1) {
        CurrentXmlFile().Assign("unknown");
        return true;
    }
    hooks::Log("XML Load Error! XML: %s", path);
    if (hooks::IsCtrlPressed() && path) diskfile::Remove(path);
    return false;
}

bool XmlNode::SaveFile(const char* path) {
    fileText.Clear();
    const int refused = DStringRefusedGrowths();
    Write(fileText, 0);
    if (DStringRefusedGrowths() != refused) {
        // Part of the text was dropped: the old file is better than a cut one.
        hooks::Log("XML text too large to save: %s", path ? path : "");
        ::FileWriteError().Set(1, path);
        fileText.Clear();
        return false;
    }
    bool ok = fileText.SaveToFile(path);
    fileText.Clear();
    return ok;
}

// Problems ------------------------------------------------------------------------

void ReportXmlProblem(ErrorCollector* errors, XmlNode* node, const char* format, ...) {
    if (!errors || !errors->show) return;
    DString msg;
    {
        char buf[4100];
        va_list args;
        va_start(args, format);
        ctext::FormatV(buf, sizeof buf, format, args);
        va_end(args);
        msg.Append(buf);
    }
    DString source;
    if (node) node->Write(source, 0);
    if (source.length > 500) {
        source.length = 500;
        source.text[500] = 0;
        source.Append("...");
    }
    msg.AppendFormat("XML source:\n\n%s\n", source.TextOr(""));
    errors->text.Append(msg);
    constexpr int kCancel = 2;
    if (hooks::MessageBoxOkCancel("Class engine error", msg.TextOr(""), 2) == kCancel) std::exit(1);
}
