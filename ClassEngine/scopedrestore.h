#pragma once
// Keeps a copy of a variable's bytes for the length of a scope and writes them
// back when the scope is left, however it is left (return, exception). Up to 16
// bytes are kept inline, larger copies in a heap block owned by the object.
//
//     ScopedRestore keep(&g_saveMode);   // typed: sizeof(g_saveMode) bytes
//     g_saveMode = -1;
//     ...                                // g_saveMode is back on scope exit

#include <cstring>
#include <new>

class ScopedRestore {
public:
    static constexpr int InlineBytes = 16;

    // A negative size keeps nothing: copying it would run over the memory
    // around the variable.
    ScopedRestore(void* address, int size) : address_(address), size_(size > 0 ? size : 0) {
        if (size_ > InlineBytes) heap_ = static_cast<unsigned char*>(::operator new(size_t(size_)));
        if (size_) std::memcpy(Saved(), address_, size_t(size_));
    }
    // The address alone keeps 4 bytes.
    explicit ScopedRestore(void* address) : ScopedRestore(address, 4) {}
    // A typed variable keeps exactly its own bytes: four bytes written back
    // over a one-byte flag (the model-opening switch is a bool) would
    // overwrite the variables stored beside it.
    template <class T>
    explicit ScopedRestore(T* variable) : ScopedRestore(static_cast<void*>(variable), int(sizeof(T))) {}

    ~ScopedRestore() {
        if (size_) std::memcpy(address_, Saved(), size_t(size_));
        if (heap_) ::operator delete(heap_);
    }

    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;

    bool IsInline() const { return heap_ == nullptr; }
    int Size() const { return size_; }

private:
    unsigned char* Saved() { return heap_ ? heap_ : inline_; }

    void* address_;
    int size_;
    unsigned char inline_[InlineBytes] = {};
    unsigned char* heap_ = nullptr;
};
