/*
 * Checks the canvas window of the GTK backend on a live display: painting, resizing, scrolling,
 * cursor, focus and child controls. The fixture builds a frame holding one canvas and draws an
 * image off screen; a reaction to the paint message then copies that image to the window. Tests
 * act through the backend or through simulated input, pump the event loop until the expected
 * message is recorded, and compare what was recorded with the widgets or the screen. Recorded
 * messages pile up from the first showing on, so tests clear them before the action they measure.
 */
#include <pango/pangocairo.h>

#include "platform/draw/qvDrawContext.h"
#include "tests/gtk/gtkFixture.h"

namespace {

// A canvas window with a vertical scroll bar that shows an image drawn off
// screen whenever it is asked to paint.
class Canvas : public GtkFixture {
protected:
    qvWinHandle top_ = 0;
    qvWinHandle canvas_ = 0;
    qvDrawSurface *image_ = nullptr;

    void SetUp() override
    {
        GtkFixture::SetUp();
        top_ = frame(320, 240);
        canvas_ = control(top_, QV_WIN_CANVAS, 7, 10, 10, 200, 150, "", QV_WS_VISIBLE | QV_WS_SCROLL_V);
        ASSERT_NE(canvas_, 0u);
        // Larger than the canvas in both directions, so every visible pixel has a counterpart in
        // the image.
        image_ = qvCreateDrawSurface(400, 300);
        paint();
        reaction() = [this](const Received &m) -> intptr_t {
            if (m.window == canvas_ && m.message == QV_WM_PAINT) backend().presentSurface(canvas_, qvDrawSurfaceCairo(image_));
            return 0;
        };
    }
    void TearDown() override
    {
        // The image goes last: a paint handled during the base teardown would still read it
        // through the reaction.
        GtkFixture::TearDown();
        qvFreeDrawSurface(image_);
    }
    // Shapes and text in both scripts.
    void paint()
    {
        qvClearDrawSurface(image_, 0xF0F0F0);
        qvDrawContext *dc = qvCreateDrawContext(image_);
        const qvDrawPen pen = {QV_PEN_DASH, 1, 0x000080};
        const qvDrawBrush brush = {0, 0x00C000};
        qvSelectPen(dc, &pen);
        qvSelectBrush(dc, &brush);
        qvDrawRect(dc, 5, 5, 120, 60);
        qvDrawPie(dc, 20, 70, 90, 140, 90, 105, 55, 70);
        PangoFontDescription *font = qvCreateFontDescription("sans-serif", 400, 0, 18);
        const qvDrawFont f = {font, 450, 400, 0};
        qvSelectFont(dc, &f);
        qvTextOut(dc, 100, 120, "Canvas \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
        qvFreeDrawContext(dc);
        // The font record holds only a pointer to this description, so it is freed after the
        // context it was selected into.
        pango_font_description_free(font);
    }
};

TEST_F(Canvas, TheScreenShowsTheOffScreenImagePixelForPixel)
{
    ASSERT_TRUE(showAndWait(top_));
    // The screen is worth reading only once the canvas has been asked to paint and the remaining
    // events have settled.
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_PAINT, canvas_).empty(); }));
    settle();
    GtkWidget *area = backend().record(canvas_)->client;
    GtkAllocation a;
    gtk_widget_get_allocation(area, &a);
    // Guards against a collapsed area, where the pixel loop would compare little or nothing and
    // still pass.
    ASSERT_GT(a.width, 100);
    ASSERT_GT(a.height, 100);
    // The scroll bar is inside the canvas's rectangle, beside the area.
    qvWinRect client;
    ASSERT_TRUE(backend().clientRect(canvas_, &client));
    // The vertical bar takes its width out of the 200 pixels, while the height stays whole because
    // there is no horizontal bar.
    EXPECT_LT(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
    // Waits until the display server has handled the drawing requests; without it the read-back
    // could catch an older picture.
    gdk_display_sync(gdk_display_get_default());
    GtkWidget *toplevel = backend().widget(top_);
    int ox = 0, oy = 0;
    // The shot is taken from the top-level window, so the area's origin is first translated into
    // that window's coordinates.
    ASSERT_TRUE(gtk_widget_translate_coordinates(area, toplevel, 0, 0, &ox, &oy));
    GdkPixbuf *shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(toplevel), ox, oy, a.width, a.height);
    ASSERT_NE(shot, nullptr);
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar *pixels = gdk_pixbuf_get_pixels(shot);
    int differ = 0;
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            // Rows may be padded, so they are stepped by the stride and not by width times
            // channels.
            const guchar *p = pixels + y * stride + x * channels;
            // Red goes in the lowest byte, the order of the surface's pixels: bytes 12, 34, 56 in
            // hexadecimal become 0x563412.
            const unsigned long screen = p[0] | (p[1] << 8) | (p[2] << 16);
            // The counter moves only on a mismatch, so all of them are counted while only the
            // first five are printed.
            if (screen != qvDrawSurfacePixel(image_, x, y) && differ++ < 5)
                ADD_FAILURE() << x << "," << y << " " << std::hex << screen << " " << qvDrawSurfacePixel(image_, x, y);
        }
    }
    g_object_unref(shot);
    EXPECT_EQ(differ, 0);
}

