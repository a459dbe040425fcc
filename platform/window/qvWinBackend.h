#ifndef QV_PLATFORM_WINDOW_BACKEND_H
#define QV_PLATFORM_WINDOW_BACKEND_H

#include <cstddef>
#include <cstdint>

#include "platform/window/qvWinTypes.h"

// The window layer's back end: everything the toolkit asks of a window
// system. One back end serves a process; it is chosen once (see
// qvWinBackend below). Every call is made on the GUI thread except post()
// and wake(), which any thread may call.
//
// Families that a back end does not implement yet answer "not done" through
// the defaults here (0, false, empty); each family names its slots so that a
// back end can grow one family at a time. Slots are only ever added.

// The kinds of native object.
enum qvWinKind {
    QV_WIN_TOPLEVEL = 1,   // a frame
    QV_WIN_PANEL,          // a toolkit-drawn child window (boxes, containers)
    QV_WIN_CANVAS,         // a child window with a paint surface
    QV_WIN_LABEL,
    QV_WIN_PUSH_BUTTON,
    QV_WIN_CHECK_BOX,      // toggles itself when clicked
    QV_WIN_RADIO_BUTTON,   // its state is set only by the toolkit
    QV_WIN_TOGGLE_BUTTON,  // a push button that shows a state
    QV_WIN_PROGRESS_BAR,
    QV_WIN_EDIT,           // one-line text field
    QV_WIN_MULTILINE_EDIT,
    QV_WIN_LIST,
    QV_WIN_COMBO,          // choice only
    QV_WIN_COMBO_EDITABLE,
    QV_WIN_SCROLL_BAR,
    QV_WIN_TRACK_BAR,
    QV_WIN_TAB_STRIP,
    QV_WIN_TOOL_BAR,
    QV_WIN_STATUS_BAR,
};

// Style bits; which apply depends on the kind.
enum {
    QV_WS_VISIBLE = 0x1,
    QV_WS_DISABLED = 0x2,
    QV_WS_ALIGN_CENTER = 0x10, // labels; neither centre nor right: left
    QV_WS_ALIGN_RIGHT = 0x20,
    QV_WS_DEFAULT_BUTTON = 0x40,
    QV_WS_SEGMENTED = 0x80,    // progress bars
    QV_WS_BORDER = 0x100,      // panels: an etched border (with a title when the text is set)
    QV_WS_SUNKEN = 0x200,      // panels: a sunken client edge
    QV_WS_VERTICAL = 0x400,    // scroll and track bars
    QV_WS_READ_ONLY = 0x800,   // edits
    QV_WS_PASSWORD = 0x1000,
    QV_WS_MULTIPLE = 0x2000,   // lists: several rows may be selected
    QV_WS_SCROLL_H = 0x4000,   // canvases
    QV_WS_SCROLL_V = 0x8000,
    QV_WS_FOCUSABLE = 0x10000, // canvases: takes the keyboard focus
};

// Toplevel window types and frame settings.
enum {
    QV_FRAME_NORMAL = 0,
    QV_FRAME_DIALOG = 1,
    QV_FRAME_POPUP = 2,      // no caption
    QV_FRAME_FULLSCREEN = 3,
};

typedef struct {
    int kind;             // qvWinKind
    qvWinHandle parent;   // 0 for a toplevel window
    intptr_t id;          // control id: the component's id
    int x, y, width, height; // outer rectangle, in the parent's client area (screen for toplevels)
    const char *text;     // title or label text, in the process code page
    unsigned style;       // QV_WS_ bits
    // Toplevels only.
    int frameType;        // QV_FRAME_
    bool resizable;
    bool iconifiable;
    bool helpButton;
    bool topMost;
    bool closable;        // false: a close request is consumed and the close box greyed
    qvWinHandle embedIn;  // a native window to live in as a child, or 0
} qvWinCreate;

// Show commands.
enum {
    QV_SW_HIDE = 0,
    QV_SW_SHOW = 5,
    QV_SW_RESTORE = 9,
};

