#ifndef QV_PLATFORM_WINDOW_TYPES_H
#define QV_PLATFORM_WINDOW_TYPES_H

#include <cstdint>

// The vocabulary of the window layer: handles, rectangles, the message
// record, the message kinds and the codes that messages carry.
//
// A handle names a toplevel window or a child control of the back end in
// use. Handles are numbers, never reused within a process, so a stale handle
// only ever names nothing; 0 is no window.

typedef uint64_t qvWinHandle;

typedef struct {
    int x;
    int y;
} qvWinPoint;

typedef struct {
    int left;
    int top;
    int right;
    int bottom;
} qvWinRect;

// A message: {window, message, p1, p2, time, point}. Values are carried
// whole: a control id is its component's whole id, a position two whole
// coordinates (see the packing helpers below).
typedef struct {
    qvWinHandle window;
    unsigned message;
    intptr_t p1;
    intptr_t p2;
    uint32_t time;      // milliseconds of the layer's clock
    qvWinPoint point;   // pointer position in screen coordinates when posted
} qvWinMessage;

// Message kinds. The values are the layer's own; only their names follow the
// desktop convention the toolkit was written against.
enum {
    QV_WM_NULL = 0,          // a wake-up that carries nothing
    QV_WM_DESTROY,           // the window is being destroyed
    QV_WM_SIZE,              // the client area got a new size: p2 packs width, height
    QV_WM_CLOSE,             // the user asks the window to close
    QV_WM_QUIT,              // ends the message loop; p1 is the exit code
    QV_WM_PAINT,             // part of the window must be drawn
    QV_WM_ERASEBKGND,
    QV_WM_GETMINMAXINFO,
    QV_WM_SETFOCUS,
    QV_WM_KILLFOCUS,
    QV_WM_KEYDOWN,           // p1 virtual key, p2 packs the repeat count (low) and the held QV_MK_ modifiers (high)
    QV_WM_KEYUP,             // p1 virtual key, p2 as for QV_WM_KEYDOWN
    QV_WM_CHAR,              // p1 the bytes of one character (UTF-8, lowest byte first)
    QV_WM_IME_CHAR,          // as QV_WM_CHAR, from an input method
    QV_WM_SYSCOLORCHANGE,
    QV_WM_SETCURSOR,         // the pointer is over the window: p1 the window, p2 the mouse message
    QV_WM_NOTIFY,            // p1 control id, p2 points to a qvWinNotify
    QV_WM_HELP,              // p1 context type (window or menu), p2 the handle or item id
    QV_WM_COMMAND,           // p1 packs control id and notification code, p2 the control
    QV_WM_TIMER,
    QV_WM_HSCROLL,           // p1 scroll action (QV_SB_), p2 the scroll bar or track bar
    QV_WM_VSCROLL,
    QV_WM_MENUSELECT,        // p1 item id, p2 the menu
    QV_WM_CTLCOLORSTATIC,
    QV_WM_MOUSEMOVE,         // p1 QV_MK_ flags, p2 packs client x and y
    QV_WM_LBUTTONDOWN,
    QV_WM_LBUTTONUP,
    QV_WM_RBUTTONDOWN,
    QV_WM_RBUTTONUP,
    QV_WM_MBUTTONDOWN,
    QV_WM_MBUTTONUP,
    QV_WM_MOUSEWHEEL,        // p1 packs QV_MK_ flags and the signed distance (120 a notch)
    QV_WM_MOUSEHWHEEL,
    QV_WM_DROPFILES,         // p2 points to a qvWinDrop owned by the layer
    QV_WM_COPYDATA,          // p2 points to a qvWinCopyData
    QV_WM_CUT,
    QV_WM_COPY,
    QV_WM_PASTE,
    QV_WM_CLEAR,
    QV_WM_UNDO,
    QV_WM_TASKTRAY,          // the tray icon of a frame: p2 the button message
    QV_BM_CLICK,             // press a button as if clicked
    QV_WM_LAST_SYSTEM,
    QV_WM_USER = 0x0400,     // user messages: QV_WM_USER to QV_WM_USER_LAST
    QV_WM_USER_LAST = 0x7FFF,
};

// Notification codes carried by QV_WM_COMMAND, with their usual values.
enum {
    QV_BN_CLICKED = 0,
    QV_IDOK = 1,
    QV_IDCANCEL = 2,
    QV_IDHELP = 9,
    QV_LBN_SELCHANGE = 1,
    QV_LBN_DBLCLK = 2,
    QV_CBN_SELCHANGE = 1,
    QV_CBN_EDITCHANGE = 5,
    QV_EN_SETFOCUS = 0x100,
    QV_EN_KILLFOCUS = 0x200,
    QV_EN_CHANGE = 0x300,
    QV_EN_UPDATE = 0x400,
};

