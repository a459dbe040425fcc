/*
 * Paints a fixed drawing on a canvas that scrolls and zooms, and lets the pointer drag a rubber
 * band over it. The builder clears the page record, registers the named graphics and then creates
 * the canvas, whose draw function turns the current zoom factors and scroll values into a
 * DemoCanvasView. The two content routines take just a component and such a view, and they find
 * their graphics by name, so the registration has to come before the first drawing. The draw
 * function and the pointer callback share band_shown, which records whether a band is on the
 * surface at the moment.
 */
#include <algorithm>
#include <cstdio>

#include "toolkit/core/qvContainer.h"
#include "toolkit/drawing/qvDrawing.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvCanvas.h"

// The canvas page: every drawing call on a scrolling, zooming canvas.

namespace {

// The content is 800 × 600 units; the canvas shows part of it.
constexpr int contentWidth = 800;
constexpr int contentHeight = 600;

// The cast is right only because the draw data and the callback data registered below are both the
// DemoCanvasPage itself.
DemoCanvasPage *pageOf(void *data)
{
    return static_cast<DemoCanvasPage *>(data);
}

void makeGraphics()
{
    qvCreateGraphics("demoPaper", "SForeground", "white", nullptr);
    qvCreateGraphics("demoFill", "SForeground", "LightSteelBlue", nullptr);
    qvCreateGraphics("demoOutline", "SForeground", "navy", nullptr);
    qvCreateGraphics("demoPie", "SForeground", "orange", nullptr);
    qvCreateGraphics("demoPoint", "SForeground", "red", nullptr);
    qvCreateGraphics("demoStar", "SForeground", "#2e8b57", nullptr);
    qvCreateGraphics("demoBand", "SForeground", "white", "eGraphicsMode", 1, "eLineType", 2, nullptr);
    const char *font = "-*-sans-medium-r-*--16-*-*-*-p-*-*-*";
    qvCreateGraphics("demoText", "SFontName", font, "SForeground", "black", nullptr);
    qvCreateGraphics("demoText45", "SFontName", font, "SForeground", "maroon", "iStringRotation", 45, nullptr);
    qvCreateGraphics("demoText90", "SFontName", font, "SForeground", "DarkGreen", "iStringRotation", 90, nullptr);
    qvCreateGraphics("demoCentre", "SFontName", font, "eStringAlignment", 1, nullptr);
    qvCreateGraphics("demoRight", "SFontName", font, "eStringAlignment", 2, nullptr);
    char name[32];
    // Registers ten line graphics, demoLine0_1 to demoLine4_3. demoDrawCanvasShapes rebuilds the
    // same names with the same format, so the pattern, the types and the widths must change in
    // both places.
    for (int type = 0; type <= 4; type++) {
        for (int width : {1, 3}) {
            snprintf(name, sizeof name, "demoLine%d_%d", type, width);
            qvCreateGraphics(name, "SForeground", "black", "eLineType", type, "iLineWidth", width, nullptr);
        }
    }
}

// band_w and band_h are signed, because the pointer may go left of or above the press. A press at
// x 100 dragged to 60 gives band_w -40, so the rectangle starts at min(100, 60) = 60 and is 40
// wide.
void drawBand(DemoCanvasPage *page)
{
    qvDrawRectangle(page->canvas, qvFindGraphics("demoBand"), std::min(page->band_x, page->band_x + page->band_w),
                    std::min(page->band_y, page->band_y + page->band_h), std::abs(page->band_w), std::abs(page->band_h));
}

// The rubber band: drawn at the press, moved with the pointer (each move
// undoes the last drawing by drawing it again), gone at the release.
void pointer(qvComponent canvas, void *data)
{
    DemoCanvasPage *page = pageOf(data);
    int x = 0, y = 0;
    qvGetCallbackMousePosition(canvas, &x, &y);
    const int reason = qvGetCallbackReason(canvas);
    // The old band has to be undone before its fields change: the second drawing cancels the first
    // only when it covers exactly the same rectangle.
    if (page->band_shown) drawBand(page);
    page->band_shown = 0;
    if (reason == QV_CR_LEFT_BUTTON_PRESS) {
        page->band_x = x;
        page->band_y = y;
        // A press starts a band of zero size, which is still drawn and marked as shown, so the
        // first motion can undo it like any later one.
        page->band_w = page->band_h = 0;
    } else if (reason == QV_CR_LEFT_BUTTON_MOTION) {
        page->band_w = x - page->band_x;
        page->band_h = y - page->band_y;
    }
    // At a release the band was already undone above, so nothing more is drawn and band_shown
    // stays 0.
    if (reason != QV_CR_LEFT_BUTTON_RELEASE) {
        drawBand(page);
        page->band_shown = 1;
    }
    qvRefreshCanvas(canvas);
}

} // namespace

