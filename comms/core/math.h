#pragma once
// Geometry value types of the engine: vectors, matrices and quaternions.
//
// Vectors are row vectors multiplied on the left of a matrix; matrices are stored
// row by row, and products compose left to right (v * A * B applies A first).
// Everything is a plain record of floats, copied freely, without heap storage.
// The default constructors leave the components uninitialised.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "comms/core/half.h"

namespace comms {

inline const float TwoPi = 2.0f * 3.1415927f;
inline const float HalfPi = 0.5f * 3.1415927f;
inline const float QuarterPi = 0.25f * 3.1415927f;
inline const float DegToRad = 3.1415927f / 180.0f;
inline const float RadToDeg = 180.0f / 3.1415927f;
inline const float EpsilonSq = 0.001f * 0.001f;
inline const double TwoPiD = 2.0 * 3.14159265358979323846;
inline const double HalfPiD = 0.5 * 3.14159265358979323846;
inline const double DegToRadD = 3.14159265358979323846 / 180.0;
inline const double RadToDegD = 180.0 / 3.14159265358979323846;

// Float helpers, single precision in and out.
inline float Abs(float x) { return std::fabs(x); }
inline float Sqrt(float x) { return std::sqrt(x); }
inline float Floor(float x) { return std::floor(x); }
inline float Ceil(float x) { return std::ceil(x); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// The trigonometric functions on the float argument widened to double.
inline float Sin(float x) { return float(std::sin(double(x))); }
inline float Cos(float x) { return float(std::cos(double(x))); }
inline float Tan(float x) { return float(std::tan(double(x))); }
inline float ASin(float x) { return float(std::asin(double(x))); }
inline float ACos(float x) { return float(std::acos(double(x))); }
inline float ATan2(float y, float x) { return float(std::atan2(double(y), double(x))); }

inline int32_t FloatBits(float f) {
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i;
}
inline float BitsFloat(int32_t i) {
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

// Square root from the bit pattern, off by up to about 6 percent.
inline float ApproxSqrt(float x) { return BitsFloat(((FloatBits(x) - 0x800000) >> 1) + 0x20000000); }

// Uniform integer in a .. b inclusive (the two ends with half the weight).
inline int RandomIntInRange(int a, int b) {
    float fa = float(a), fb = float(b);
    return int(std::floor(fa + RandomFloat() * (fb - fa) + 0.5f));
}

// Generic small vector; cVec<float,5> is the key value of the curve tool's spline,
// cVec<int,2> and cVec<int,3> serve integer points.
template <class T, int N>
struct cVec {
    T v[N];

    cVec() {}
    T& operator[](int i) { return v[i]; }
    const T& operator[](int i) const { return v[i]; }
    void SetAll(T value) {
        for (int i = 0; i < N; ++i) v[i] = value;
    }
    cVec operator+(const cVec& o) const {
        cVec r;
        for (int i = 0; i < N; ++i) r.v[i] = v[i] + o.v[i];
        return r;
    }
    cVec operator-(const cVec& o) const {
        cVec r;
        for (int i = 0; i < N; ++i) r.v[i] = v[i] - o.v[i];
        return r;
    }
    cVec& operator+=(const cVec& o) {
        for (int i = 0; i < N; ++i) v[i] += o.v[i];
        return *this;
    }
    cVec& operator-=(const cVec& o) {
        for (int i = 0; i < N; ++i) v[i] -= o.v[i];
        return *this;
    }
    cVec operator*(float s) const {
        cVec r;
        for (int i = 0; i < N; ++i) r.v[i] = T(v[i] * s);
        return r;
    }
    cVec& operator*=(float s) {
        for (int i = 0; i < N; ++i) v[i] = T(v[i] * s);
        return *this;
    }
    cVec operator/(float s) const {
        cVec r;
        for (int i = 0; i < N; ++i) r.v[i] = T(v[i] / s);
        return r;
    }
};

template <class T, int N>
inline cVec<T, N> operator*(float s, const cVec<T, N>& a) {
    return a * s;
}

struct cVec2 {
    float x, y;

    cVec2() {}
    cVec2(float x_, float y_) : x(x_), y(y_) {}
    void Set(float x_, float y_) { x = x_, y = y_; }
    cVec2 operator+(const cVec2& o) const { return {x + o.x, y + o.y}; }
    cVec2 operator-(const cVec2& o) const { return {x - o.x, y - o.y}; }
    cVec2 operator-() const { return {-x, -y}; }
    cVec2 operator*(float s) const { return {x * s, y * s}; }
    cVec2 operator/(float s) const { return {x / s, y / s}; }
    cVec2& operator+=(const cVec2& o) { x += o.x, y += o.y; return *this; }
    cVec2& operator-=(const cVec2& o) { x -= o.x, y -= o.y; return *this; }
    cVec2& operator*=(float s) { x *= s, y *= s; return *this; }
    bool operator==(const cVec2& o) const { return x == o.x && y == o.y; }
    void Add(const cVec2& o) { *this += o; }
    void Sub(const cVec2& o) { *this -= o; }
    void Scale(float s) { *this *= s; }
    void DivideBy(float s) {
        float r = 1.0f / s;
        x *= r, y *= r;
    }
    float Dot(const cVec2& o) const { return x * o.x + y * o.y; }
    float Length() const { return Sqrt(Dot(*this)); }
    float DistanceSq(const cVec2& o) const { return (*this - o).Dot(*this - o); }
    float Distance(const cVec2& o) const { return Sqrt(DistanceSq(o)); }
    float Normalize() {
        float len = Length();
        if (len > 0) *this *= 1.0f / len;
        return len;
    }
    static cVec2 Min(const cVec2& a, const cVec2& b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)}; }
    static cVec2 Max(const cVec2& a, const cVec2& b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }

    static const cVec2 Zero, One, Infinity, AxisX, AxisY, AxisNegX, AxisNegY;
};
inline cVec2 operator*(float s, const cVec2& a) { return a * s; }

class cVec3 {
public:
    float x, y, z;

