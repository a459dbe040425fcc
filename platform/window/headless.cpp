/*
 * Implements the window backend in memory, so that a program can run from a script without a
 * display. Windows are records in windows_ found by handle; calls change a record and, in some
 * cases, send a message or notify the parent. getMessage serves queue_ first, then the actions in
 * idle_, and waits for other threads only when both are empty. A message box without a scripted
 * answer, or a wait that brings nothing, ends in fail, after which getMessage reports quit until
 * reset.
 */
#include "platform/window/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qv::window {

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::setDpi(int x, int y)
{
    dpiX_ = x;
    dpiY_ = y;
}

void HeadlessBackend::setWorkArea(int width, int height)
{
    workWidth_ = width;
    workHeight_ = height;
}

void HeadlessBackend::setCursor(int x, int y)
{
    cursor_ = {x, y};
}

void HeadlessBackend::scriptAnswer(int answer)
{
    // Answers are used first in, first out, one for each message box.
    answers_.push_back(answer);
}

void HeadlessBackend::whenIdle(std::function<void()> action)
{
    idle_.push_back(std::move(action));
}

void HeadlessBackend::setWaitLimit(long milliseconds)
{
    waitLimit_ = milliseconds;
}

void HeadlessBackend::setFailureHandler(std::function<void(const std::string &)> handler)
{
    failure_ = std::move(handler);
}

void HeadlessBackend::reset()
{
    // Goes through destroy, so the windows hear QV_WM_DESTROY before the state below is cleared.
    // toplevels returns a list of its own, which stays valid while windows disappear. The failure
    // handler and the wait limit carry over a reset.
    for (qvWinHandle handle : toplevels()) destroy(handle);
    windows_.clear();
    queue_.close();
    queue_.reopen();
    dpiX_ = dpiY_ = 96;
    displayName_.clear();
    workWidth_ = 1024;
    workHeight_ = 768;
    cursor_ = {0, 0};
    shownCursor_ = QV_CURSOR_ARROW;
    focus_ = capture_ = active_ = 0;
    answers_.clear();
    idle_.clear();
    failed_ = false;
    messageBoxes_.clear();
    helpRequests_.clear();
    dialogAnswers_.clear();
    dialogs_.clear();
    printRequests_.clear();
    pageSetupRequests_.clear();
    printer_ = defaultPrinter;
    printPath_.clear();
    drops_.clear();
    menus_.clear();
    popups_.clear();
    systemColors_.clear();
}

void HeadlessBackend::fail(const std::string &what)
{
    // Set before the handler runs, so that a message loop started inside the handler ends at once.
    failed_ = true;
    if (failure_) {
        failure_(what);
    } else {
        fprintf(stderr, "headless window layer: %s\n", what.c_str());
        abort();
    }
    // Reached only when a handler is set and returns. The toplevels are hidden directly in their
    // records, and the program gets no message about it.
    for (qvWinHandle handle : windows_.toplevels()) record(handle)->visible = false;
}

qvWinHandle HeadlessBackend::findById(qvWinHandle parent, intptr_t id) const
{
    const HeadlessWindow *found = windows_.first([parent, id](const HeadlessWindow &w) {
        // A parent of 0 searches windows under any parent.
        return w.id == id && (parent == 0 || w.parent == parent);
    });
    return found == nullptr ? 0 : found->handle;
}

std::vector<qvWinHandle> HeadlessBackend::toplevels() const
{
    return windows_.toplevels();
}

std::vector<qvWinHandle> HeadlessBackend::children(qvWinHandle parent) const
{
    const HeadlessWindow *w = parent != 0 ? record(parent) : nullptr;
    // Hands out a copy, so a caller may destroy children while walking through it.
    return w == nullptr ? std::vector<qvWinHandle>{} : w->children;
}

bool HeadlessBackend::reachable(qvWinHandle handle) const
{
    // One hidden or disabled window on the way up to the toplevel is enough for false. An unknown
    // handle never enters the loop and also gives false.
    for (const HeadlessWindow *w = window(handle); w != nullptr; w = window(w->parent)) {
        if (!w->visible || !w->enabled) return false;
        if (w->parent == 0) return true;
    }
    return false;
}

void HeadlessBackend::dpi(int *x, int *y)
{
    if (x != nullptr) *x = dpiX_;
    if (y != nullptr) *y = dpiY_;
}

void HeadlessBackend::workArea(qvWinRect *area)
{
    *area = {0, 0, workWidth_, workHeight_};
}

