#include <mutex>
#include <unordered_map>

#include "base/qvMemory.h"
#include "toolkit/core/callback.h"
#include "toolkit/core/componentInternal.h"

// User events: other threads hand work to the GUI thread. qvPostEvent runs on
// any thread and so never reads a component: it consults only the registry
// of post targets below, which the GUI thread keeps under a lock (entered
// when a handler is added, left before the component is freed). The message
// names its component by id, and the GUI thread drops an event whose
// component has gone meanwhile.

struct qvPostHandler {
    qvPostEventFunc func;
    qvPostHandler *prev;
    qvPostHandler *next;
};

namespace {

struct Target {
    long id;        // the Primitive whose handlers run
    long window_id; // its window
};

struct PostRegistry {
    std::mutex mutex;
    std::unordered_map<qvComponent, Target> targets;     // as named by callers
    std::unordered_map<long, qvWinHandle> window_handles; // window id -> native window
};

PostRegistry &posts()
{
    static PostRegistry instance;
    return instance;
}

qvComponent resolve(qvComponent c)
{
    if (c == nullptr) return nullptr;
    qvComponent target = qv::toolkit::isPrimitive(c) ? c : qvComponentOf(c).child_parent;
    return target != nullptr && qv::toolkit::isPrimitive(target) ? target : nullptr;
}

} // namespace

namespace qv::toolkit {

void noteWindowHandle(qvComponent window, qvWinHandle hwnd)
{
    PostRegistry &r = posts();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (hwnd != 0) r.window_handles[qvComponentOf(window).component_id] = hwnd;
    else r.window_handles.erase(qvComponentOf(window).component_id);
}

void forgetPostTarget(qvComponent c)
{
    PostRegistry &r = posts();
    const long id = qvComponentOf(c).component_id;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto it = r.targets.begin(); it != r.targets.end();) {
            if (it->first == c || it->second.id == id) it = r.targets.erase(it);
            else ++it;
        }
        r.window_handles.erase(id);
    }
    qvPrimitivePart &p = qvPrimitiveOf(c);
    for (qvPostHandler *h = p.post_handlers; h != nullptr;) {
        qvPostHandler *next = h->next;
        _xqvFree(h);
        h = next;
    }
    p.post_handlers = nullptr;
}

bool hasPostHandlers(qvComponent c)
{
    return isPrimitive(c) && qvPrimitiveOf(c).post_handlers != nullptr;
}

int runPostHandlers(qvComponent c, long event_id, void *data)
{
    int result = 1;
    const long id = qvComponentOf(c).component_id;
    for (qvPostHandler *h = qvPrimitiveOf(c).post_handlers; h != nullptr;) {
        qvPostHandler *next = h->next;
        if (h->func(c, event_id, data) == 0) result = 0;
        // A handler may destroy the component; the rest then have nothing to
        // run on.
        if (qvGetComponentOfId(id) != c) break;
        h = next;
    }
    return result;
}

} // namespace qv::toolkit

qvBool qvAddPostEventFunc(qvComponent c, qvPostEventFunc func)
{
    qvComponent target = resolve(c);
    if (target == nullptr || func == nullptr) return 0;
    qvPrimitivePart &p = qvPrimitiveOf(target);
    qvPostHandler *last = nullptr;
    for (qvPostHandler *h = p.post_handlers; h != nullptr; h = h->next) {
        if (h->func == func) return 0;
        last = h;
    }
    auto *handler = static_cast<qvPostHandler *>(xqvMalloc(static_cast<int>(sizeof(qvPostHandler))));
    *handler = {func, last, nullptr};
    if (last != nullptr) last->next = handler;
    else p.post_handlers = handler;
    PostRegistry &r = posts();
    qvComponent window = qvComponentOf(target).window;
    const Target entry = {qvComponentOf(target).component_id, window != nullptr ? qvComponentOf(window).component_id : -1};
    std::lock_guard<std::mutex> lock(r.mutex);
    r.targets[target] = entry;
    r.targets[c] = entry;
    return 1;
}

qvBool qvPostEvent(qvComponent c, long event_id, void *data)
{
    if (c == nullptr || event_id < 0x4000 || event_id - 0x4000 > QV_WM_USER_LAST - QV_WM_USER) return 0;
    qvWinBackendInterface *b = qvWinBackend();
    if (b == nullptr) return 0;
    PostRegistry &r = posts();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto target = r.targets.find(c);
    if (target == r.targets.end()) return 0;
    auto window = r.window_handles.find(target->second.window_id);
    if (window == r.window_handles.end() || window->second == 0) return 0;
    const qvWinMessage message = {window->second, static_cast<unsigned>(QV_WM_USER + (event_id - 0x4000)),
                                  static_cast<intptr_t>(target->second.id), reinterpret_cast<intptr_t>(data),
                                  qvWinTime(), {0, 0}};
    return b->post(message) ? 1 : 0;
}
