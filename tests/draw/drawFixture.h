/*
 * Gives the drawing tests a fresh surface and context each, with short helpers to select pens and
 * brushes and to read pixels back. A test draws through dc and then looks at surface, as single
 * pixels, as rows or columns of text, or as a count over the whole area. Coordinates start at the
 * top left corner.
 */
#ifndef QV_TESTS_DRAW_FIXTURE_H
#define QV_TESTS_DRAW_FIXTURE_H

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/draw/qvDrawContext.h"

namespace qvtest {

constexpr unsigned long white = 0xFFFFFF;
constexpr unsigned long black = 0;
// Red sits in the lowest byte of a pixel value and blue in the highest of the three.
constexpr unsigned long red = 0x0000FF;

// A white surface and a context on it; the fonts come from the tests' own
// fontconfig file (DejaVu Sans).
struct DrawFixture : testing::Test {
    qvDrawSurface *surface = nullptr;
    qvDrawContext *dc = nullptr;

    // Overwrites both pointers, so a test that wants another size must call TearDown first.
    void make(int width, int height)
    {
        setenv("FONTCONFIG_FILE", QV_TEST_FONTS_CONF, 1);
        surface = qvCreateDrawSurface(width, height);
        ASSERT_NE(surface, nullptr);
        qvClearDrawSurface(surface, white);
        dc = qvCreateDrawContext(surface);
    }
    void SetUp() override { make(64, 48); }
    void TearDown() override
    {
        // The context draws on the surface, so it goes first.
        qvFreeDrawContext(dc);
        qvFreeDrawSurface(surface);
    }

    unsigned long at(int x, int y) { return qvDrawSurfacePixel(surface, x, y); }
    void pen(int style, int width, unsigned long pixel)
    {
        const qvDrawPen p = {style, width, pixel};
        qvSelectPen(dc, &p);
    }
    void brush(bool null, unsigned long pixel)
    {
        const qvDrawBrush b = {null ? 1 : 0, pixel};
        qvSelectBrush(dc, &b);
    }
    // The pixels of a row as text: '#' for the colour, '.' for anything else.
    std::string row(int y, int x0, int x1, unsigned long pixel)
    {
        // The end x1 is left out: x0 = 0 and x1 = 10 give ten characters.
        std::string s;
        for (int x = x0; x < x1; x++) s += at(x, y) == pixel ? '#' : '.';
        return s;
    }
    std::string column(int x, int y0, int y1, unsigned long pixel)
    {
        std::string s;
        for (int y = y0; y < y1; y++) s += at(x, y) == pixel ? '#' : '.';
        return s;
    }
    int count(unsigned long pixel)
    {
        int n = 0;
        for (int y = 0; y < qvDrawSurfaceHeight(surface); y++)
            for (int x = 0; x < qvDrawSurfaceWidth(surface); x++) n += at(x, y) == pixel;
        return n;
    }
};

} // namespace qvtest

#endif