void HeadlessBackend::cursorPosition(qvWinPoint *point)
{
    *point = cursor_;
}

qvWinMessage HeadlessBackend::message(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2) const
{
    return {window, kind, p1, p2, qvWinTime(), cursor_};
}

bool HeadlessBackend::post(const qvWinMessage &message)
{
    return queue_.post(message);
}

void HeadlessBackend::wake()
{
    queue_.wake();
}

bool HeadlessBackend::getMessage(qvWinMessage *message)
{
    for (;;) {
        // Tested on every round, because an idle action or the fail below may have set it since
        // the last one.
        if (failed_) {
            *message = {0, QV_WM_QUIT, -1, 0, qvWinTime(), cursor_};
            return false;
        }
        // A limit of 0 takes what is queued already and does not wait.
        if (queue_.take(message, 0)) break;
        if (!idle_.empty()) {
            // Taken out of idle_ before it runs, since the action may add further ones or call
            // reset. Only one runs per round, so the messages it posts are handled before the next
            // action.
            std::function<void()> action = std::move(idle_.front());
            idle_.pop_front();
            action();
            continue;
        }
        // Nothing is left to run in this thread, so only another thread can still post. If that
        // brings nothing and the failure handler returns, the next round delivers the quit
        // message.
        if (queue_.take(message, waitLimit_)) break;
        fail("the message loop waits, and nothing is scripted and no thread posts");
    }
    // False for the quit message, which ends a loop that runs while getMessage is true.
    return message->message != QV_WM_QUIT;
}

bool HeadlessBackend::peekMessage()
{
    // Takes nothing out, and does not count waiting idle actions.
    return !queue_.empty();
}

intptr_t HeadlessBackend::dispatch(const qvWinMessage &message)
{
    const intptr_t result = send(message.window, message.message, message.p1, message.p2);
    // The message carries a bare pointer into a block that drops_ owns. The block is released once
    // the procedure has returned, so a procedure that needs the paths later must copy them. A
    // pointer that is not found in drops_ is left alone.
    if (message.message == QV_WM_DROPFILES) {
        auto *drop = reinterpret_cast<const qvWinDrop *>(message.p2);
        auto found = std::find_if(drops_.begin(), drops_.end(), [drop](const auto &d) { return &d->drop == drop; });
        if (found != drops_.end()) drops_.erase(found);
    }
    return result;
}

void HeadlessBackend::heard(HeadlessWindow &w, unsigned kind, intptr_t p1, intptr_t p2)
{
    // Appends to the window's own log, stamped with the current time and cursor position.
    w.messages.push_back(message(w.handle, kind, p1, p2));
}

intptr_t HeadlessBackend::defaultProcedure(qvWinHandle handle, unsigned kind, intptr_t p1, intptr_t)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return 0;
    // An edit gets the first look at its input; what it handles goes no further.
    if (editInput(*w, kind, p1)) return 0;
    switch (kind) {
    case QV_WM_CLOSE:
        // A window made unclosable ignores the request and stays.
        if (w->closable) destroy(handle);
        return 0;
    case QV_BM_CLICK:
        clickNow(handle);
        return 0;
    case QV_WM_SETCURSOR:
        // The window class's cursor.
        shownCursor_ = QV_CURSOR_ARROW;
        return 0;
    default:
        return 0;
    }
}

void HeadlessBackend::clickNow(qvWinHandle button)
{
    HeadlessWindow *w = record(button);
    if (w == nullptr || !w->enabled) return;
    // Flipped before the notification, so the parent already reads the new state. A radio button's
    // check is not changed here.
    if (w->kind == QV_WIN_CHECK_BOX || w->kind == QV_WIN_TOGGLE_BUTTON) w->checked = !w->checked;
    const bool clickable = w->kind == QV_WIN_PUSH_BUTTON || w->kind == QV_WIN_CHECK_BOX ||
                           w->kind == QV_WIN_RADIO_BUTTON || w->kind == QV_WIN_TOGGLE_BUTTON;
    if (!clickable || w->parent == 0) return;
    // The focus moves before the parent hears of the click, so its handler finds the button
    // focused.
    focus_ = button;
    notifyParent(*w, QV_BN_CLICKED);
}

