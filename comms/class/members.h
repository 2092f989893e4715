/*
 * Declares one handler class for each kind of plain value. A handler keeps no value: its methods
 * cast the address they are given to the type they stand for, so the memory there must really have
 * that type and size. A handler derived from another one keeps its storage and, unless it
 * overrides them, its text format and checks, and adds a class name of its own. The vector
 * handlers share the code of cVectorMember and supply the component count, the number kind and the
 * names through small virtual methods. A new vector kind can have at most four components, the
 * size of the buffers behind reading and writing.
 */
#pragma once
// The typed members: type handlers of comms::cClass for plain values. Each is
// handed the member's address and its Extra (a {min, max} pair for the
// sliders, the cEnum of _cIndex) and owns no data.

#include <cstdint>

#include "comms/class/class.h"
#include "comms/class/xml.h"
#include "comms/core/math.h"

namespace comms {

// A declaration is enough here, because the enum arrives as an untyped Extra pointer and is cast
// only in the code of _cIndex.
class cEnum;

// GetClassName, CreateInstance, GetClassRecord and the static name kName.
#define COMMS_TYPED_MEMBER(Type, Name)         \
    static constexpr const char* kName = Name; \
    COMMS_REFLECTED_CLASS(Type, Name)

// Range pairs of the slider members.
struct cRangeI {
    // Reading and writing XML ignore the pair, so a value outside the range is stored and loaded
    // unchanged.
    int32_t min, max;
};
struct cRangeF {
    float min, max;
};

// Occupies one byte. Any nonzero byte is written as "true", and reading stores exactly 1 or 0.
class _cBool : public cClass {
public:
    COMMS_TYPED_MEMBER(_cBool, "_cBool")
    void ResetToDefaults(void* address) override;
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
    bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};

// A 32-bit integer that resets to 0 and also becomes 0 when its text is no integer.
class _cInt : public cClass {
public:
    COMMS_TYPED_MEMBER(_cInt, "_cInt")
    void ResetToDefaults(void* address) override;
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
    bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};
// Stored, read and checked exactly like _cInt; only the class name tells them apart.
class _cSliderI : public _cInt {
public:
    COMMS_TYPED_MEMBER(_cSliderI, "_cSliderI")
};
class _cEditSliderI : public _cInt {
public:
    COMMS_TYPED_MEMBER(_cEditSliderI, "_cEditSliderI")
};

// Holds the value of an enum item in memory but its name in XML. Saved data therefore survives a
// renumbering of the items, while a renamed item loads as the first one. The enum must come as
// Extra in both directions.
class _cIndex : public cClass {
public:
    COMMS_TYPED_MEMBER(_cIndex, "_cIndex")
    void ResetToDefaults(void* address) override;
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
    bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};

// An integer for which -1 means nothing is set, so that 0 stays usable as a value.
class _cBind : public cClass {
public:
    COMMS_TYPED_MEMBER(_cBind, "_cBind")
    void ResetToDefaults(void* address) override;
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
    bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};

// An integer handle that lives only in memory: it starts at -1 and is -1 again after each read
// from XML.
class _cImageID : public cClass {
public:
    COMMS_TYPED_MEMBER(_cImageID, "_cImageID")
    void ResetToDefaults(void* address) override;
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
    bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};

// Written with three decimals, so saving and loading can change the value: 0.12345 comes back as
// 0.123.
class _cFloat : public cClass {
public:
    COMMS_TYPED_MEMBER(_cFloat, "_cFloat")
    void ResetToDefaults(void* address) override;
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
    bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};
// Shares storage and three-decimal text with _cFloat; the range has no influence on either.
class _cSliderF : public _cFloat {
public:
    COMMS_TYPED_MEMBER(_cSliderF, "_cSliderF")
};
class _cEditSliderF : public _cFloat {
public:
    COMMS_TYPED_MEMBER(_cEditSliderF, "_cEditSliderF")
};

// Vectors of N floats (Integer false) or N int32 (Integer true). Float vectors
// need at least N numbers, integer vectors exactly N.
class cVectorMember : public cClass {
public:
    void ResetToDefaults(void* address) override;
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
    bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) override;
    bool IsCompatibleType(const char* typeName, int size) override;

protected:
    // Component count, integer or float, the name in read failures, the
    // accepted type names (up to two) and the reset value of the components.
    virtual int Components() const = 0;
    // Selects both the parser and the text format. The memory size does not depend on it, since a
    // component takes four bytes either way.
    virtual bool Integer() const = 0;
    // Used in error messages only. A subclass that does not override it reports its base's name: a
    // bad _cColor is reported as "_cFloat4".
    virtual const char* ReadName() const = 0;
    // Only half of the check: IsCompatibleType also requires a size of four bytes for each
    // component.
    virtual bool AcceptsName(const char* typeName) const = 0;
    // The base version clears the bytes, which is zero for integers and floats alike.
    virtual void WriteDefault(void* address) const;
};

