#include "platform/win32/splash.h"

#include <SDL.h>

#include "platform/win32/gl_current.h"
#include "platform/win32/window.h"

namespace win32 {

void DialogUnitsToPixels(int widthUnits, int heightUnits, int* width, int* height) {
    if (width) *width = widthUnits * 6 / 4;
    if (height) *height = heightUnits * 13 / 8;
}

void* CreateSplashWindow(int widthUnits, int heightUnits, const uint32_t* pixels, int pixelW, int pixelH) {
    int w = 0, h = 0;
    DialogUnitsToPixels(widthUnits, heightUnits, &w, &h);
    if (w <= 0 || h <= 0) return nullptr;
    if (!StartVideo()) return nullptr;
    KeepCurrentGLContext keep;
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (!window) return nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface) {
        SDL_Surface* picture = nullptr;
        if (pixels && pixelW > 0 && pixelH > 0)
            picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), pixelW, pixelH, 32,
                                                         pixelW * 4, SDL_PIXELFORMAT_ARGB8888);
        if (picture) {
            SDL_BlitScaled(picture, nullptr, surface, nullptr);
            SDL_FreeSurface(picture);
        } else {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x37, 0x37, 0x37));
        }
        SDL_UpdateWindowSurface(window);
    }
    return window;
}

void DestroySplashWindow(void* splash) {
    if (!splash) return;
    KeepCurrentGLContext keep;
    SDL_DestroyWindow(static_cast<SDL_Window*>(splash));
}

}  // namespace win32
