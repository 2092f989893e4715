#include "ClassEngine/profiler.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/hooks.h"

namespace {

constexpr int kMaxLine = 256;
// Stack lines kept per sample: the capture writes at most 64 frames, so a
// deeper sample is no stack of ours, and each level of nesting costs two more
// blanks on every line below it. The outermost lines are kept (they place the
// sample in the tree); the innermost beyond the bound are dropped.
constexpr size_t kMaxProfileDepth = 256;

// The next line of at most kMaxLine characters (empty lines are skipped);
// false once the input is exhausted with nothing read.
bool ReadLine(FILE_ReadBinStream& in, std::string& line, bool& ended) {
    char buffer[kMaxLine + 1];
    line.clear();
    if (ended) return false;
    ended = ReadStreamLine(in, buffer, kMaxLine) == 0;
    line = buffer;
    return !ended || !line.empty();
}

}  // namespace

ProfileItem::~ProfileItem() {
    std::vector<ProfileItem*> pending;
    auto detach = [&pending](ProfileItem* item) {
        for (int i = 0; i < item->children.Count(); ++i)
            if (item->children[i]) pending.push_back(item->children[i]);
        item->children.NValues = 0;  // now owned by `pending`
    };
    detach(this);
    while (!pending.empty()) {
        ProfileItem* item = pending.back();
        pending.pop_back();
        detach(item);
        delete item;
    }
}

ClassArray<ProfileItem>& ProfileTree() {
    static ClassArray<ProfileItem>* tree = new ClassArray<ProfileItem>();
    return *tree;
}

void ProfileItem::AddSample(ClassArray<ProfileItem>& stack) {
    // Iterative: a stack may be as deep as the file is long.
    ProfileItem* node = this;
    while (stack.Count() > 0) {
        ProfileItem* taken = stack[stack.Count() - 1];
        stack.NValues -= 1;  // taken out without deleting
        ProfileItem* match = nullptr;
        for (int i = 0; i < node->children.Count(); ++i) {
            ProfileItem* c = node->children[i];
            if (c && std::strcmp(c->code.TextOr(""), taken->code.TextOr("")) == 0) {
                match = c;
                break;
            }
        }
        if (match) {
            match->count += 1;
            delete taken;
            node = match;
        } else {
            node->children.Add(taken);
            node = taken;
        }
    }
}

void ProfileItem::WriteXml(DString& out, int indent, int samples) {
    struct Frame {
        ProfileItem* item;
        int indent;
        int next;  // next child to write
    };
    std::vector<Frame> frames{{this, indent, 0}};
    auto open = [&](ProfileItem* item, int spaces) {
        item->code.ReplaceAll("&", "&amp;");
        item->code.ReplaceAll("<", "&lt;");
        item->code.ReplaceAll(">", "&gt;");
        if (item->count != 0)
            out.AppendFormat("%*s<_%d code=\"%s\">\n", spaces, "", item->count, item->code.TextOr(""));
        else
            out.AppendFormat("<root samples=\"%d\">\n", samples);
    };
    open(this, indent);
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.next < f.item->children.Count()) {
            ProfileItem* child = f.item->children[f.next++];
            if (!child) continue;
            int spaces = f.indent + 2;
            open(child, spaces);
            frames.push_back({child, spaces, 0});
            continue;
        }
        if (f.item->count != 0)
            out.AppendFormat("%*s</_%d>\n", f.indent, "", f.item->count);
        else
            out.AppendFormat("</root>\n");
        frames.pop_back();
    }
}

int BuildProfile(const char* input, const char* output) {
    FILE_ReadBinStream in(input);
    ClassArray<ProfileItem>& tree = ProfileTree();
    tree.ResetMembers(&tree);
    if (!in.IsOpen()) return 0;
    int samples = 0;
    bool exhausted = false;
    bool ended = false;
    std::string line;
    std::deque<std::string> lines;
    bool cut = false;
    ClassArray<ProfileItem> stack;
    while (!exhausted) {
        stack.ResetMembers(&stack);
        lines.clear();
        for (;;) {
            if (!ReadLine(in, line, ended)) {
                exhausted = true;
                break;
            }
            if (line.empty()) continue;
            if (line[0] == '/') {
                std::string header;
                if (!ReadLine(in, header, ended)) exhausted = true;
                break;
            }
            lines.push_back(line);
            if (lines.size() > kMaxProfileDepth) {
                lines.pop_front();
                cut = true;
            }
        }
        for (const std::string& l : lines) stack.Add(new ProfileItem(l.c_str(), 1));
        if (tree.Count() == 0) tree.Add(new ProfileItem("root", 0));
        if (stack.Count() > 0) {
            tree[0]->AddSample(stack);
            ++samples;
        }
    }
    if (samples == 0) return 0;
    if (cut) hooks::Log("Profile: samples deeper than %d lines were cut to their outermost lines", int(kMaxProfileDepth));
    DString text;
    const int refused = DStringRefusedGrowths();
    tree[0]->WriteXml(text, 0, samples);
    if (DStringRefusedGrowths() != refused) {
        hooks::Log("Profile too large to write: %s", output);
        return samples;
    }
    int h = diskfile::Create(output);
    if (h < 0) return samples;  // nothing written, nothing reported
    if (text.text) diskfile::Write(h, text.text, text.length);
    diskfile::Close(h);
    return samples;
}
