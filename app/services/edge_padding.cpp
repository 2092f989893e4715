/*
 * Grows the set texels of a texture into neighbouring empty ones, using one template for 16-bit,
 * float and packed colour images. The public fill functions choose the marker, the way a new value
 * is made and what happens to texels still empty at the end. A pass count is settled first,
 * possibly by asking the user, and a refusal leaves the image untouched. Then one sweep over the
 * interior finds the first front, and each further pass expands only from the texels filled just
 * before. The answer for one export item is remembered in g_fillBorders for the later ones.
 */
#include "app/services/edge_padding.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/dialogs.h"
#include "io/exchange/export_state.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"

namespace app {

namespace {

// The decision taken for the first texture of an export, kept for the later ones.
bool g_fillBorders = true;

// Front entries hold full 32-bit coordinates, so images of 32768 texels or more
// in one direction pad as well as small ones.
struct FrontEntry {
    int32_t x, y;
};

// k16 and kFloat copy the value of a neighbour; kColour mixes the surrounding colours and is the
// variant the template branches on.
enum class Variant { k16, kFloat, kColour };

// Going through memcpy lets float storage be read as 32-bit integers without breaking the aliasing
// rules. The index counts elements, not bytes.
template <class T>
inline T Load(const T* p, size_t i) {
    T v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + i * sizeof(T), sizeof(T));
    return v;
}
template <class T>
inline void Store(T* p, size_t i, T v) {
    std::memcpy(reinterpret_cast<unsigned char*>(p) + i * sizeof(T), &v, sizeof(T));
}

// The growth is one texel for the sweep plus one per pass: with 3 passes an island can grow by up
// to 4 texels, and with 0 passes the sweep still runs.
template <Variant kVariant, class T>
void Pad(T* image, int W, int H, int pitch, T empty, int passes, T replacement, bool replace) {
    if (!image || W <= 0 || H <= 0) return;
    // Rows may be longer than the visible width, so rows are stepped by pitch: 4096 bytes of
    // 4-byte texels make a step of 1024.
    const int S = pitch / static_cast<int>(sizeof(T));
    if (S < W) {
        hooks::Log("Texture edge padding: row pitch %d is shorter than %d texels; texture left as it is", pitch, W);
        return;
    }
    // Asked after the size checks, so an unusable image raises no question. A result of -1 also
    // skips the final replacement, unlike 0.
    int n = DecideBorderPasses(passes);
    if (n < 0) return;

    const size_t stride = static_cast<size_t>(S);
    auto at = [stride](int x, int y) { return static_cast<size_t>(y) * stride + static_cast<size_t>(x); };

    // A smaller image has no interior texel; it goes straight to the replacement step.
    if (W >= 3 && H >= 3) {
        const size_t total = static_cast<size_t>(H) * stride;
        // When the copy cannot be allocated only the growth is dropped; the replacement below
        // still takes place.
        T* copy = new (std::nothrow) T[total];
        if (!copy) {
            hooks::Log("Texture edge padding: out of memory for a %dx%d copy; texture left unpadded", W, H);
        } else {
            std::memcpy(copy, image, total * sizeof(T));
            std::vector<FrontEntry> front, next;

            // First sweep: interior empty texels beside a set texel of the copy.
            for (int y = 1; y <= H - 2; ++y) {
                for (int x = 1; x <= W - 2; ++x) {
                    // Neighbours are read from the copy, because reading the image would let one
                    // sweep run on through its own results: a set texel followed by three empty
                    // ones would fill the whole run instead of one texel.
                    const size_t i = at(x, y);
                    if (Load(image, i) != empty) continue;
                    const size_t nb[4] = {i - 1, i + 1, i - stride, i + stride};
                    if constexpr (kVariant == Variant::kColour) {
                        // Only the four direct neighbours decide whether to fill, although the
                        // average also takes in the diagonal ones.
                        bool any = false;
                        for (size_t j : nb) any = any || Load(copy, j) != empty;
                        if (!any) continue;
                        Store(image, i, static_cast<T>(AverageNeighbourColour(copy + i, S, empty)));
                    } else {
                        // The first set neighbour wins, in the order left, right, above, below.
                        int k = 0;
                        while (k < 4 && Load(copy, nb[k]) == empty) ++k;
                        if (k == 4) continue;
                        Store(image, i, Load(copy, nb[k]));
                    }
                    front.push_back({x, y});
                }
            }
            // The colour variant reads the state before each pass from the copy;
            // only the texels just filled differ from it.
            auto refresh = [&](const std::vector<FrontEntry>& filled) {
                if constexpr (kVariant == Variant::kColour) {
                    for (const FrontEntry& e : filled) {
                        const size_t i = at(e.x, e.y);
                        Store(copy, i, Load(image, i));
                    }
                }
            };
            refresh(front);

            // The colour average reads all eight neighbours without a bounds check, so colour
            // fills must stay one texel inside the image. The other variants may reach the
            // outermost texels.
            const int lo = (kVariant == Variant::kColour) ? 1 : 0;
            const int hiX = (kVariant == Variant::kColour) ? W - 2 : W - 1;
            const int hiY = (kVariant == Variant::kColour) ? H - 2 : H - 1;
            for (int pass = 0; pass < n; ++pass) {
                for (const FrontEntry& e : front) {
                    const size_t i = at(e.x, e.y);
                    const T v = Load(image, i);
                    // An average can come out equal to the marker; such a texel still counts as
                    // empty and does not spread.
                    if (v == empty) continue;
                    auto visit = [&](int nx, int ny) {
                        const size_t j = at(nx, ny);
                        // Values are written at once, so a texel reached from two sides is already
                        // set on the second visit and is not queued again, unless its new value
                        // equals the marker.
                        if (Load(image, j) != empty) return;
                        if constexpr (kVariant == Variant::kColour)
                            Store(image, j, static_cast<T>(AverageNeighbourColour(copy + j, S, empty)));
                        else
                            Store(image, j, v);
                        next.push_back({nx, ny});
                    };
                    if (e.x > lo) visit(e.x - 1, e.y);
                    if (e.x < hiX) visit(e.x + 1, e.y);
                    if (e.y > lo) visit(e.x, e.y - 1);
                    if (e.y < hiY) visit(e.x, e.y + 1);
                }
                // The copy is updated only after the whole pass, so colours filled in one pass do
                // not depend on the order of the front. It must happen before the swap, while next
                // still holds the new texels.
                refresh(next);
                front.swap(next);
                next.clear();
            }
            delete[] copy;
        }
    }

    if (!replace) return;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t i = at(x, y);
            if (Load(image, i) == empty) Store(image, i, replacement);
        }
    }
}

}  // namespace

