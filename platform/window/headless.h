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

// The headless back end: windows and controls that live in memory, with no
// display. Every move, style, text, state and message is recorded, so tests
// can read what a window system would have been told. The desktop size and
// resolution are settings; input comes from the driver (headlessDriver.h).
namespace qv::window {

struct HeadlessMove {
    int x, y, width, height;
};

struct HeadlessWindow {
    qvWinHandle handle = 0;
    int kind = 0;
    qvWinHandle parent = 0;
    intptr_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    std::string toolTip;
    std::string icon;
    unsigned style = 0;
    bool visible = false;
    bool enabled = true;
    bool checked = false;
    int progressMinimum = 0, progressMaximum = 100, progressPosition = 0, progressStep = 10;
    int frameType = 0;
    bool resizable = true, iconifiable = true, helpButton = false, topMost = false, closable = true;
    qvWinHandle embedIn = 0;
    bool acceptDrops = false;
    bool trayShown = false;
    std::string trayIcon, trayTip;
    int invalidations = 0;
    int showCount = 0;   // times shown from hidden
    bool destroying = false;
    qvWinScrollInfo canvasScroll[2] = {};  // a canvas's horizontal and vertical bar
    int presents = 0;                      // off-screen images shown
    void *presented = nullptr;             // the last one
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

struct HeadlessHelpRequest {
    std::string path;
    std::string topic;
};

class HeadlessBackend : public qvWinBackendInterface {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // --- Settings and scripts (the test's side) --------------------------
    void setDpi(int x, int y);
    void setWorkArea(int width, int height);
    // The test's pointer position; the back end's own setCursor (a
    // window's cursor shape) stays visible beside it.
    using qvWinBackendInterface::setCursor;
    void setCursor(int x, int y);
    // Answers for the next modal message boxes, in order.
    void scriptAnswer(int answer);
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
    // Destroys every window (with its messages) and clears records, scripts
    // and the queue; the settings return to 96 dpi and 1024 × 768.
    void reset();

    // --- Records -----------------------------------------------------------
    const HeadlessWindow *window(qvWinHandle handle) const;
    HeadlessWindow *window(qvWinHandle handle);
    // The control with this id among the children of parent (0: any window).
    qvWinHandle findById(qvWinHandle parent, intptr_t id) const;
    std::vector<qvWinHandle> toplevels() const;
    std::vector<qvWinHandle> children(qvWinHandle parent) const;
    const std::vector<HeadlessMessageBox> &messageBoxes() const { return messageBoxes_; }
    const std::vector<HeadlessHelpRequest> &helpRequests() const { return helpRequests_; }
    size_t queued() { return queue_.size(); }
    // Whether input can reach a window: it and its ancestors are visible and
    // enabled.
    bool reachable(qvWinHandle handle) const;
    // Presses a button as the window system would on a click: a check box
    // or toggle button changes its state, and the parent hears
    // QV_WM_COMMAND at once.
    void clickNow(qvWinHandle button);

    // --- The interface ----------------------------------------------------
    const char *name() const override { return "headless"; }
    bool start() override { return true; }
    void dpi(int *x, int *y) override;
    void workArea(qvWinRect *area) override;
    void cursorPosition(qvWinPoint *point) override;
    bool post(const qvWinMessage &message) override;
    void wake() override;
    bool getMessage(qvWinMessage *message) override;
    bool peekMessage() override;
    intptr_t dispatch(const qvWinMessage &message) override;
    intptr_t defaultProcedure(qvWinHandle window, unsigned message, intptr_t p1, intptr_t p2) override;
    qvWinHandle create(const qvWinCreate &spec) override;
    void destroy(qvWinHandle window) override;
    bool exists(qvWinHandle window) override;
    int kind(qvWinHandle window) override;
    unsigned style(qvWinHandle window) override;
    qvWinHandle parent(qvWinHandle window) override;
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

    // --- Canvases and system colours ----------------------------------------
    // Windows-like system colours until a test changes one; a change posts
    // QV_WM_SYSCOLORCHANGE to every toplevel.
    void setSystemColor(int which, unsigned long pixel);
    bool systemColor(int which, unsigned long *pixel) override;
    bool setCanvasScroll(qvWinHandle canvas, bool vertical, const qvWinScrollInfo &info) override;
    bool setCanvasScrollPosition(qvWinHandle canvas, bool vertical, int position) override;
    bool presentSurface(qvWinHandle canvas, void *surface) override;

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
    HeadlessWindow *live(qvWinHandle handle);
    intptr_t send(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2);
    void fail(const std::string &what);
    void collect(qvWinHandle handle, std::vector<qvWinHandle> &out) const;

    std::map<qvWinHandle, std::unique_ptr<HeadlessWindow>> windows_;
    qvWinHandle nextHandle_ = 1;
    MessageQueue queue_;
    int dpiX_ = 96, dpiY_ = 96;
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
    std::deque<std::unique_ptr<Drop>> drops_;
    std::map<int, unsigned long> systemColors_;
};

} // namespace qv::window

#endif
