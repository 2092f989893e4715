#include "comms/core/math.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace comms {

namespace {

cMat3 MakeMat3(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8) {
    cMat3 r;
    float v[9] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
    for (int i = 0; i < 9; ++i) r.m[i] = v[i];
    return r;
}

cMat3 Mat3Identity() {
    cMat3 r;
    r.SetIdentity();
    return r;
}

cMat4 Mat4Identity() {
    cMat4 r;
    r.SetIdentity();
    return r;
}

cMat3 Mat3Zero() {
    cMat3 r;
    r.SetZero();
    return r;
}

cMat4 Mat4Zero() {
    cMat4 r;
    r.SetZero();
    return r;
}

}  // namespace

const cMat3 cMat3::Zero = Mat3Zero();
const cMat3 cMat3::Identity = Mat3Identity();
const cMat4 cMat4::Zero = Mat4Zero();
const cMat4 cMat4::Identity = Mat4Identity();

bool cMat3::Invert(const cMat3& src, cMat3& dst) {
    const float* a = src.m;
    float c0 = a[4] * a[8] - a[5] * a[7];
    float c1 = a[5] * a[6] - a[3] * a[8];
    float c2 = a[3] * a[7] - a[4] * a[6];
    float det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    if (std::fabs(det) <= 1e-14f) return false;
    float r = 1.0f / det;
    cMat3 t;
    t.m[0] = c0 * r;
    t.m[1] = (a[2] * a[7] - a[1] * a[8]) * r;
    t.m[2] = (a[1] * a[5] - a[2] * a[4]) * r;
    t.m[3] = c1 * r;
    t.m[4] = (a[0] * a[8] - a[2] * a[6]) * r;
    t.m[5] = (a[2] * a[3] - a[0] * a[5]) * r;
    t.m[6] = c2 * r;
    t.m[7] = (a[1] * a[6] - a[0] * a[7]) * r;
    t.m[8] = (a[0] * a[4] - a[1] * a[3]) * r;
    dst = t;
    return true;
}

cMat3 cMat3::ScalingXYZ(float x, float y, float z) { return MakeMat3(x, 0, 0, 0, y, 0, 0, 0, z); }

cMat3 cMat3::RotationX(float deg) {
    float a = deg * DegToRad, c = Cos(a), s = Sin(a);
    return MakeMat3(1, 0, 0, 0, c, s, 0, -s, c);
}

cMat3 cMat3::RotationY(float deg) {
    float a = deg * DegToRad, c = Cos(a), s = Sin(a);
    return MakeMat3(c, 0, -s, 0, 1, 0, s, 0, c);
}

cMat3 cMat3::RotationZ(float deg) {
    float a = deg * DegToRad, c = Cos(a), s = Sin(a);
    return MakeMat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

cMat3 cMat3::RotationEuler(float x, float y, float z) { return RotationX(x) * RotationY(y) * RotationZ(z); }

cMat3 cMat3::RotationAxisAngle(const cVec3& axis, float deg) {
    float h = deg * DegToRad * 0.5f;
    float s = Sin(h), w = Cos(h);
    float x = s * axis.x, y = s * axis.y, z = s * axis.z;
    return MakeMat3(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y),  //
                    2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x),  //
                    2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y));
}

cQuat cQuat::Slerp(const cQuat& q0, const cQuat& q1In, float t) {
    cQuat q1 = q1In;
    float dot = q0.Dot(q1);
    if (dot < 0) {
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
        dot = -dot;
    }
    float w0, w1;
    if (1 - dot > 1e-6f) {
        float theta = dot <= -1 ? 3.1415927f : (dot >= 1 ? 0.0f : std::acos(dot));
        float sinTheta = std::sin(theta);
        w0 = std::sin((1 - t) * theta) / sinTheta;
        w1 = std::sin(t * theta) / sinTheta;
    } else {
        w0 = 1 - t;
        w1 = t;
    }
    return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}

cMat3 cQuat::ToMat3() const {
    float n = Dot(*this);
    float s = n > 0 ? 2.0f / n : 0.0f;
    float xs = x * s, ys = y * s, zs = z * s;
    float wx = w * xs, wy = w * ys, wz = w * zs;
    float xx = x * xs, xy = x * ys, xz = x * zs;
    float yy = y * ys, yz = y * zs, zz = z * zs;
    // Row-vector convention: p' = p M.
    cMat3 m;
    m.m[0] = 1 - (yy + zz), m.m[1] = xy + wz, m.m[2] = xz - wy;
    m.m[3] = xy - wz, m.m[4] = 1 - (xx + zz), m.m[5] = yz + wx;
    m.m[6] = xz + wy, m.m[7] = yz - wx, m.m[8] = 1 - (xx + yy);
    return m;
}