TEST_F(Canvas, ResizingTheCanvasTellsItsNewClientSize)
{
    ASSERT_TRUE(showAndWait(top_));
    // Drops the size messages of the first showing, which would otherwise satisfy the wait below.
    received().clear();
    backend().move(canvas_, 10, 10, 250, 180, true);
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_SIZE, canvas_).empty(); }));
    const Received size = messagesOf(QV_WM_SIZE, canvas_).back();
    qvWinRect client;
    backend().clientRect(canvas_, &client);
    // The message carries the client size, not the window's: the width is what the scroll bar
    // leaves of 250, the height the full 180.
    EXPECT_EQ(qvWinLow(size.p2), client.right);
    EXPECT_EQ(qvWinHigh(size.p2), 180);
}

TEST_F(Canvas, WheelAndScrollBarReachTheCanvas)
{
    ASSERT_TRUE(showAndWait(top_));
    GtkWidget *area = backend().record(canvas_)->client;
    GdkWindow *window = gtk_widget_get_window(area);
    GtkAllocation a;
    gtk_widget_get_allocation(area, &a);
    received().clear();
    // Button 5 is one wheel notch downwards in X's numbering.
    ASSERT_TRUE(gdk_test_simulate_button(window, a.x + 50, a.y + 50, 5, GDK_CONTROL_MASK, GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(window, a.x + 50, a.y + 50, 5, GDK_CONTROL_MASK, GDK_BUTTON_RELEASE));
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_MOUSEWHEEL, canvas_).empty(); }));
    const Received wheel = messagesOf(QV_WM_MOUSEWHEEL, canvas_).front();
    // The high word is a signed distance: 0xFF88 reads as 65416 until the cast to short makes it
    // -120.
    EXPECT_EQ(static_cast<short>(qvWinHigh(wheel.p1)), -120);
    EXPECT_NE(qvWinLow(wheel.p1) & QV_MK_CONTROL, 0);

    // The toolkit's scroll range in native units; the user's move comes
    // back as a thumb position.
    EXPECT_TRUE(backend().setCanvasScroll(canvas_, true, {0, 249, 100, 20}));
    // The canvas was created with a vertical bar only, so a horizontal range is refused.
    EXPECT_FALSE(backend().setCanvasScroll(canvas_, false, {0, 249, 100, 20}));
    GtkAdjustment *v = backend().record(canvas_)->canvasScroll[1];
    // The native maximum is inclusive and GTK's upper bound is not: 249 + 1 - 100 leaves 150 as
    // the furthest position.
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(v) - gtk_adjustment_get_page_size(v), 150.0);
    // Setting the range from the program must not come back as a scroll message, or the toolkit
    // would answer its own change.
    EXPECT_TRUE(messagesOf(QV_WM_VSCROLL, canvas_).empty());
    // GTK emits the value change inside this call, so the message is already recorded and needs no
    // pumping.
    gtk_adjustment_set_value(v, 70);
    const std::vector<Received> scroll = messagesOf(QV_WM_VSCROLL, canvas_);
    ASSERT_EQ(scroll.size(), 1u);
    EXPECT_EQ(qvWinLow(scroll[0].p1), QV_SB_THUMBPOSITION);
    EXPECT_EQ(qvWinHigh(scroll[0].p1), 70);
}

