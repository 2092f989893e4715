#include "comms/render/render_hooks.h"

#include "comms/core/cio.h"
#include "comms/render/render.h"

namespace comms::render_hooks {

Table& Get() {
    static Table t;
    return t;
}

bool LoadImage(const char* path, cImage* image) {
    return Get().loadImage ? Get().loadImage(path, image) : cIO::LoadImage(path, *image);
}
int LoadShader(const char* name, int vertexFormat, const char* defines) {
    if (Get().loadShader) return Get().loadShader(name, vertexFormat, defines);
    return cRender::GetShader(name, vertexFormat, defines);
}
cFont* GetFont(int i) { return Get().getFont ? Get().getFont(i) : nullptr; }

}  // namespace comms::render_hooks
