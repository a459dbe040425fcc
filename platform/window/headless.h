#ifndef QV_PLATFORM_WINDOW_HEADLESS_H
#define QV_PLATFORM_WINDOW_HEADLESS_H

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/messageQueue.h"
#include "platform/window/qvWinBackend.h"
#include "platform/window/recordBackend.h"

// The headless back end: windows and controls that live in memory, with no
// display. Every move, style, text, state and message is recorded, so tests
// can read what a window system would have been told. The desktop size and
// resolution are settings; input comes from the driver (headlessDriver.h).
namespace qv::window {

struct HeadlessMove {
    int x, y, width, height;
};

// A menu entry as the toolkit described it.
struct HeadlessMenuEntry {
    int type = 0; // QV_MENU_
    intptr_t id = 0;
    std::string text;
    qvWinMenu submenu = 0;
    bool enabled = true;
    bool checked = false;
};

struct HeadlessMenu {
    qvWinMenu handle = 0;
    bool bar = false;
    std::vector<HeadlessMenuEntry> entries;
};

struct HeadlessPopup {
    qvWinHandle owner;
    qvWinMenu menu;
    int x, y;
};

struct HeadlessToolButton {
    intptr_t id = 0;
    int image = -1; // -1: none
    int style = 0;  // QV_TOOL_
    bool enabled = true;
    bool checked = false;
};

// An Image component's picture shown in a window.
struct HeadlessImage {
    int x, y, width, height;
    void *surface;
};

// A window in memory: the record every back end keeps, and what a window
// system would show of it.
struct HeadlessWindow : WindowRecord {
    std::string toolTip;
    std::string icon;
    bool visible = false;
    bool enabled = true;
    int frameType = 0;
    bool resizable = true, iconifiable = true, helpButton = false, topMost = false;
    qvWinHandle embedIn = 0;
    bool trayShown = false;
    std::string trayIcon, trayTip;
    // Menus, tool and status bars, tab strips.
    qvWinMenu menuBar = 0;
    std::vector<qvWinAccelerator> accelerators;
    std::string imagePath;
    int imageCount = 0; // images cut from the strip
    std::vector<HeadlessToolButton> toolButtons;
    std::vector<std::string> statusTexts;
    std::vector<std::string> tabs;
    int selectedTab = -1;
    int invalidations = 0;
    int showCount = 0;   // times shown from hidden
    // Edits, lists and combos.
    int selectedRow = -1;
    int selectionStart = 0, selectionEnd = 0;
    std::string fontFace;                   // empty: the GUI font
    int fontHeight = 0, fontWeight = 0;
    bool fontItalic = false;
    // Track bars and canvases.
    int ticks = 0;
    qvWinScrollInfo canvasScroll[2] = {};  // a canvas's horizontal and vertical bar
    int cursorSets = 0;                    // times the cursor shape was set
    int presents = 0;                      // off-screen images shown
    void *presented = nullptr;             // the last one
    std::map<intptr_t, HeadlessImage> images; // Image components' pictures, by id
    std::vector<HeadlessMove> moves;        // every move, in order
    std::vector<qvWinMessage> messages;     // every message handed to the procedure
};

struct HeadlessMessageBox {
    qvWinHandle owner;
    std::string text;
    std::string title;
    unsigned type;
    int answer;
};

// A common dialog as it was asked for, and a scripted answer to one.
struct HeadlessDialog {
    int type;
    std::string title;
    std::string initial;
    std::string initialName;
    std::string filters;
    int filterIndex;
    unsigned color;
    std::vector<unsigned> customColors;
    qvWinFont font;
};
struct HeadlessDialogAnswer {
    bool cancel = false;
    std::string text;       // a path, a colour "#rrggbb" or a face
    int filter = -1;        // file dialogs: the filter chosen; -1 keeps the first shown
    unsigned customColor0 = 0xFFFFFFFF; // colour chooser: a new first custom colour, or all ones for none
    int fontHeight = 0;     // font chooser: pixels; 0 keeps the height shown
    // Print dialog: the range chosen (0 all, QV_PRINT_PAGENUMS with the
    // pages, QV_PRINT_SELECTION); text is the file the printer writes.
    unsigned long printRange = 0;
    int fromPage = 0, toPage = 0;
    // Page setup: paper and margins (left, top, right, bottom) in hundredths
    // of a millimetre; a paper width of 0 keeps what was shown.
    int paperWidth = 0, paperHeight = 0;
    int margins[4] = {0, 0, 0, 0};
};

struct HeadlessHelpRequest {
    std::string path;
    std::string topic;
};

class HeadlessBackend : public RecordBackend<HeadlessWindow> {
public:
    static constexpr qvWinPrinterDevice defaultPrinter = {300, 300, 0, 0, 2480, 3508, false};

    HeadlessBackend();
    ~HeadlessBackend() override;