// Message box types and answers.
enum {
    QV_MB_OK = 0,
    QV_MB_OKCANCEL = 1,
    QV_MB_YESNOCANCEL = 3,
    QV_MB_YESNO = 4,
    QV_MB_RETRYCANCEL = 5,
    QV_MB_ICONERROR = 0x10,
    QV_MB_ICONQUESTION = 0x20,
    QV_MB_ICONWARNING = 0x30,
    QV_MB_ICONINFORMATION = 0x40,
};
enum {
    QV_ANSWER_OK = 1,
    QV_ANSWER_CANCEL = 2,
    QV_ANSWER_RETRY = 4,
    QV_ANSWER_YES = 6,
    QV_ANSWER_NO = 7,
};

// Menus and accelerators.
typedef uint64_t qvWinMenu;
enum {
    QV_MENU_ITEM = 0,
    QV_MENU_CHECK = 1,
    QV_MENU_RADIO = 2,
    QV_MENU_SEPARATOR = 3,
    QV_MENU_SUBMENU = 4,
};
typedef struct {
    unsigned modifiers; // QV_MK_SHIFT, QV_MK_CONTROL, QV_MK_ALT
    int key;            // virtual key
    intptr_t id;        // command id sent as QV_WM_COMMAND
} qvWinAccelerator;

// Tool buttons.
enum {
    QV_TOOL_PUSH = 0,
    QV_TOOL_CHECK = 1,
    QV_TOOL_SEPARATOR = 2,
};

// A scroll bar's or track bar's state.
typedef struct {
    int minimum;
    int maximum;
    int page;
    int position;
} qvWinScrollInfo;

// The system colours the toolkit's standard graphics follow (the Win32
// indices); a change of any of them reaches every toplevel as
// QV_WM_SYSCOLORCHANGE.
enum {
    QV_COLOR_BTNFACE = 15,
    QV_COLOR_BTNSHADOW = 16,
    QV_COLOR_BTNHIGHLIGHT = 20,
    QV_COLOR_3DDKSHADOW = 21,
    QV_COLOR_3DLIGHT = 22,
};

// Cursor shapes shown over a window (the Win32 standard cursor ids); 0 is
// the window's default.
enum {
    QV_CURSOR_DEFAULT = 0,
    QV_CURSOR_ARROW = 32512,
    QV_CURSOR_IBEAM = 32513,
    QV_CURSOR_WAIT = 32514,
    QV_CURSOR_CROSS = 32515,
    QV_CURSOR_SIZEWE = 32644,
    QV_CURSOR_SIZENS = 32645,
    QV_CURSOR_SIZEALL = 32646,
    QV_CURSOR_HAND = 32649,
};
inline bool qvWinKnownCursor(int shape)
{
    switch (shape) {
    case QV_CURSOR_DEFAULT:
    case QV_CURSOR_ARROW:
    case QV_CURSOR_IBEAM:
    case QV_CURSOR_WAIT:
    case QV_CURSOR_CROSS:
    case QV_CURSOR_SIZEWE:
    case QV_CURSOR_SIZENS:
    case QV_CURSOR_SIZEALL:
    case QV_CURSOR_HAND:
        return true;
    default:
        return false;
    }
}

// A canvas's paint surface, between beginPaint and endPaint.
typedef struct {
    qvWinHandle window;
    qvWinRect dirty;
    void *surface; // the back end's drawing context
} qvWinPaint;