cAngles& cQuat::ToAngles(cAngles& out) const {
    out = ToMat3().ToEuler();
    return out;
}

cAngles cMat3::ToEuler() const {
    float a = -m[2];
    float y = a <= -1 ? -HalfPi : (a >= 1 ? HalfPi : ASin(a));
    float yDeg = y * RadToDeg;
    if (yDeg >= 90) return {ATan2(m[3], m[4]) * RadToDeg, yDeg, 0};
    if (yDeg <= -90) return {ATan2(-m[3], m[4]) * RadToDeg, yDeg, 0};
    return {ATan2(m[5], m[8]) * RadToDeg, yDeg, ATan2(m[1], m[0]) * RadToDeg};
}

cQuat cMat3::ToQuat() const {
    cMat3 c = *this;
    c.Orthonormalize();
    const float* e = c.m;
    float t = e[0] + e[4] + e[8];
    cQuat q;
    if (t > 0) {
        float r = Sqrt(t + 1), f = 0.5f / r;
        q.w = f * (t + 1);
        q.x = (e[5] - e[7]) * f;
        q.y = (e[6] - e[2]) * f;
        q.z = (e[1] - e[3]) * f;
        return q;
    }
    int i = 0;
    if (e[0] < e[4]) i = 1;
    if (e[8] > c.At(i, i)) i = 2;
    int j = (i + 1) % 3, k = (j + 1) % 3;
    float ev = c.At(i, i) - (c.At(j, j) + c.At(k, k)) + 1;
    float f = 0.5f / Sqrt(ev);
    float v[3];
    v[i] = f * ev;
    v[j] = (c.At(i, j) + c.At(j, i)) * f;
    v[k] = (c.At(i, k) + c.At(k, i)) * f;
    q.x = v[0], q.y = v[1], q.z = v[2];
    q.w = (c.At(j, k) - c.At(k, j)) * f;
    return q;
}

void cMat3::Orthonormalize() {
    cVec3 r0 = GetRow(0), r1 = GetRow(1);
    r0.Normalize();
    cVec3 r2 = cVec3::Cross(r0, r1);
    r2.Normalize();
    r1 = cVec3::Cross(r2, r0);
    r1.Normalize();
    SetRow(0, r0);
    SetRow(1, r1);
    SetRow(2, r2);
}

cMat3 cMat3::FromAxes(const cVec3& forward, const cVec3& right, const cVec3& up) {
    cMat3 r;
    r.SetRow(0, right);
    r.SetRow(1, up);
    r.SetRow(2, -forward);
    return r;
}

float cMat4::Determinant() const {
    // Cofactor expansion along the fourth row.
    auto minor3 = [this](int skipCol) {
        int c[3], n = 0;
        for (int i = 0; i < 4; ++i)
            if (i != skipCol) c[n++] = i;
        const float* r0 = m;
        const float* r1 = m + 4;
        const float* r2 = m + 8;
        return r0[c[0]] * (r1[c[1]] * r2[c[2]] - r1[c[2]] * r2[c[1]]) -
               r0[c[1]] * (r1[c[0]] * r2[c[2]] - r1[c[2]] * r2[c[0]]) +
               r0[c[2]] * (r1[c[0]] * r2[c[1]] - r1[c[1]] * r2[c[0]]);
    };
    return -m[12] * minor3(0) + m[13] * minor3(1) - m[14] * minor3(2) + m[15] * minor3(3);
}

