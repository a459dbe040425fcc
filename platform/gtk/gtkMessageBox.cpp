/*
 * Shows a modal GTK message box, waits for the answer and returns it. The type value selects the
 * buttons and the icon, and each button's response id is the answer itself, so no translation is
 * needed afterwards. Actions queued with simulateMessageBox are played against the open box by a
 * timer, which lets it be answered without a user. What was shown and answered is kept in
 * lastBox_.
 */
#include <algorithm>

#include "platform/gtk/gtkBackend.h"

namespace qv::gtk {

namespace {

struct BoxButton {
    const char *label; // in GTK's own translations
    int answer;
};

// The buttons of each box type, in the order shown; every button's response
// is its answer.
std::vector<BoxButton> buttonsOf(unsigned type)
{
    // The low four bits choose the buttons and iconOf reads the next four, so the two combine
    // freely. An unknown value gives a lone OK.
    switch (type & 0x0F) {
    case QV_MB_OKCANCEL: return {{"_OK", QV_ANSWER_OK}, {"_Cancel", QV_ANSWER_CANCEL}};
    case QV_MB_YESNOCANCEL: return {{"_Yes", QV_ANSWER_YES}, {"_No", QV_ANSWER_NO}, {"_Cancel", QV_ANSWER_CANCEL}};
    case QV_MB_YESNO: return {{"_Yes", QV_ANSWER_YES}, {"_No", QV_ANSWER_NO}};
    case QV_MB_RETRYCANCEL: return {{"_Retry", QV_ANSWER_RETRY}, {"_Cancel", QV_ANSWER_CANCEL}};
    default: return {{"_OK", QV_ANSWER_OK}};
    }
}

GtkMessageType iconOf(unsigned type)
{
    switch (type & 0xF0) {
    case QV_MB_ICONERROR: return GTK_MESSAGE_ERROR;
    case QV_MB_ICONQUESTION: return GTK_MESSAGE_QUESTION;
    case QV_MB_ICONWARNING: return GTK_MESSAGE_WARNING;
    case QV_MB_ICONINFORMATION: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
    }
}

// Lives on messageBox's stack, so the timer that uses it must be gone before that method returns.
struct Simulation {
    GtkDialog *dialog;
    std::deque<int> *actions;
};

// Plays one action per tick. An action for a button this box lacks is used up without effect, and
// the next tick tries the following one. Actions left when the box closes stay queued for the next
// box.
gboolean simulateStep(gpointer data)
{
    auto *simulation = static_cast<Simulation *>(data);
    if (simulation->actions->empty()) return G_SOURCE_REMOVE;
    const int action = simulation->actions->front();
    simulation->actions->pop_front();
    if (action == QV_GTK_BOX_CLOSE) {
        gtk_window_close(GTK_WINDOW(simulation->dialog));
    } else if (GtkWidget *button = gtk_dialog_get_widget_for_response(simulation->dialog, action)) {
        gtk_button_clicked(GTK_BUTTON(button));
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

void GtkBackend::simulateMessageBox(int action)
{
    boxActions_.push_back(action);
}

int GtkBackend::messageBox(qvWinHandle owner, const char *text, const char *title, unsigned type)
{
    if (!started_) return QV_ANSWER_CANCEL;
    // The dialog's parent has to be a GtkWindow, so a control's handle is followed up to its
    // outermost window. An unknown owner gives a box without a parent.
    Window *ownerRecord = record(owner);
    while (ownerRecord != nullptr && ownerRecord->parent != 0) ownerRecord = record(ownerRecord->parent);
    GtkWindow *parentWindow = ownerRecord != nullptr ? GTK_WINDOW(ownerRecord->widget) : nullptr;
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    GtkWidget *dialog = gtk_message_dialog_new(parentWindow, GTK_DIALOG_MODAL, iconOf(type), GTK_BUTTONS_NONE, "%s",
                                               toUtf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), toUtf8(title).c_str());
    MessageBoxRecord box{text != nullptr ? text : "", title != nullptr ? title : "", type, true, {}, 0};
    const std::vector<BoxButton> buttons = buttonsOf(type);
    for (const BoxButton &button : buttons) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), g_dgettext("gtk30", button.label), button.answer);
        box.answers.push_back(button.answer);
    }
    // The first button listed is the one Enter presses.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.front().answer);
    const bool hasCancel = std::find(box.answers.begin(), box.answers.end(), QV_ANSWER_CANCEL) != box.answers.end();
    if ((type & 0x0F) == QV_MB_YESNO) {
        box.deletable = false;
        gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);
    }
    // Modal for every window of the program, and in front of them.
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_present(GTK_WINDOW(dialog));
    Simulation simulation{GTK_DIALOG(dialog), &boxActions_};
    const guint simulator = boxActions_.empty() ? 0 : g_timeout_add(20, simulateStep, &simulation);
    int response;
    // A box with only Yes and No cannot be closed: the close box and Escape
    // leave it waiting.
    do {
        // GTK's own responses, such as a delete event, are negative, which sets them apart from
        // the buttons' positive answers.
        response = gtk_dialog_run(GTK_DIALOG(dialog));
    } while (response == GTK_RESPONSE_DELETE_EVENT && !box.deletable);
    if (simulator != 0) {
        // The timer may have ended by itself once the actions ran out, so its id is looked up
        // before anything is destroyed.
        if (GSource *source = g_main_context_find_source_by_id(nullptr, simulator)) g_source_destroy(source);
    }
    gtk_widget_destroy(dialog);
    // Closing answers Cancel where the box has it, OK otherwise.
    box.answer = response > 0 ? response : hasCancel ? QV_ANSWER_CANCEL : QV_ANSWER_OK;
    lastBox_ = box;
    return box.answer;
}

} // namespace qv::gtk
