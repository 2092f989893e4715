#pragma once
// The value types: handlers of value members of reflected classes. A handler
// has no storage of its own; it works on the member storage it is given.

#include <memory>
#include <type_traits>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/dstring.h"

// Class-level operations of a value type.
#define QUIL_VALUE_TYPE(ClassName)                                                        \
public:                                                                                   \
    static constexpr const char* kClassName = #ClassName;                                 \
    const char* GetClassName() const override { return kClassName; }                      \
    BaseClass* CreateInstance() override { return new ClassName(); }                      \
    ClassRecord* GetClassRecord() override {                                              \
        static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);        \
        return record;                                                                    \
    }

// One byte, 0 false, any other value true.
class _bool : public BaseClass {
    QUIL_VALUE_TYPE(_bool)
    void WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                     Enumerator* exclusions) override;
    void ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary) override;
    void ResetMembers(void* obj) override;
    void SaveToXml(XmlNode* node, void* obj, void* extra) override;
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;
    bool CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                     LinkHandleList* links) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};

// Signed 32-bit int.
class _int : public BaseClass {
    QUIL_VALUE_TYPE(_int)
    void WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                     Enumerator* exclusions) override;
    void ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary) override;
    void ResetMembers(void* obj) override;
    void SaveToXml(XmlNode* node, void* obj, void* extra) override;
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;
    bool CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                     LinkHandleList* links) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};

// 32-bit float, written with "." whatever the locale.
class _float : public BaseClass {
    QUIL_VALUE_TYPE(_float)
    void WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                     Enumerator* exclusions) override;
    void ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary) override;
    void ResetMembers(void* obj) override;
    void SaveToXml(XmlNode* node, void* obj, void* extra) override;
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;
    bool CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                     LinkHandleList* links) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};

// 32-bit colour, eight upper-case hex digits.
class _color : public _int {
    QUIL_VALUE_TYPE(_color)
    void SaveToXml(XmlNode* node, void* obj, void* extra) override;
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;
};

// Int stored by value, written by the name of its Enumerator (the extra).
class _index : public _int {
    QUIL_VALUE_TYPE(_index)
    void SaveToXml(XmlNode* node, void* obj, void* extra) override;
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;
};

// Int stored and written by value, shown by the names of its Enumerator (the
// extra): entry i of the list names the value i.
class _listed : public _int {
    QUIL_VALUE_TYPE(_listed)
};

// Renderer texture handle (-1 none), written as the texture's file name.
class _TextureID : public _int {
    QUIL_VALUE_TYPE(_TextureID)
    void SaveToXml(XmlNode* node, void* obj, void* extra) override;
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;
};

// _float and _int under the names that make the panels show a slider.
class CtrlFSlider : public _float {
    QUIL_VALUE_TYPE(CtrlFSlider)
};

class CtrlISlider : public _int {
    QUIL_VALUE_TYPE(CtrlISlider)
};

// The extra record of a CtrlISlider / CtrlFSlider member: ClassEngine/slider_range.h.

// A string member: a whole _str object inside the registering class.
class _str : public BaseClass {
    QUIL_VALUE_TYPE(_str)
    _str() = default;
    explicit _str(const char* s) { string.Assign(s); }
    _str(const _str& other) : BaseClass(other) { string.Assign(other.string); }
    _str& operator=(const _str& other) {
        string.Assign(other.string);
        return *this;
    }

    void ResetMembers(void* obj) override;
    void SaveToXml(XmlNode* node, void* obj, void* extra) override;
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;
    bool CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                     LinkHandleList* links) override;
    void WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                     Enumerator* exclusions) override;
    void ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary) override;

    void Set(const char* s) { string.Assign(s ? s : ""); }
    void Set(const _str& other) { string.Assign(other.string.TextOr("")); }
    void Append(const char* s) { string.Append(s); }
    const char* c_str() const { return string.TextOr(""); }

    DString string;
};

// A separator line in member lists; no storage.
class Delimiter : public BaseClass {
    QUIL_VALUE_TYPE(Delimiter)
    bool IsShownFlat() override { return true; }
    bool CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                     LinkHandleList* links) override;
};

// The one global Delimiter most classes register as a static member.
Delimiter& GlobalDelimiter();

// Handler of _color members.
BaseClass* RegisterColorMemberType();

// Registers a member of reflected type T (a value type, a container, a
// record) as a data member: the handler is the prototype registered under
// the class name of a temporary T (registered on first use). The pending
// static and hidden flags survive the handler lookup, which may register
// other classes.
template <class T>
void RegisterMember(BaseClass* obj, T* address, const char* name, void* extra = nullptr, int mask = -1) {
    static_assert(std::is_base_of_v<BaseClass, T>);
    DString className;
    {
        const std::unique_ptr<T> temporary(new T());
        className.Assign(temporary->GetClassName());
    }
    PendingMemberFlags& pending = PendingFlags();
    const uint8_t isStatic = pending.isStatic;
    const uint8_t hidden = pending.hiddenInPanel;
    BaseClass* handler = GetTypeHandler<T>(className.TextOr(""));
    pending.isStatic = isStatic;
    pending.hiddenInPanel = hidden;
    obj->RegisterMember(obj, handler, address, name, extra, obj->GetClassName(), 1, mask);
}

#define QUIL_STR_MEMBER(f) ::RegisterMember<_str>(this, &(f), #f)
#define QUIL_DELIMITER(name) (SetPendingStatic(), ::RegisterMember<Delimiter>(this, &GlobalDelimiter(), (name)))
