/*
 * Drives the back end's save, open, colour and font dialogs and checks both directions: what a
 * request puts into the GTK widgets, and what the user's choice brings back. A test first hands
 * simulateDialog a callback that plays the user, then calls runDialog; the callback has answered
 * by the time that returns, so the values it captured can be checked afterwards. Results come back
 * as a returned string and through pointers in the request.
 */
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/gtk/gtkFixture.h"

// The common dialogs open as real GTK dialogs, answered here through the
// back end's simulate interface.
namespace {

class Choosers : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        // mkdtemp writes the final name over the X characters, so this must be a writable array,
        // not a pointer to a literal.
        char name[] = "/tmp/qvgtkchooserXXXXXX";
        dir_ = mkdtemp(name);
        top_ = frame(300, 200);
        ASSERT_TRUE(showAndWait(top_));
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + dir_ + "'").c_str());
        GtkFixture::TearDown();
    }
    // Takes ownership of a string returned by runDialog and frees it with free. A null becomes
    // "<null>", so an unexpected cancel shows up as a failed comparison instead of building a
    // std::string from null.
    std::string take(char *text)
    {
        std::string out = text != nullptr ? text : "<null>";
        free(text);
        return out;
    }
    std::string dir_;
    qvWinHandle top_ = 0;
};

TEST_F(Choosers, AFileIsChosenByNameWithAFilter)
{
    int chosen = -1;
    qvWinDialogRequest request{};
    request.type = QV_DIALOG_SAVE_FILE;
    request.owner = top_;
    request.title = "Save";
    request.filters = "PostScript|*.ps|All files|*";
    // The index counts name and pattern pairs from zero, so 1 preselects "All files".
    request.filterIndex = 1;
    request.chosenFilter = &chosen;
    request.initial = dir_.c_str();
    request.initialName = "start.ps";
    std::string shownName, shownFilter;
    backend().simulateDialog([&](GtkDialog *dialog) {
        GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
        gchar *name = gtk_file_chooser_get_current_name(chooser);
        shownName = name;
        g_free(name);
        shownFilter = gtk_file_filter_get_name(gtk_file_chooser_get_filter(chooser));
        GSList *filters = gtk_file_chooser_list_filters(chooser);
        // The list's first entry is the PostScript filter, so chosen must change from -1 to 0.
        // Only the list cells are freed, as the chooser keeps the filters.
        gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(filters->data));
        g_slist_free(filters);
        gtk_file_chooser_set_current_name(chooser, "report");
        gtk_dialog_response(dialog, qv::gtk::QV_GTK_DIALOG_ACCEPT);
    });
    // The typed name comes back as it is: the *.ps filter adds no suffix at this level.
    EXPECT_EQ(take(backend().runDialog(request)), dir_ + "/report");
    EXPECT_EQ(shownName, "start.ps");
    EXPECT_EQ(shownFilter, "All files");
    EXPECT_EQ(chosen, 0);

    request.type = QV_DIALOG_OPEN_FILE;
    backend().simulateDialog([](GtkDialog *dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL); });
    EXPECT_EQ(backend().runDialog(request), nullptr);
}

TEST_F(Choosers, AColourAndAFontArePicked)
{
    unsigned custom[16];
    for (unsigned &c : custom) c = 0xFFFFFF;
    qvWinDialogRequest color{};
    color.type = QV_DIALOG_COLOR;
    // Red sits in the low byte here, while the answer is written as #RRGGBB.
    color.color = 0x0000FF;
    color.customColors = custom;
    GdkRGBA shown{};
    backend().simulateDialog([&](GtkDialog *dialog) {
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &shown);
        const GdkRGBA pick = {16 / 255.0, 32 / 255.0, 48 / 255.0, 1};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &pick);
        gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    });
    EXPECT_EQ(take(backend().runDialog(color)), "#102030");
    EXPECT_DOUBLE_EQ(shown.red, 1.0);

    int dpi = 96;
    backend().dpi(nullptr, &dpi);
    qvWinFont font{};
    snprintf(font.face, sizeof font.face, "Sans");
    // Points become pixels with integer division: at 96 dpi, 16 points give 21 and the 18 picked
    // below give 24.
    font.height = 16 * dpi / 72;
    font.weight = 400;
    backend().simulateDialog([](GtkDialog *dialog) {
        PangoFontDescription *d = pango_font_description_from_string("Monospace Bold 18");
        gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(dialog), d);
        pango_font_description_free(d);
        gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    });
    qvWinDialogRequest request{};
    request.type = QV_DIALOG_FONT;
    request.font = &font;
    EXPECT_EQ(take(backend().runDialog(request)), "Monospace");
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.height, 18 * dpi / 72);
}

} // namespace
