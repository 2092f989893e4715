/*
 * Answers the option and pen slots from two maps of floats, with Find as the one lookup behind all
 * readers.
 */
#include "tests/app/option_fakes.h"

#include "app/input_hooks.h"

namespace app_testing {

namespace {

// The maps are pointed to, not copied, so a test's later edits show at the next read.
std::map<std::string, float>* g_options = nullptr;
std::map<std::string, float>* g_pen = nullptr;

bool Find(std::map<std::string, float>* map, const char* name, float* out) {
    if (!map) return false;
    auto it = map->find(name);
    if (it == map->end()) return false;
    *out = it->second;
    return true;
}

}  // namespace

void InstallOptionFakes(std::map<std::string, float>* options, std::map<std::string, float>* pen) {
    g_options = options;
    g_pen = pen;
    auto& i = app::input_hooks::Get();
    i.optionFloat = [](const char* name, float* out) { return Find(g_options, name, out); };
    // The fraction is cut off, so 2.9 reads as 2; out stays untouched for a missing name.
    i.optionInt = [](const char* name, int* out) {
        float v;
        if (!Find(g_options, name, &v)) return false;
        *out = int(v);
        return true;
    };
    i.optionBool = [](const char* name, bool* out) {
        float v;
        if (!Find(g_options, name, &v)) return false;
        *out = v != 0;
        return true;
    };
    i.getPenParam = [](const char* name, float* out) { return Find(g_pen, name, out); };
    // Writing a name the map lacks adds it.
    i.setPenParam = [](const char* name, float v) {
        if (g_pen) (*g_pen)[name] = v;
    };
}

}  // namespace app_testing