TEST_F(Canvas, JapaneseTextHasNoMissingGlyph)
{
    cairo_t *cr = cairo_create(qvDrawSurfaceCairo(image_));
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *font = qvCreateFontDescription("sans-serif", 400, 0, 18);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe5\xad\x97", -1);
    // Pango counts the characters for which it found no glyph, so this also depends on a font with
    // Japanese coverage being installed.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
}

TEST_F(Canvas, SystemColoursComeFromTheTheme)
{
    // An arbitrary starting value, so the check below can tell that the call really wrote a
    // colour.
    unsigned long face = 0x123456, light = 0;
    EXPECT_TRUE(backend().systemColor(QV_COLOR_BTNFACE, &face));
    EXPECT_TRUE(backend().systemColor(QV_COLOR_BTNHIGHLIGHT, &light));
    EXPECT_NE(face, 0x123456UL);
    EXPECT_FALSE(backend().systemColor(99, &face));
}

TEST_F(Canvas, ItsCursorShowsOnItsWindowAndThePointerAsksForIt)
{
    // Set before the window exists on the screen: applied when it does.
    EXPECT_TRUE(backend().setCursor(canvas_, QV_CURSOR_CROSS));
    ASSERT_TRUE(showAndWait(top_));
    GdkWindow *window = gtk_widget_get_window(backend().record(canvas_)->client);
    auto shape = [window] {
        GdkCursor *cursor = gdk_window_get_cursor(window);
        // A window without a cursor reports the blank shape, which none of the expected shapes
        // equals.
        return cursor != nullptr ? gdk_cursor_get_cursor_type(cursor) : GDK_BLANK_CURSOR;
    };
    EXPECT_EQ(shape(), GDK_CROSSHAIR);
    EXPECT_TRUE(backend().setCursor(canvas_, QV_CURSOR_HAND));
    EXPECT_EQ(shape(), GDK_HAND2);
    EXPECT_TRUE(backend().setCursor(canvas_, QV_CURSOR_DEFAULT));
    // The default is expressed as no cursor of its own, which lets GDK show the parent window's.
    EXPECT_EQ(gdk_window_get_cursor(window), nullptr);
    // An unknown cursor number is refused, and so is a window that is the frame and not a canvas.
    EXPECT_FALSE(backend().setCursor(canvas_, 7));
    EXPECT_FALSE(backend().setCursor(top_, QV_CURSOR_CROSS));

    // The pointer moved from the frame onto the canvas: the canvas is asked.
    GdkWindow *client = gtk_widget_get_window(backend().record(top_)->client);
    // The simulated click also moves the pointer. At 300, 220 it lies outside the canvas, which
    // ends at 210, 160, so the later click at 40, 40 makes it enter.
    ASSERT_TRUE(gdk_test_simulate_button(client, 300, 220, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(client, 300, 220, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE));
    settle();
    received().clear();
    ASSERT_TRUE(gdk_test_simulate_button(window, 40, 40, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(window, 40, 40, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE));
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_SETCURSOR, canvas_).empty(); }));
    EXPECT_EQ(static_cast<qvWinHandle>(messagesOf(QV_WM_SETCURSOR, canvas_).front().p1), canvas_);
}

