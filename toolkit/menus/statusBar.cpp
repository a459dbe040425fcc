/*
 * Builds a frame's status bar as a native control split into parts, and routes text to one of
 * them. Creation turns the configured part sizes into right edges, hands these to the window
 * backend and records the bar in the frame that holds it. qvSetStatusText later finds the bar
 * through that frame pointer, so any component inside the frame can be passed to it. The pointer
 * is dropped again when the bar is freed.
 */
#include <cstddef>
#include <vector>

#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/menus/qvToolBar.h"

// Status bars: a row of text parts along the bottom of a frame.

using qv::toolkit::backend;

namespace {

#define STATUS_FIELD(f) (offsetof(qvStatusBarRec, status) + offsetof(qvStatusBarPart, f))

const qvParamRec statusBarParams[] = {
    {"bUseLastItem", 5, STATUS_FIELD(bUseLastItem), "1"},
    {"PItemSizes", 5, STATUS_FIELD(PItemSizes), nullptr},
    {"iDefaultItemIndex", 5, STATUS_FIELD(iDefaultItemIndex), "0"},
    {"iHelpItemIndex", 5, STATUS_FIELD(iHelpItemIndex), "0"},
};

constexpr int maxSizedParts = 16;

// The right edges of the parts (-1: to the right end of the bar). Sizes
// are read while they are at least 1, at most 16 of them; a filler part
// follows when the bar asks for one or no size was read.
std::vector<int> partEdges(qvStatusBarPart &s)
{
    std::vector<int> edges;
    if (s.PItemSizes == nullptr) return {-1};
    int sum = 0;
    for (int i = 0; i < maxSizedParts && s.PItemSizes[i] >= 1; i++) {
        // The running sum is scaled, not each size, so rounding does not pile up. At a scale of 1,
        // sizes 100, 50, 0 give the edges 100 and 150, followed by -1 if a filler is wanted.
        sum += s.PItemSizes[i];
        edges.push_back(qvScaleByDPIX(sum));
    }
    if (s.bUseLastItem == 1 || edges.empty()) {
        edges.push_back(-1);
        s.bUseLastItem = 1;
    }
    return edges;
}

qvBool statusBarCreate(qvComponent c)
{
    const qvWinHandle hwnd = qvCreateNativeArch(c, QV_WIN_STATUS_BAR, 0, "");
    if (hwnd == 0) return 0;
    qvStatusBarPart &s = qvStatusBarOf(c);
    const std::vector<int> edges = partEdges(s);
    backend().setStatusParts(hwnd, edges.data(), static_cast<int>(edges.size()));
    s.num_parts = static_cast<int>(edges.size());
    qvComponent window = qvComponentOf(c).window;
    if (window != nullptr && qvIsFrame(window)) qvFrameOf(window).status_bar = c;
    return 1;
}

void statusBarPartFree(qvComponent c)
{
    qvComponent window = qvComponentOf(c).window;
    // Another bar may have taken the frame's slot since, so the pointer is cleared only while it
    // still names this one.
    if (window != nullptr && qvIsFrame(window) && qvFrameOf(window).status_bar == c) qvFrameOf(window).status_bar = nullptr;
}

} // namespace

qvPrimitiveSubclassRec qvStatusBarClassRecord = {
    {"StatusBar", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvStatusBarRec),
     static_cast<int>(sizeof statusBarParams / sizeof statusBarParams[0]), statusBarParams, nullptr, statusBarPartFree, 0,
     nullptr, nullptr, statusBarCreate, nullptr, nullptr, nullptr},
    qvInheritedComponentPart(0, 0, 0),
    {nullptr},
    {nullptr},
};

qvBool qvSetStatusText(qvComponent c, int index, const char *text)
{
    if (c == nullptr || !qvIsObjectCreated(c)) return 0;
    qvComponent frame = qvIsFrame(c) ? c : qvGetHoldingFrame(c);
    qvComponent bar = frame != nullptr ? qvFrameOf(frame).status_bar : nullptr;
    if (bar == nullptr || !qvIsObjectCreated(bar)) return 0;
    const qvStatusBarPart &s = qvStatusBarOf(bar);
    // -1 picks the default part and anything lower the help part. An index past the end falls on
    // the last part: 7 with three parts becomes 2. A configured index that is itself negative ends
    // in the return of 0 below.
    if (index == -1) {
        index = s.iDefaultItemIndex;
    } else if (index < -1) {
        index = s.iHelpItemIndex;
    }
    if (index >= s.num_parts) index = s.num_parts - 1;
    if (index < 0) return 0;
    backend().setStatusText(qvPrimitiveOf(bar).hwnd, index, text != nullptr ? text : "");
    return 1;
}

qvBool qvSetStatusHelpText(qvComponent c, const char *text)
{
    return qvSetStatusText(c, -2, text);
}

qvBool qvIsStatusBar(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "StatusBar");
}
