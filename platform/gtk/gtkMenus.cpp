/*
 * Builds menus from GTK widgets and turns what the user does in them into posted window messages.
 * Each menu is a record in menus_, found by handle, that holds its shell widget and its list of
 * entries. The signal handlers get a pointer to their entry, climb from its menu through the
 * parents to an owner window, and post to it. That owner is set by setMenuBar or popupMenu, so
 * until one of them has run for the menu or a parent, choices are dropped.
 */
#include <algorithm>
#include <string>

#include "platform/gtk/gtkBackend.h"

// Menus: a GtkMenuBar in a frame's menu slot, GtkMenus for pull-down and
// pop-up menus, GtkMenuItems and GtkCheckMenuItems (radio items drawn as
// radios; the toolkit sets every check mark) and separators. Chosen entries
// reach the owning window as QV_WM_COMMAND, highlighted ones as
// QV_WM_MENUSELECT and F1 on a highlighted one as QV_WM_HELP. Shortcut keys
// are the toolkit's own: the entry only shows their label.
namespace qv::gtk {

namespace {

// Posting instead of sending means the window procedure runs later from a message loop, not inside
// GTK's signal handler, so it may remove the very entry that raised the message.
void postTo(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2)
{
    // Window 0 is menuOwner's answer for a menu that no window has taken yet.
    if (window != 0) backend()->post(backend()->stamp(window, kind, p1, p2));
}

// "&" marks the mnemonic and "&&" is a literal "&"; GTK marks it with "_",
// so a literal "_" is doubled.
std::string mnemonicText(const std::string &text)
{
    // For example "S&ave_as && go" becomes "S_ave__as & go".
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&') {
            // The length test covers a "&" at the very end, which has no next character and counts
            // as a mnemonic mark.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                i++;
            } else {
                out += '_';
            }
        } else if (text[i] == '_') {
            out += "__";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits the text at its first tab: "&Open\tCtrl+O" gives the title "_Open" and the shortcut
// "Ctrl+O". Both labels must exist, so callers keep separators away from here.
void setEntryText(MenuEntry &entry, const char *text)
{
    const std::string whole = toUtf8(text);
    const size_t tab = whole.find('\t');
    gtk_label_set_text_with_mnemonic(GTK_LABEL(entry.title), mnemonicText(whole.substr(0, tab)).c_str());
    // Without a tab the test is needed: npos + 1 wraps to 0, and the whole text would show again
    // as the shortcut. The shortcut is plain text, so "_" and "&" in it stay literal.
    gtk_label_set_text(GTK_LABEL(entry.shortcut), tab == std::string::npos ? "" : whole.substr(tab + 1).c_str());
}

void onActivate(GtkMenuItem *, gpointer data)
{
    auto *entry = static_cast<MenuEntry *>(data);
    postTo(backend()->menuOwner(entry->menu), QV_WM_COMMAND, qvWinCommandParam(static_cast<int>(entry->id), 0), 0);
}

void onSelect(GtkMenuItem *, gpointer data)
{
    auto *entry = static_cast<MenuEntry *>(data);
    postTo(backend()->menuOwner(entry->menu), QV_WM_MENUSELECT, entry->id, static_cast<intptr_t>(entry->menu));
}

// Id 0 and menu 0 tell the owner that nothing is highlighted. When the highlight moves, GTK
// deselects the old entry before it selects the new one, and the queue keeps that order, so the
// last message names the current entry.
void onDeselect(GtkMenuItem *, gpointer data)
{
    auto *entry = static_cast<MenuEntry *>(data);
    postTo(backend()->menuOwner(entry->menu), QV_WM_MENUSELECT, 0, 0);
}

// The signal data is the menu's handle, not a pointer to its record, so it is looked up afresh on
// each key press. FALSE leaves the key to GTK; TRUE ends its handling once the help message is
// posted.
gboolean onMenuKey(GtkWidget *shell, GdkEventKey *event, gpointer data)
{
    if (event->keyval != GDK_KEY_F1) return FALSE;
    const qvWinMenu handle = static_cast<qvWinMenu>(reinterpret_cast<uintptr_t>(data));
    Menu *menu = backend()->menu(handle);
    GtkWidget *selected = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(shell));
    if (menu == nullptr || selected == nullptr) return FALSE;
    for (const auto &entry : menu->entries) {
        if (entry->item == selected && entry->type != QV_MENU_SUBMENU) {
            postTo(backend()->menuOwner(handle), QV_WM_HELP, QV_HELPINFO_MENUITEM, entry->id);
            return TRUE;
        }
    }
    return FALSE;
}

// Builds the widget for an entry and fills in its two labels. A separator returns before that, and
// insertMenuItem and setMenuItemText recognise it by its null title.
GtkWidget *makeItem(MenuEntry &entry)
{
    if (entry.type == QV_MENU_SEPARATOR) return gtk_separator_menu_item_new();
    GtkWidget *item = entry.type == QV_MENU_CHECK || entry.type == QV_MENU_RADIO ? gtk_check_menu_item_new() : gtk_menu_item_new();
    if (entry.type == QV_MENU_RADIO) gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), TRUE);
    GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    entry.title = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(entry.title), 0.0f);
    // The label sits inside a box, so it must be told which widget its mnemonic key activates.
    gtk_label_set_mnemonic_widget(GTK_LABEL(entry.title), item);
    entry.shortcut = gtk_label_new(nullptr);
    gtk_style_context_add_class(gtk_widget_get_style_context(entry.shortcut), "accelerator");
    // The title takes all spare width, which pushes the shortcuts to the right edge of the menu.
    gtk_box_pack_start(GTK_BOX(row), entry.title, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(row), entry.shortcut, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(item), row);
    return item;
}

} // namespace