    cVec3() {}
    cVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    void Set(float x_, float y_, float z_) { x = x_, y = y_, z = z_; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    cVec3 operator+(const cVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    cVec3 operator-(const cVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    cVec3 operator-() const { return {-x, -y, -z}; }
    cVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    cVec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    cVec3& operator+=(const cVec3& o) { x += o.x, y += o.y, z += o.z; return *this; }
    cVec3& operator-=(const cVec3& o) { x -= o.x, y -= o.y, z -= o.z; return *this; }
    cVec3& operator*=(float s) { x *= s, y *= s, z *= s; return *this; }
    bool operator==(const cVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const cVec3& o) const { return !(*this == o); }
    void Add(const cVec3& o) { *this += o; }
    void Sub(const cVec3& o) { *this -= o; }
    void Scale(float s) { *this *= s; }
    void MulComponents(const cVec3& o) { x *= o.x, y *= o.y, z *= o.z; }
    void Negate() { x = -x, y = -y, z = -z; }
    float Dot(const cVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    static void Cross(cVec3& r, const cVec3& a, const cVec3& b) {
        float rx = a.y * b.z - a.z * b.y, ry = a.z * b.x - a.x * b.z, rz = a.x * b.y - a.y * b.x;
        r.Set(rx, ry, rz);
    }
    static cVec3 Cross(const cVec3& a, const cVec3& b) {
        cVec3 r;
        Cross(r, a, b);
        return r;
    }
    float LengthSq() const { return Dot(*this); }
    float Length() const { return Sqrt(Dot(*this)); }
    float DistanceSq(const cVec3& o) const { return (*this - o).LengthSq(); }
    float Distance(const cVec3& o) const { return Sqrt(DistanceSq(o)); }
    float Normalize() {
        float len = Length();
        if (len > 0) *this *= 1.0f / len;
        return len;
    }
    cVec3 Normalized() const {
        cVec3 r = *this;
        r.Normalize();
        return r;
    }
    float NormalizeOr(const cVec3& fallback) {
        float len = Length();
        if (len > 0) {
            *this *= 1.0f / len;
            return len;
        }
        *this = fallback;
        return 0;
    }
    // Normalisation with the bit-pattern inverse square root and one Newton
    // step (within about 0.2 percent); returns the squared length.
    float FastNormalize() {
        float r = x * x + y * y + z * z;
        float g = BitsFloat(0x5F3759DF - (FloatBits(r) >> 1));
        g = g * (1.5f - 0.5f * r * g * g);
        // A squared length that is not positive (or no number) leaves the
        // vector as it is. The test reads the bit pattern, positive floats
        // being 1 .. 0x7F800000, so that loops over this vectorise.
        uint32_t bits = uint32_t(FloatBits(r));
        int32_t keep = -int32_t(bits - 1u < 0x7F800000u);
        g = BitsFloat((FloatBits(g) & keep) | (0x3F800000 & ~keep));
        x *= g, y *= g, z *= g;
        return r;
    }
    float FastLength() const { return ApproxSqrt(LengthSq()); }
    float FastDistance(const cVec3& o) const { return ApproxSqrt(DistanceSq(o)); }
    // Every component differs by at most tol.
    static bool NearlyEqual(const cVec3& a, const cVec3& b, float tol) {
        return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
    }
    bool IsNearZero() const {
        return std::fabs(x) < 0.00001 && std::fabs(y) < 0.00001 && std::fabs(z) < 0.00001;
    }
    static cVec3 Lerp(const cVec3& a, const cVec3& b, float t) { return a + (b - a) * t; }
    static cVec3 Min(const cVec3& a, const cVec3& b) {
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    }
    static cVec3 Max(const cVec3& a, const cVec3& b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
    }
    static void Min(cVec3& r, const cVec3& a, const cVec3& b) { r = Min(a, b); }
    static void Max(cVec3& r, const cVec3& a, const cVec3& b) { r = Max(a, b); }

    static const cVec3 Zero, One, Infinity, AxisX, AxisY, AxisZ, AxisNegX, AxisNegY, AxisNegZ;
};
inline cVec3 operator*(float s, const cVec3& a) { return a * s; }

struct cVec4 {
    float x, y, z, w;

    cVec4() {}
    cVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    cVec4(const cVec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    void Set(float x_, float y_, float z_, float w_) { x = x_, y = y_, z = z_, w = w_; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    cVec4 operator+(const cVec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    cVec4 operator-(const cVec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    cVec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    cVec4& operator+=(const cVec4& o) { x += o.x, y += o.y, z += o.z, w += o.w; return *this; }
    cVec4& operator-=(const cVec4& o) { x -= o.x, y -= o.y, z -= o.z, w -= o.w; return *this; }
    cVec4& operator*=(float s) { x *= s, y *= s, z *= s, w *= s; return *this; }
    bool operator==(const cVec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    void Add(const cVec4& o) { *this += o; }
    void Sub(const cVec4& o) { *this -= o; }
    void Scale(float s) { *this *= s; }
    void DivideBy(float s) {
        float r = 1.0f / s;
        x *= r, y *= r, z *= r, w *= r;
    }
    cVec3 ToVec3() const { return {x, y, z}; }
    float Dot(const cVec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float Length() const { return Sqrt(Dot(*this)); }
    float Normalize() {
        float len = Length();
        if (len > 0) *this *= 1.0f / len;
        return len;
    }
    bool ApproxEqual(const cVec4& o, float tol) const {
        return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol && std::fabs(z - o.z) <= tol &&
               std::fabs(w - o.w) <= tol;
    }

    static const cVec4 Zero, One, Infinity, AxisX, AxisY, AxisZ, AxisW, AxisNegX, AxisNegY, AxisNegZ,
        AxisNegW;
};
inline cVec4 operator*(float s, const cVec4& a) { return a * s; }

// Euler angles in degrees about X, Y and Z.
struct cAngles {
    float x, y, z;
    cAngles() {}
    cAngles(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Brings each angle into (-180, 180].
    void Normalize();
};

// A 2x2 matrix stored by rows.
struct Matrix2 {
    float m00, m01, m10, m11;
    // this = this x o.
    Matrix2& Multiply(const Matrix2& o);
    // False, leaving the matrix as it is, when the determinant is 0.
    bool Invert();
};

// A value that changes when the point moves by about 1/1000 along the
// diagonal: the sum of the coordinates times 1000, truncated (saturating
// beyond the 64-bit range), its low 32 bits. For change detection only.
uint32_t PointSignature(float x, float y, float z);

struct cColor {
    float r, g, b, a;
    cColor() {}
    cColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
};

struct cMat3;

// Vector part first, scalar last.
struct cQuat {
    float x, y, z, w;

    cQuat() {}
    cQuat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    float Dot(const cQuat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // The rotation of a followed by that of b (the Hamilton product b a).
    static cQuat Multiply(const cQuat& a, const cQuat& b) {
        return {a.x * b.w + a.w * b.x + a.z * b.y - a.y * b.z, a.y * b.w + a.w * b.y + a.x * b.z - a.z * b.x,
                a.z * b.w + a.w * b.z + a.y * b.x - a.x * b.y, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Spherical interpolation along the shorter arc (q1 is flipped when the
    // dot product is negative); the result is not normalised.
    static cQuat Slerp(const cQuat& q0, const cQuat& q1, float t);
    // Rotation matrix with the factor 2/|q|^2, so any non-zero length gives a
    // pure rotation; the zero quaternion gives the identity.
    cMat3 ToMat3() const;
    // Euler angles in degrees of ToMat3 (the inverse of cMat3::RotationEuler).
    cAngles& ToAngles(cAngles& out) const;
};

struct cMat3 {
    float m[9];

    cMat3() {}
    float& operator[](int i) { return m[i]; }
    const float& operator[](int i) const { return m[i]; }
    float& At(int r, int c) { return m[3 * r + c]; }
    float At(int r, int c) const { return m[3 * r + c]; }
    cVec3 GetRow(int r) const { return {m[3 * r], m[3 * r + 1], m[3 * r + 2]}; }
    void SetRow(int r, const cVec3& v) { m[3 * r] = v.x, m[3 * r + 1] = v.y, m[3 * r + 2] = v.z; }

    void SetIdentity() {
        SetZero();
        m[0] = m[4] = m[8] = 1;
    }
    void SetZero() {
        for (float& e : m) e = 0;
    }
    void Transpose() {
        std::swap(m[1], m[3]);
        std::swap(m[2], m[6]);
        std::swap(m[5], m[7]);
    }
    static void Multiply(cMat3& dst, const cMat3& a, const cMat3& b) {
        cMat3 t;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                t.m[3 * r + c] = a.m[3 * r] * b.m[c] + a.m[3 * r + 1] * b.m[3 + c] + a.m[3 * r + 2] * b.m[6 + c];
        dst = t;
    }
    void MulAssign(const cMat3& b) { Multiply(*this, *this, b); }
    cMat3 operator*(const cMat3& b) const {
        cMat3 r;
        Multiply(r, *this, b);
        return r;
    }
    cMat3& operator*=(const cMat3& b) {
        MulAssign(b);
        return *this;
    }
    void Transform(cVec3& dst, const cVec3& v) const {
        float x = v.x * m[0] + v.y * m[3] + v.z * m[6];
        float y = v.x * m[1] + v.y * m[4] + v.z * m[7];
        float z = v.x * m[2] + v.y * m[5] + v.z * m[8];
        dst.Set(x, y, z);
    }
    float Determinant() const {
        return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
               m[2] * (m[3] * m[7] - m[4] * m[6]);
    }
    // False, with dst untouched, when |det| <= 1e-14; src and dst may be the same.
    static bool Invert(const cMat3& src, cMat3& dst);
    // Replaces the matrix by its inverse; false, unchanged, when singular.
    bool InvertInPlace() { return Invert(*this, *this); }
    // Every entry of a and b differs by at most 0.001.
    static bool NearlyEqual(const cMat3& a, const cMat3& b) {
        for (int r = 0; r < 3; ++r)
            if (!cVec3::NearlyEqual(a.GetRow(r), b.GetRow(r), 0.001f)) return false;
        return true;
    }

    static cMat3 ScalingXYZ(float x, float y, float z);
    static cMat3 RotationX(float deg);
    static cMat3 RotationY(float deg);
    static cMat3 RotationZ(float deg);
    static cMat3 RotationEuler(float x, float y, float z);
    static cMat3 RotationAxisAngle(const cVec3& axis, float deg);
    cAngles ToEuler() const;
    cQuat ToQuat() const;
    void Orthonormalize();
    // Orientation rows: right, up and the negated forward axis.
    static cMat3 FromAxes(const cVec3& forward, const cVec3& right, const cVec3& up);
    cVec3 GetForward() const { return -GetRow(2); }
    void GetAxes(cVec3* forward, cVec3* right, cVec3* up) const {
        if (forward) *forward = -GetRow(2);
        if (right) *right = GetRow(0);
        if (up) *up = GetRow(1);
    }

    static const cMat3 Zero, Identity;
};
// (x, y) times the 2x2 matrix stored m0, m1, m2, m3, in place: it becomes
// (x m0 + y m2, x m1 + y m3).
inline void Transform2x2(float& x, float& y, const float m[4]) {
    const float nx = x * m[0] + y * m[2];
    y = x * m[1] + y * m[3];
    x = nx;
}
inline cVec3 operator*(const cVec3& v, const cMat3& m) {
    cVec3 r;
    m.Transform(r, v);
    return r;
}

struct cMat4 {
    float m[16];

    cMat4() {}
    float& operator[](int i) { return m[i]; }
    const float& operator[](int i) const { return m[i]; }
    float& At(int r, int c) { return m[4 * r + c]; }
    float At(int r, int c) const { return m[4 * r + c]; }
    cVec4 GetRow(int r) const { return {m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]}; }

    void SetIdentity() {
        SetZero();
        m[0] = m[5] = m[10] = m[15] = 1;
    }
    void SetZero() {
        for (float& e : m) e = 0;
    }
    static void Multiply(cMat4& dst, const cMat4& a, const cMat4& b) {
        cMat4 t;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                t.m[4 * r + c] = a.m[4 * r] * b.m[c] + a.m[4 * r + 1] * b.m[4 + c] + a.m[4 * r + 2] * b.m[8 + c] +
                                 a.m[4 * r + 3] * b.m[12 + c];
        dst = t;
    }
    void MulAssign(const cMat4& b) { Multiply(*this, *this, b); }
    // Every element times s, in place.
    void Scale(float s) {
        for (float& e : m) e *= s;
    }
    cMat4& operator*=(float s) {
        Scale(s);
        return *this;
    }
    cMat4 operator*(const cMat4& b) const {
        cMat4 r;
        Multiply(r, *this, b);
        return r;
    }
    cMat4& operator*=(const cMat4& b) {
        MulAssign(b);
        return *this;
    }
    void Transform4(cVec4& dst, const cVec4& v) const {
        float x = v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12];
        float y = v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13];
        float z = v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14];
        float w = v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15];
        dst.Set(x, y, z, w);
    }
    // The point (p, 1) times the matrix, without the divide.
    void TransformPoint(cVec4& dst, const cVec3& p) const { Transform4(dst, cVec4(p, 1.0f)); }
    cVec4 TransformPoint(const cVec3& p) const {
        cVec4 r;
        TransformPoint(r, p);
        return r;
    }
    // The point (p.x, p.y, 0, 1), divided by w unless w is exactly 1.
    cVec2 TransformPoint2(const cVec2& p) const {
        float x = p.x * m[0] + p.y * m[4] + m[12];
        float y = p.x * m[1] + p.y * m[5] + m[13];
        float w = p.x * m[3] + p.y * m[7] + m[15];
        if (w != 1.0f) {
            float r = 1.0f / w;
            x *= r, y *= r;
        }
        return {x, y};
    }
    bool ApproxEqual(const cMat4& o, float tol) const {
        for (int r = 0; r < 4; ++r)
            if (!GetRow(r).ApproxEqual(o.GetRow(r), tol)) return false;
        return true;
    }
    float Determinant() const;
    // False, with dst untouched, when |det| <= 1e-14 (computed in double);
    // src and dst may be the same.
    static bool Invert(const cMat4& src, cMat4& dst);

    cVec4 GetColumn(int c) const { return {m[c], m[c + 4], m[c + 8], m[c + 12]}; }
    cVec3 GetAxisLengths() const {
        return {cVec3(m[0], m[1], m[2]).Length(), cVec3(m[4], m[5], m[6]).Length(),
                cVec3(m[8], m[9], m[10]).Length()};
    }
    cMat3 GetMat3() const;

    static cMat4 FromMat3(const cMat3& m3, const cVec3& t);
    static cMat4 Translation(const cVec3& v) { return TranslationXYZ(v.x, v.y, v.z); }
    static cMat4 TranslationXYZ(float x, float y, float z) {
        cMat4 r;
        r.SetIdentity();
        r.m[12] = x, r.m[13] = y, r.m[14] = z;
        return r;
    }
    static cMat4 Translation2D(const cVec2& v) { return TranslationXYZ(v.x, v.y, 0); }
    static cMat4 TranslationXY(float x, float y) { return TranslationXYZ(x, y, 0); }
    static cMat4 Scaling(const cVec3& v) { return ScalingXYZ(v.x, v.y, v.z); }
    static cMat4 ScalingXYZ(float x, float y, float z) {
        cMat4 r;
        r.SetIdentity();
        r.m[0] = x, r.m[5] = y, r.m[10] = z;
        return r;
    }
    static cMat4 UniformScaling(float s) { return ScalingXYZ(s, s, s); }
    static cMat4 ScalingAround(const cVec3& pivot, const cVec3& v) {
        return Translation(-pivot) * Scaling(v) * Translation(pivot);
    }
    static cMat4 ScalingAroundXYZ(const cVec3& pivot, float x, float y, float z) {
        return ScalingAround(pivot, cVec3(x, y, z));
    }
    static cMat4 ScalingAroundUniform(const cVec3& pivot, float s) { return ScalingAround(pivot, cVec3(s, s, s)); }
    static cMat4 ScalingAroundXY(const cVec2& pivot, float sx, float sy) {
        return ScalingAround(cVec3(pivot.x, pivot.y, 0), cVec3(sx, sy, 1));
    }
    static cMat4 ScalingAround2D(const cVec2& pivot, const cVec2& s) { return ScalingAroundXY(pivot, s.x, s.y); }
    static cMat4 ScalingAroundUniform2D(const cVec2& pivot, float s) { return ScalingAroundXY(pivot, s, s); }
    static cMat4 RotationX(float deg) { return FromMat3(cMat3::RotationX(deg), cVec3::Zero); }
    static cMat4 RotationZ(float deg) { return FromMat3(cMat3::RotationZ(deg), cVec3::Zero); }
    static cMat4 RotationEuler(float x, float y, float z) {
        return FromMat3(cMat3::RotationEuler(x, y, z), cVec3::Zero);
    }
    static cMat4 RotationAxisAngle(const cVec3& axis, float deg) {
        return FromMat3(cMat3::RotationAxisAngle(axis, deg), cVec3::Zero);
    }
    static cMat4 RotationAround(const cVec3& pivot, const cVec3& axis, float deg) {
        return Translation(-pivot) * RotationAxisAngle(axis, deg) * Translation(pivot);
    }
    static cMat4 RotationAround2D(const cVec2& pivot, float deg) {
        return RotationAround(cVec3(pivot.x, pivot.y, 0), cVec3::AxisZ, deg);
    }
    cQuat GetRotationQuat() const { return GetMat3().ToQuat(); }
    cMat3 GetNormalMatrix() const;
    static cMat4 Perspective(float fovDeg, float aspect, float nearZ, float farZ);
    static cMat4 PerspectiveInfinite(float fovDeg, float aspect, float nearZ);
    static cMat4 Ortho(float width, float height, float nearZ, float farZ);

    static const cMat4 Zero, Identity;
};
inline cVec4 operator*(const cVec4& v, const cMat4& m) {
    cVec4 r;
    m.Transform4(r, v);
    return r;
}

static_assert(sizeof(cVec2) == 8);
static_assert(sizeof(cVec3) == 12);
static_assert(sizeof(cVec4) == 16);
static_assert(sizeof(cVec<float, 5>) == 20);
static_assert(sizeof(cAngles) == 12);
static_assert(sizeof(cColor) == 16);
static_assert(sizeof(cQuat) == 16);
static_assert(sizeof(cMat3) == 36);
static_assert(sizeof(cMat4) == 64);

inline const cVec2 cVec2::Zero{0, 0};
inline const cVec2 cVec2::One{1, 1};
inline const cVec2 cVec2::Infinity{1e30f, 1e30f};
inline const cVec2 cVec2::AxisX{1, 0};
inline const cVec2 cVec2::AxisY{0, 1};
inline const cVec2 cVec2::AxisNegX{-1, 0};
inline const cVec2 cVec2::AxisNegY{0, -1};
inline const cVec3 cVec3::Zero{0, 0, 0};
inline const cVec3 cVec3::One{1, 1, 1};
inline const cVec3 cVec3::Infinity{1e30f, 1e30f, 1e30f};
inline const cVec3 cVec3::AxisX{1, 0, 0};
inline const cVec3 cVec3::AxisY{0, 1, 0};
inline const cVec3 cVec3::AxisZ{0, 0, 1};
inline const cVec3 cVec3::AxisNegX{-1, 0, 0};
inline const cVec3 cVec3::AxisNegY{0, -1, 0};
inline const cVec3 cVec3::AxisNegZ{0, 0, -1};
inline const cVec4 cVec4::Zero{0, 0, 0, 0};
inline const cVec4 cVec4::One{1, 1, 1, 1};
inline const cVec4 cVec4::Infinity{1e30f, 1e30f, 1e30f, 1e30f};
inline const cVec4 cVec4::AxisX{1, 0, 0, 0};
inline const cVec4 cVec4::AxisY{0, 1, 0, 0};
inline const cVec4 cVec4::AxisZ{0, 0, 1, 0};
inline const cVec4 cVec4::AxisW{0, 0, 0, 1};
inline const cVec4 cVec4::AxisNegX{-1, 0, 0, 0};
inline const cVec4 cVec4::AxisNegY{0, -1, 0, 0};
inline const cVec4 cVec4::AxisNegZ{0, 0, -1, 0};
inline const cVec4 cVec4::AxisNegW{0, 0, 0, -1};

}  // namespace comms