// Every coordinate and size passes through the view, so the same content units serve the screen
// canvas as well as the plug-in canvases of the output row.
void demoDrawCanvasShapes(qvComponent canvas, const DemoCanvasView &v)
{
    // Rectangles, arcs and pies.
    qvFillRectangle(canvas, qvFindGraphics("demoFill"), v.x(20), v.y(20), v.w(120), v.h(70));
    qvDrawRectangle(canvas, qvFindGraphics("demoOutline"), v.x(20), v.y(20), v.w(120), v.h(70));
    qvDrawRectangle(canvas, qvFindGraphics("demoLine0_3"), v.x(160), v.y(20), v.w(120), v.h(70));
    qvFillArc(canvas, qvFindGraphics("demoPie"), v.x(300), v.y(20), v.w(90), v.h(70), 30, 270);
    qvDrawArc(canvas, qvFindGraphics("demoOutline"), v.x(300), v.y(20), v.w(90), v.h(70), 0, 360);
    qvDrawArc(canvas, qvFindGraphics("demoLine1_1"), v.x(410), v.y(20), v.w(90), v.h(70), 90, -180);
    qvFillArc(canvas, qvFindGraphics("demoFill"), v.x(520), v.y(20), v.w(70), v.h(70), 0, -90);

    // Lines of every type and width.
    char name[32];
    for (int type = 0; type <= 4; type++) {
        for (int k = 0; k < 2; k++) {
            snprintf(name, sizeof name, "demoLine%d_%d", type, k == 0 ? 1 : 3);
            // Types are 24 units apart, and the thick line lies 10 below the thin one. Type 2 with
            // k 1 gives 120 + 48 + 10 = 178, and the last line falls at 226.
            const long y = 120 + type * 24 + k * 10;
            qvDrawLine(canvas, qvFindGraphics(name), v.x(20), v.y(y), v.x(280), v.y(y));
        }
    }
    // Points along a diagonal.
    for (int i = 0; i < 30; i++) qvDrawPoint(canvas, qvFindGraphics("demoPoint"), v.x(300 + 3 * i), v.y(120 + 3 * i));

    // A self-intersecting star, filled by winding.
    const long star[] = {v.x(500), v.y(110), v.x(540), v.y(230), v.x(435), v.y(155), v.x(565), v.y(155), v.x(460), v.y(230)};
    // The count is in points, not in numbers: the array holds ten values, which make five x, y
    // pairs.
    qvFillPolygon(canvas, qvFindGraphics("demoStar"), star, 5);
    qvDrawPolygon(canvas, qvFindGraphics("demoOutline"), star, 5);
}

void demoDrawCanvasStrings(qvComponent canvas, const DemoCanvasView &v)
{
    // Rotations, scripts and alignments.
    qvDrawString(canvas, qvFindGraphics("demoText"), v.x(20), v.y(290), "Velmorin 0\xc2\xb0");
    qvDrawString(canvas, qvFindGraphics("demoText45"), v.x(200), v.y(330), "45\xc2\xb0 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
    qvDrawString(canvas, qvFindGraphics("demoText90"), v.x(330), v.y(360), "90\xc2\xb0 text");
    qvDrawString(canvas, qvFindGraphics("demoText"), v.x(20), v.y(330), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe5\xad\x97");
    // This line stands at x 600, the position the next three strings share, so their differing
    // places beside it come from the alignment of their graphics alone.
    qvDrawLine(canvas, qvFindGraphics("demoLine2_1"), v.x(600), v.y(260), v.x(600), v.y(360));
    qvDrawString(canvas, qvFindGraphics("demoText"), v.x(600), v.y(280), "left");
    qvDrawString(canvas, qvFindGraphics("demoCentre"), v.x(600), v.y(310), "centred");
    qvDrawString(canvas, qvFindGraphics("demoRight"), v.x(600), v.y(340), "right");
}

void demoDrawCanvas(qvComponent canvas, void *data)
{
    DemoCanvasPage *page = pageOf(data);
    page->draws++;
    page->last_reason = qvGetCallbackReason(canvas);
    // The paper fill below wipes out any band. If the flag stayed set, the next pointer event
    // would draw the old band to undo it and so leave a stray outline.
    page->band_shown = 0;
    const qvCanvasPart &c = qvCanvasOf(canvas);
    // Read afresh at every drawing, so a changed zoom or scroll value needs no other bookkeeping
    // in the page.
    const DemoCanvasView v = {c.dHorizontalContentFactor, c.dVerticalContentFactor, c.iHorizontalValue, c.iVerticalValue};
    int width = 0, height = 0;
    qvGetClientSize(canvas, &width, &height);
    // The paper covers the client area in plain canvas coordinates, outside the view, so it fills
    // the window at any zoom. It must come first, or it would hide the content.
    qvFillRectangle(canvas, qvFindGraphics("demoPaper"), 0, 0, width, height);
    demoDrawCanvasShapes(canvas, v);
    demoDrawCanvasStrings(canvas, v);
}

void demoBuildCanvasPage(qvComponent frame, DemoCanvasPage *page)
{
    *page = {};
    makeGraphics();
    // The canvas above its output row and status line, in one column.
    qvComponent column = qvCreateBox(frame, "canvasPage", 0, "eOrientation", 1, nullptr);
    page->canvas = qvCreateCanvas(column, "demoCanvas", "iWidth", 460, "iHeight", 240, "bBorderOn", 1, "bScrollHorizontal", 1,
                                  "bScrollVertical", 1, "iHorizontalMaximum", contentWidth, "iVerticalMaximum",
                                  contentHeight, "iHorizontalPageSize", 440, "iVerticalPageSize", 220,
                                  "bAcceptWheelEvent", 1, "FDrawFunc", demoDrawCanvas, "PDrawData", page, nullptr);
    // Without a canvas the output row is not built either, and its component fields keep the null
    // from the reset above.
    if (page->canvas == nullptr) return;
    demoBuildCanvasOutput(column, page);
    // One handler takes all three events and tells them apart by the callback reason.
    qvAddCallback(page->canvas, QV_BUTTON_PRESS_CALLBACK | QV_BUTTON_RELEASE_CALLBACK | QV_BUTTON_MOTION_CALLBACK, pointer,
                  page);
}
