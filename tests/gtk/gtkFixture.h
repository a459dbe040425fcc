#ifndef QV_TESTS_GTK_FIXTURE_H
#define QV_TESTS_GTK_FIXTURE_H

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gtk/gtkBackend.h"
#include "tests/support/displaySettle.h"

// The GTK back end on the test display: a window procedure that records
// every message and leaves the rest to the default handling, a way to wait
// for the display, and the windows of each test destroyed after it.
struct Received {
    qvWinHandle window;
    unsigned message;
    intptr_t p1;
    intptr_t p2;
    std::thread::id thread;
};

class GtkFixture : public ::testing::Test {
protected:
    static std::vector<Received> &received()
    {
        static std::vector<Received> messages;
        return messages;
    }
    // Called before the default handling; a non-zero answer is returned
    // instead of it.
    static std::function<intptr_t(const Received &)> &reaction()
    {
        static std::function<intptr_t(const Received &)> handler;
        return handler;
    }

    static intptr_t procedure(qvWinHandle window, unsigned message, intptr_t p1, intptr_t p2)
    {
        received().push_back({window, message, p1, p2, std::this_thread::get_id()});
        if (reaction()) {
            const intptr_t answer = reaction()(received().back());
            if (answer != 0) return answer;
        }
        return backend().defaultProcedure(window, message, p1, p2);
    }

    static qv::gtk::GtkBackend &backend() { return *qv::gtk::backend(); }

    void SetUp() override
    {
        ASSERT_EQ(qvWinBackend(), static_cast<qvWinBackendInterface *>(&backend()));
        ASSERT_TRUE(backend().start()) << "the GTK tests need a display (scripts/gtk-tests.sh)";
        qvWinSetProcedure(procedure);
        received().clear();
        reaction() = nullptr;
    }

    void TearDown() override
    {
        reaction() = nullptr;
        for (qvWinHandle frame : frames_) backend().destroy(frame);
        settle();
    }

    qvWinHandle frame(int width, int height, int frameType = QV_FRAME_NORMAL, bool closable = true, bool resizable = true)
    {
        qvWinCreate spec{};
        spec.kind = QV_WIN_TOPLEVEL;
        spec.x = 40;
        spec.y = 40;
        spec.width = width;
        spec.height = height;
        spec.text = "test frame";
        spec.frameType = frameType;
        spec.resizable = resizable;
        spec.closable = closable;
        const qvWinHandle handle = backend().create(spec);
        frames_.push_back(handle);
        return handle;
    }

    qvWinHandle control(qvWinHandle parent, int kind, intptr_t id, int x, int y, int width, int height,
                        const char *text = "", unsigned style = QV_WS_VISIBLE)
    {
        qvWinCreate spec{};
        spec.kind = kind;
        spec.parent = parent;
        spec.id = id;
        spec.x = x;
        spec.y = y;
        spec.width = width;
        spec.height = height;
        spec.text = text;
        spec.style = style;
        return backend().create(spec);
    }

    // Runs the main context until the condition holds (true) or a check of
    // the test has failed (false). No clock bounds it: a busy machine only
    // slows it, and a condition that never comes is stopped by the test
    // runner's limit.
    static bool pumpUntil(const std::function<bool()> &condition)
    {
        while (!condition()) {
            if (HasFailure()) return false;
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            if (condition()) return true;
            g_usleep(1000);
        }
        return true;
    }

    // The next print dialog starts on GTK's file printer writing PDF to
    // pdf, and is confirmed once that printer is listed; printer (when not
    // null) receives the name of the printer chosen.
    static void answerPrintToFile(const std::string &pdf, std::string *printer)
    {
        GtkPrintSettings *settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gchar *uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        backend().setPrintSettings(settings);
        g_object_unref(settings);
        backend().simulateDialog([printer](GtkDialog *dialog) {
            auto *print = GTK_PRINT_UNIX_DIALOG(dialog);
            // The printer list fills in as the print back ends report.
            pumpUntil([&] { return gtk_print_unix_dialog_get_selected_printer(print) != nullptr; });
            GtkPrinter *selected = gtk_print_unix_dialog_get_selected_printer(print);
            if (selected != nullptr && printer != nullptr) *printer = gtk_printer_get_name(selected);
            gtk_dialog_response(dialog, GTK_RESPONSE_OK);
        });
    }

    // The next page setup dialog is answered with a standard paper (OK).
    static void answerPageSetup(const char *paper_name)
    {
        backend().simulateDialog([paper_name](GtkDialog *dialog) {
            GtkPageSetup *setup = gtk_page_setup_new();
            GtkPaperSize *paper = gtk_paper_size_new(paper_name);
            gtk_page_setup_set_paper_size(setup, paper);
            gtk_paper_size_free(paper);
            gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog), setup);
            g_object_unref(setup);
            gtk_dialog_response(dialog, GTK_RESPONSE_OK);
        });
    }

    // A left press and release at the middle of a widget of a toplevel,
    // sent through the X server; false when the widget is not placed.
    static bool clickMiddle(GtkWidget *widget, GtkWidget *toplevel)
    {
        GtkAllocation a;
        gtk_widget_get_allocation(widget, &a);
        int x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(widget, toplevel, a.width / 2, a.height / 2, &x, &y)) return false;
        GdkWindow *window = gtk_widget_get_window(toplevel);
        return gdk_test_simulate_button(window, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS) &&
               gdk_test_simulate_button(window, x, y, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE);
    }

    // Runs the main context until the display has handled everything asked
    // of it so far (tests/support/displaySettle.h): what must not happen has
    // had its chance, what is drawn is on the screen.
    static void settle() { qvtest::settleDisplay(); }

    // Shows a frame and waits until it is on the screen and laid out.
    static bool showAndWait(qvWinHandle frame)
    {
        backend().show(frame, QV_SW_SHOW);
        GtkWidget *window = backend().widget(frame);
        const bool shown = pumpUntil([window] {
            return gtk_widget_get_mapped(window) && gdk_window_is_viewable(gtk_widget_get_window(window));
        });
        settle();
        return shown;
    }

    // The messages of one kind, in order.
    static std::vector<Received> messagesOf(unsigned kind, qvWinHandle window = 0)
    {
        std::vector<Received> result;
        for (const Received &r : received()) {
            if (r.message == kind && (window == 0 || r.window == window)) result.push_back(r);
        }
        return result;
    }

    std::vector<qvWinHandle> frames_;
};

#endif
