#ifndef QV_PLATFORM_GTK_BACKEND_H
#define QV_PLATFORM_GTK_BACKEND_H

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "platform/window/messageQueue.h"
#include "platform/window/qvWinBackend.h"
#include "platform/window/recordBackend.h"

// The GTK 3 back end of the window layer. A frame is a GtkWindow holding a
// vertical box: a slot for the menu bar above the client area. The client
// area, and every box, is a placement container of ours (gtkPlace.h) that
// puts each child exactly at the rectangle the toolkit gave it: the toolkit
// lays out, GTK never does. Signals become messages for the process's window
// procedure, sent at once; posted messages wait in a FIFO of ours that one
// GLib source drains on the GUI thread.
namespace qv::gtk {

// A window handle carried as the user data of a GTK signal, and back.
inline gpointer asData(qvWinHandle handle)
{
    return reinterpret_cast<gpointer>(static_cast<uintptr_t>(handle));
}

inline qvWinHandle fromData(gpointer data)
{
    return static_cast<qvWinHandle>(reinterpret_cast<uintptr_t>(data));
}

// A window's record with its widgets and the state of their signals.
struct Window : qv::window::WindowRecord {
    // Frames: the height the menu bar takes above the client area (0 without
    // one).
    int menuBarHeight() const;

    GtkWidget *widget = nullptr;             // the window or the control itself
    GtkWidget *client = nullptr;             // frames and boxes: the placement container
    GtkWidget *menuSlot = nullptr;           // frames: where a menu bar goes
    GtkIMContext *im = nullptr;              // frames: typed text outside text widgets
    bool preedit = false;                    // the input method is composing
    GObject *tray = nullptr;                 // frames: the tray icon
    GtkWidget *radioPartner = nullptr;       // radio buttons: checked to clear the button
    bool settingCheck = false;               // a state change of ours, not a click
    int clientWidth = -1, clientHeight = -1; // last size reported as QV_WM_SIZE
    double wheelX = 0, wheelY = 0;           // smooth scrolling not yet a whole notch
    // Tool bars, status bars and tab strips (gtkBars.cpp).
    std::vector<GdkPixbuf *> images;         // tool bars: images cut from the strip, owned
    std::map<intptr_t, GtkToolItem *> toolButtons;
    std::vector<GtkWidget *> statusParts;    // status bars: a label in a frame each
    bool settingTab = false;                 // a tab change of ours, not a pick
    // Edits, lists and combos.
    GtkWidget *field = nullptr;              // the entry, text view or tree view inside the widget
    int quiet = 0;                           // changes of ours that report nothing
    std::deque<GdkEvent *> heldKeys;         // keys waiting for the toolkit's pre-translation
    // Scroll and track bars.
    bool dragging = false;                   // a pointer button holds the thumb
    // Canvases: the scroll bars' adjustments (horizontal, vertical), the
    // image shown (a reference of ours) and whether a draw is under way.
    GtkAdjustment *canvasScroll[2] = {nullptr, nullptr};
    cairo_surface_t *canvasSurface = nullptr;
    bool canvasDrawing = false;
    bool settingScroll = false;
    std::map<intptr_t, GtkWidget *> pictures; // Image components' pictures, by id (gtkImages.cpp)
};

// A native menu (gtkMenus.cpp): a menu bar or a pop-up menu with its entries.
struct MenuEntry {
    qvWinMenu menu = 0;
    int type = 0;
    intptr_t id = 0;
    GtkWidget *item = nullptr;
    GtkWidget *title = nullptr;
    GtkWidget *shortcut = nullptr;
    qvWinMenu submenu = 0;
};

struct Menu {
    qvWinMenu handle = 0;
    GtkWidget *shell = nullptr; // GtkMenuBar or GtkMenu, referenced
    qvWinMenu parent = 0;       // the menu holding this one as a submenu
    qvWinHandle owner = 0;      // the window that hears its commands
    std::vector<std::unique_ptr<MenuEntry>> entries;
};

// What a simulated user does with the next message box.
enum {
    QV_GTK_BOX_CLOSE = 0, // the close box; other values press the button of that QV_ANSWER_
};

// The response a simulated user gives a common dialog to accept what it
// shows, taken without GTK's own checks of the chosen file.
enum {
    QV_GTK_DIALOG_ACCEPT = 1,
};

// A message box as it was shown.
struct MessageBoxRecord {
    std::string text;
    std::string title;
    unsigned type;
    bool deletable;
    std::vector<int> answers; // the answers of its buttons, in order
    int answer;
};

class GtkBackend : public qv::window::RecordBackend<Window> {
public:
    GtkBackend();
    ~GtkBackend() override;

