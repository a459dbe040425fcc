/*
 * Drives a frame holding an edit, a multiline edit, a list and an editable combo box, and compares
 * what the back end reports with what GTK's own widgets show. A test acts either as the program,
 * by calling the back end, or as the user, by simulated keys and calls on the GTK widgets. It then
 * counts the command messages that the fixture's procedure has recorded for the frame. That record
 * is static and keeps growing until it is cleared, so a count covers everything since the last
 * clear.
 */
#include <cstdlib>
#include <string>

#include "tests/gtk/gtkFixture.h"

// Edits, lists and combos on GTK: typed keys pass the window procedure
// before GTK takes them, rows keep their bytes, and only the user's changes
// (and a program's new edit text) report.
namespace {

class Fields : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        top_ = frame(400, 300);
        edit_ = control(top_, QV_WIN_EDIT, 21, 10, 10, 150, 24);
        area_ = control(top_, QV_WIN_MULTILINE_EDIT, 22, 10, 40, 200, 80);
        list_ = control(top_, QV_WIN_LIST, 23, 220, 10, 150, 120);
        combo_ = control(top_, QV_WIN_COMBO_EDITABLE, 24, 10, 130, 150, 24);
        ASSERT_TRUE(showAndWait(top_));
    }

    // Counts the commands the frame received from one control with one notification code. p2
    // carries the control's handle and the high half of p1 the code; the low half, the control's
    // id, is not compared.
    int commands(qvWinHandle control, int code)
    {
        int count = 0;
        for (const Received &r : messagesOf(QV_WM_COMMAND, top_)) {
            if (static_cast<qvWinHandle>(r.p2) == control && qvWinHigh(r.p1) == code) count++;
        }
        return count;
    }

    // The text the list shows for a row.
    std::string shownRow(int index)
    {
        // The model belongs to the tree view and is not released here, while the string that
        // gtk_tree_model_get copies out of column 0 has to be freed.
        GtkTreeModel *model = gtk_tree_view_get_model(GTK_TREE_VIEW(backend().record(list_)->field));
        GtkTreeIter iter;
        if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, index)) return "<no row>";
        gchar *shown = nullptr;
        gtk_tree_model_get(model, &iter, 0, &shown, -1);
        const std::string text = shown != nullptr ? shown : "";
        g_free(shown);
        return text;
    }

    std::string text(qvWinHandle control)
    {
        // The first call passes no buffer and only asks for the length. The second gets room for
        // one byte more, which the last resize cuts off again: "one\ntwo" has length 7, uses a
        // buffer of 8 and comes back as 7 characters.
        const int length = backend().getText(control, nullptr, 0);
        std::string out(static_cast<size_t>(length) + 1, '\0');
        backend().getText(control, out.data(), length + 1);
        out.resize(static_cast<size_t>(length));
        return out;
    }

    // The key is sent to the frame's window, not to a control, so the focus must be set
    // beforehand. It comes back through the X server, and its effect shows only after the main
    // context has run. A failed ASSERT leaves just this function, but the recorded failure also
    // ends a following pumpUntil.
    void type(unsigned keyval)
    {
        GdkWindow *window = gtk_widget_get_window(backend().widget(top_));
        ASSERT_TRUE(gdk_test_simulate_key(window, 100, 100, keyval, static_cast<GdkModifierType>(0), GDK_KEY_PRESS));
        ASSERT_TRUE(gdk_test_simulate_key(window, 100, 100, keyval, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE));
    }

    qvWinHandle top_ = 0, edit_ = 0, area_ = 0, list_ = 0, combo_ = 0;
};

// A user whose file names are Latin-1 says so in G_FILENAME_ENCODING (read
// once, before GTK starts).
class LatinFileNames : public Fields {
protected:
    void SetUp() override
    {
        // Has to stand before Fields::SetUp, which starts GTK: the variable is read once, so a
        // value set afterwards would come too late for the rows shown here.
        setenv("G_FILENAME_ENCODING", "ISO-8859-1", 1);
        Fields::SetUp();
    }
    void TearDown() override
    {
        Fields::TearDown();
        unsetenv("G_FILENAME_ENCODING");
    }
};