namespace {
// The option "BorderEdgesWidth", kept within 5..200.
int BorderEdgesWidth() {
    int width = ui::opt::BorderEdgesWidth;
    if (width < 5) width = 5;
    if (width > 200) width = 200;
    return width;
}
}  // namespace

bool BakePaddingMode = false;
bool BorderFillFromOptions = false;
bool BorderFillOn = true;

// The order of the tests is the rule: small counts pass through (8 stays 8, -3 becomes 0), then
// the bake flag, the export option, the remembered answer and last the user's mode. The bake case
// leaves the remembered answer alone.
int DecideBorderPasses(int passes) {
    if (passes <= 10) return passes < 0 ? 0 : passes;
    if (BakePaddingMode) return BorderEdgesWidth();
    if (BorderFillFromOptions) {
        g_fillBorders = BorderFillOn;
        return BorderFillOn ? BorderEdgesWidth() : -1;
    }
    // Tested before the mode, so later items of an export reuse the stored decision and do not ask
    // again.
    if (io::ExportLaterItemFlag) return g_fillBorders ? BorderEdgesWidth() : -1;
    const int mode = ui::opt::FILL_BORDERS_MODE;
    if (mode == 2) {
        g_fillBorders = false;
        return -1;
    }
    // Mode 0 asks, and a "No" is remembered like mode 2. Modes other than 0 and 2 fill without a
    // question.
    if (mode == 0 && !comms::AskYesNo(ui::GetLocalizedText("TEXTURE_SAVING"),
                                      ui::GetLocalizedText("QUEST_FILL_EDGES_ON_TEXTURE"))) {
        g_fillBorders = false;
        return -1;
    }
    g_fillBorders = true;
    return BorderEdgesWidth();
}

// The texel must have all eight neighbours in memory; stride is in texels, not bytes.
uint32_t AverageNeighbourColour(const uint32_t* texel, int stride, uint32_t empty) {
    const ptrdiff_t S = stride;
    // Each offset pairs with the weight at the same index, the diagonals having 0.6. A direct
    // neighbour of 200 and a diagonal one of 40 give (200 + 24) / 1.6 = 140 in that channel.
    const ptrdiff_t offsets[8] = {1, S + 1, -S + 1, -1, -S - 1, S - 1, S, -S};
    const float weights[8] = {1.0f, 0.6f, 0.6f, 1.0f, 0.6f, 0.6f, 1.0f, 1.0f};
    float sum[4] = {0, 0, 0, 0};
    float total = 0.0f;
    for (int k = 0; k < 8; ++k) {
        const uint32_t c = Load(texel + offsets[k], 0);
        if (c == empty) continue;
        const float w = weights[k];
        for (int ch = 0; ch < 4; ++ch) sum[ch] += static_cast<float>((c >> (8 * ch)) & 0xFF) * w;
        total += w;
    }
    if (total == 0.0f) return Load(texel, 0);
    const float inv = 1.0f / total;
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
        float v = sum[ch] * inv;
        if (v < 0.0f) v = 0.0f;
        if (v > 255.0f) v = 255.0f;
        out |= static_cast<uint32_t>(static_cast<int>(v + 0.5f)) << (8 * ch);
    }
    return out;
}

void FillTextureEdges16(uint16_t* texels, int width, int height, int pitch, uint16_t empty, int passes,
                        uint16_t replacement) {
    Pad<Variant::k16, uint16_t>(texels, width, height, pitch, empty, passes, replacement, replacement != 0);
}

// The marker's bits form a NaN, which never equals itself as a float, so the texels are handled as
// 32-bit integers.
void FillTextureEdgesFloat(float* texels, int width, int height, int pitch, int passes) {
    Pad<Variant::kFloat, uint32_t>(reinterpret_cast<uint32_t*>(texels), width, height, pitch, 0xFFFFFFFFu, passes,
                                   0u, true);
}

void FillTextureEdgesFloatKeepEmpty(float* texels, int width, int height, int pitch, int passes) {
    Pad<Variant::kFloat, uint32_t>(reinterpret_cast<uint32_t*>(texels), width, height, pitch, 0xFFFFFFFFu, passes,
                                   0xFFFFFFFFu, false);
}

void FillTextureEdges32(uint32_t* texels, int width, int height, int pitch, uint32_t empty, int passes,
                        uint32_t replacement) {
    // A replacement equal to the marker would change nothing, so that last scan is skipped.
    Pad<Variant::kColour, uint32_t>(texels, width, height, pitch, empty, passes, replacement, replacement != empty);
}

}  // namespace app