    // --- Settings and scripts (the test's side) --------------------------
    void setDpi(int x, int y);
    void setWorkArea(int width, int height);
    // The display name the back end answers (none until set).
    void setDisplayName(const std::string &name) { displayName_ = name; }
    // The test's pointer position; the back end's own setCursor (a
    // window's cursor shape) stays visible beside it.
    using qvWinBackendInterface::setCursor;
    void setCursor(int x, int y);
    // Answers for the next modal message boxes, in order.
    void scriptAnswer(int answer);
    // Answers for the next common dialogs, in order.
    void scriptDialog(const HeadlessDialogAnswer &answer);
    // Actions run, one each time, when the loop would wait with an empty
    // queue (a modal loop in a test). With neither an action nor a message
    // from another thread within the wait limit the failure handler runs.
    void whenIdle(std::function<void()> action);
    void setWaitLimit(long milliseconds);
    // Called with a description when a modal wait or message box finds
    // nothing scripted; the default prints it and aborts. After it returns
    // the loop is told to quit and every toplevel is hidden, so that no
    // modal loop goes on waiting.
    void setFailureHandler(std::function<void(const std::string &)> handler);
    // The printer the print dialog offers (A4 at 300 dpi without offsets
    // until set): a PDF file at the path of the dialog's answer.
    void setPrinter(const qvWinPrinterDevice &device);
    // Destroys every window (with its messages) and clears records, scripts
    // and the queue; the settings return to 96 dpi, 1024 × 768 and no
    // display name.
    void reset();

    // --- Records -----------------------------------------------------------
    const HeadlessWindow *window(qvWinHandle handle) const { return record(handle); }
    HeadlessWindow *window(qvWinHandle handle) { return record(handle); }
    // The control with this id among the children of parent (0: any window).
    qvWinHandle findById(qvWinHandle parent, intptr_t id) const;
    std::vector<qvWinHandle> toplevels() const;
    std::vector<qvWinHandle> children(qvWinHandle parent) const;
    const std::vector<HeadlessMessageBox> &messageBoxes() const { return messageBoxes_; }
    const std::vector<HeadlessHelpRequest> &helpRequests() const { return helpRequests_; }
    const std::vector<HeadlessDialog> &dialogs() const { return dialogs_; }
    const std::vector<qvWinPrintRequest> &printRequests() const { return printRequests_; }
    const std::vector<qvWinPageSetupRequest> &pageSetupRequests() const { return pageSetupRequests_; }
    size_t queued() { return queue_.size(); }
    // Whether input can reach a window: it and its ancestors are visible and
    // enabled.
    bool reachable(qvWinHandle handle) const;
    // Presses a button as the window system would on a click: a check box
    // or toggle button changes its state, and the parent hears
    // QV_WM_COMMAND at once.
    void clickNow(qvWinHandle button);
    // Menus by handle; the menu holding an entry with this id (0: none).
    const HeadlessMenu *menu(qvWinMenu handle) const;
    qvWinMenu menuOf(intptr_t id) const;
    const std::vector<HeadlessPopup> &popups() const { return popups_; }
    // A tool button clicked: a check button changes its state, then the
    // bar's parent hears QV_WM_COMMAND at once.
    void clickToolButtonNow(qvWinHandle bar, intptr_t id);
    // The tool tip the bar's parent gives a button ("" for none).
    std::string toolTipOf(qvWinHandle bar, intptr_t id);
    // A user's pick of a tab: the strip's parent hears QV_TCN_SELCHANGE.
    void pickTabNow(qvWinHandle strip, int index);
    // A user's pick of a list or combo row: selected, and the parent hears
    // the selection change at once.
    void selectRowNow(qvWinHandle control, int row);

