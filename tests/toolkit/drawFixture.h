#ifndef QV_TESTS_TOOLKIT_DRAW_FIXTURE_H
#define QV_TESTS_TOOLKIT_DRAW_FIXTURE_H

#include <cstdlib>
#include <string>

#include "platform/draw/qvDrawContext.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/drawing/qvGraphics.h"

namespace qvtest {

// The toolkit over the headless desktop, with a white surface to draw on;
// text renders in the tests' own faces.
struct DrawingFixture : ToolkitFixture {
    qvDrawSurface *surface = nullptr;
    qvDrawContext *dc = nullptr;

    void SetUp() override
    {
        setenv("FONTCONFIG_FILE", QV_TEST_FONTS_CONF, 1);
        ToolkitFixture::SetUp();
        makeSurface(80, 60);
    }
    void TearDown() override
    {
        freeSurface();
        ToolkitFixture::TearDown();
    }
    void makeSurface(int width, int height)
    {
        freeSurface();
        surface = qvCreateDrawSurface(width, height);
        ASSERT_NE(surface, nullptr);
        qvClearDrawSurface(surface, 0xFFFFFF);
        dc = qvCreateDrawContext(surface);
    }
    void freeSurface()
    {
        qvFreeDrawContext(dc);
        qvFreeDrawSurface(surface);
        dc = nullptr;
        surface = nullptr;
    }
    unsigned long at(int x, int y) { return qvDrawSurfacePixel(surface, x, y); }
    // '#' where the pixel is the colour, '.' elsewhere.
    std::string row(int y, int x0, int x1, unsigned long pixel)
    {
        std::string s;
        for (int x = x0; x < x1; x++) s += at(x, y) == pixel ? '#' : '.';
        return s;
    }
    // The box of the pixels that are not white: false when there are none.
    bool ink(int *x0, int *y0, int *x1, int *y1)
    {
        *x0 = *y0 = 1 << 20;
        *x1 = *y1 = -1;
        for (int y = 0; y < qvDrawSurfaceHeight(surface); y++)
            for (int x = 0; x < qvDrawSurfaceWidth(surface); x++)
                if (at(x, y) != 0xFFFFFF) {
                    *x0 = std::min(*x0, x);
                    *y0 = std::min(*y0, y);
                    *x1 = std::max(*x1, x);
                    *y1 = std::max(*y1, y);
                }
        return *x1 >= 0;
    }
};

} // namespace qvtest

#endif
