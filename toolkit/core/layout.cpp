/*
 * Computes the place and size of a component's children and then applies them.
 * qvAdjustComponentSize runs getOptimumSize, which fills the position and current size fields, and
 * then setComponentsSize, which hands those sizes to the components from parent to child. For each
 * component optimum picks sequential or stacked placement, and both call it again for children, so
 * one call covers a subtree along one axis. The parent's current size is an input for its
 * children, so the passes are repeated. A negative previous size marks a component without an
 * earlier layout, where required sizes may still enlarge it.
 */
#include <algorithm>

#include "toolkit/core/componentInternal.h"
#include "toolkit/core/layout.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"

// Layout: each component's position and size along one axis from the
// parent's orientation, fixed sizes, percentages, required sizes, margins
// and spacing. Heights and widths run the same steps over their own fields.

namespace {

using qv::toolkit::takesPartInLayout;

// Member pointers that let the same steps serve both axes; heights is tested only where the axes
// differ, as for tool bars. sequentialOrientation is the eOrientation value that puts children one
// after another on this axis. A parent with orientation 1 thus adds up its children's heights but
// takes the largest of their widths.
struct Axis {
    int qvComponentPart::*pos;
    int qvComponentPart::*cur;
    int qvComponentPart::*prev;
    int qvComponentPart::*req;
    int qvComponentPart::*pct;
    int qvComponentPart::*size;
    int qvComponentPart::*margin;
    int qvComponentPart::*startOffset;
    long sequentialOrientation;
    bool heights;
};

const Axis heightAxis = {&qvComponentPart::y, &qvComponentPart::current_height, &qvComponentPart::prev_height,
                         &qvComponentPart::require_height, &qvComponentPart::percentage_height, &qvComponentPart::iHeight,
                         &qvComponentPart::iMarginHeight, &qvComponentPart::top_offset, 1, true};
const Axis widthAxis = {&qvComponentPart::x, &qvComponentPart::current_width, &qvComponentPart::prev_width,
                        &qvComponentPart::require_width, &qvComponentPart::percentage_width, &qvComponentPart::iWidth,
                        &qvComponentPart::iMarginWidth, &qvComponentPart::left_offset, 0, false};

int optimum(qvComponent c, const Axis &axis);

bool isToolBar(qvComponent c)
{
    return qvIsComponentType(c, "ToolBar");
}

bool isCanvas(qvComponent c)
{
    return qvIsComponentType(c, "Canvas");
}

// A child whose own size comes from its children.
bool laysOutChildren(qvComponent c)
{
    return qv::toolkit::isContainerClass(c) && !isCanvas(c);
}

// Only a child with spacing on can get the parent's margin. A plain Container (no border, spacing
// on, not directly in a TabBox) adds none, so the margins of nested containers do not add up.
bool marginRequired(qvComponent parent, qvComponent c)
{
    if (qvComponentOf(c).bSpacingOn != 1) return false;
    if (isCanvas(parent)) {
        // The canvas's border setting, asked through its parameters.
        int border = 0;
        return qvGetParams(parent, "bBorderOn", &border, nullptr) == 1 && border == 1;
    }
    if (qvIsComponentType(parent, "Container")) {
        qvComponent grand = qvComponentOf(parent).parent;
        const bool plain = grand != nullptr && !qvIsComponentType(grand, "TabBox") &&
                           qvContainerOf(parent).bBorderOn != 1 && qvComponentOf(parent).bSpacingOn == 1;
        return !plain;
    }
    return qvComponentOf(parent).bSpacingOn == 0 || qv::toolkit::isWindowClass(parent);
}

// Margin and start offset are not added together: margin 10 with offset 4 gives 10, with offset 15
// gives 15.
int startSpace(qvComponent parent, qvComponent c, const Axis &axis)
{
    const int offset = qvComponentOf(c).*axis.startOffset;
    if (marginRequired(parent, c)) return std::max(qvComponentOf(parent).*axis.margin, offset);
    return offset > 0 ? offset : 0;
}

// The space kept after c: the margin, as far as it exceeds the pixels c's
// negative size leaves free already.
int endSpace(qvComponent parent, qvComponent c, const Axis &axis)
{
    const int end = marginRequired(parent, c) ? std::max(qvComponentOf(parent).*axis.margin, 0) : 0;
    const int free = -(qvComponentOf(c).*axis.size);
    // With margin 10, size -4 leaves 4 pixels free and 6 are added; size -15 adds nothing. A fixed
    // size makes free negative, so the whole margin counts.
    if (free < end) return end - std::max(free, 0);
    return 0;
}

// pct percent of whole, rounded down.
int percentOf(int whole, int pct)
{
    // The product is taken in 64 bits so that it cannot overflow. Negative values need their own
    // branch because division truncates toward zero: 50 percent of -1 gives -1 here, not 0.
    const long long product = static_cast<long long>(whole) * pct;
    return static_cast<int>(product >= 0 ? product / 100 : -((-product + 99) / 100));
}

// A size below 1 means the rest of the parent, less that many pixels. A percentage counts only
// together with a nonzero required size: size 200, percentage 50 and required size 0 stays fixed
// at 200.
bool stretches(qvComponent c, const Axis &axis)
{
    const qvComponentPart &p = qvComponentOf(c);
    return p.*axis.size < 1 || (p.*axis.pct > 0 && p.*axis.req != 0);
}

bool windowPreviousUnknown(qvComponent c, const Axis &axis)
{
    qvComponent window = qvComponentOf(c).window;
    return window == nullptr || qvComponentOf(window).*axis.prev < 0;
}

qvComponent nextTakingPart(qvComponent c)
{
    for (qvComponent k = qvComponentOf(c).next; k != nullptr; k = qvComponentOf(k).next) {
        if (takesPartInLayout(k)) return k;
    }
    return nullptr;
}

// The required size is a lower bound only until the component or its window has a previous size;
// after that the plain size is returned, which may be zero or negative.
int leafSize(qvComponent c, const Axis &axis)
{
    const qvComponentPart &p = qvComponentOf(c);
    const int size = p.*axis.size;
    const int req = p.*axis.req;
    if (p.*axis.prev < 0 && req != 0 && windowPreviousUnknown(c, axis)) return std::max(size, req);
    return size;
}

// Places children one after another and returns the extent they need. y is where the next child
// starts, total the end of what is placed so far, and reference the full parent extent, known once
// a plain stretching child has been sized.
int sequential(qvComponent parent, const Axis &axis)
{
    qvComponentPart &pp = qvComponentOf(parent);
    int y = 0, total = 0, reference = -1;
    qvComponent previous = nullptr;
    bool started = false;
    const bool parentFirstLayout =
        pp.*axis.prev < 0 && (pp.parent == nullptr || qvComponentOf(pp.parent).*axis.prev < 0);
    qvComponent c = pp.first_child;
    while (c != nullptr && !takesPartInLayout(c)) c = qvComponentOf(c).next;
    qvComponent last = nullptr;
    for (; c != nullptr; c = nextTakingPart(c)) {
        qvComponentPart &cp = qvComponentOf(c);
        // A tool bar spans the parent's whole width and takes no room in the row, so y and started
        // stay as they are.
        if (!axis.heights && isToolBar(c)) {
            cp.x = 0;
            cp.current_width = pp.current_width;
            optimum(c, axis);
            continue;
        }
        // The leading border and margin go before the first child that is not a tool bar. On the
        // height axis a tool bar ahead of it therefore sits at 0, against the edge.
        if (!started && !isToolBar(c)) {
            y += pp.border + startSpace(parent, c, axis);
            total = y;
            started = true;
        }
        cp.*axis.pos = y;
        const int size = cp.*axis.size;
        const int pct = cp.*axis.pct;
        const int req = cp.*axis.req;
        if (!stretches(c, axis)) {
            int h = size;
            if (laysOutChildren(c)) h = std::max(h, optimum(c, axis));
            cp.*axis.cur = h;
            total = y + h;
        } else {
            const bool plain = pct < 1 || req == 0;
            const int base = reference < 1 ? pp.*axis.cur : reference;
            // A plain child takes what is left: base 100, y 30 and size -10 give 60. A percentage
            // is taken of the whole base, and the first child also pays for the leading space: 50
            // percent of 200 with y 10 gives 90.
            int h = plain ? base - y + size : percentOf(base, pct) - (previous == nullptr ? y : 0);
            int subtracted = 0;
            if (cp.bSpacingOn == 1) {
                qvComponent following = nextTakingPart(c);
                // Each gap is shared by the two neighbours, half each, so that percentages adding
                // up to 100 still leave room for the spacing.
                if (previous != nullptr && qvComponentOf(previous).bSpacingOn == 1) subtracted += pp.iSpacing / 2;
                if (following != nullptr && qvComponentOf(following).bSpacingOn == 1) subtracted += pp.iSpacing / 2;
            }
            subtracted += pp.border;
            if (nextTakingPart(c) == nullptr) subtracted += endSpace(parent, c, axis);
            h -= subtracted;
            // On a first layout the parent's size is not settled, so the child may grow to its
            // required size and to what its children need. Otherwise h stands and the children are
            // laid out within it.
            if (reference < 1 && parentFirstLayout) {
                if (req != 0 && windowPreviousUnknown(c, axis)) h = std::max(h, req);
                cp.*axis.cur = h;
                if (laysOutChildren(c)) cp.*axis.cur = std::max(h, optimum(c, axis));
            } else {
                cp.*axis.cur = h;
                if (laysOutChildren(c)) optimum(c, axis);
            }
            total += cp.*axis.cur;
            // Undoes the deductions to get back the parent's extent: in the example above total is
            // 90 and size -10, so reference becomes 100. Later stretching children are measured
            // against it.
            if (plain) reference = subtracted - size + total;
        }
        y = total;
        previous = c;
        last = c;
        qvComponent following = nextTakingPart(c);
        if (following != nullptr && started) {
            const int offset = qvComponentOf(following).*axis.startOffset;
            // Without spacing on either side only the next child's own offset separates the two;
            // otherwise the larger of spacing and offset does.
            if (cp.bSpacingOn != 1 && qvComponentOf(following).bSpacingOn != 1)
                y += offset > 0 ? offset : 0;
            else
                y += std::max(pp.iSpacing, offset);
            total = y;
        }
    }
    if (last != nullptr) y += endSpace(parent, last, axis);
    total = y + pp.border;
    // A plain stretching child fills the parent, so its reference is the answer; without one the
    // sum of the children is.
    return reference >= 0 ? reference : total;
}

// Gives all children the same starting edge, apart from their own margin and offset, and returns
// the farthest end among them, or 0 if none takes part.
int stacked(qvComponent parent, const Axis &axis)
{
    qvComponentPart &pp = qvComponentOf(parent);
    int start = 0;
    // The frame's tool bar is laid out first and its height moves the other children down; the
    // loop then skips tool bars on this axis.
    if (axis.heights && qvIsFrame(parent)) {
        qvComponent bar = qvFrameOf(parent).tool_bar;
        if (bar != nullptr && qvComponentOf(bar).bVisible == 1 && qv::toolkit::classPartOf(bar).layout_flag == 1) {
            optimum(bar, axis);
            start = qvComponentOf(bar).iHeight;
        }
    }
    const bool known = pp.*axis.prev >= 0 || (pp.parent != nullptr && qvComponentOf(pp.parent).*axis.prev >= 0);
    int result = 0;
    for (qvComponent c = pp.first_child; c != nullptr; c = qvComponentOf(c).next) {
        if (!takesPartInLayout(c) || (axis.heights && isToolBar(c))) continue;
        qvComponentPart &cp = qvComponentOf(c);
        cp.*axis.pos = start + startSpace(parent, c, axis) + pp.border;
        const int size = cp.*axis.size;
        const int pct = cp.*axis.pct;
        const int req = cp.*axis.req;
        if (stretches(c, axis)) {
            int h = (pct < 1 || req == 0) ? size - cp.*axis.pos + pp.*axis.cur : percentOf(pp.*axis.cur, pct);
            h -= pp.border + endSpace(parent, c, axis);
            // With a known parent size the child is cut to fit and never goes below 0. Otherwise
            // its needs may push it, and through result the parent, to a larger size.
            if (known) {
                cp.*axis.cur = std::max(h, 0);
                if (qv::toolkit::isContainerClass(c)) optimum(c, axis);
            } else {
                if (req != 0 && windowPreviousUnknown(c, axis)) h = std::max(h, req);
                if (laysOutChildren(c)) h = std::max(h, optimum(c, axis));
                cp.*axis.cur = h;
            }
        } else {
            cp.*axis.cur = size;
            if (qv::toolkit::isContainerClass(c)) optimum(c, axis);
        }
        result = std::max(result, cp.*axis.pos + cp.*axis.cur + endSpace(parent, c, axis) + pp.border);
    }
    return result;
}

int optimum(qvComponent parent, const Axis &axis)
{
    if (parent == nullptr || !takesPartInLayout(parent)) return 0;
    if (qvComponentOf(parent).first_child == nullptr) return leafSize(parent, axis);
    // A TabBox is stacked whatever its orientation, so its children share the same area.
    if (!qvIsComponentType(parent, "TabBox") && qvComponentOf(parent).eOrientation == axis.sequentialOrientation)
        return sequential(parent, axis);
    return stacked(parent, axis);
}

} // namespace

