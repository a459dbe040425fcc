/*
 * Creates the widget for each kind of control and keeps check and progress state in step with it.
 * makeControl builds simple kinds itself and hands the others to specialised builders, returning
 * the widget hidden. The setters look up the record, refuse a wrong widget or kind, store the new
 * value and then pass it to GTK where there is something to show, so the record has to be updated
 * before showCheck or applyProgress reads it.
 */
#include <algorithm>

#include "platform/gtk/gtkBackend.h"
#include "platform/gtk/gtkPlace.h"

namespace qv::gtk {

GtkWidget *GtkBackend::makeControl(Window &w, const qvWinCreate &spec)
{
    const std::string text = toUtf8(spec.text);
    GtkWidget *control = nullptr;
    switch (spec.kind) {
    case QV_WIN_PANEL:
        control = placeNew();
        // A panel holds its children directly, so it is its own client.
        w.client = control;
        placeSetFrame(control, (spec.style & QV_WS_BORDER) != 0, (spec.style & QV_WS_SUNKEN) != 0, text.c_str());
        break;
    case QV_WIN_LABEL: {
        // One line, never wrapped, aligned as the style says.
        control = gtk_label_new(text.c_str());
        // Centring wins if both alignment bits are set; with neither, the text is at the left.
        const float align = (spec.style & QV_WS_ALIGN_CENTER) != 0 ? 0.5f : (spec.style & QV_WS_ALIGN_RIGHT) != 0 ? 1.0f : 0.0f;
        gtk_label_set_xalign(GTK_LABEL(control), align);
        gtk_label_set_line_wrap(GTK_LABEL(control), FALSE);
        gtk_label_set_single_line_mode(GTK_LABEL(control), TRUE);
        break;
    }
    case QV_WIN_PUSH_BUTTON:
        control = gtk_button_new_with_label(text.c_str());
        break;
    case QV_WIN_CHECK_BOX:
        control = gtk_check_button_new_with_label(text.c_str());
        break;
    case QV_WIN_RADIO_BUTTON:
        // The toolkit's group logic sets the states. GTK never clears the
        // one checked button of a group, so each button has a partner,
        // never shown, that is checked to clear it.
        control = gtk_radio_button_new_with_label(nullptr, text.c_str());
        w.radioPartner = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(control));
        // No container takes the partner in, so the record must hold a reference of its own.
        g_object_ref_sink(w.radioPartner);
        // A new radio button without a group starts out checked. Checking the partner clears it,
        // so the visible one starts unchecked.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.radioPartner), TRUE);
        break;
    case QV_WIN_TOGGLE_BUTTON:
        control = gtk_toggle_button_new_with_label(text.c_str());
        break;
    case QV_WIN_PROGRESS_BAR:
        control = gtk_progress_bar_new();
        break;
    case QV_WIN_TOOL_BAR:
    case QV_WIN_STATUS_BAR:
    case QV_WIN_TAB_STRIP:
        control = makeBar(w, spec);
        break;
    case QV_WIN_EDIT:
    case QV_WIN_MULTILINE_EDIT:
    case QV_WIN_LIST:
    case QV_WIN_COMBO:
    case QV_WIN_COMBO_EDITABLE:
        control = makeField(w, spec);
        break;
    case QV_WIN_SCROLL_BAR:
    case QV_WIN_TRACK_BAR:
        control = makeSlider(w, spec);
        break;
    case QV_WIN_CANVAS:
        control = makeCanvas(w, spec);
        break;
    default:
        return nullptr; // families of later work
    }
    // Check boxes, radio and toggle buttons are GtkButtons too and pass this test; other widgets
    // ignore the style bit.
    if ((spec.style & QV_WS_DEFAULT_BUTTON) != 0 && GTK_IS_BUTTON(control)) {
        gtk_style_context_add_class(gtk_widget_get_style_context(control), "default");
    }
    // Shown as a child of its container; the style's visibility is applied
    // by show().
    if (spec.kind != QV_WIN_PANEL) gtk_widget_show_all(control);
    // This hides the outer widget alone. Inner ones, such as a canvas's grid and scroll bars, stay
    // marked as visible and appear with it when it is shown.
    gtk_widget_hide(control);
    return control;
}