// Notification codes carried by QV_WM_NOTIFY.
enum {
    QV_NM_CUSTOMDRAW = -12,
    QV_TCN_SELCHANGE = -551,
    QV_TTN_GETDISPINFO = -520,
};

// Pointer button and key state flags.
enum {
    QV_MK_LBUTTON = 0x01,
    QV_MK_RBUTTON = 0x02,
    QV_MK_SHIFT = 0x04,
    QV_MK_CONTROL = 0x08,
    QV_MK_MBUTTON = 0x10,
    QV_MK_ALT = 0x20,
};

// Scroll actions of QV_WM_HSCROLL and QV_WM_VSCROLL.
enum {
    QV_SB_LINEUP = 0,
    QV_SB_LINEDOWN = 1,
    QV_SB_PAGEUP = 2,
    QV_SB_PAGEDOWN = 3,
    QV_SB_THUMBPOSITION = 4,
    QV_SB_THUMBTRACK = 5,
    QV_SB_TOP = 6,
    QV_SB_BOTTOM = 7,
    QV_SB_ENDSCROLL = 8,
};

// Help context types of QV_WM_HELP.
enum {
    QV_HELPINFO_WINDOW = 1,
    QV_HELPINFO_MENUITEM = 2,
};

// Virtual keys, with their usual values.
enum {
    QV_VK_CANCEL = 0x03,
    QV_VK_BACK = 0x08,
    QV_VK_TAB = 0x09,
    QV_VK_CLEAR = 0x0C,
    QV_VK_RETURN = 0x0D,
    QV_VK_SHIFT = 0x10,
    QV_VK_CONTROL = 0x11,
    QV_VK_MENU = 0x12,
    QV_VK_PAUSE = 0x13,
    QV_VK_CAPITAL = 0x14,
    QV_VK_ESCAPE = 0x1B,
    QV_VK_SPACE = 0x20,
    QV_VK_PRIOR = 0x21,
    QV_VK_NEXT = 0x22,
    QV_VK_END = 0x23,
    QV_VK_HOME = 0x24,
    QV_VK_LEFT = 0x25,
    QV_VK_UP = 0x26,
    QV_VK_RIGHT = 0x27,
    QV_VK_DOWN = 0x28,
    QV_VK_SELECT = 0x29,
    QV_VK_PRINT = 0x2A,
    QV_VK_EXECUTE = 0x2B,
    QV_VK_SNAPSHOT = 0x2C,
    QV_VK_INSERT = 0x2D,
    QV_VK_DELETE = 0x2E,
    QV_VK_HELP = 0x2F,
    QV_VK_0 = 0x30, // '0'..'9' and 'A'..'Z' are their own codes
    QV_VK_A = 0x41,
    QV_VK_APPS = 0x5D,
    QV_VK_NUMPAD0 = 0x60,
    QV_VK_MULTIPLY = 0x6A,
    QV_VK_ADD = 0x6B,
    QV_VK_SEPARATOR = 0x6C,
    QV_VK_SUBTRACT = 0x6D,
    QV_VK_DECIMAL = 0x6E,
    QV_VK_DIVIDE = 0x6F,
    QV_VK_F1 = 0x70, // to QV_VK_F24 = 0x87
    QV_VK_F24 = 0x87,
    QV_VK_NUMLOCK = 0x90,
    QV_VK_SCROLL = 0x91,
    QV_VK_OEM_MINUS = 0xBD,
    QV_VK_OEM_PERIOD = 0xBE,
};

// Dropped file names: count paths, each a file-system path as bytes.
typedef struct {
    int count;
    const char *const *paths;
} qvWinDrop;

// Data handed over between programs (the single-instance channel).
typedef struct {
    intptr_t id;
    int size;
    const void *data;
} qvWinCopyData;

// The header of a QV_WM_NOTIFY message.
typedef struct {
    qvWinHandle from;
    intptr_t id;
    int code;
    int stage; // custom drawing: 1 before painting, 2 after
} qvWinNotify;

// Packing of the message parameters. Every value keeps its full width: an
// id or a coordinate in one 32-bit half of a 64-bit word.
inline intptr_t qvWinPack(int low, int high)
{
    return static_cast<intptr_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                 static_cast<uint32_t>(low));
}
inline int qvWinLow(intptr_t word)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(word)));
}
inline int qvWinHigh(intptr_t word)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(word) >> 32));
}

// QV_WM_COMMAND's p1: the control id low, the notification code high.
inline intptr_t qvWinCommandParam(int id, int code)
{
    return qvWinPack(id, code);
}

// Pointer buttons and moves: the messages whose p2 packs a client position.
inline bool qvWinIsPointerMessage(unsigned message)
{
    return message >= QV_WM_MOUSEMOVE && message <= QV_WM_MBUTTONUP;
}

// length × numerator / denominator rounded to nearest, halves away from
// zero; -1 for a zero denominator.
int qvWinMulDiv(int length, int numerator, int denominator);

#endif