// Common dialogs: file, folder, colour and font choosers, print set-up.
enum {
    QV_DIALOG_OPEN_FILE = 1,
    QV_DIALOG_SAVE_FILE,
    QV_DIALOG_FOLDER,
    QV_DIALOG_COLOR,
    QV_DIALOG_FONT,
    QV_DIALOG_PRINT,
    QV_DIALOG_PAGE_SETUP,
};
// A font as the font chooser shows it.
typedef struct {
    char face[64];
    int height;   // pixels
    int weight;   // 100 to 900
    bool italic;
} qvWinFont;
typedef struct {
    int type;              // QV_DIALOG_
    qvWinHandle owner;
    const char *title;
    const char *initial;   // file, folder, colour or font text
    const char *filters;   // file dialogs: "name|pattern;pattern|name|pattern"
    bool multiple;
    // File dialogs: the folder and file name to start with, the filter
    // shown first (0-based) and, on return, the filter chosen.
    const char *initialName;
    int filterIndex;
    int *chosenFilter;
    // Colour chooser: the colour to start with as 0x00BBGGRR, and 16 custom
    // colours that the chooser may change. The answer is "#rrggbb".
    unsigned color;
    unsigned *customColors;
    // Font chooser: the font to start with, and on return the one chosen.
    // The answer is the face.
    qvWinFont *font;
} qvWinDialogRequest;

// Printing. The print dialog's flags (in: what the user may choose; out:
// what was chosen), in the values the toolkit's printer rules use.
enum {
    QV_PRINT_SELECTION = 0x1,   // out: print the selection
    QV_PRINT_PAGENUMS = 0x2,    // out: print from_page .. to_page
    QV_PRINT_NOSELECTION = 0x4, // in: no selection to offer
    QV_PRINT_NOPAGENUMS = 0x8,  // in: no page range to offer
    QV_PRINT_RETURNDC = 0x100,
    QV_PRINT_USEDEVMODECOPIESANDCOLLATE = 0x40000,
};
// A printer as drawing sees it: resolution, the printable area's offset
// from the paper's corner and the paper's size, in dots.
typedef struct {
    int dpi_x, dpi_y;
    int offset_x, offset_y;
    int paper_width, paper_height;
    bool monochrome;
} qvWinPrinterDevice;
typedef struct {
    qvWinHandle owner;
    unsigned long flags;        // QV_PRINT_
    int from_page, to_page;     // 0, 0: all pages
    int min_page, max_page;
    int copies;
    qvWinPrinterDevice device;  // out: the chosen printer
} qvWinPrintRequest;
// The page setup dialog: paper and margins in hundredths of a millimetre,
// shown and answered.
typedef struct {
    qvWinHandle owner;
    int paper_width, paper_height;
    int left, top, right, bottom;
} qvWinPageSetupRequest;

// The toolkit's window procedure: every message for a window goes through it.
typedef intptr_t (*qvWinProcedure)(qvWinHandle window, unsigned message, intptr_t p1, intptr_t p2);

class qvWinBackendInterface {
public:
    virtual ~qvWinBackendInterface() = default;
    virtual const char *name() const = 0;

    // --- Process ---------------------------------------------------------
    // False with a message on standard error when the back end cannot run
    // (no display).
    virtual bool start() = 0;
    virtual void dpi(int *x, int *y) = 0;
    virtual void workArea(qvWinRect *area) = 0; // the desktop's usable area
    virtual void cursorPosition(qvWinPoint *point) = 0;
    // The display the windows go to, named alike by every start on it (an X
    // display without its screen number, a Wayland socket); empty when they
    // go to none (headless). Valid once start succeeded.
    virtual const char *displayName() { return ""; }

    // --- Messages --------------------------------------------------------
    // Any thread: appends to the GUI thread's queue. False when the queue is
    // closed.
    virtual bool post(const qvWinMessage &message) = 0;
    // Any thread: makes a waiting getMessage look at the queue again.
    virtual void wake() = 0;
    // Waits for the next message; false for QV_WM_QUIT (the message is
    // still filled in).
    virtual bool getMessage(qvWinMessage *message) = 0;
    // True when a message is waiting; does not remove it.
    virtual bool peekMessage() = 0;
    // Hands a message to its window's procedure.
    virtual intptr_t dispatch(const qvWinMessage &message) = 0;
    // The default handling of a message the toolkit does not consume: a close
    // destroys the window, and so on.
    virtual intptr_t defaultProcedure(qvWinHandle window, unsigned message, intptr_t p1, intptr_t p2) = 0;

