#pragma once
// A square plate of n x n unit quads facing +z, mapped onto the whole UV
// square: the text of an OBJ file, for tests that open a model.

#include <string>

namespace testing_support {

inline std::string PlateObj(int n) {
    std::string obj;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) obj += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            obj += "vt " + std::to_string(double(i) / n) + " " + std::to_string(double(j) / n) + "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            obj += "f";
            for (int k : {a, b, c, d}) obj += " " + std::to_string(k) + "/" + std::to_string(k);
            obj += "\n";
        }
    return obj;
}

}  // namespace testing_support