    // --- The interface ----------------------------------------------------
    const char *name() const override { return "headless"; }
    bool start() override { return true; }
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
    bool clientRect(qvWinHandle window, qvWinRect *rect) override;
    bool show(qvWinHandle window, int command) override;
    bool isVisible(qvWinHandle window) override;
    bool enable(qvWinHandle window, bool enabled) override;
    bool isEnabled(qvWinHandle window) override;
    bool setText(qvWinHandle window, const char *text) override;
    bool setToolTip(qvWinHandle window, const char *text) override;
    void invalidate(qvWinHandle window) override;
    void setFocus(qvWinHandle window) override;
    qvWinHandle focus() override { return focus_; }
    void setCapture(qvWinHandle window) override { capture_ = window; }
    void releaseCapture() override { capture_ = 0; }
    void setForeground(qvWinHandle window) override;
    qvWinHandle activeWindow() override { return active_; }
    bool setTopMost(qvWinHandle window, bool topMost) override;
    bool setClosable(qvWinHandle window, bool closable) override;
    bool setAcceptDrops(qvWinHandle window, bool accept) override;
    bool setIcon(qvWinHandle window, const char *iconName) override;
    bool setTrayIcon(qvWinHandle window, bool shown, const char *iconName, const char *tip) override;
    bool setCheck(qvWinHandle button, bool checked) override;
    bool getCheck(qvWinHandle button) override;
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
    bool setEditSelection(qvWinHandle edit, int start, int end) override;
    bool editSelection(qvWinHandle edit, int *start, int *end) override;
    bool setEditReadOnly(qvWinHandle edit, bool readOnly) override;
    bool setControlFont(qvWinHandle control, const char *face, int height, int weight, bool italic) override;
    int insertRow(qvWinHandle list, int index, const char *text) override;
    bool removeRow(qvWinHandle list, int index) override;
    bool clearRows(qvWinHandle list) override;
    bool selectRow(qvWinHandle list, int index, bool selected) override;
    int selectedRow(qvWinHandle list) override;
    bool rowSelected(qvWinHandle list, int index) override;
    char *runDialog(const qvWinDialogRequest &request) override;
    bool runPrintDialog(qvWinPrintRequest &request) override;
    bool runPageSetupDialog(qvWinPageSetupRequest &request) override;
    void *startPrintJob(const char *title) override;
    bool endPrintJob(void *surface) override;
    bool setScrollInfo(qvWinHandle bar, const qvWinScrollInfo &info) override;
    bool setTrackTicks(qvWinHandle bar, int frequency) override;
    bool setTrackValueText(qvWinHandle bar, const char *text) override;
    // A user's scroll action on a scroll or track bar: for thumb actions the
    // bar's position moves first; the parent hears the scroll message.
    void scrollNow(qvWinHandle bar, int action, int position = 0);

    // --- Canvases and system colours ----------------------------------------
    // Windows-like system colours until a test changes one; a change posts
    // QV_WM_SYSCOLORCHANGE to every toplevel.
    void setSystemColor(int which, unsigned long pixel);
    bool systemColor(int which, unsigned long *pixel) override;
    bool setCanvasScroll(qvWinHandle canvas, bool vertical, const qvWinScrollInfo &info) override;
    bool setCanvasScrollPosition(qvWinHandle canvas, bool vertical, int position) override;
    bool presentSurface(qvWinHandle canvas, void *surface) override;
    bool setCursor(qvWinHandle window, int shape) override;
    bool showImage(qvWinHandle window, intptr_t id, int x, int y, int width, int height, void *surface) override;
    // The cursor on the screen: the last one set, or the arrow once a
    // window's QV_WM_SETCURSOR went to the default handling.
    int shownCursor() const { return shownCursor_; }

    // For the driver: a message stamped with the time and cursor.
    qvWinMessage message(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2) const;
    // Keeps dropped names alive until their message has been dispatched.
    const qvWinDrop *keepDrop(const std::vector<std::string> &paths);

private:
    struct Drop {
        std::vector<std::string> paths;
        std::vector<const char *> pointers;
        qvWinDrop drop;
    };
    void heard(HeadlessWindow &w, unsigned kind, intptr_t p1, intptr_t p2) override;
    void fail(const std::string &what);
    HeadlessMenuEntry *menuEntry(qvWinMenu menu, intptr_t id);
    HeadlessToolButton *toolButton(qvWinHandle bar, intptr_t id);
    // Typing into an edit (the default handling of its keys and
    // characters); false when the message is not for an edit.
    bool editInput(HeadlessWindow &w, unsigned kind, intptr_t p1);

    MessageQueue queue_;
    int dpiX_ = 96, dpiY_ = 96;
    std::string displayName_;
    int workWidth_ = 1024, workHeight_ = 768;
    qvWinPoint cursor_{0, 0};
    qvWinHandle focus_ = 0, capture_ = 0, active_ = 0;
    std::deque<int> answers_;
    std::deque<std::function<void()>> idle_;
    long waitLimit_ = 5000;
    bool failed_ = false;
    std::function<void(const std::string &)> failure_;
    std::vector<HeadlessMessageBox> messageBoxes_;
    std::vector<HeadlessHelpRequest> helpRequests_;
    std::deque<HeadlessDialogAnswer> dialogAnswers_;
    std::vector<HeadlessDialog> dialogs_;
    std::vector<qvWinPrintRequest> printRequests_;
    std::vector<qvWinPageSetupRequest> pageSetupRequests_;
    qvWinPrinterDevice printer_ = defaultPrinter;
    std::string printPath_; // of the last confirmed print dialog
    std::deque<std::unique_ptr<Drop>> drops_;
    std::map<qvWinMenu, HeadlessMenu> menus_;
    qvWinMenu nextMenu_ = 1;
    std::vector<HeadlessPopup> popups_;
    std::map<int, unsigned long> systemColors_;
    int shownCursor_ = QV_CURSOR_ARROW;
};

} // namespace qv::window

#endif
