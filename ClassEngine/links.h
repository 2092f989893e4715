#pragma once
// The link registry: objects that carry a link name can be found and
// referenced by handle, (table << 24) + index; -1 means none.

#include "ClassEngine/baseclass.h"

struct LinkRecord {
    int handle = -1;
    int refCount = 0;
    BaseClass* object = nullptr;
    LinkRecord* pending = nullptr;  // record whose handle is to be re-pointed
    _str* linkName = nullptr;
    DString name;
    DString className;
};

class LinkRegistry {
public:
    static constexpr int kTables = 256;
    // Table of a class: sum of byte x (position + 1) over the name, low 8 bits.
    static int Checksum(const char* className);
    static void AddRef(int handle);
    static void Release(int handle);
    static void Unbind(BaseClass* object);
    static void Clear();
    // The record of a handle, null for -1 or an unknown handle.
    static LinkRecord* Find(int handle);
    // Appends a record to the class's table (for the loaders that name links).
    static LinkRecord* AddRecord(const char* name, const char* className);
};

// Appends the link handles of object and its member objects.
void CollectLinkHandles(BaseClass* object, LinkHandleList& out);
int TryToLinkClass(BaseClass* object);