TEST_F(Canvas, AFocusableCanvasTakesTheFocusAndItsKeys)
{
    const qvWinHandle focusable = control(top_, QV_WIN_CANVAS, 8, 220, 10, 80, 80, "", QV_WS_VISIBLE | QV_WS_FOCUSABLE);
    ASSERT_NE(focusable, 0u);
    ASSERT_TRUE(showAndWait(top_));
    GtkWindow *window = GTK_WINDOW(backend().widget(top_));
    backend().setFocus(canvas_);
    settle();
    // The first canvas lacks the focusable style, so asking for the focus must leave it elsewhere.
    EXPECT_NE(gtk_window_get_focus(window), backend().record(canvas_)->client);
    backend().setFocus(focusable);
    ASSERT_TRUE(pumpUntil([&] { return gtk_window_get_focus(window) == backend().record(focusable)->client; }));

    received().clear();
    GdkWindow *gdkWindow = gtk_widget_get_window(backend().widget(top_));
    // The key goes to the top-level window and GTK hands it to the focused widget, so the focus
    // must have settled first.
    ASSERT_TRUE(gdk_test_simulate_key(gdkWindow, 150, 150, GDK_KEY_Left, static_cast<GdkModifierType>(0), GDK_KEY_PRESS));
    ASSERT_TRUE(gdk_test_simulate_key(gdkWindow, 150, 150, GDK_KEY_Left, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE));
    // The release follows the press, so once it has arrived the key-down can be checked without
    // another wait.
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_KEYUP, focusable).empty(); }));
    ASSERT_FALSE(messagesOf(QV_WM_KEYDOWN, focusable).empty());
    EXPECT_EQ(messagesOf(QV_WM_KEYDOWN, focusable).front().p1, QV_VK_LEFT);
}

TEST_F(Canvas, ItsChildControlsStandAtTheirPlacesOverItsImage)
{
    // The canvas is the parent here, so 20, 30 is measured from the canvas's corner and not the
    // frame's.
    const qvWinHandle button = control(canvas_, QV_WIN_PUSH_BUTTON, 21, 20, 30, 80, 24, "Inside");
    ASSERT_NE(button, 0u);
    ASSERT_TRUE(showAndWait(top_));
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_PAINT, canvas_).empty(); }));
    settle();
    GtkWidget *area = backend().record(canvas_)->client;
    GtkWidget *b = backend().widget(button);
    ASSERT_TRUE(gtk_widget_get_mapped(b));
    int x = -1, y = -1;
    ASSERT_TRUE(gtk_widget_translate_coordinates(b, area, 0, 0, &x, &y));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(gtk_widget_get_allocated_width(b), 80);
    EXPECT_EQ(gtk_widget_get_allocated_height(b), 24);

    // On the screen the button covers the image there, and the image shows
    // beside it.
    GdkWindow *window = gtk_widget_get_window(area);
    auto screen = [window](int px, int py) {
        GdkPixbuf *shot = gdk_pixbuf_get_from_window(window, px, py, 1, 1);
        const guchar *p = gdk_pixbuf_read_pixels(shot);
        const unsigned long pixel = p[0] | (p[1] << 8) | (p[2] << 16);
        g_object_unref(shot);
        return pixel;
    };
    // The button spans 20 to 99 across and 30 to 53 down: x = 10 lies beside it and 24, 42 inside,
    // where the image has the rectangle's fill.
    EXPECT_EQ(screen(10, 40), qvDrawSurfacePixel(image_, 10, 40));
    EXPECT_NE(screen(24, 42), qvDrawSurfacePixel(image_, 24, 42));

    // A click reaches the button, which tells the canvas.
    ASSERT_TRUE(gdk_test_simulate_button(window, 60, 42, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(window, 60, 42, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE));
    // The command goes to the button's direct parent, the canvas, with the button's handle in p2;
    // other commands are passed over.
    ASSERT_TRUE(pumpUntil([&] {
        for (const Received &r : messagesOf(QV_WM_COMMAND, canvas_))
            if (static_cast<qvWinHandle>(r.p2) == button) return true;
        return false;
    }));
}

} // namespace