qvWinHandle HeadlessBackend::create(const qvWinCreate &spec)
{
    // Only an existing parent or 0 is accepted; otherwise no window is made and the handle is 0.
    if (spec.parent != 0 && record(spec.parent) == nullptr) return 0;
    std::unique_ptr<HeadlessWindow> w = windows_.make(spec);
    w->visible = (spec.style & QV_WS_VISIBLE) != 0;
    w->enabled = (spec.style & QV_WS_DISABLED) == 0;
    w->frameType = spec.frameType;
    w->resizable = spec.resizable;
    w->iconifiable = spec.iconifiable;
    w->helpButton = spec.helpButton;
    w->topMost = spec.topMost;
    w->embedIn = spec.embedIn;
    // A window created visible counts as shown once, since show counts only changes from hidden to
    // visible.
    if (w->visible) w->showCount = 1;
    // Ownership moves into windows_, so w has to be filled in completely before this.
    return windows_.add(std::move(w)).handle;
}

void HeadlessBackend::destroy(qvWinHandle handle)
{
    const std::vector<qvWinHandle> tree = windows_.condemn(handle);
    // The window hears of its destruction before its children, as a window
    // system tells them; the procedure may destroy toolkit state meanwhile.
    for (qvWinHandle each : tree) send(each, QV_WM_DESTROY, 0, 0);
    // Records go only after the whole tree has heard, so a procedure can still look up the other
    // windows of the tree. Focus, capture and activation fall back to 0 where they named an erased
    // window.
    for (qvWinHandle each : tree) {
        windows_.erase(each);
        if (focus_ == each) focus_ = 0;
        if (capture_ == each) capture_ = 0;
        if (active_ == each) active_ = 0;
    }
}

bool HeadlessBackend::move(qvWinHandle handle, int x, int y, int width, int height, bool repaint)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    // Compared before moveTo overwrites the old size.
    const bool resized = w->width != width || w->height != height;
    w->moveTo(x, y, width, height);
    // Every call is logged, also one that changes nothing.
    w->moves.push_back({x, y, width, height});
    if (repaint) w->invalidations++;
    // Toplevels and canvases hear their new client size.
    if (resized && (w->kind == QV_WIN_TOPLEVEL || w->kind == QV_WIN_CANVAS))
        send(handle, QV_WM_SIZE, 0, qvWinPack(width, height));
    // The record is not used after the send, because the procedure may have destroyed the window
    // by then.
    return true;
}

bool HeadlessBackend::clientRect(qvWinHandle handle, qvWinRect *rect)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    *rect = {0, 0, w->width, w->height};
    return true;
}

bool HeadlessBackend::show(qvWinHandle handle, int command)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    const bool was = w->visible;
    // Any command but QV_SW_HIDE simply makes the window visible.
    w->visible = command != QV_SW_HIDE;
    if (w->visible && !was) w->showCount++;
    if (w->visible && w->parent == 0) {
        active_ = handle;
        // A toplevel shown from hidden hears its client size, as a window
        // system allocates a window it maps.
        if (!was) send(handle, QV_WM_SIZE, 0, qvWinPack(w->width, w->height));
    }
    // Tells whether the window was visible before, not whether the call worked; an unknown handle
    // also gives false.
    return was;
}

bool HeadlessBackend::isVisible(qvWinHandle handle)
{
    HeadlessWindow *w = record(handle);
    return w != nullptr && w->visible;
}

bool HeadlessBackend::enable(qvWinHandle handle, bool enabled)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    const bool wasDisabled = !w->enabled;
    w->enabled = enabled;
    // True when the window was disabled before, so enabling a disabled window gives true and
    // enabling it again gives false.
    return wasDisabled;
}

bool HeadlessBackend::isEnabled(qvWinHandle handle)
{
    HeadlessWindow *w = record(handle);
    return w != nullptr && w->enabled;
}

bool HeadlessBackend::setText(qvWinHandle handle, const char *text)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    // Null clears the text. The notification below follows even when the new text equals the old.
    w->text = text != nullptr ? text : "";
    // An edit reports every change of its text, the program's too.
    if (w->kind == QV_WIN_EDIT || w->kind == QV_WIN_MULTILINE_EDIT) notifyParent(*w, QV_EN_CHANGE);
    return true;
}

bool HeadlessBackend::setToolTip(qvWinHandle handle, const char *text)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    w->toolTip = text != nullptr ? text : "";
    return true;
}

void HeadlessBackend::invalidate(qvWinHandle handle)
{
    // Only counts the request; nothing is painted here.
    if (HeadlessWindow *w = record(handle)) w->invalidations++;
}