    // --- For tests and the toolkit's own tools -----------------------------
    GtkWidget *widget(qvWinHandle handle);
    // The handle of one of our widgets, or 0.
    qvWinHandle handleOf(GtkWidget *widget);
    // Delivers a text/uri-list as if dropped on a frame that accepts drops:
    // file URIs become paths, other URIs are skipped. False when nothing was
    // delivered.
    bool dropUriList(qvWinHandle toplevel, const std::string &uriList);
    // Actions for the next message boxes, one each: QV_GTK_BOX_CLOSE or the
    // answer whose button is pressed. A box with no action waits for a user.
    void simulateMessageBox(int action);
    // Actions for the next common dialogs, one each, run once the dialog is
    // on the screen: they set the chooser and answer it with
    // gtk_dialog_response. A dialog with no action waits for a user.
    void simulateDialog(std::function<void(GtkDialog *)> action);
    // The print settings the next print dialog starts from (kept for the
    // process, as the dialogs' own choices are); not referenced.
    void setPrintSettings(GtkPrintSettings *settings);
    // The last message box shown.
    const MessageBoxRecord &lastMessageBox() const { return lastBox_; }

    // --- The interface ------------------------------------------------------
    const char *name() const override { return "gtk"; }
    bool start() override;
    void dpi(int *x, int *y) override;
    void workArea(qvWinRect *area) override;
    void cursorPosition(qvWinPoint *point) override;
    const char *displayName() override { return displayName_.c_str(); }
    bool post(const qvWinMessage &message) override;
    void wake() override;
    bool getMessage(qvWinMessage *message) override;
    bool peekMessage() override;
    intptr_t dispatch(const qvWinMessage &message) override;
    intptr_t defaultProcedure(qvWinHandle window, unsigned message, intptr_t p1, intptr_t p2) override;
    qvWinHandle create(const qvWinCreate &spec) override;
    void destroy(qvWinHandle window) override;
    bool move(qvWinHandle window, int x, int y, int width, int height, bool repaint) override;
    bool windowRect(qvWinHandle window, qvWinRect *rect) override;
    bool clientRect(qvWinHandle window, qvWinRect *rect) override;
    bool show(qvWinHandle window, int command) override;
    bool isVisible(qvWinHandle window) override;
    bool enable(qvWinHandle window, bool enabled) override;
    bool isEnabled(qvWinHandle window) override;
    bool setText(qvWinHandle window, const char *text) override;
    int getText(qvWinHandle window, char *buffer, int size) override;
    bool setToolTip(qvWinHandle window, const char *text) override;
    void invalidate(qvWinHandle window) override;
    void setFocus(qvWinHandle window) override;
    qvWinHandle focus() override;
    void setCapture(qvWinHandle window) override;
    void releaseCapture() override;
    void setForeground(qvWinHandle window) override;
    qvWinHandle activeWindow() override;
    bool setTopMost(qvWinHandle window, bool topMost) override;
    bool setClosable(qvWinHandle window, bool closable) override;
    bool setAcceptDrops(qvWinHandle window, bool accept) override;
    bool setIcon(qvWinHandle window, const char *iconName) override;
    bool setTrayIcon(qvWinHandle window, bool shown, const char *iconName, const char *tip) override;
    bool setCheck(qvWinHandle button, bool checked) override;
    bool getCheck(qvWinHandle button) override;
    bool contentSize(qvWinHandle button, int *width, int *height) override;
    bool setDefaultButton(qvWinHandle button, bool isDefault) override;
    bool setProgressRange(qvWinHandle bar, int minimum, int maximum) override;
    bool setProgressPosition(qvWinHandle bar, int position) override;
    bool setProgressStep(qvWinHandle bar, int step) override;
    int messageBox(qvWinHandle owner, const char *text, const char *title, unsigned type) override;
    bool openHelp(const char *path, const char *topic) override;
    qvWinMenu createMenu(bool bar) override;
    bool destroyMenu(qvWinMenu menu) override;
    bool insertMenuItem(qvWinMenu menu, int position, int type, intptr_t id, const char *text, qvWinMenu submenu) override;
    bool removeMenuItem(qvWinMenu menu, intptr_t id) override;
    bool enableMenuItem(qvWinMenu menu, intptr_t id, bool enabled) override;
    bool checkMenuItem(qvWinMenu menu, intptr_t id, bool checked) override;
    bool menuItemChecked(qvWinMenu menu, intptr_t id) override;
    bool setMenuBar(qvWinHandle window, qvWinMenu menu) override;
    bool popupMenu(qvWinHandle owner, qvWinMenu menu, int x, int y) override;
    bool setAccelerators(qvWinHandle window, const qvWinAccelerator *entries, int count) override;
    bool setMenuItemText(qvWinMenu menu, intptr_t id, const char *text) override;
    bool setToolBarImages(qvWinHandle bar, const char *path, int width, int height, int count) override;
    bool addToolButton(qvWinHandle bar, intptr_t id, int image, int style) override;
    bool enableToolButton(qvWinHandle bar, intptr_t id, bool enabled) override;
    bool checkToolButton(qvWinHandle bar, intptr_t id, bool checked) override;
    bool toolButtonChecked(qvWinHandle bar, intptr_t id) override;
    bool setStatusParts(qvWinHandle bar, const int *edges, int count) override;
    bool setStatusText(qvWinHandle bar, int part, const char *text) override;
    bool insertTab(qvWinHandle strip, int index, const char *text) override;
    bool selectTab(qvWinHandle strip, int index) override;
    int selectedTab(qvWinHandle strip) override;

