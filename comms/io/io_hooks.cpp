#include "comms/io/io_hooks.h"

namespace comms::io_hooks {

Table& Get() {
    static Table table;
    return table;
}

void ShowProgressText(const char* captionKey, int done, int total) {
    if (auto fn = Get().showProgressText) fn(captionKey, done, total);
}

const char* LocalizedText(const char* key) {
    if (auto fn = Get().localizedText) {
        const char* text = fn(key);
        if (text) return text;
    }
    return key ? key : "";
}

bool UseLwoSubpatch() {
    auto fn = Get().useLwoSubpatch;
    return fn && fn();
}

bool NeedFullTexturePath() {
    auto fn = Get().needFullTexturePath;
    return fn && fn();
}

bool LoadImageRGBA(cImage& image, const char* path) {
    return Get().loadImageRGBA ? Get().loadImageRGBA(image, path) : false;
}

bool SaveImageFile(cImage& image, const char* path) {
    return Get().saveImageFile ? Get().saveImageFile(image, path) : false;
}

}  // namespace comms::io_hooks