void HeadlessBackend::setFocus(qvWinHandle handle)
{
    const HeadlessWindow *w = record(handle);
    // A canvas takes the focus only when made focusable.
    if (w != nullptr && w->kind == QV_WIN_CANVAS && (w->style & QV_WS_FOCUSABLE) == 0) return;
    // 0 takes the focus away from all windows, while an unknown handle leaves it where it is.
    if (w != nullptr || handle == 0) focus_ = handle;
}

void HeadlessBackend::setForeground(qvWinHandle handle)
{
    if (record(handle) != nullptr) active_ = handle;
}

bool HeadlessBackend::setTopMost(qvWinHandle handle, bool topMost)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    w->topMost = topMost;
    return true;
}

bool HeadlessBackend::setClosable(qvWinHandle handle, bool closable)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    w->closable = closable;
    return true;
}

bool HeadlessBackend::setAcceptDrops(qvWinHandle handle, bool accept)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    w->acceptDrops = accept;
    return true;
}

bool HeadlessBackend::setIcon(qvWinHandle handle, const char *iconName)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    w->icon = iconName != nullptr ? iconName : "";
    return true;
}

bool HeadlessBackend::setTrayIcon(qvWinHandle handle, bool shown, const char *iconName, const char *tip)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    w->trayShown = shown;
    // Hiding the icon clears its name and tip, whatever was passed along.
    w->trayIcon = shown && iconName != nullptr ? iconName : "";
    w->trayTip = shown && tip != nullptr ? tip : "";
    return true;
}

bool HeadlessBackend::setCheck(qvWinHandle button, bool checked)
{
    HeadlessWindow *w = record(button);
    if (w == nullptr) return false;
    w->checked = checked;
    return true;
}

bool HeadlessBackend::getCheck(qvWinHandle button)
{
    HeadlessWindow *w = record(button);
    return w != nullptr && w->checked;
}

bool HeadlessBackend::setDefaultButton(qvWinHandle button, bool isDefault)
{
    HeadlessWindow *w = record(button);
    if (w == nullptr) return false;
    w->setStyleBit(QV_WS_DEFAULT_BUTTON, isDefault);
    return true;
}

bool HeadlessBackend::setProgressRange(qvWinHandle bar, int minimum, int maximum)
{
    HeadlessWindow *w = record(bar);
    if (w == nullptr) return false;
    // The stored position stays as it is; the new range applies from the next setProgressPosition
    // on.
    w->progressMinimum = minimum;
    w->progressMaximum = maximum;
    return true;
}

bool HeadlessBackend::setProgressPosition(qvWinHandle bar, int position)
{
    HeadlessWindow *w = record(bar);
    if (w == nullptr) return false;
    // A bar shows at most its range, as a native bar does.
    w->progressPosition = w->progressInRange(position);
    return true;
}

bool HeadlessBackend::setProgressStep(qvWinHandle bar, int step)
{
    HeadlessWindow *w = record(bar);
    if (w == nullptr) return false;
    w->progressStep = step;
    return true;
}

int HeadlessBackend::messageBox(qvWinHandle owner, const char *text, const char *title, unsigned type)
{
    HeadlessMessageBox box{owner, text != nullptr ? text : "", title != nullptr ? title : "", type, 0};
    if (answers_.empty()) {
        // Recorded before fail, so a failure handler can already see the box, with 0 as its
        // answer.
        messageBoxes_.push_back(box);
        fail("a message box \"" + box.title + "\" was shown with no answer scripted");
        // Reached only when the failure handler returns; the caller then sees a cancelled box.
        return QV_ANSWER_CANCEL;
    }
    box.answer = answers_.front();
    answers_.pop_front();
    messageBoxes_.push_back(box);
    return box.answer;
}

bool HeadlessBackend::openHelp(const char *path, const char *topic)
{
    helpRequests_.push_back({path != nullptr ? path : "", topic != nullptr ? topic : ""});
    return true;
}

const qvWinDrop *HeadlessBackend::keepDrop(const std::vector<std::string> &paths)
{
    auto drop = std::make_unique<Drop>();
    drop->paths = paths;
    // Points into the block's own copy of the paths, not the caller's strings, so the pointers
    // last as long as the block. The copy must not change once they are collected.
    for (const std::string &path : drop->paths) drop->pointers.push_back(path.c_str());
    drop->drop = {static_cast<int>(drop->pointers.size()), drop->pointers.data()};
    drops_.push_back(std::move(drop));
    // Each block has its own heap allocation, so this address holds while drops_ grows. It ends
    // when its drop message has been dispatched, or at reset.
    return &drops_.back()->drop;
}

} // namespace qv::window
