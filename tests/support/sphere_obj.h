#pragma once
// A UV sphere of radius 1 as modelling tools write it: its seam column and
// pole rows repeat their vertices, its quads are mapped onto the whole UV
// square. The text of an OBJ file, for tests that open a model.

#include <cmath>
#include <cstdio>
#include <string>

namespace testing_support {

inline std::string UvSphereObj(int segments, int rings) {
    constexpr double kPi = 3.14159265358979323846;
    std::string text;
    char line[96];
    for (int j = 0; j <= rings; ++j)
        for (int i = 0; i <= segments; ++i) {
            const double th = kPi * j / rings, ph = 2 * kPi * i / segments;
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", std::sin(th) * std::cos(ph), std::cos(th),
                          std::sin(th) * std::sin(ph));
            text += line;
        }
    for (int j = 0; j <= rings; ++j)
        for (int i = 0; i <= segments; ++i) {
            std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(i) / segments, 1 - double(j) / rings);
            text += line;
        }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const int a = j * (segments + 1) + i + 1, b = a + 1, c = a + segments + 2, d = a + segments + 1;
            std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, d, d, c, c, b, b);
            text += line;
        }
    return text;
}

}  // namespace testing_support