    // --- Menus and bars, for tests and the back end ---------------------------
    Menu *menu(qvWinMenu handle);
    MenuEntry *menuEntry(qvWinMenu handle, intptr_t id);
    // The window that hears a menu's commands: its own owner or its root's.
    qvWinHandle menuOwner(qvWinMenu handle);
    // Lays a status bar's parts out over its width.
    void placeStatusParts(Window &w);
    bool setEditSelection(qvWinHandle edit, int start, int end) override;
    bool setEditReadOnly(qvWinHandle edit, bool readOnly) override;
    bool setControlFont(qvWinHandle control, const char *face, int height, int weight, bool italic) override;
    int insertRow(qvWinHandle list, int index, const char *text) override;
    bool removeRow(qvWinHandle list, int index) override;
    bool clearRows(qvWinHandle list) override;
    bool selectRow(qvWinHandle list, int index, bool selected) override;
    int selectedRow(qvWinHandle list) override;
    bool rowSelected(qvWinHandle list, int index) override;
    bool setScrollInfo(qvWinHandle bar, const qvWinScrollInfo &info) override;
    bool setTrackTicks(qvWinHandle bar, int frequency) override;
    bool setTrackValueText(qvWinHandle bar, const char *text) override;
    char *runDialog(const qvWinDialogRequest &request) override;
    bool runPrintDialog(qvWinPrintRequest &request) override;
    bool runPageSetupDialog(qvWinPageSetupRequest &request) override;
    void *startPrintJob(const char *title) override;
    bool endPrintJob(void *surface) override;
    bool setCanvasScroll(qvWinHandle canvas, bool vertical, const qvWinScrollInfo &info) override;
    bool setCanvasScrollPosition(qvWinHandle canvas, bool vertical, int position) override;
    bool presentSurface(qvWinHandle canvas, void *surface) override;
    bool setCursor(qvWinHandle canvas, int shape) override;
    bool showImage(qvWinHandle window, intptr_t id, int x, int y, int width, int height, void *surface) override;
    bool systemColor(int which, unsigned long *pixel) override;

