#ifndef QV_PLATFORM_WINDOW_RECORD_BACKEND_H
#define QV_PLATFORM_WINDOW_RECORD_BACKEND_H

#include "platform/window/qvWinBackend.h"
#include "platform/window/windowTable.h"

namespace qv::window {

// A back end that keeps a record of each window in a window table: the
// answers that come from the records alone are given here, the same for
// every back end; a back end whose native side knows better overrides them.
template <class Record>
class RecordBackend : public qvWinBackendInterface {
public:
    // The record of a live window, or null; the back end's, valid until the
    // window is destroyed.
    Record *record(qvWinHandle handle) { return windows_.find(handle); }
    const Record *record(qvWinHandle handle) const { return windows_.find(handle); }

    // Hands a message to the process's window procedure at once (to the
    // default handling without one); 0 for a window that is not live.
    intptr_t send(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2)
    {
        Record *w = record(window);
        if (w == nullptr) return 0;
        heard(*w, kind, p1, p2);
        qvWinProcedure procedure = qvWinGetProcedure();
        if (procedure == nullptr) return defaultProcedure(window, kind, p1, p2);
        return procedure(window, kind, p1, p2);
    }

    // --- What a control tells its parent, in the messages of the layer ------
    // QV_WM_COMMAND with the control's id and a notification code.
    intptr_t notifyParent(const Record &control, int code)
    {
        return send(control.parent, QV_WM_COMMAND, qvWinCommandParam(static_cast<int>(control.id), code),
                    static_cast<intptr_t>(control.handle));
    }

    // A click of a bar's tool button: QV_WM_COMMAND with the button's id.
    void toolButtonClicked(const Record &bar, intptr_t id)
    {
        send(bar.parent, QV_WM_COMMAND, qvWinCommandParam(static_cast<int>(id), QV_BN_CLICKED),
             static_cast<intptr_t>(bar.handle));
    }

    // The tool tip the parent gives a bar's button: its text, or null for none.
    const char *askToolTip(const Record &bar, intptr_t id)
    {
        qvWinNotify header = {bar.handle, id, QV_TTN_GETDISPINFO, 0};
        return reinterpret_cast<const char *>(send(bar.parent, QV_WM_NOTIFY, id, reinterpret_cast<intptr_t>(&header)));
    }

    // A user's pick of a tab: QV_TCN_SELCHANGE.
    void tabPicked(const Record &strip)
    {
        qvWinNotify header = {strip.handle, strip.id, QV_TCN_SELCHANGE, 0};
        send(strip.parent, QV_WM_NOTIFY, strip.id, reinterpret_cast<intptr_t>(&header));
    }

    // A user's scroll action on a scroll or track bar, at the bar's position.
    void reportScroll(const Record &bar, int action)
    {
        const unsigned message = (bar.style & QV_WS_VERTICAL) != 0 ? QV_WM_VSCROLL : QV_WM_HSCROLL;
        send(bar.parent, message, qvWinPack(action, bar.scroll.position), static_cast<intptr_t>(bar.handle));
    }

    // --- Answers from the records ---------------------------------------------
    bool exists(qvWinHandle window) override { return record(window) != nullptr; }

    int kind(qvWinHandle window) override
    {
        const Record *w = record(window);
        return w == nullptr ? 0 : w->kind;
    }

    unsigned style(qvWinHandle window) override
    {
        const Record *w = record(window);
        return w == nullptr ? 0 : w->style;
    }

    qvWinHandle parent(qvWinHandle window) override
    {
        const Record *w = record(window);
        return w == nullptr ? 0 : w->parent;
    }

    bool windowRect(qvWinHandle window, qvWinRect *rect) override
    {
        const Record *w = record(window);
        if (w == nullptr) return false;
        *rect = w->rect();
        return true;
    }

    int getText(qvWinHandle window, char *buffer, int size) override
    {
        const Record *w = record(window);
        return w == nullptr ? 0 : copyText(w->text, buffer, size);
    }

    int rowCount(qvWinHandle list) override
    {
        const Record *w = record(list);
        return w != nullptr && hasRows(w->kind) ? static_cast<int>(w->rows.size()) : 0;
    }

    int rowText(qvWinHandle list, int index, char *buffer, int size) override
    {
        const Record *w = record(list);
        if (w == nullptr || !hasRows(w->kind) || index < 0 || index >= static_cast<int>(w->rows.size())) return -1;
        return copyText(w->rows[static_cast<size_t>(index)], buffer, size);
    }

    bool scrollInfo(qvWinHandle bar, qvWinScrollInfo *info) override
    {
        const Record *w = record(bar);
        if (w == nullptr || !isSlider(w->kind) || info == nullptr) return false;
        *info = w->scroll;
        return true;
    }

protected:
    // Sees each message that send() hands on, before the procedure does.
    virtual void heard(Record &, unsigned, intptr_t, intptr_t) {}

    WindowTable<Record> windows_;
};

} // namespace qv::window

#endif