Menu *GtkBackend::menu(qvWinMenu handle)
{
    auto it = menus_.find(handle);
    return it == menus_.end() ? nullptr : &it->second;
}

// Searches this menu only, not its submenus; with duplicate ids the first entry in menu order
// wins.
MenuEntry *GtkBackend::menuEntry(qvWinMenu handle, intptr_t id)
{
    Menu *m = menu(handle);
    if (m == nullptr) return nullptr;
    for (const auto &entry : m->entries) {
        if (entry->id == id) return entry.get();
    }
    return nullptr;
}

// The nearest owner on the way up wins, so a submenu of a menu bar reports to the bar's frame
// without an owner of its own. The climb ends with 0 at a parent that has no record, and it relies
// on menus not being nested in a circle.
qvWinHandle GtkBackend::menuOwner(qvWinMenu handle)
{
    for (Menu *m = menu(handle); m != nullptr; m = menu(m->parent)) {
        if (m->owner != 0) return m->owner;
    }
    return 0;
}

qvWinMenu GtkBackend::createMenu(bool bar)
{
    if (!start()) return 0;
    const qvWinMenu handle = nextMenu_++;
    Menu &m = menus_[handle];
    m.handle = handle;
    m.shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
    // A new widget's reference is floating. Taking it keeps the shell pointer valid while the bar
    // moves between frames, or when GTK destroys a submenu together with its parent; destroyMenu
    // gives it back.
    g_object_ref_sink(m.shell);
    g_signal_connect(m.shell, "key-press-event", G_CALLBACK(onMenuKey), reinterpret_cast<gpointer>(static_cast<uintptr_t>(handle)));
    return handle;
}

bool GtkBackend::destroyMenu(qvWinMenu handle)
{
    Menu *m = menu(handle);
    if (m == nullptr) return false;
    // A submenu leaves the entry that held it; a menu bar its frame.
    if (GTK_IS_MENU(m->shell) && gtk_menu_get_attach_widget(GTK_MENU(m->shell)) != nullptr) {
        GtkWidget *holder = gtk_menu_get_attach_widget(GTK_MENU(m->shell));
        if (GTK_IS_MENU_ITEM(holder)) {
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(holder), nullptr);
        } else {
            gtk_menu_detach(GTK_MENU(m->shell));
        }
    }
    // The record goes last: the entries inside it are the data of signal handlers that could still
    // run while the widgets are torn down.
    gtk_widget_destroy(m->shell);
    g_object_unref(m->shell);
    menus_.erase(handle);
    return true;
}

// Fails on an unknown menu, or on a submenu entry whose submenu handle is unknown; in both cases
// the entry list stays as it was.
bool GtkBackend::insertMenuItem(qvWinMenu handle, int position, int type, intptr_t id, const char *text, qvWinMenu submenu)
{
    Menu *m = menu(handle);
    if (m == nullptr) return false;
    auto entry = std::make_unique<MenuEntry>();
    entry->menu = handle;
    entry->type = type;
    entry->id = id;
    entry->submenu = submenu;
    entry->item = makeItem(*entry);
    if (entry->title != nullptr) setEntryText(*entry, text != nullptr ? text : "");
    if (type == QV_MENU_SUBMENU) {
        Menu *sub = menu(submenu);
        if (sub == nullptr) {
            gtk_widget_destroy(entry->item);
            return false;
        }
        // This link is what lets menuOwner climb from the submenu to the window.
        sub->parent = handle;
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry->item), sub->shell);
    } else if (type != QV_MENU_SEPARATOR) {
        // The handler keeps the entry's raw address. It stays good because the list holds
        // unique_ptrs: moving one or growing the list does not move the entry itself. Submenu
        // entries are not connected, as opening one is no command.
        g_signal_connect(entry->item, "activate", G_CALLBACK(onActivate), entry.get());
    }
    if (type != QV_MENU_SEPARATOR) {
        g_signal_connect(entry->item, "select", G_CALLBACK(onSelect), entry.get());
        g_signal_connect(entry->item, "deselect", G_CALLBACK(onDeselect), entry.get());
    }
    const int count = static_cast<int>(m->entries.size());
    // A negative or too large position appends: with 3 entries, -1 and 9 both become 3, while 1
    // stays 1. The shell and the list use the same index, so their orders agree.
    const int at = position < 0 || position > count ? count : position;
    gtk_menu_shell_insert(GTK_MENU_SHELL(m->shell), entry->item, at);
    gtk_widget_show_all(entry->item);
    m->entries.insert(m->entries.begin() + at, std::move(entry));
    return true;
}