namespace qv::toolkit {

int getOptimumHeight(qvComponent c)
{
    return optimum(c, heightAxis);
}

int getOptimumWidth(qvComponent c)
{
    return optimum(c, widthAxis);
}

void getOptimumSize(qvComponent c)
{
    if (!takesPartInLayout(c)) return;
    qvComponentPart &p = qvComponentOf(c);
    if (p.current_width < 0 && p.current_height < 0) {
        // Each pass starts from the sizes the last one stored. Children first measured against a
        // negative parent size get its real extent in the next pass.
        for (int i = 0; i < 4; i++) {
            p.current_width = getOptimumWidth(c);
            p.current_height = getOptimumHeight(c);
        }
    } else {
        if (isWindowClass(c)) {
            // The old size must be saved before it is overwritten, since a previous size of 0 or
            // more ends the first-layout rules. The current size is then asked from the window; a
            // get_size that fails leaves -1.
            p.prev_width = p.current_width;
            p.prev_height = p.current_height;
            p.current_width = p.current_height = -1;
            p.client_width = p.client_height = -1;
            int w = -1, h = -1;
            if (isContainerClass(c)) {
                qvGetClientSize(c, &w, &h);
            } else if (qvGetSizeProc getSize = qvNearestComponentMethod(c, &qvComponentClassPart::get_size)) {
                if (!getSize(c, &w, &h)) w = h = -1;
            }
            p.current_width = w;
            p.current_height = h;
        }
        // The results are dropped on purpose: c keeps its size and only its descendants are placed
        // anew.
        for (int i = 0; i < 4; i++) {
            getOptimumWidth(c);
            getOptimumHeight(c);
        }
    }
    if (isWindowClass(c) && qvIsFrame(c)) {
        qvComponent bar = qvFrameOf(c).status_bar;
        if (bar != nullptr && qvComponentOf(bar).bVisible == 1) {
            qvComponentOf(bar).x = 0;
            // The status bar lies just below the laid-out height, so it takes no space from the
            // children.
            qvComponentOf(bar).y = p.current_height;
            qvComponentOf(bar).current_width = p.current_width;
            qvComponentOf(bar).current_height = qvScaleByDPIY(18);
        }
    }
}

void setComponentsSize(qvComponent c)
{
    if (c == nullptr || !qvIsObjectCreated(c)) return;
    qvComponentPart &p = qvComponentOf(c);
    // layout_busy stays set while the subtree is sized, so a nested call for the same component
    // ends here instead of recursing.
    if (!(takesPartInLayout(c) || qvIsComponentType(c, "StatusBar")) || p.layout_busy) return;
    p.layout_busy = 1;
    p.client_width = p.client_height = -1;
    // A frame with a previous size is the source of the layout, not its result, so it is not
    // resized; its children still are.
    const bool sizedFrame = qvIsFrame(c) && !(p.prev_width < 0 && p.prev_height < 0);
    const bool fullScreen = qvIsFrame(c) && qvFrameOf(c).eWindowType == 3;
    if (!sizedFrame && !fullScreen) qvSetComponentSize(c, p.current_width, p.current_height);
    if (qvIsComponentType(c, "TabBox")) {
        // A fixed TabBox size is replaced by the computed one and so becomes the input of the next
        // layout. Zero or negative sizes stay, which keeps the box stretching.
        if (p.iWidth > 0) p.iWidth = p.current_width;
        if (p.iHeight > 0) p.iHeight = p.current_height;
    }
    for (qvComponent child = p.first_child; child != nullptr; child = qvComponentOf(child).next)
        setComponentsSize(child);
    p.layout_busy = 0;
}

} // namespace qv::toolkit

// Returns 1 when the layout was run, even if no size changed, and 0 for a component that is null,
// not created or already being sized.
qvBool qvAdjustComponentSize(qvComponent c)
{
    if (c == nullptr || !qvIsObjectCreated(c) || qvComponentOf(c).layout_busy) return 0;
    qv::toolkit::getOptimumSize(c);
    qv::toolkit::setComponentsSize(c);
    return 1;
}
