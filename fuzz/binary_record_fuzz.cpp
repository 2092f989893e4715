// Feeds arbitrary bytes to the binary object reader of a class with every kind
// of member (values, text, a nested object, an owning array and an optional
// object): the read must never crash or leak, and what it built must write and
// read back.

#include <cstddef>
#include <cstdint>

#include "ClassEngine/binstream.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/members.h"

namespace {

class Part : public BaseClass {
    QUIL_REFLECTED(Part)
    int value = 0;
    float weight = 0;
    _str tag;
};

class Whole : public BaseClass {
    QUIL_REFLECTED(Whole)
    bool on = false;
    _str text;
    Part nested;
    ClassArray<Part> parts;
    ClassPtr<Whole> next;
};

}  // namespace

QUIL_MEMBERS(Part)
QUIL_MEMBER(_int, value);
QUIL_MEMBER(_float, weight);
QUIL_STR_MEMBER(tag);
QUIL_MEMBERS_END

QUIL_MEMBERS(Whole)
QUIL_MEMBER(_bool, on);
QUIL_STR_MEMBER(text);
QUIL_OBJECT_MEMBER(nested);
QUIL_OBJECT_MEMBER(parts);
QUIL_OBJECT_MEMBER(next);
QUIL_MEMBERS_END

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hooks::Get() = hooks::Table{};  // no log
    static Enumerator* dictionary = [] {
        auto* d = new Enumerator;
        for (const char* n : {"Part", "Whole", "tag", "text"}) d->AddName(n);
        GetTypeHandler<Part>();
        GetTypeHandler<Whole>();
        return d;
    }();
    MemoryBinStream in;
    in.Write(data, static_cast<int>(size));
    Whole w;
    w.ReadBinary(&w, nullptr, &in, dictionary);
    MemoryBinStream out;
    w.WriteBinary(&w, nullptr, &out, dictionary, nullptr);
    Whole again;
    again.ReadBinary(&again, nullptr, &out, dictionary);
    return 0;
}