TEST_F(LatinFileNames, ARowThatIsNoUtf8ShowsConvertedFromTheFileNameEncoding)
{
    ASSERT_EQ(backend().insertRow(list_, -1, "caf\xe9.wav"), 0);
    // The byte E9 is an e with an acute accent in ISO-8859-1, and the list shows it as its UTF-8
    // form C3 A9. The stored row is untouched: rowText still gives eight bytes, 3 + 1 + 4.
    EXPECT_EQ(shownRow(0), "caf\xC3\xA9.wav");
    char buffer[64];
    ASSERT_EQ(backend().rowText(list_, 0, buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "caf\xe9.wav");
}

TEST_F(Fields, TypedKeysPassTheProcedureBeforeTheEntryTakesThem)
{
    // The procedure drops the letter a, as the toolkit's numeric filter does.
    reaction() = [](const Received &r) -> intptr_t { return r.message == QV_WM_KEYDOWN && r.p1 == 'A' ? 1 : 0; };
    backend().setFocus(edit_);
    settle();
    for (unsigned key : {GDK_KEY_1, GDK_KEY_a, GDK_KEY_2}) type(key);
    // The keys 1, a and 2 are typed. The reaction answers 1 to the key-down of 'A', so the default
    // handling never passes that key on and the entry ends up with "12".
    ASSERT_TRUE(pumpUntil([&] { return text(edit_) == "12"; })) << text(edit_);
    // One change for each digit that got in; the dropped letter changes nothing.
    EXPECT_EQ(commands(edit_, QV_EN_CHANGE), 2);
    EXPECT_GE(commands(edit_, QV_EN_SETFOCUS), 1);
}

TEST_F(Fields, TextsSetByTheProgramReadBackAndReportLikeTheNativeControls)
{
    received().clear();
    backend().setText(edit_, "hello");
    backend().setText(area_, "one\ntwo");
    backend().setText(combo_, "typed");
    EXPECT_EQ(text(edit_), "hello");
    EXPECT_EQ(text(area_), "one\ntwo");
    EXPECT_EQ(text(combo_), "typed");
    // The two edit controls each report the program's new text once, while the combo box's field
    // takes it without a report.
    EXPECT_EQ(commands(edit_, QV_EN_CHANGE), 1);
    EXPECT_EQ(commands(area_, QV_EN_CHANGE), 1);
    EXPECT_EQ(commands(combo_, QV_CBN_EDITCHANGE), 0);

    EXPECT_TRUE(backend().setEditReadOnly(edit_, true));
    // Read-only has to show in two places: GTK's entry refuses edits, and the style the back end
    // reports carries the flag.
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(backend().record(edit_)->field)));
    EXPECT_NE(backend().style(edit_) & QV_WS_READ_ONLY, 0u);
}

TEST_F(Fields, RowsKeepTheirBytesAndOnlyTheUsersPicksReport)
{
    const std::string latin1 = "caf\xe9.wav";
    // Both controls go through the same steps. Index -1 appends, which gives rows 0 and 1;
    // inserting at 0 then moves the Latin-1 name to row 2. Removing row 0 leaves "first" at 0 and
    // the Latin-1 name at 1, and the checks after the loop rely on that.
    for (qvWinHandle rows : {list_, combo_}) {
        EXPECT_EQ(backend().insertRow(rows, -1, "first"), 0);
        EXPECT_EQ(backend().insertRow(rows, -1, latin1.c_str()), 1);
        EXPECT_EQ(backend().insertRow(rows, 0, "zero"), 0);
        char buffer[64];
        EXPECT_EQ(backend().rowText(rows, 2, buffer, sizeof buffer), static_cast<int>(latin1.size()));
        EXPECT_EQ(std::string(buffer), latin1);
        received().clear();
        EXPECT_TRUE(backend().selectRow(rows, 2, true));
        EXPECT_EQ(backend().selectedRow(rows), 2);
        EXPECT_TRUE(backend().removeRow(rows, 0));
        EXPECT_EQ(backend().rowCount(rows), 2);
        EXPECT_TRUE(messagesOf(QV_WM_COMMAND, top_).empty());
    }
    // The list shows the name as the file manager does: in a UTF-8 file-name
    // encoding a Latin-1 byte is no character, and the name says so.
    EXPECT_EQ(shownRow(1), "caf\xEF\xBF\xBD.wav (invalid encoding)");

    // The user's pick of a row and a double click.
    GtkTreeModel *model = gtk_tree_view_get_model(GTK_TREE_VIEW(backend().record(list_)->field));
    GtkTreeIter iter;
    GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(backend().record(list_)->field));
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &iter, nullptr, 0));
    // Going through GTK's selection instead of selectRow stands for the user's pick, so this one
    // must report. Row 0 must not be selected already, or nothing would change and no message
    // would come.
    gtk_tree_selection_select_iter(selection, &iter);
    EXPECT_EQ(commands(list_, QV_LBN_SELCHANGE), 1);
    // The index list ends at -1, so the path names the first row. It stays the test's own after
    // the call and is freed here.
    GtkTreePath *path = gtk_tree_path_new_from_indices(0, -1);
    gtk_tree_view_row_activated(GTK_TREE_VIEW(backend().record(list_)->field), path, nullptr);
    gtk_tree_path_free(path);
    EXPECT_EQ(commands(list_, QV_LBN_DBLCLK), 1);
    gtk_combo_box_set_active(GTK_COMBO_BOX(backend().widget(combo_)), 0);
    EXPECT_EQ(commands(combo_, QV_CBN_SELCHANGE), 1);
    // The pick also puts "first" into the combo box's field, yet only the selection change is
    // reported, not an edit.
    EXPECT_EQ(commands(combo_, QV_CBN_EDITCHANGE), 0);
    EXPECT_EQ(text(combo_), "first");
}

