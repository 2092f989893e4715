#pragma once
// A stand-in for the D3DX 9 shader compiler on hosts without Direct3D.
//
// `D3DXCompileShader` runs a small preprocessor over the source (#define,
// #ifdef, #ifndef, #if defined, #else, #endif, #error), checks that a "main"
// exists and the braces balance, and reads the uniform declarations of the
// outer scope into a constant table: `register()` is honoured, other
// constants take the next free register of their class in declaration order.
// The byte code it answers is a blob carrying that table and the processed
// source; `D3DXGetShaderConstantTableSized` reads the table back from it. A
// constant table keeps every value set on it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

class Buffer : public Unknown {
public:
    explicit Buffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void* GetBufferPointer() { return bytes_.data(); }
    uint32_t GetBufferSize() const { return uint32_t(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
};

enum ParameterType : uint32_t {
    PT_VOID = 0, PT_BOOL, PT_INT, PT_FLOAT, PT_STRING, PT_TEXTURE,
    PT_SAMPLER = 10, PT_SAMPLER1D, PT_SAMPLER2D, PT_SAMPLER3D, PT_SAMPLERCUBE
};
enum RegisterSet : uint32_t { RS_BOOL = 0, RS_INT4, RS_FLOAT4, RS_SAMPLER };

struct ConstantDesc {
    const char* name = nullptr;
    RegisterSet registerSet = RS_FLOAT4;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
    ParameterType type = PT_FLOAT;
    uint32_t elements = 1;
};
struct ConstantTableDesc {
    const char* creator = "stand-in";
    uint32_t version = 0;
    uint32_t constants = 0;
};
using ConstantHandle = const void*;  // null: none

// One declared constant as the compiler read it.
struct ConstantRecord {
    std::string name;
    ParameterType type = PT_FLOAT;
    uint32_t registerIndex = 0, registerCount = 1, elements = 1;
    // The last values set, as floats (ints and the matrices' 16 floats too).
    std::vector<float> values;
    int sets = 0;
};

class ConstantTable : public Unknown {
public:
    explicit ConstantTable(std::vector<ConstantRecord> constants) : constants_(std::move(constants)) {}
    HRESULT GetDesc(ConstantTableDesc* desc) const;
    ConstantHandle GetConstant(ConstantHandle parent, uint32_t index) const;
    ConstantHandle GetConstantByName(ConstantHandle parent, const char* name) const;
    HRESULT GetConstantDesc(ConstantHandle handle, ConstantDesc* desc, uint32_t* count) const;

    HRESULT SetVectorArray(Device* device, ConstantHandle h, const float* vectors4, uint32_t count);
    HRESULT SetFloatArray(Device* device, ConstantHandle h, const float* values, uint32_t count);
    HRESULT SetMatrix(Device* device, ConstantHandle h, const float* m16);
    HRESULT SetVector(Device* device, ConstantHandle h, const float* v4);
    HRESULT SetFloat(Device* device, ConstantHandle h, float v);
    HRESULT SetInt(Device* device, ConstantHandle h, int v);

    // Inspection: the record of a name, null when not declared.
    const ConstantRecord* Find(const char* name) const;
    const std::vector<ConstantRecord>& Constants() const { return constants_; }
    int TotalSets() const { return totalSets_; }

private:
    ConstantRecord* Record(ConstantHandle h);
    HRESULT Store(ConstantHandle h, const float* values, size_t n);
    std::vector<ConstantRecord> constants_;  // never resized: handles point into it
    int totalSets_ = 0;
};

HRESULT D3DXCompileShader(const char* source, uint32_t length, const void* macros, void* include, const char* entry,
                          const char* profile, uint32_t flags, Buffer** code, Buffer** errors, ConstantTable** table);
// The constant table of a blob of the given size: a truncated or foreign
// blob is refused (cached byte code is read from disk).
HRESULT D3DXGetShaderConstantTableSized(const void* code, size_t size, ConstantTable** table);
const char* D3DXGetVertexShaderProfile(Device* device);
const char* D3DXGetPixelShaderProfile(Device* device);

// Every source given to D3DXCompileShader, in order (tests read them).
std::vector<std::string>& CompiledSources();

}  // namespace d3d9