void GtkBackend::showCheck(Window &w)
{
    w.settingCheck = true;
    // A checked radio button is set active itself, which clears its partner; an unchecked one is
    // cleared by activating the partner. So with a partner the value set is TRUE in both cases,
    // and without one it is the checked state.
    GtkWidget *shown = w.radioPartner != nullptr && !w.checked ? w.radioPartner : w.widget;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(shown), w.radioPartner != nullptr || w.checked);
    w.settingCheck = false;
}

void GtkBackend::applyProgress(Window &w)
{
    // The subtraction is done in double, as two distant ints could overflow. With a range of 0 to
    // 200, position 50 gives 0.25. An empty or reversed range shows an empty bar.
    const double span = static_cast<double>(w.progressMaximum) - w.progressMinimum;
    const double fraction = span > 0 ? (static_cast<double>(w.progressPosition) - w.progressMinimum) / span : 0;
    // The stored position may lie outside a range set later: 80 in a new range of 0 to 50 gives
    // 1.6 and is shown as full.
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w.widget), std::clamp(fraction, 0.0, 1.0));
}

bool GtkBackend::setCheck(qvWinHandle button, bool checked)
{
    Window *w = record(button);
    if (w == nullptr || !GTK_IS_TOGGLE_BUTTON(w->widget)) return false;
    w->checked = checked;
    // A change of ours: GTK reports it as a click, which is not passed on.
    showCheck(*w);
    return true;
}

bool GtkBackend::getCheck(qvWinHandle button)
{
    Window *w = record(button);
    // Reads the widget's state, not the checked field in the record.
    return w != nullptr && GTK_IS_TOGGLE_BUTTON(w->widget) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w->widget));
}

bool GtkBackend::contentSize(qvWinHandle button, int *width, int *height)
{
    Window *w = record(button);
    if (w == nullptr || !GTK_IS_BUTTON(w->widget) || width == nullptr || height == nullptr) return false;
    // Asks for the natural size, not the minimum. The width comes first because the height is
    // computed for it.
    gtk_widget_get_preferred_width(w->widget, nullptr, width);
    gtk_widget_get_preferred_height_for_width(w->widget, *width, nullptr, height);
    return *width > 0 && *height > 0;
}

bool GtkBackend::setDefaultButton(qvWinHandle button, bool isDefault)
{
    Window *w = record(button);
    if (w == nullptr || !GTK_IS_BUTTON(w->widget)) return false;
    GtkStyleContext *context = gtk_widget_get_style_context(w->widget);
    // The bit is kept in the record so that it agrees with the style class. Just the look changes
    // here; GTK's default widget is not set.
    w->setStyleBit(QV_WS_DEFAULT_BUTTON, isDefault);
    if (isDefault) {
        gtk_style_context_add_class(context, "default");
    } else {
        gtk_style_context_remove_class(context, "default");
    }
    return true;
}

bool GtkBackend::setProgressRange(qvWinHandle bar, int minimum, int maximum)
{
    Window *w = record(bar);
    if (w == nullptr || w->kind != QV_WIN_PROGRESS_BAR) return false;
    // The old position is kept as it is, and applyProgress limits what is shown.
    w->progressMinimum = minimum;
    w->progressMaximum = maximum;
    applyProgress(*w);
    return true;
}

bool GtkBackend::setProgressPosition(qvWinHandle bar, int position)
{
    Window *w = record(bar);
    if (w == nullptr || w->kind != QV_WIN_PROGRESS_BAR) return false;
    // A bar shows at most its range.
    w->progressPosition = w->progressInRange(position);
    applyProgress(*w);
    return true;
}

bool GtkBackend::setProgressStep(qvWinHandle bar, int step)
{
    Window *w = record(bar);
    if (w == nullptr || w->kind != QV_WIN_PROGRESS_BAR) return false;
    // The step has no effect on the look, so nothing is redrawn.
    w->progressStep = step;
    return true;
}

} // namespace qv::gtk