TEST_F(Fields, AControlFontIsAppliedAndTakenBack)
{
    GtkWidget *entry = backend().record(edit_)->field;
    PangoFontDescription *before = nullptr;
    // gtk_style_context_get hands out a copy of the font description, so each of the three read in
    // this test is freed at the end.
    gtk_style_context_get(gtk_widget_get_style_context(entry), GTK_STATE_FLAG_NORMAL, "font", &before, nullptr);
    ASSERT_TRUE(backend().setControlFont(edit_, "Monospace", 20, 700, true));
    settle();
    PangoFontDescription *font = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(entry), GTK_STATE_FLAG_NORMAL, "font", &font, nullptr);
    EXPECT_STREQ(pango_font_description_get_family(font), "Monospace");
    EXPECT_EQ(pango_font_description_get_weight(font), PANGO_WEIGHT_BOLD);
    EXPECT_EQ(pango_font_description_get_style(font), PANGO_STYLE_ITALIC);
    // The font height is given in pixels, while Pango counts points times PANGO_SCALE: 20 pixels
    // at 96 dpi are 20 * 72 / 96 = 15 points, with half a point of tolerance.
    EXPECT_NEAR(pango_font_description_get_size(font) / static_cast<double>(PANGO_SCALE), 20 * 72.0 / 96.0, 0.5);
    // A null family takes the control's font away again, and the entry must return to exactly the
    // description read at the start.
    ASSERT_TRUE(backend().setControlFont(edit_, nullptr, 0, 0, false));
    settle();
    PangoFontDescription *after = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(entry), GTK_STATE_FLAG_NORMAL, "font", &after, nullptr);
    EXPECT_TRUE(pango_font_description_equal(before, after));
    pango_font_description_free(before);
    pango_font_description_free(font);
    pango_font_description_free(after);
}

// The toolkit gives a combo box a rectangle that runs over its drop-down
// list; GTK pops the list up itself, so the box shows its field alone, 18
// pixels at 96 dpi, while the rectangle reads back whole.
TEST_F(Fields, AComboBoxShowsItsFieldAloneInItsDropDownRectangle)
{
    for (int kind : {QV_WIN_COMBO, QV_WIN_COMBO_EDITABLE}) {
        SCOPED_TRACE(kind);
        const qvWinHandle combo = control(top_, kind, 25, 200, 150, 120, 120);
        ASSERT_TRUE(backend().move(combo, 200, 160, 100, 93, true));
        GtkWidget *widget = backend().widget(combo);
        GtkAllocation a{};
        // GTK gives a widget its new place only at the next layout, so the loop waits until y has
        // gone from the 150 of its creation to 160.
        ASSERT_TRUE(pumpUntil([&] {
            gtk_widget_get_allocation(widget, &a);
            return a.y == 160;
        }));
        EXPECT_EQ(a.x, 200);
        EXPECT_EQ(a.width, 100);
        EXPECT_EQ(a.height, 18);
        qvWinRect rect{};
        ASSERT_TRUE(backend().windowRect(combo, &rect));
        EXPECT_EQ(rect.bottom - rect.top, 93);
        backend().destroy(combo);
    }
}

} // namespace