    // --- Inside the back end --------------------------------------------------
    // A message with the time and pointer position (GUI thread only).
    qvWinMessage stamp(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2);
    // The GLib source's turn: posted messages that no getMessage waits for.
    void drainPosted();
    bool postedReady();
    // A frame that took keys or the focus: the active window when GTK
    // cannot tell (no window manager).
    void noteActive(qvWinHandle toplevel) { lastActive_ = toplevel; }
    // Shows a button's checked state as the toolkit set it.
    void showCheck(Window &w);
    // Marks a widget inside a control as that control's.
    void tag(GtkWidget *widget, qvWinHandle handle);
    // Keys of text controls reach GTK only after the toolkit's loop has
    // seen them: held here, and replayed by the default handling.
    bool holdKey(qvWinHandle control, GdkEventKey *event);
    void replayKey(Window &w, unsigned kind, int key);
    bool replaying = false;
    // Placement moves arrive during an allocation pass (applied in it) or
    // outside one (each queues a pass).
    int allocating = 0;

private:
    GtkWidget *makeFrame(Window &w, const qvWinCreate &spec);
    GtkWidget *makeControl(Window &w, const qvWinCreate &spec);
    GtkWidget *makeField(Window &w, const qvWinCreate &spec);
    GtkWidget *makeSlider(Window &w, const qvWinCreate &spec);
    void connectSlider(Window &w);
    void connectField(Window &w);
    bool setFieldText(Window &w, const std::string &utf8);
    bool fieldText(Window &w, std::string *text);
    // The rectangle a control is shown in: a combo box's runs over its
    // drop-down list, which GTK pops up itself, so it shows the field alone.
    GdkRectangle shownRect(const Window &w);
    GtkWidget *makeCanvas(Window &w, const qvWinCreate &spec);
    void forgetCanvas(Window &w);
    void connectFrame(Window &w);
    void connectClient(Window &w, GtkWidget *client);
    void connectControl(Window &w);
    void applyProgress(Window &w);
    void forget(qvWinHandle handle);
    bool takePosted(qvWinMessage *message);

    GtkWidget *makeBar(Window &w, const qvWinCreate &spec);
    std::map<qvWinMenu, Menu> menus_;
    qvWinMenu nextMenu_ = 1;
    qv::window::MessageQueue queue_;
    GSource *source_ = nullptr;
    std::vector<int> loopDepths_;   // main-loop depths of the running getMessage calls
    bool quitPending_ = false;      // a quit taken up by a nested loop
    qvWinMessage quit_{};
    qvWinHandle capture_ = 0;
    qvWinHandle lastActive_ = 0;
    std::deque<int> boxActions_;
    std::deque<std::function<void(GtkDialog *)>> dialogActions_;
    // Runs a dialog modally to its response; the next simulated action
    // answers it once it is on the screen.
    int runModalDialog(GtkDialog *dialog);
    // The printing choices of the process, and the job being drawn.
    GtkPrintSettings *printSettings_ = nullptr;
    GtkPageSetup *pageSetup_ = nullptr;
    GtkPrinter *printer_ = nullptr;
    GtkPrintJob *printJob_ = nullptr;
    MessageBoxRecord lastBox_{};
    bool started_ = false;
    bool tried_ = false;
    std::string displayName_;
};

// The back end of the process, made on first use.
GtkBackend *backend();

// A frame hears theme changes that change the system colours.
void connectStyleUpdated(GtkWidget *window, qvWinHandle handle);

// Text between the process code page and GTK's UTF-8.
std::string toUtf8(const char *text);
std::string fromUtf8(const char *text);

} // namespace qv::gtk

#endif