bool GtkBackend::removeMenuItem(qvWinMenu handle, intptr_t id)
{
    Menu *m = menu(handle);
    if (m == nullptr) return false;
    auto it = std::find_if(m->entries.begin(), m->entries.end(), [id](const auto &e) { return e->id == id; });
    if (it == m->entries.end()) return false;
    MenuEntry &entry = **it;
    // A submenu outlives its entry: the toolkit destroys it itself.
    if (entry.type == QV_MENU_SUBMENU) gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry.item), nullptr);
    // The widget is destroyed before the entry is erased, because its handlers point at the entry.
    gtk_widget_destroy(entry.item);
    m->entries.erase(it);
    return true;
}

bool GtkBackend::enableMenuItem(qvWinMenu handle, intptr_t id, bool enabled)
{
    MenuEntry *entry = menuEntry(handle, id);
    if (entry == nullptr) return false;
    gtk_widget_set_sensitive(entry->item, enabled);
    return true;
}

bool GtkBackend::checkMenuItem(qvWinMenu handle, intptr_t id, bool checked)
{
    MenuEntry *entry = menuEntry(handle, id);
    if (entry == nullptr || !GTK_IS_CHECK_MENU_ITEM(entry->item)) return false;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry->item), checked);
    return true;
}

// An unknown id and an entry without a check mark both answer false, just like an unchecked one.
bool GtkBackend::menuItemChecked(qvWinMenu handle, intptr_t id)
{
    MenuEntry *entry = menuEntry(handle, id);
    return entry != nullptr && GTK_IS_CHECK_MENU_ITEM(entry->item) &&
           gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(entry->item));
}

bool GtkBackend::setMenuItemText(qvWinMenu handle, intptr_t id, const char *text)
{
    MenuEntry *entry = menuEntry(handle, id);
    if (entry == nullptr || entry->title == nullptr) return false;
    setEntryText(*entry, text != nullptr ? text : "");
    return true;
}

// Puts a bar into the menu slot of a top-level window, taking it out of another frame if it has
// to. Repeating the call for the same frame changes nothing.
bool GtkBackend::setMenuBar(qvWinHandle handle, qvWinMenu bar)
{
    Window *w = record(handle);
    Menu *m = menu(bar);
    if (w == nullptr || w->kind != QV_WIN_TOPLEVEL || m == nullptr || !GTK_IS_MENU_BAR(m->shell)) return false;
    m->owner = handle;
    GtkWidget *holder = gtk_widget_get_parent(m->shell);
    if (holder == w->menuSlot) return true;
    if (holder != nullptr) gtk_container_remove(GTK_CONTAINER(holder), m->shell);
    // Measured before the bar goes in, so that only the difference is added: if menuBarHeight()
    // goes from 0 to 25, a height of 400 becomes 425.
    const int before = w->menuBarHeight();
    gtk_box_pack_start(GTK_BOX(w->menuSlot), m->shell, FALSE, FALSE, 0);
    gtk_widget_show_all(m->shell);
    // Before its first show the frame grows by the bar, so that the client
    // area keeps the size its layout was made for (the toolkit attaches the
    // bar only then).
    if (!gtk_widget_get_realized(w->widget)) {
        w->height += w->menuBarHeight() - before;
        gtk_window_resize(GTK_WINDOW(w->widget), std::max(w->width, 1), std::max(w->height, 1));
    }
    return true;
}

// The two coordinates are ignored and the menu opens at the pointer. The call returns at once,
// without waiting for a choice; that arrives later as a posted QV_WM_COMMAND.
bool GtkBackend::popupMenu(qvWinHandle owner, qvWinMenu handle, int, int)
{
    Window *w = record(owner);
    Menu *m = menu(handle);
    if (w == nullptr || m == nullptr || !GTK_IS_MENU(m->shell)) return false;
    m->owner = owner;
    GtkMenu *shell = GTK_MENU(m->shell);
    if (gtk_menu_get_attach_widget(shell) != w->widget) {
        // GTK refuses to attach a menu that is still attached elsewhere, so one last used by
        // another window is detached first.
        if (gtk_menu_get_attach_widget(shell) != nullptr) gtk_menu_detach(shell);
        gtk_menu_attach_to_widget(shell, w->widget, nullptr);
    }
    gtk_menu_popup_at_pointer(shell, nullptr);
    return true;
}

bool GtkBackend::setAccelerators(qvWinHandle handle, const qvWinAccelerator *, int)
{
    // The toolkit matches its shortcuts itself, on both back ends alike.
    return record(handle) != nullptr;
}

} // namespace qv::gtk
