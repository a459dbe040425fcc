// Fuzz target of the GDI-shaped drawing routines: any coordinates, sizes,
// angles, rotations, line types, widths and raster modes, drawn on a small
// surface. Nothing may be touched outside the surface, and every drawing
// must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/window/headless.h"
#include "toolkit/drawing/qvDrawRoutines.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/qvApplication.h"

// fontconfig keeps its caches for the life of the process; nothing of ours
// allocates through it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// Deals the input out as numbers. Reading past the end gives zeros, so a drawing whose bytes run
// out still has a value for every argument.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    int64_t word()
    {
        int64_t v = 0;
        // A short tail fills only the first bytes of v and leaves the rest zero. Eleven bytes give
        // one word of eight, one of three, and zeros after that, with at never passing size.
        const size_t n = std::min<size_t>(8, size - at);
        memcpy(&v, data + at, n);
        at += n;
        return v;
    }
    // Mostly small values near the surface, sometimes anything.
    long coordinate()
    {
        const int64_t v = word();
        // The two low bits choose the range: 0 keeps the whole 64-bit value, 1 to 3 keep a
        // remainder from -95 to 95. For example 401 has low bits 1, and 401 >> 2 = 100 leaves 4.
        return (v & 3) == 0 ? static_cast<long>(v) : static_cast<long>((v >> 2) % 96);
    }
    bool more() const { return at < size; }
};

qvComponent graphics()
{
    // Static because the toolkit keeps using the installed backend after this call. It is
    // installed before the toolkit starts, and both happen once for all inputs.
    static qv::window::HeadlessBackend backend;
    static qvComponent g = [] {
        qvWinInstallBackend(&backend);
        qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0, "SLanguage", "C",
                        nullptr);
        return qvCreateGraphics("fuzz", "bUseAntiAliasFont", 0, nullptr);
    }();
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096) return 0;
    qvComponent g = graphics();
    qvDrawSurface *surface = qvCreateDrawSurface(48, 32);
    qvDrawContext *dc = qvCreateDrawContext(surface);
    Reader in{data, size};
    // A step takes at most eleven words (a polygon: choice, four coordinates, six more), so 32
    // steps use at most 2816 bytes.
    for (int step = 0; step < 32 && in.more(); step++) {
        const int64_t choice = in.word();
        // The shift is signed, so a choice with its top bit set gives remainders of zero or below:
        // line types from -6, rotations from -1080 to -360 instead of -360 to 360.
        qvSetParams(g, "eLineType", static_cast<long>((choice >> 8) % 7), "iLineWidth", static_cast<int>((choice >> 16) % 9),
                    "eGraphicsMode", static_cast<long>((choice >> 24) % 6), "iStringRotation",
                    static_cast<int>((choice >> 32) % 721 - 360), "eStringAlignment", static_cast<long>((choice >> 44) % 3),
                    nullptr);
        const long x = in.coordinate(), y = in.coordinate(), w = in.coordinate(), h = in.coordinate();
        const bool fill = (choice & 0x10) != 0;
        switch (choice & 7) {
        case 0:
            qvDrawRectangleWin(dc, g, fill, nullptr, nullptr, x, y, w, h);
            break;
        case 1: {
            double start, extent;
            const int64_t a = in.word(), b = in.word();
            memcpy(&start, &a, sizeof start);
            memcpy(&extent, &b, sizeof extent);
            // An odd word keeps its raw bit pattern, which can be a NaN, an infinity or a huge
            // number; an even one becomes a whole number within 999 of zero.
            if ((a & 1) == 0) start = static_cast<double>(a % 1000);
            if ((b & 1) == 0) extent = static_cast<double>(b % 800);
            qvDrawArcWin(dc, g, fill, nullptr, nullptr, x, y, w, h, start, extent);
            break;
        }
        case 2:
            qvDrawLineWin(dc, g, x, y, w, h);
            break;
        case 3:
            qvDrawPointWin(dc, g, x, y);
            break;
        case 4: {
            // Braced initialisers run left to right, so the words reach the points in a fixed
            // order and an input replays the same way. The casts cut wide coordinates to int.
            qvDCPoint points[5] = {{static_cast<int>(x), static_cast<int>(y)},
                                   {static_cast<int>(w), static_cast<int>(h)},
                                   {static_cast<int>(in.coordinate()), static_cast<int>(in.coordinate())},
                                   {static_cast<int>(in.coordinate()), static_cast<int>(in.coordinate())},
                                   {static_cast<int>(in.coordinate()), static_cast<int>(in.coordinate())}};
            // The count runs from -5 to 5: empty and negative counts are tried, but never more
            // than the five points that exist.
            qvDrawPolygonWin(dc, g, fill, nullptr, nullptr, points, static_cast<int>((choice >> 5) % 6));
            break;
        }
        default: {
            // Eight bytes are copied into nine zeroed ones, so the text is always terminated; a
            // zero byte among them ends it earlier.
            char text[9] = {};
            const int64_t t = in.word();
            memcpy(text, &t, 8);
            qvDrawStringWin(dc, g, x, y, text);
            int l, top, width, height, advance;
            qvGetStringExtentWin(dc, g, text, &l, &top, &width, &height, &advance);
            // The measured width must cover at least the advance; anything less ends the run as a
            // failure.
            if (width < advance) abort();
            break;
        }
        }
    }
    qvFreeDrawContext(dc);
    qvFreeDrawSurface(surface);
    return 0;
}
