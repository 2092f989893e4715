#include "ClassEngine/members.h"

#include <cstring>

#include "ClassEngine/ctext.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"

namespace {

template <class T>
T& At(void* obj) {
    return *static_cast<T*>(obj);
}

void CopyBytes(void* src, void* dst, size_t n) {
    if (src && dst && src != dst) std::memmove(dst, src, n);
}

}  // namespace

// _bool --------------------------------------------------------------------

void _bool::ResetMembers(void* obj) {
    if (obj) At<uint8_t>(obj) = 0;
}

void _bool::SaveToXml(XmlNode* node, void* obj, void*) {
    node->SetValue(At<uint8_t>(obj) ? "true" : "false");
}

bool _bool::LoadFromXml(XmlNode* node, void* obj, ErrorCollector*, void*) {
    const char* t = node->GetValue();
    while (*t == ' ') ++t;
    At<uint8_t>(obj) = strncasecmp(t, "true", 4) == 0 ? 1 : 0;
    return true;
}

bool _bool::CopyMembers(void* src, void*, BaseClass*, void* dst, void*, LinkHandleList*) {
    CopyBytes(src, dst, 1);
    return true;
}

bool _bool::IsCompatibleType(const char*, int size) { return size == 1; }

// _int ---------------------------------------------------------------------

void _int::ResetMembers(void* obj) {
    if (obj) At<int32_t>(obj) = 0;
}

void _int::SaveToXml(XmlNode* node, void* obj, void*) {
    char buf[16];
    ctext::Format(buf, sizeof buf, "%d", At<int32_t>(obj));
    node->SetValue(buf);
}

bool _int::LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void*) {
    int v = 0;
    const char* t = node->GetValue();
    if (ctext::Scan(t, "%d", &v) != 1) {
        At<int32_t>(obj) = 0;
        ReportXmlProblem(errors, node, "unable to read DWORD from XML: %s\n", t);
        return false;
    }
    At<int32_t>(obj) = v;
    return true;
}

bool _int::CopyMembers(void* src, void*, BaseClass*, void* dst, void*, LinkHandleList*) {
    CopyBytes(src, dst, 4);
    return true;
}

bool _int::IsCompatibleType(const char*, int size) { return size == 4; }

// _float -------------------------------------------------------------------

void _float::ResetMembers(void* obj) {
    if (obj) At<float>(obj) = 0.0f;
}

void _float::SaveToXml(XmlNode* node, void* obj, void*) {
    char buf[64];
    ctext::Format(buf, sizeof buf, "%f", static_cast<double>(At<float>(obj)));
    if (char* comma = std::strchr(buf, ',')) *comma = '.';
    node->SetValue(buf);
}

bool _float::LoadFromXml(XmlNode* node, void* obj, ErrorCollector*, void*) {
    At<float>(obj) = ctext::ParseFloat(node->GetValue());
    return true;
}

bool _float::CopyMembers(void* src, void*, BaseClass*, void* dst, void*, LinkHandleList*) {
    CopyBytes(src, dst, 4);
    return true;
}

bool _float::IsCompatibleType(const char* typeName, int) {
    return typeName && std::strcmp(typeName, "float") == 0;
}

// _color -------------------------------------------------------------------

void _color::SaveToXml(XmlNode* node, void* obj, void*) {
    char buf[16];
    ctext::Format(buf, sizeof buf, "%08X", At<uint32_t>(obj));
    node->SetValue(buf);
}

bool _color::LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void*) {
    unsigned v = 0;
    const char* t = node->GetValue();
    if (ctext::Scan(t, "%X", &v) != 1) {
        At<uint32_t>(obj) = 0;
        ReportXmlProblem(errors, node, "unable to read DWORD from XML: %s\n", t);
        return false;
    }
    At<uint32_t>(obj) = v;
    return true;
}

BaseClass* RegisterColorMemberType() { return GetTypeHandler<_color>(); }

// _index -------------------------------------------------------------------

void _index::SaveToXml(XmlNode* node, void* obj, void* extra) {
    auto* e = static_cast<Enumerator*>(extra);
    if (!e) return;
    node->SetValue(e->GetNameOfValue(At<int32_t>(obj)));
}

bool _index::LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) {
    auto* e = static_cast<Enumerator*>(extra);
    if (!e) {
        ReportXmlProblem(errors, node, "Enumerator not assigned for type \"_index\" for variable %s\n",
                         node->GetTag());
        return false;
    }
    int v = e->GetValueByName(node->GetValue());
    At<int32_t>(obj) = v != -1 ? v : e->GetValue(0);
    return true;
}

// _TextureID ---------------------------------------------------------------

void _TextureID::SaveToXml(XmlNode* node, void* obj, void*) {
    int handle = At<int32_t>(obj);
    if (handle != -1) node->SetValue(hooks::GetTextureName(handle));
}

bool _TextureID::LoadFromXml(XmlNode* node, void* obj, ErrorCollector*, void*) {
    At<int32_t>(obj) = hooks::LoadTextureFile(node->GetValue(), 0, 0);
    return true;
}

// _str ---------------------------------------------------------------------

namespace {

_str* AsStr(void* obj) {
    return obj ? dynamic_cast<_str*>(static_cast<BaseClass*>(obj)) : nullptr;
}

}  // namespace

void _str::ResetMembers(void* obj) {
    if (_str* s = AsStr(obj)) s->string.Clear();
}

void _str::SaveToXml(XmlNode* node, void* obj, void*) {
    _str* s = AsStr(obj);
    node->SetValue(s ? s->string.TextOr("") : "");
}

bool _str::LoadFromXml(XmlNode* node, void* obj, ErrorCollector*, void*) {
    _str* s = AsStr(obj);
    if (!s) return false;
    s->string.Clear();
    s->string.Assign(node->GetValue());
    return true;
}

bool _str::CopyMembers(void* src, void*, BaseClass*, void* dst, void*, LinkHandleList*) {
    _str* from = AsStr(src);
    _str* to = AsStr(dst);
    if (to && from != to) to->string.Assign(from ? from->string.TextOr("") : "");
    return true;
}

// Delimiter ------------------------------------------------------------------

bool Delimiter::CopyMembers(void*, void*, BaseClass*, void*, void*, LinkHandleList*) { return true; }

Delimiter& GlobalDelimiter() {
    static Delimiter delimiter;
    return delimiter;
}
