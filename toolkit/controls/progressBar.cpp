/*
 * Implements the progress bar class: a value with its range and step, kept in the component and
 * mirrored in a native bar. progressCreate sends all of them once, progressSetParams sends those
 * that differ from the saved copy, and qvSetProgressBarValue moves the position alone. The
 * component's iValue is what qvGetProgressBarValue reports; the native bar is not asked.
 */
#include <algorithm>
#include <cstddef>

#include "toolkit/core/componentInternal.h"
#include "toolkit/qvButton.h"

// Progress bars: a value within a range, shown by a native bar.

namespace {

#define PROGRESS_FIELD(f) (offsetof(qvProgressBarRec, progress) + offsetof(qvProgressBarPart, f))

const qvParamRec progressParams[] = {
    {"iValue", 7, PROGRESS_FIELD(iValue), "0"},
    {"iMinimum", 7, PROGRESS_FIELD(iMinimum), "0"},
    {"iMaximum", 7, PROGRESS_FIELD(iMaximum), "100"},
    {"iIncrement", 7, PROGRESS_FIELD(iIncrement), "10"},
    {"bSegmentedProgressBar", 5, PROGRESS_FIELD(bSegmentedProgressBar), "0"},
};

void progressPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    p.bSpacingOn = 1;
    // Runs before any parameters of the caller matter for layout: margins and spacing all start at
    // the same 7.
    p.iMarginWidth = p.iMarginHeight = p.iSpacing = 7;
}

// With a range of 0 to 100, 150 gives 100 and -5 gives 0. The lower bound is applied last, so if
// the minimum lies above the maximum the minimum wins: a range of 50 to 10 turns 30 into 50.
int clampToRange(const qvProgressBarPart &bar, int value)
{
    return std::max(bar.iMinimum, std::min(bar.iMaximum, value));
}

qvBool progressCreate(qvComponent c)
{
    qvProgressBarPart &bar = qvProgressBarOf(c);
    const unsigned style = bar.bSegmentedProgressBar == 1 ? static_cast<unsigned>(QV_WS_SEGMENTED) : 0u;
    const qvWinHandle hwnd =
        qv::toolkit::createControl(c, QV_WIN_PROGRESS_BAR, style, c->object.name != nullptr ? c->object.name : "");
    if (hwnd == 0) return 0;
    qvWinBackendInterface &b = qv::toolkit::backend();
    // The clamped value is written back, so the record and the bar start out equal even if the
    // parameter lay outside the range.
    bar.iValue = clampToRange(bar, bar.iValue);
    // The range goes first, so that the position is placed within the bounds it was clamped to.
    b.setProgressRange(hwnd, bar.iMinimum, bar.iMaximum);
    b.setProgressPosition(hwnd, bar.iValue);
    b.setProgressStep(hwnd, bar.iIncrement);
    return 1;
}

qvBool progressSetParams(qvComponent c)
{
    const auto *old = static_cast<const qvProgressBarRec *>(c->object.saved_copy);
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    // With no saved copy or no native bar there is nothing to update; progressCreate sends the
    // current fields when the bar is made.
    if (old == nullptr || hwnd == 0) return 1;
    const qvProgressBarPart &bar = qvProgressBarOf(c);
    qvWinBackendInterface &b = qv::toolkit::backend();
    // Either bound changing sends both, as the back end takes the range as a pair. It is sent
    // ahead of the position, in the same order as at creation.
    if (bar.iMinimum != old->progress.iMinimum || bar.iMaximum != old->progress.iMaximum)
        b.setProgressRange(hwnd, bar.iMinimum, bar.iMaximum);
    if (bar.iValue != old->progress.iValue) b.setProgressPosition(hwnd, bar.iValue);
    if (bar.iIncrement != old->progress.iIncrement) b.setProgressStep(hwnd, bar.iIncrement);
    return 1;
}

qvComponent resolve(qvComponent c)
{
    return qv::toolkit::resolveTarget(c, [](qvComponent k) { return qvIsComponentType(k, "ProgressBar") != 0; });
}

} // namespace

qvPrimitiveSubclassRec qvProgressBarClassRecord = {
    {"ProgressBar", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvProgressBarRec),
     static_cast<int>(sizeof progressParams / sizeof progressParams[0]), progressParams, progressPartInit, nullptr, 0,
     nullptr, nullptr, progressCreate, nullptr, progressSetParams, nullptr},
    qvInheritedComponentPart(1, 0, 0),
    {nullptr},
    {nullptr},
};

// Answers 0 only when c leads to no progress bar. A null value pointer is accepted, which lets the
// call serve as a plain test.
qvBool qvGetProgressBarValue(qvComponent c, int *value)
{
    qvComponent bar = resolve(c);
    if (bar == nullptr) return 0;
    if (value != nullptr) *value = qvProgressBarOf(bar).iValue;
    return 1;
}

// The value is clamped to the bar's present range, so a later read may differ from what was passed
// in: 150 on a bar of 0 to 100 is stored as 100.
qvBool qvSetProgressBarValue(qvComponent c, int value)
{
    qvComponent bar = resolve(c);
    if (bar == nullptr) return 0;
    qvProgressBarPart &p = qvProgressBarOf(bar);
    p.iValue = clampToRange(p, value);
    // Before creation only the field changes; progressCreate then passes it on.
    if (qvPrimitiveOf(bar).hwnd != 0) qv::toolkit::backend().setProgressPosition(qvPrimitiveOf(bar).hwnd, p.iValue);
    return 1;
}
