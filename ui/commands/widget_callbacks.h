#pragma once
// Event callback records of the viewport widget kit. A record binds an event
// number to a member function of an object (or to a plain function gated by
// an object), with up to five stored arguments, an optional key filter and an
// optional owner widget. Records come from the kit's callback pool and go back
// to it through ReleaseCallback. Main thread only.

#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ClassEngine/baseclass.h"

namespace ui {

class BaseWidget;

class WBaseCallback : public BaseClass {
public:
    static constexpr const char* kClassName = "WBaseCallback";
    using Word = intptr_t;

    static constexpr uint32_t kGuard = 0xABCDEFABu;
    static constexpr uint32_t kDeadMarker = 0xBAADFEEDu;
    static constexpr int kReleasedEvent = int(0xABCDEFAFu);
    static constexpr uint32_t kTakenMark = 0x12345678u;

    WBaseCallback() = default;
    // Marks the record for anyone who still reads it.
    ~WBaseCallback() override;
    const char* GetClassName() const override { return kClassName; }

    // Runs the bound function: false when the object is null, the owner is no
    // longer a direct child of the sender (the record then expires), the key
    // filter does not admit the current key or the kind is not 1..24.
    virtual bool Invoke() { return false; }

    int Event = 0;
    uint32_t PoolMark = 0;
    uint16_t Expired = 0;
    uint16_t StopIfHandled = 0;
    BaseWidget* Owner = nullptr;
    int Kind = 0;
    // The bound function, kept as its bytes (compared byte for byte).
    alignas(void*) unsigned char Function[2 * sizeof(void*)] = {};
    // Stored arguments (ints or pointers), passed in order.
    Word Args[5] = {0, 0, 0, 0, 0};
    void* Object = nullptr;
    // 0 for none; else the low byte is the key code of the current key event
    // and bits 8, 9 and 10 the states Ctrl, Alt and Shift must have.
    int KeyFilter = 0;
    uint32_t Guard = kGuard;

protected:
    bool (*Thunk)(WBaseCallback*) = nullptr;
};

// The checks Invoke makes before the call (owner, key filter, kind).
bool CallbackMayRun(WBaseCallback* record);

// An element of the callback pool, which is set up on first use.
void* TakeCallbackElement();
// Marks the record released (Event 0xABCDEFAF, PoolMark 0) and returns it to
// the callback pool without running its destructor. Records that did not come
// from the pool are deleted.
void ReleaseCallback(WBaseCallback* record);

// Kinds: 1-6 member returning bool with kind - 1 arguments, 7-12 member
// returning nothing, 13-18 plain function returning bool, 19-24 plain function
// returning nothing. Plain functions are gated by the object (null: no call).
template <class T>
class wpcallback : public WBaseCallback {
public:
    template <class... A>
    wpcallback(T* obj, bool (T::*f)(A...)) {
        Bind<true, 1, A...>(obj, f, std::index_sequence_for<A...>());
    }
    template <class... A>
    wpcallback(T* obj, void (T::*f)(A...)) {
        Bind<true, 7, A...>(obj, f, std::index_sequence_for<A...>());
    }
    template <class... A>
    wpcallback(T* gate, bool (*f)(A...)) {
        Bind<false, 13, A...>(gate, f, std::index_sequence_for<A...>());
    }
    template <class... A>
    wpcallback(T* gate, void (*f)(A...)) {
        Bind<false, 19, A...>(gate, f, std::index_sequence_for<A...>());
    }
    // The same with the first arguments given, in order.
    template <class F, class... V>
        requires(sizeof...(V) >= 1 && sizeof...(V) <= 5)
    wpcallback(T* obj, F f, V... values) : wpcallback(obj, f) {
        int i = 0;
        ((Args[i++] = ToWord(values)), ...);
    }

    bool Invoke() override {
        if (!Object || !CallbackMayRun(this) || !Thunk) return false;
        return Thunk(this);
    }

private:
    template <class V>
    static Word ToWord(V v) {
        if constexpr (std::is_pointer_v<V>)
            return reinterpret_cast<Word>(v);
        else
            return Word(v);
    }
    template <class P>
    static P FromWord(Word w) {
        if constexpr (std::is_pointer_v<P>)
            return reinterpret_cast<P>(w);
        else
            return static_cast<P>(w);
    }

    template <bool Member, int First, class... A, class F, size_t... I>
    void Bind(T* obj, F f, std::index_sequence<I...>) {
        static_assert(sizeof...(I) <= 5, "at most five arguments");
        static_assert(sizeof(F) <= sizeof(Function));
        Object = obj;
        Kind = First + int(sizeof...(A));
        std::memcpy(Function, &f, sizeof f);
        Thunk = &Call<Member, F, std::tuple<A...>, I...>;
    }

    template <bool Member, class F, class Params, size_t... I>
    static bool Call(WBaseCallback* self) {
        F fn;
        std::memcpy(&fn, self->Function, sizeof fn);
        const Word* a = self->Args;
        if constexpr (Member) {
            T* target = static_cast<T*>(self->Object);
            using R = decltype((target->*fn)(FromWord<std::tuple_element_t<I, Params>>(a[I])...));
            if constexpr (std::is_same_v<R, bool>) {
                return (target->*fn)(FromWord<std::tuple_element_t<I, Params>>(a[I])...);
            } else {
                (target->*fn)(FromWord<std::tuple_element_t<I, Params>>(a[I])...);
                return false;
            }
        } else {
            using R = decltype(fn(FromWord<std::tuple_element_t<I, Params>>(a[I])...));
            if constexpr (std::is_same_v<R, bool>) {
                return fn(FromWord<std::tuple_element_t<I, Params>>(a[I])...);
            } else {
                fn(FromWord<std::tuple_element_t<I, Params>>(a[I])...);
                return false;
            }
        }
    }
};

// A record from the callback pool: wpcallback<T>(object, function, args...).
template <class T, class F, class... V>
wpcallback<T>* NewCallback(T* object, F function, V... values) {
    static_assert(sizeof(wpcallback<T>) == sizeof(WBaseCallback), "records share the pool's element size");
    void* element = TakeCallbackElement();
    auto* record = new (element) wpcallback<T>(object, function, values...);
    record->PoolMark = WBaseCallback::kTakenMark;
    return record;
}

}  // namespace ui