    // --- Windows and controls -------------------------------------------
    virtual qvWinHandle create(const qvWinCreate &spec) = 0;
    // Sends QV_WM_DESTROY to the window and its children, then frees them.
    virtual void destroy(qvWinHandle window) = 0;
    virtual bool exists(qvWinHandle window) = 0;
    virtual int kind(qvWinHandle window) = 0;
    virtual unsigned style(qvWinHandle window) = 0;
    virtual qvWinHandle parent(qvWinHandle window) = 0;
    virtual bool move(qvWinHandle window, int x, int y, int width, int height, bool repaint) = 0;
    virtual bool windowRect(qvWinHandle window, qvWinRect *rect) = 0; // parent client coordinates
    virtual bool clientRect(qvWinHandle window, qvWinRect *rect) = 0; // left and top 0
    virtual bool show(qvWinHandle window, int command) = 0;
    virtual bool isVisible(qvWinHandle window) = 0;
    virtual bool enable(qvWinHandle window, bool enabled) = 0;
    virtual bool isEnabled(qvWinHandle window) = 0;
    virtual bool setText(qvWinHandle window, const char *text) = 0;
    // Length of the text; copies at most size − 1 bytes and a terminator.
    virtual int getText(qvWinHandle window, char *buffer, int size) = 0;
    virtual bool setToolTip(qvWinHandle window, const char *text) = 0;
    virtual void invalidate(qvWinHandle window) = 0;
    virtual void setFocus(qvWinHandle window) = 0;
    virtual qvWinHandle focus() = 0;
    virtual void setCapture(qvWinHandle window) = 0;
    virtual void releaseCapture() = 0;
    virtual void setForeground(qvWinHandle window) = 0;
    virtual qvWinHandle activeWindow() = 0;

    // Toplevels.
    virtual bool setTopMost(qvWinHandle window, bool topMost) = 0;
    virtual bool setClosable(qvWinHandle window, bool closable) = 0;
    virtual bool setAcceptDrops(qvWinHandle window, bool accept) = 0;
    virtual bool setIcon(qvWinHandle window, const char *iconName) = 0;
    // Shows, changes or removes the tray icon of a frame.
    virtual bool setTrayIcon(qvWinHandle window, bool shown, const char *iconName, const char *tip) = 0;

    // Buttons and progress bars.
    virtual bool setCheck(qvWinHandle button, bool checked) = 0;
    virtual bool getCheck(qvWinHandle button) = 0;
    virtual bool setDefaultButton(qvWinHandle button, bool isDefault) = 0;
    virtual bool setProgressRange(qvWinHandle bar, int minimum, int maximum) = 0;
    virtual bool setProgressPosition(qvWinHandle bar, int position) = 0;
    virtual bool setProgressStep(qvWinHandle bar, int step) = 0;

    // Modal message box: one of QV_ANSWER_.
    virtual int messageBox(qvWinHandle owner, const char *text, const char *title, unsigned type) = 0;
    // Opens a help page (a file path, optionally with "#topic" or a page
    // beside it) with the desktop's handler.
    virtual bool openHelp(const char *path, const char *topic) = 0;

