#pragma once
// A sheet of side x side quads with texture coordinates, written once as an
// OBJ file for the benchmarks that open or import a million-quad model.

#include <cmath>
#include <cstdio>
#include <string>

namespace bench_support {

// Writes the sheet at height z into path (the corners at whole numbers, the
// texture coordinates spanning 0..1) and gives the path.
inline std::string WriteQuadSheetObj(const std::string& path, int side, int z) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return path;
    const int points = side + 1;
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) std::fprintf(f, "v %d %d %d\n", x, y, z);
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) std::fprintf(f, "vt %.6f %.6f\n", double(x) / side, double(y) / side);
    std::fputs("vn 0 0 1\n", f);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * points + x + 1, b = a + 1, c = a + points + 1, d = a + points;
            std::fprintf(f, "f %d/%d/1 %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, c, c, d, d);
        }
    std::fclose(f);
    return path;
}

// The same sheet with real-valued coordinates: a gentle wave over a grid
// of 0.01 spacing, six decimals on every number.
inline std::string WriteWavySheetObj(const std::string& path, int side) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return path;
    const int points = side + 1;
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) {
            const double u = x * 0.0137, v = y * 0.0119;
            std::fprintf(f, "v %.6f %.6f %.6f\n", u - 6.5, 0.25 * std::sin(u * 3.1) * std::cos(v * 2.3), v - 5.75);
        }
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) std::fprintf(f, "vt %.6f %.6f\n", double(x) / side, double(y) / side);
    std::fputs("vn 0 1 0\n", f);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * points + x + 1, b = a + 1, c = a + points + 1, d = a + points;
            std::fprintf(f, "f %d/%d/1 %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, c, c, d, d);
        }
    std::fclose(f);
    return path;
}

}  // namespace bench_support