class _cFloat2 : public cVectorMember {
public:
    COMMS_TYPED_MEMBER(_cFloat2, "_cFloat2")
protected:
    int Components() const override { return 2; }
    bool Integer() const override { return false; }
    const char* ReadName() const override { return "_cFloat2"; }
    bool AcceptsName(const char* n) const override;
};
// Takes a cVec3 and also a cAngles, which must likewise be 12 bytes long.
class _cFloat3 : public cVectorMember {
public:
    COMMS_TYPED_MEMBER(_cFloat3, "_cFloat3")
protected:
    int Components() const override { return 3; }
    bool Integer() const override { return false; }
    const char* ReadName() const override { return "_cFloat3"; }
    bool AcceptsName(const char* n) const override;
};
// Value, minimum and maximum; resets to (0, 0, 1).
class _cSliderRangedF : public _cFloat3 {
public:
    COMMS_TYPED_MEMBER(_cSliderRangedF, "_cSliderRangedF")
protected:
    // Only the reset differs from _cFloat3; all three numbers are still written, after a reset as
    // "0.000 0.000 1.000".
    void WriteDefault(void* address) const override;
};
class _cFloat4 : public cVectorMember {
public:
    COMMS_TYPED_MEMBER(_cFloat4, "_cFloat4")
protected:
    int Components() const override { return 4; }
    bool Integer() const override { return false; }
    const char* ReadName() const override { return "_cFloat4"; }
    bool AcceptsName(const char* n) const override;
};
// Four floats in the same layout and text as _cFloat4, but registered for cColor only: a cVec4 is
// refused here, and a cColor is refused there.
class _cColor : public _cFloat4 {
public:
    COMMS_TYPED_MEMBER(_cColor, "_cColor")
protected:
    bool AcceptsName(const char* n) const override;
};
// Needs exactly two integers in the text; one that is missing, extra or malformed leaves (0, 0)
// and reports an error.
class _cVec2i : public cVectorMember {
public:
    COMMS_TYPED_MEMBER(_cVec2i, "_cVec2i")
protected:
    int Components() const override { return 2; }
    bool Integer() const override { return true; }
    const char* ReadName() const override { return "_cVec2i"; }
    bool AcceptsName(const char* n) const override;
};
class _cVec3i : public cVectorMember {
public:
    COMMS_TYPED_MEMBER(_cVec3i, "_cVec3i")
protected:
    int Components() const override { return 3; }
    bool Integer() const override { return true; }
    const char* ReadName() const override { return "_cVec3i"; }
    bool AcceptsName(const char* n) const override;
};
// Value, minimum and maximum; resets to (0, 0, 1).
class _cSliderRangedI : public _cVec3i {
public:
    COMMS_TYPED_MEMBER(_cSliderRangedI, "_cSliderRangedI")
protected:
    // Like the float version it changes only the reset, which is then written as "0 0 1".
    void WriteDefault(void* address) const override;
};

// The address must hold a constructed cStr, because reset, read and copy all work through that
// object's own methods.
class _cStr : public cClass {
public:
    COMMS_TYPED_MEMBER(_cStr, "_cStr")
    void ResetToDefaults(void* address) override;
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
    bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) override;
    bool IsCompatibleType(const char* typeName, int size) override;
};
// File paths: the type name chooses the explorer's file picker.
class _cImageFile : public _cStr {
public:
    COMMS_TYPED_MEMBER(_cImageFile, "_cImageFile")
};
class _cSoundFile : public _cStr {
public:
    COMMS_TYPED_MEMBER(_cSoundFile, "_cSoundFile")
};
class _cModelFile : public _cStr {
public:
    COMMS_TYPED_MEMBER(_cModelFile, "_cModelFile")
};
class _cAnimFile : public _cStr {
public:
    COMMS_TYPED_MEMBER(_cAnimFile, "_cAnimFile")
};
class _cCameraFile : public _cStr {
public:
    COMMS_TYPED_MEMBER(_cCameraFile, "_cCameraFile")
};
class _cBspFile : public _cStr {
public:
    COMMS_TYPED_MEMBER(_cBspFile, "_cBspFile")
};
class _cXmlFile : public _cStr {
public:
    COMMS_TYPED_MEMBER(_cXmlFile, "_cXmlFile")
};
// A text shown, never stored: writes nothing and reads as empty.
class _cLabel : public _cStr {
public:
    // Both directions are overridden together: if only the writing were dropped, reading would
    // still load whatever text a node holds.
    COMMS_TYPED_MEMBER(_cLabel, "_cLabel")
    void WriteXml(cXmlNode* node, void* address, void* extra) override;
    bool ReadXml(cXmlNode* node, void* address, cXmlErrors* errors, void* extra) override;
};

// A row divider: registered without an address and with an empty name.
class _cSeparator : public cClass {
public:
    COMMS_TYPED_MEMBER(_cSeparator, "_cSeparator")
    bool IsFlat() override { return true; }
    // Reports success without touching the pointers, since a divider has no value to copy and no
    // address to copy it from.
    bool CopyValue(void*, void*, cClass*, void*, void*) override { return true; }
};

}  // namespace comms