    // --- Menus and accelerators -------------------------------------------
    // A menu bar (bar true) or a pop-up menu, empty.
    virtual qvWinMenu createMenu(bool) { return 0; }
    virtual bool destroyMenu(qvWinMenu) { return false; }
    // Inserts an entry at a position (-1: at the end): a QV_MENU_ type, the
    // command id, the text ("&" marks the mnemonic, "&&" is a literal "&";
    // a tab separates the shortcut shown at the right) and, for
    // QV_MENU_SUBMENU, the submenu, whose entry answers to the id too.
    virtual bool insertMenuItem(qvWinMenu, int, int, intptr_t, const char *, qvWinMenu) { return false; }
    virtual bool removeMenuItem(qvWinMenu, intptr_t) { return false; }
    virtual bool enableMenuItem(qvWinMenu, intptr_t, bool) { return false; }
    virtual bool checkMenuItem(qvWinMenu, intptr_t, bool) { return false; }
    virtual bool menuItemChecked(qvWinMenu, intptr_t) { return false; }
    // The frame's menu bar; the client area lies below it.
    virtual bool setMenuBar(qvWinHandle, qvWinMenu) { return false; }
    // Opens a pop-up menu owned by a window at a screen point; the chosen
    // entry's id comes to the owner as QV_WM_COMMAND, a highlighted one as
    // QV_WM_MENUSELECT (p1 the id, p2 the menu; p1 0 when none), F1 on a
    // highlighted one as QV_WM_HELP (QV_HELPINFO_MENUITEM, the id).
    virtual bool popupMenu(qvWinHandle, qvWinMenu, int, int) { return false; }
    // The accelerator table of a window, as the toolkit keeps it (the toolkit
    // matches the keys itself).
    virtual bool setAccelerators(qvWinHandle, const qvWinAccelerator *, int) { return false; }
    // Changes an entry's text (the same form as insertMenuItem's).
    virtual bool setMenuItemText(qvWinMenu, intptr_t, const char *) { return false; }

    // --- Tool and status bars ---------------------------------------------
    // The image strip of a tool bar: a BMP file whose images, each width ×
    // height from the left, are cut only where they lie inside the file's
    // picture (at most count of them); the top-left pixel's colour is
    // transparent. False when the file cannot be read.
    virtual bool setToolBarImages(qvWinHandle, const char *, int, int, int) { return false; }
    // Appends a button: its command id, image index (none when outside the
    // strip) and QV_TOOL_ style. A click sends QV_WM_COMMAND with the id to
    // the bar's parent (a check button changes its state first); a tool tip
    // is asked of the parent by QV_WM_NOTIFY QV_TTN_GETDISPINFO, whose
    // answer is the text (a const char *) or 0.
    virtual bool addToolButton(qvWinHandle, intptr_t, int, int) { return false; }
    virtual bool enableToolButton(qvWinHandle, intptr_t, bool) { return false; }
    virtual bool checkToolButton(qvWinHandle, intptr_t, bool) { return false; }
    virtual bool toolButtonChecked(qvWinHandle, intptr_t) { return false; }
    // The right edges of the parts, in the bar's coordinates; -1 reaches to
    // the right end.
    virtual bool setStatusParts(qvWinHandle, const int *, int) { return false; }
    // A part's text, also its tool tip.
    virtual bool setStatusText(qvWinHandle, int, const char *) { return false; }

    // --- Tab strips ---------------------------------------------------------
    // A user's pick tells the strip's parent by QV_WM_NOTIFY QV_TCN_SELCHANGE.
    virtual bool insertTab(qvWinHandle, int, const char *) { return false; }
    virtual bool removeTab(qvWinHandle, int) { return false; }
    virtual bool selectTab(qvWinHandle, int) { return false; }
    virtual int selectedTab(qvWinHandle) { return -1; }

    // --- Edits --------------------------------------------------------------
    virtual bool setEditSelection(qvWinHandle, int, int) { return false; }
    virtual bool editSelection(qvWinHandle, int *, int *) { return false; }
    virtual bool setEditReadOnly(qvWinHandle, bool) { return false; }
    virtual bool setEditLimit(qvWinHandle, int) { return false; }
    virtual bool replaceEditSelection(qvWinHandle, const char *) { return false; }
    // The font of an edit, list or combo: a face with its height in pixels,
    // weight (100..900) and slant; a null face gives the desktop's GUI font.
    virtual bool setControlFont(qvWinHandle, const char *, int, int, bool) { return false; }
    // The size a button needs to show its content (a check box's indicator
    // and title with the theme's spacing), in pixels; false when the back
    // end cannot tell.
    virtual bool contentSize(qvWinHandle, int *, int *) { return false; }

