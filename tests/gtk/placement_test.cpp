/*
 * Checks that GTK gives each control exactly the rectangle the toolkit asked for, at 96 and at 120
 * dpi, and that moves made while a size message is handled take effect in the same layout pass. It
 * also checks that Japanese text finds its glyphs and comes back unchanged, and that GDK key
 * values map to virtual keys. The two resolution tests share one table of controls, scaled both
 * when the controls are made and when their allocations are compared.
 */
#include "tests/gtk/gtkFixture.h"

#include "platform/gtk/gtkKeys.h"

namespace {

// A frame as the toolkit lays one out at 96 dpi: a titled box of controls
// and controls straight in the client area, each with its default size.
struct Placed {
    // One of the QV_WIN_ control kinds, handed to control() as it is.
    int kind;
    // Chooses the parent, and with it the origin that x and y count from: the box or the frame's
    // client area.
    bool inBox;
    // In pixels at 96 dpi; checkLayout() scales them before use.
    int x, y, width, height;
    const char *text;
};

// The box spans 4 to 204 across and 4 to 144 down, so the rows outside it start at 160 to stay
// clear of it. A new row must also fit the 330 by 220 frame.
const Placed layout[] = {
    {QV_WIN_LABEL, true, 8, 20, 120, 16, "Label"},
    {QV_WIN_PUSH_BUTTON, true, 8, 40, 88, 19, "Push"},
    {QV_WIN_CHECK_BOX, true, 8, 63, 120, 19, "Check"},
    {QV_WIN_RADIO_BUTTON, true, 8, 86, 120, 19, "Radio"},
    {QV_WIN_TOGGLE_BUTTON, true, 8, 109, 88, 19, "Toggle"},
    {QV_WIN_PROGRESS_BAR, false, 10, 160, 200, 18, ""},
    {QV_WIN_PUSH_BUTTON, false, 220, 160, 88, 19, "OK"},
    {QV_WIN_LABEL, false, 10, 190, 300, 16, "日本語のラベル"},
};

// At 120 dpi a width of 88 becomes 110. Lengths that do not divide evenly are rounded the same way
// on both sides of a comparison, because both go through here.
int scaled(int length, int dpi)
{
    return qvWinMulDiv(length, dpi, 96);
}

class Placement : public GtkFixture {
protected:
    // Builds the layout at a resolution and checks that every control is
    // allocated exactly its rectangle, and that the theme's minimum fits in
    // it (else GTK would draw outside what the toolkit laid out).
    void checkLayout(int dpi)
    {
        const qvWinHandle top = frame(scaled(330, dpi), scaled(220, dpi));
        const qvWinHandle box = control(top, QV_WIN_PANEL, 100, scaled(4, dpi), scaled(4, dpi), scaled(200, dpi),
                                        scaled(140, dpi), "Box", QV_WS_VISIBLE | QV_WS_BORDER);
        // The pointers refer to elements of the static table, so they stay valid however this
        // vector grows.
        std::vector<std::pair<qvWinHandle, const Placed *>> made;
        int id = 1;
        for (const Placed &p : layout) {
            made.emplace_back(control(p.inBox ? box : top, p.kind, id++, scaled(p.x, dpi), scaled(p.y, dpi),
                                      scaled(p.width, dpi), scaled(p.height, dpi), p.text),
                              &p);
        }
        ASSERT_TRUE(showAndWait(top));
        for (const auto &[handle, p] : made) {
            // Adds the control's text to a failure message, which would otherwise not tell which
            // row failed.
            SCOPED_TRACE(p->text);
            GtkWidget *widget = backend().widget(handle);
            GtkAllocation allocation;
            gtk_widget_get_allocation(widget, &allocation);
            EXPECT_EQ(allocation.x, scaled(p->x, dpi));
            EXPECT_EQ(allocation.y, scaled(p->y, dpi));
            EXPECT_EQ(allocation.width, scaled(p->width, dpi));
            EXPECT_EQ(allocation.height, scaled(p->height, dpi));
            GtkRequisition minimum;
            gtk_widget_get_preferred_size(widget, &minimum, nullptr);
            EXPECT_LE(minimum.width, allocation.width);
            EXPECT_LE(minimum.height, allocation.height);
        }
        qvWinRect client;
        ASSERT_TRUE(backend().clientRect(top, &client));
        // The client area must have the size the frame was asked for, with any title bar and
        // borders outside it.
        EXPECT_EQ(client.right, scaled(330, dpi));
        EXPECT_EQ(client.bottom, scaled(220, dpi));
    }
};

TEST_F(Placement, ControlsTakeExactlyTheirRectanglesAt96Dpi)
{
    int x, y;
    // The table's sizes hold for 96 dpi, so this confirms that the display really has that
    // resolution before the layout is judged.
    backend().dpi(&x, &y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
    checkLayout(96);
}

TEST_F(Placement, ControlsTakeExactlyTheirRectanglesAt120DpiSetThroughGtk)
{
    GtkSettings *settings = gtk_settings_get_default();
    int previous = 0;
    g_object_get(settings, "gtk-xft-dpi", &previous, nullptr);
    // GTK keeps this setting in 1024ths of a dot per inch, so 120 dpi is stored as 122880.
    g_object_set(settings, "gtk-xft-dpi", 120 * 1024, nullptr);
    int x, y;
    backend().dpi(&x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 120);
    checkLayout(120);
    // The settings object is shared by the whole process, so later tests would otherwise run at
    // 120 dpi. A failed assertion in checkLayout() returns only from there, so this line is still
    // reached.
    g_object_set(settings, "gtk-xft-dpi", previous, nullptr);
}

TEST_F(Placement, MovesAnsweringTheClientSizeAreTakenInTheSamePass)
{
    const qvWinHandle top = frame(300, 200);
    const qvWinHandle button = control(top, QV_WIN_PUSH_BUTTON, 7, 0, 0, 88, 19, "Right");
    // The toolkit's relayout: the button keeps to the bottom right corner.
    reaction() = [button](const Received &r) -> intptr_t {
        // The size message packs width and height into p2. Subtracting 98 and 29 leaves 10 pixels
        // beyond the 88 by 19 button.
        if (r.message == QV_WM_SIZE) backend().move(button, qvWinLow(r.p2) - 98, qvWinHigh(r.p2) - 29, 88, 19, true);
        return 0;
    };
    ASSERT_TRUE(showAndWait(top));
    const std::vector<Received> sizes = messagesOf(QV_WM_SIZE, top);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(qvWinLow(sizes.back().p2), 300);
    EXPECT_EQ(qvWinHigh(sizes.back().p2), 200);
    GtkAllocation allocation;
    gtk_widget_get_allocation(backend().widget(button), &allocation);
    // 300 - 98 = 202 and 200 - 29 = 171. There is no pumping for it here: the position must be
    // right once the frame is shown.
    EXPECT_EQ(allocation.x, 202);
    EXPECT_EQ(allocation.y, 171);

    backend().move(top, 40, 40, 400, 260, true);
    // The new client size moves the button to 400 - 98 = 302 and 260 - 29 = 231.
    ASSERT_TRUE(pumpUntil([&] {
        gtk_widget_get_allocation(backend().widget(button), &allocation);
        return allocation.x == 302 && allocation.y == 231;
    }));
    EXPECT_EQ(qvWinLow(messagesOf(QV_WM_SIZE, top).back().p2), 400);
    // A move outside an allocation pass queues one.
    backend().move(button, 5, 6, 70, 19, true);
    ASSERT_TRUE(pumpUntil([&] {
        gtk_widget_get_allocation(backend().widget(button), &allocation);
        return allocation.x == 5 && allocation.y == 6 && allocation.width == 70;
    }));
}

TEST_F(Placement, JapaneseTextRendersWithoutMissingGlyphs)
{
    const qvWinHandle top = frame(300, 100);
    const char *texts[] = {"日本語のラベル", "ファイルを開く", "Plain ASCII", "半角ｶﾀｶﾅ"};
    std::vector<qvWinHandle> labels;
    int y = 4;
    for (const char *text : texts) {
        // y serves as the control's id as well as its position, which gives each label a different
        // id: 4, 24, 44 and 64.
        labels.push_back(control(top, QV_WIN_LABEL, y, 4, y, 290, 16, text));
        y += 20;
    }
    ASSERT_TRUE(showAndWait(top));
    for (size_t i = 0; i < labels.size(); i++) {
        PangoLayout *textLayout = gtk_label_get_layout(GTK_LABEL(backend().widget(labels[i])));
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(textLayout), 0) << texts[i];
        char buffer[64];
        // The length is in bytes of UTF-8, not characters: the first text has 7 characters of 3
        // bytes each, so 21. The buffer of 64 holds each text with its terminator.
        EXPECT_EQ(backend().getText(labels[i], buffer, sizeof buffer), static_cast<int>(strlen(texts[i])));
        EXPECT_STREQ(buffer, texts[i]);
    }
}

// Letters give the capital whatever their case, Enter on the keypad counts as Return, and a key
// without a counterpart, such as a kana key, gives 0.
TEST(GtkKeys, VirtualKeysFromKeyValues)
{
    const struct {
        unsigned keyval;
        int key;
    } cases[] = {
        {GDK_KEY_a, 'A'},           {GDK_KEY_Z, 'Z'},           {GDK_KEY_7, '7'},
        {GDK_KEY_Return, QV_VK_RETURN}, {GDK_KEY_KP_Enter, QV_VK_RETURN}, {GDK_KEY_Escape, QV_VK_ESCAPE},
        {GDK_KEY_F1, QV_VK_F1},     {GDK_KEY_F24, QV_VK_F24},   {GDK_KEY_KP_3, QV_VK_NUMPAD0 + 3},
        {GDK_KEY_ISO_Left_Tab, QV_VK_TAB}, {GDK_KEY_Control_R, QV_VK_CONTROL}, {GDK_KEY_Page_Down, QV_VK_NEXT},
        {GDK_KEY_KP_Left, QV_VK_LEFT}, {GDK_KEY_minus, QV_VK_OEM_MINUS}, {GDK_KEY_kana_A, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(qv::gtk::virtualKeyOf(c.keyval), c.key) << gdk_keyval_name(c.keyval);
}

} // namespace
