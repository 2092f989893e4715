#pragma once
// Keyed splines: cTSpline<T> keeps (time, value) keys sorted by time and looks
// them up with a cached search; cSplineTCB<T> interpolates them with
// Kochanek-Bartels curves (tension, continuity and bias per key), optionally
// closed into a loop. T needs +, -, scaling by a float and copying.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "comms/core/list.h"
#include "comms/core/math.h"

namespace comms {

// Smallest i in 0 .. count-1 whose float at byte offset i * stride of data is at
// least x; count when there is none. A stride below 4 counts as 4.
inline int LowerBound(float x, const void* data, int count, int stride) {
    if (stride < 4) stride = 4;
    const unsigned char* base = static_cast<const unsigned char*>(data);
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        float v;
        std::memcpy(&v, base + size_t(mid) * size_t(stride), 4);
        if (v < x) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// The zero value of a vector type made of floats.
template <class T>
T SplineZero() {
    static_assert(std::is_trivially_copyable_v<T>, "spline values are plain float records");
    T z;
    std::memset(static_cast<void*>(&z), 0, sizeof z);
    return z;
}

template <class T>
struct TCBKey {
    float time;
    T value;
    float tension, continuity, bias;
    T inTangent, outTangent;
};
static_assert(sizeof(TCBKey<cVec3>) == 13 * 4);
static_assert(sizeof(TCBKey<cVec<float, 5>>) == 19 * 4);

template <class T>
class cTSpline {
public:
    int32_t lastIndex = -1;
    bool dirty = false;
    bool closed = false;
    float period = 0;
    cList<float> times;
    cList<T> values;

    virtual void Clear() {
        times.Free();
        values.Free();
        lastIndex = -1;
        closed = false;
        period = 0;
        dirty = true;
    }
    virtual void CopyFrom(const cTSpline& other) {
        if (this == &other) return;
        times.Copy(other.times);
        values.Copy(other.values);
        closed = other.closed;
        period = other.period;
        lastIndex = -1;
        dirty = true;
    }
    // Inserts the key before any key of an equal time; returns its index.
    virtual int AddKey(float time, const T& value) {
        int i = FindKey(time);
        times.InsertValues(i, time, 1);
        values.InsertValues(i, value, 1);
        dirty = true;
        return i;
    }
    // An index outside the key list is ignored: removing past the end would
    // drop the last key instead, and a negative index writes before the lists.
    virtual void RemoveKey(int index) {
        if (index < 0 || index >= times.count) return;
        times.RemoveRange(index, 1);
        if (index < values.count) values.RemoveRange(index, 1);
        dirty = true;
    }
    // The value of the first key at or after time (the last value beyond the
    // end); the zero value for an empty spline, which has no key to read.
    virtual T GetKeyValue(float time) {
        if (values.count == 0) return SplineZero<T>();
        int i = FindKey(time);
        return i >= 0 && i < values.count ? values[i] : values[values.count - 1];
    }
    virtual T GetDerivative(float) { return Zero(); }
    virtual T GetSecondDerivative(float) { return Zero(); }

    // The number of keys whose time is below x, starting from the last answer.
    int FindKey(float x) {
        int n = times.count;
        int k = lastIndex;
        if (k >= 0 && k <= n) {
            const float* t = times.items;
            if (k == 0) {
                if (n > 0 && x <= t[0]) return 0;
            } else if (k < n) {
                if (t[k - 1] < x && x <= t[k]) return k;
                if (x > t[k] && (k + 1 == n || x <= t[k + 1])) {
                    lastIndex = k + 1;
                    return k + 1;
                }
            } else if (n > 0 && x > t[n - 1]) {
                return n;
            }
        }
        int i = LowerBound(x, times.items, n, 4);
        lastIndex = i;
        return i;
    }

protected:
    T Zero() const { return values.count ? values[0] - values[0] : SplineZero<T>(); }
};

template <class T>
class cSplineTCB : public cTSpline<T> {
public:
    using Base = cTSpline<T>;
    using Base::AddKey;
    using Base::CopyFrom;

    cList<float> tension, continuity, bias;
    cList<TCBKey<T>> keys;

    void Clear() override {
        Base::Clear();
        tension.Free();
        continuity.Free();
        bias.Free();
    }
    void RemoveKey(int index) override {
        if (index < 0 || index >= this->times.count) return;
        Base::RemoveKey(index);
        for (cList<float>* l : {&tension, &continuity, &bias})
            if (index < l->count) l->RemoveRange(index, 1);
    }
    virtual void CopyFrom(const cSplineTCB& other) {
        if (this == &other) return;
        Base::CopyFrom(other);
        tension.Copy(other.tension);
        continuity.Copy(other.continuity);
        bias.Copy(other.bias);
    }
    virtual int AddKey(float time, const T& value, float t, float c, float b) {
        int i = Base::AddKey(time, value);
        InsertParam(tension, i, t);
        InsertParam(continuity, i, c);
        InsertParam(bias, i, b);
        return i;
    }
    // The spline at time x; the two trailing arguments are unused (pass 0).
    virtual T Interpolate(float x, const void* = nullptr, const void* = nullptr) {
        T early;
        if (Bracket(x, &early)) return early;
        return Between(x, LowerBound(x, &keys.items[0].time, keys.count, int(sizeof(TCBKey<T>))));
    }
    // The same value as Interpolate(x) for a run of rising times: the key
    // search goes on from *cursor (start it at 0) instead of halving the
    // whole key list each time.
    T InterpolateRising(float x, int* cursor) {
        T early;
        if (Bracket(x, &early)) return early;
        const int m = keys.count;
        int k = *cursor;
        if (k >= 0 && k <= m && (k == 0 || keys[k - 1].time < x)) {
            while (k < m && keys[k].time < x) ++k;
        } else {
            k = LowerBound(x, &keys.items[0].time, m, int(sizeof(TCBKey<T>)));
        }
        *cursor = k;
        return Between(x, k);
    }

private:
    // Prepares the keys; true with the value when x lies at or beyond either
    // end (or there are no keys).
    bool Bracket(float x, T* value) {
        if (this->dirty) {
            Prepare();
            this->dirty = false;
        }
        const cList<float>& times = this->times;
        const cList<T>& values = this->values;
        const int m = keys.count;
        if (m == 0 || values.count == 0) {
            *value = SplineZero<T>();
            return true;
        }
        if (x <= times[0]) {
            *value = values[0];
            return true;
        }
        if (x >= keys[m - 1].time) {
            *value = keys[m - 1].value;
            return true;
        }
        return false;
    }
    // The value at x inside the keys, i being the first key at or after x.
    T Between(float x, int i) const {
        const int m = keys.count;
        // Only a time that is no number gets here without a key on each side.
        if (i < 1) i = 1;
        if (i > m - 1) i = m - 1;
        if (x == keys[i].time) return keys[i].value;
        const TCBKey<T>& k0 = keys[i - 1];
        const TCBKey<T>& k1 = keys[i];
        float u = (x - k0.time) / (k1.time - k0.time);
        if (u < 0) u = 0;
        if (u > 1) u = 1;
        T b0 = k0.value;
        T b1 = b0 + k0.outTangent * (1.0f / 3.0f);
        T b3 = k1.value;
        T b2 = b3 - k1.inTangent * (1.0f / 3.0f);
        float s = 1 - u;
        return b0 * (s * s * s) + b1 * (3 * u * s * s) + b2 * (3 * u * u * s) + b3 * (u * u * u);
    }
    // Inserts a parameter at index i, first padding a short list with zeros.
    static void InsertParam(cList<float>& list, int i, float v) {
        if (list.count < i) {
            int missing = i - list.count;
            list.AddValues(0.0f, missing);
        }
        list.InsertValues(i, v, 1);
    }
    static float Param(const cList<float>& list, int i) { return i < list.count ? list[i] : 0.0f; }

    void Prepare() {
        const cList<float>& times = this->times;
        const cList<T>& values = this->values;
        keys.Reset();
        int n = times.count < values.count ? times.count : values.count;
        if (n <= 0) return;
        keys.SetCapacity(n + 3);
        for (int i = 0; i < n; ++i) {
            TCBKey<T> k;
            k.time = times[i];
            k.value = values[i];
            k.tension = Param(tension, i);
            k.continuity = Param(continuity, i);
            k.bias = Param(bias, i);
            k.inTangent = k.outTangent = SplineZero<T>();
            keys.Add(k);
        }
        // A loop needs two keys (the seam copies the second one); with fewer
        // the spline plays open instead of reading a key it does not have.
        if (this->closed && n >= 2) {
            TCBKey<T> first = keys[0], second = keys[1], last = keys[n - 1];
            float period = this->period;
            last.time = keys[0].time - (period - keys[n - 1].time);
            second.time = period + (keys[1].time - keys[0].time);
            first.time = period;
            keys.InsertValues(0, last, 1);
            keys.Add(first);
            keys.Add(second);
        }
        int m = keys.count;
        if (m == 1) return;
        if (m == 2) {
            T d = keys[1].value - keys[0].value;
            keys[1].inTangent = d;
            keys[0].outTangent = d;
            return;
        }
        for (int j = 0; j < m; ++j) {
            TCBKey<T>& k = keys[j];
            float T_ = k.tension, C = k.continuity, B = k.bias;
            if (j == 0) {
                k.outTangent = (keys[1].value - k.value) * ((1 - T_) * (1 - C) * (1 - B));
            } else if (j == m - 1) {
                k.inTangent = (k.value - keys[j - 1].value) * ((1 - T_) * (1 - C) * (1 + B));
            } else {
                T dPrev = k.value - keys[j - 1].value;
                T dNext = keys[j + 1].value - k.value;
                T in = dPrev * ((1 - T_) * (1 - C) * (1 + B)) + dNext * ((1 - T_) * (1 + C) * (1 - B));
                T out = dPrev * ((1 - T_) * (1 + C) * (1 + B)) + dNext * ((1 - T_) * (1 - C) * (1 - B));
                float span = keys[j + 1].time - keys[j - 1].time;
                k.inTangent = in * ((k.time - keys[j - 1].time) / span);
                k.outTangent = out * ((keys[j + 1].time - k.time) / span);
            }
        }
    }
};

}  // namespace comms