    // --- Lists and combos -----------------------------------------------------
    virtual int insertRow(qvWinHandle, int, const char *) { return -1; }
    virtual bool removeRow(qvWinHandle, int) { return false; }
    virtual bool clearRows(qvWinHandle) { return false; }
    virtual int rowCount(qvWinHandle) { return 0; }
    virtual int rowText(qvWinHandle, int, char *, int) { return -1; }
    virtual bool selectRow(qvWinHandle, int, bool) { return false; }
    virtual int selectedRow(qvWinHandle) { return -1; }
    virtual bool rowSelected(qvWinHandle, int) { return false; }

    // --- Scroll and track bars ----------------------------------------------
    virtual bool setScrollInfo(qvWinHandle, const qvWinScrollInfo &) { return false; }
    virtual bool scrollInfo(qvWinHandle, qvWinScrollInfo *) { return false; }
    // Track bars: tick marks every frequency positions (0: none), and the
    // value text drawn over the bar after each paint (null: none).
    virtual bool setTrackTicks(qvWinHandle, int) { return false; }
    virtual bool setTrackValueText(qvWinHandle, const char *) { return false; }

    // --- Canvases -------------------------------------------------------------
    virtual bool beginPaint(qvWinHandle, qvWinPaint *) { return false; }
    virtual void endPaint(qvWinHandle, qvWinPaint *) {}
    // The cursor shape (QV_CURSOR_) shown while the pointer is over a
    // canvas; QV_CURSOR_DEFAULT gives the window's default back.
    virtual bool setCursor(qvWinHandle, int) { return false; }
    // A canvas's own scroll bar (vertical or horizontal): range, page and
    // position in native units; the position alone.
    virtual bool setCanvasScroll(qvWinHandle, bool, const qvWinScrollInfo &) { return false; }
    virtual bool setCanvasScrollPosition(qvWinHandle, bool, int) { return false; }
    // Shows a canvas's finished off-screen image (a cairo image surface that
    // lives until the next call or the window's end).
    virtual bool presentSurface(qvWinHandle, void *) { return false; }
    // A system colour (QV_COLOR_) as 0x00BBGGRR; false when the back end has
    // none, and the toolkit then uses its own.
    virtual bool systemColor(int, unsigned long *) { return false; }
    // An Image component's picture (a cairo image surface of width × height)
    // at (x, y) in a window's client area, known there by id; called again
    // after the picture changed or moved. A null surface takes it away.
    virtual bool showImage(qvWinHandle, intptr_t, int, int, int, int, void *) { return false; }

    // --- Common and print dialogs ---------------------------------------------
    // The answer as a text allocated with malloc, or null when cancelled.
    virtual char *runDialog(const qvWinDialogRequest &) { return nullptr; }
    // The print dialog and the page setup dialog, with the settings of the
    // last ones (kept for the process); false when cancelled or not shown.
    virtual bool runPrintDialog(qvWinPrintRequest &) { return false; }
    virtual bool runPageSetupDialog(qvWinPageSetupRequest &) { return false; }
    // A job on the printer of the last confirmed print dialog: its surface (a
    // cairo surface measured in points, on page 1; the back end's until the
    // job ends), or null when it cannot start.
    virtual void *startPrintJob(const char *) { return nullptr; }
    // Ends the job started on the surface and sends it, awaiting the end;
    // false when the job failed.
    virtual bool endPrintJob(void *) { return false; }
};

// The window procedure of the process; the back ends call it for every
// message of a window.
void qvWinSetProcedure(qvWinProcedure procedure);
qvWinProcedure qvWinGetProcedure();

// The back end of the process. A back end library registers a default that
// is made on first use; a test installs one before. Once handed out the
// choice is fixed: a later install answers false.
typedef qvWinBackendInterface *(*qvWinBackendFactory)();
void qvWinRegisterDefaultBackend(qvWinBackendFactory factory);
bool qvWinInstallBackend(qvWinBackendInterface *backend);
// The back end in use, or null when none is linked or installed.
qvWinBackendInterface *qvWinBackend();

// Milliseconds of the layer's clock, for the message time.
uint32_t qvWinTime();

#endif