bool cMat4::Invert(const cMat4& src, cMat4& dst) {
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = src.m[i];
    // 2x2 minors of the upper two rows and of the lower two rows.
    double s0 = a[0] * a[5] - a[4] * a[1];
    double s1 = a[0] * a[6] - a[4] * a[2];
    double s2 = a[0] * a[7] - a[4] * a[3];
    double s3 = a[1] * a[6] - a[5] * a[2];
    double s4 = a[1] * a[7] - a[5] * a[3];
    double s5 = a[2] * a[7] - a[6] * a[3];
    double c5 = a[10] * a[15] - a[14] * a[11];
    double c4 = a[9] * a[15] - a[13] * a[11];
    double c3 = a[9] * a[14] - a[13] * a[10];
    double c2 = a[8] * a[15] - a[12] * a[11];
    double c1 = a[8] * a[14] - a[12] * a[10];
    double c0 = a[8] * a[13] - a[12] * a[9];
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // A determinant that is no number counts as singular too: dividing by it
    // would fill the destination with no numbers.
    if (!(std::fabs(det) > double(1e-14f))) return false;
    double r = 1.0 / det;
    double o[16];
    o[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * r;
    o[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * r;
    o[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * r;
    o[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * r;
    o[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * r;
    o[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * r;
    o[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * r;
    o[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * r;
    o[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * r;
    o[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * r;
    o[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * r;
    o[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * r;
    o[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * r;
    o[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * r;
    o[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * r;
    o[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * r;
    for (int i = 0; i < 16; ++i) dst.m[i] = float(o[i]);
    return true;
}

cMat3 cMat4::GetMat3() const { return MakeMat3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]); }

cMat3 cMat4::GetNormalMatrix() const {
    cMat3 n = GetMat3();
    if (!cMat3::Invert(n, n)) return cMat3::Identity;
    n.Transpose();
    return n;
}

cMat4 cMat4::FromMat3(const cMat3& m3, const cVec3& t) {
    cMat4 r;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) r.m[4 * row + c] = m3.m[3 * row + c];
        r.m[4 * row + 3] = 0;
    }
    r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z, r.m[15] = 1;
    return r;
}

cMat4 cMat4::Perspective(float fovDeg, float aspect, float nearZ, float farZ) {
    cMat4 r;
    r.SetZero();
    float f = 1.0f / Tan(fovDeg * DegToRad * 0.5f);
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farZ + nearZ) / (nearZ - farZ);
    r.m[11] = -1;
    r.m[14] = 2 * nearZ * farZ / (nearZ - farZ);
    return r;
}

cMat4 cMat4::PerspectiveInfinite(float fovDeg, float aspect, float nearZ) {
    cMat4 r;
    r.SetZero();
    float f = 1.0f / Tan(fovDeg * DegToRad * 0.5f);
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = 0.001f - 1.0f;
    r.m[11] = -1;
    r.m[14] = (0.001f - 2.0f) * nearZ;
    return r;
}

cMat4 cMat4::Ortho(float width, float height, float nearZ, float farZ) {
    cMat4 r;
    r.SetIdentity();
    r.m[0] = 2 / width;
    r.m[5] = 2 / height;
    r.m[10] = 1 / (nearZ - farZ);
    r.m[14] = nearZ / (nearZ - farZ);
    return r;
}

void cAngles::Normalize() {
    for (float* a : {&x, &y, &z}) {
        if (*a >= 360.0f || *a < 0.0f) *a -= std::floor(*a / 360.0f) * 360.0f;
        if (*a > 180.0f) *a -= 360.0f;
    }
}

Matrix2& Matrix2::Multiply(const Matrix2& o) {
    const Matrix2 a = *this;
    m00 = a.m00 * o.m00 + a.m01 * o.m10;
    m01 = a.m00 * o.m01 + a.m01 * o.m11;
    m10 = a.m10 * o.m00 + a.m11 * o.m10;
    m11 = a.m10 * o.m01 + a.m11 * o.m11;
    return *this;
}

bool Matrix2::Invert() {
    const float det = m00 * m11 - m10 * m01;
    if (det == 0.0f) return false;
    const Matrix2 a = *this;
    m00 = a.m11 / det;
    m01 = -a.m01 / det;
    m10 = -a.m10 / det;
    m11 = a.m00 / det;
    return true;
}

uint32_t PointSignature(float x, float y, float z) {
    const float px = x * 1000.0f, py = y * 1000.0f, pz = z * 1000.0f;
    const double sum = double(px) + double(py) + double(pz);
    int64_t value;
    if (std::isnan(sum))
        value = 0;
    else if (sum >= 9223372036854775807.0)
        value = INT64_MAX;
    else if (sum <= -9223372036854775808.0)
        value = INT64_MIN;
    else
        value = int64_t(sum);
    return uint32_t(uint64_t(value));
}

}  // namespace comms
