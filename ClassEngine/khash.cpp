#include "ClassEngine/khash.h"

#include "ClassEngine/pool.h"

namespace {

// List texts are exact-length copies from the small-block allocator.
char* CopyToSmallBlock(const char* name) {
    int n = int(std::strlen(name)) + 1;
    char* c = static_cast<char*>(GetSmallBlockAllocator().Alloc(n));
    std::memcpy(c, name, size_t(n));
    return c;
}

void FreeSmallBlockText(char* text) {
    if (text) GetSmallBlockAllocator().Free(text, int(std::strlen(text)) + 1);
}

}  // namespace

NameSet::~NameSet() {
    Clear();
    delete list;
}

int NameSet::Count() const {
    if (list) return list->NValues;
    if (hash) return hash->Count();
    return 0;
}

void NameSet::Add(const char* name) {
    if (!name) return;
    if (Count() >= MaxListNames) {
        if (!hash) {
            hash = new Hash<Str_for_hash, 257, 256>;
            if (list) {
                for (char* text : *list) {
                    Str_for_hash key;
                    key.text = text;
                    hash->Add(key);
                    FreeSmallBlockText(text);
                }
                delete list;
                list = nullptr;
            }
        }
        Str_for_hash key;
        key.text = name;
        hash->Add(key);
        return;
    }
    if (!list) list = new DynArray<char*>;
    list->Add(CopyToSmallBlock(name));
}

int NameSet::IndexOf(const char* name) const {
    if (!name) return -1;
    if (hash) {
        Str_for_hash key;
        key.text = name;
        return hash->Find(key);
    }
    if (list)
        for (int i = 0; i < list->NValues; ++i)
            if (std::strcmp((*list)[i], name) == 0) return i;
    return -1;
}

// In list mode too an index out of range gives null: reading past the list
// would hand the caller a pointer from outside it.
const char* NameSet::GetName(int i) const {
    if (hash) return hash->GetKey(i);
    if (list && i >= 0 && i < list->NValues) return (*list)[i];
    return nullptr;
}

void NameSet::Clear() {
    if (hash) {
        for (int i = 0; i < hash->Count(); ++i) {
            auto& e = hash->EntryAt(i);
            if (e.key.owned) delete[] e.key.text;
            e.key.owned = 0;
            e.key.text = nullptr;
        }
        hash->Clear();
        delete hash;
        hash = nullptr;
    }
    if (list) {
        for (char* text : *list) FreeSmallBlockText(text);
        list->Free();
    }
}
