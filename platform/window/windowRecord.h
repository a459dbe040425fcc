#ifndef QV_PLATFORM_WINDOW_RECORD_H
#define QV_PLATFORM_WINDOW_RECORD_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/qvWinBackend.h"

namespace qv::window {

// What every back end keeps of a window or control: the toolkit's own
// description of it, its place in the tree and the state the toolkit set
// that the back end answers from. A back end's record derives from it and
// adds only its native part; the window table (windowTable.h) keeps the
// records and their links.
struct WindowRecord {
    qvWinHandle handle = 0;
    int kind = 0;                            // qvWinKind
    qvWinHandle parent = 0;                  // 0 for a toplevel window
    std::vector<qvWinHandle> children;       // in creation order
    intptr_t id = 0;                         // control id: the component's id
    unsigned style = 0;                      // QV_WS_ bits
    int x = 0, y = 0, width = 0, height = 0; // the toolkit's rectangle
    std::string text;                        // in the process code page
    bool closable = true;                    // toplevels: false consumes a close request
    bool acceptDrops = false;                // toplevels: dropped files are delivered
    bool destroying = false;                 // told of its destruction, not yet forgotten
    bool checked = false;                    // buttons: the state as last set
    int progressMinimum = 0, progressMaximum = 100, progressPosition = 0, progressStep = 10;
    std::vector<int> statusEdges;            // status bars: right edges, -1 to the end
    std::vector<std::string> rows;           // lists and combos: the exact bytes of each row
    qvWinScrollInfo scroll{0, 100, 0, 0};    // scroll and track bars
    std::string valueText;                   // track bars: drawn over the bar
    int cursor = 0;                          // the QV_CURSOR_ shape set for the window

    // Takes the toolkit's description of a new window (all but the handle).
    void describe(const qvWinCreate &spec);
    void moveTo(int newX, int newY, int newWidth, int newHeight);
    // The rectangle in the parent's client area (the screen for toplevels).
    qvWinRect rect() const { return {x, y, x + width, y + height}; }
    void setStyleBit(unsigned bit, bool on);
    // A progress position as the bar shows it: within its range, whichever
    // way round the range is given.
    int progressInRange(int position) const;
    // A scroll or track bar's position as far as its thumb reaches: a scroll
    // bar's thumb covers a page, so it stops a page short of the maximum.
    int scrollInRange(int position) const;
    // Where a row inserted at index goes: the end for an index outside the
    // rows.
    int rowSlot(int index) const;
};

// The kinds that hold rows (lists and combos), and scroll and track bars.
bool hasRows(int kind);
bool isSlider(int kind);

// A text handed out as the interface's getters do: at most size - 1 bytes
// and a terminator into the caller's buffer (none for a null buffer or a
// size below 1); answers the text's whole length.
int copyText(const std::string &text, char *buffer, int size);

} // namespace qv::window

#endif
