#include <gtest/gtest.h>

#include "toolkit/controls/qvScroll.h"

namespace {

// Actions move the value by the increments (times a factor, rounded), or to
// the thumb position times the divisor; nothing is clamped here.
TEST(ScrollArithmetic, ActionsMoveTheValue)
{
    const struct {
        int action;
        int thumb;
        double factor;
        bool track;
        long expected;
        qvBool nothing;
    } cases[] = {
        {QV_SB_LINEUP, 0, 1.0, false, 47, 0},
        {QV_SB_LINEDOWN, 0, 1.0, false, 53, 0},
        {QV_SB_PAGEUP, 0, 1.0, false, 30, 0},
        {QV_SB_PAGEDOWN, 0, 1.0, false, 70, 0},
        {QV_SB_LINEDOWN, 0, 1.5, false, 55, 0}, // 4.5 rounds up
        {QV_SB_PAGEUP, 0, 0.5, false, 40, 0},
        {QV_SB_THUMBPOSITION, 9, 1.0, false, 90, 0},
        {QV_SB_THUMBPOSITION, 5, 1.0, false, 50, 1}, // unchanged
        {QV_SB_THUMBTRACK, 9, 1.0, false, 50, 1},    // tracking off
        {QV_SB_THUMBTRACK, 9, 1.0, true, 90, 0},
        {QV_SB_TOP, 0, 1.0, false, 50, 1},
        {QV_SB_ENDSCROLL, 0, 1.0, false, 50, 1},
        {QV_SB_PAGEDOWN, 0, 10.0, false, 250, 0},    // past any range: the caller clamps
    };
    for (const auto &c : cases) {
        long value = 50;
        const intptr_t request = qvWinPack(c.action, c.thumb);
        EXPECT_EQ(qvUpdateHScrollValueWin(&value, request, 0, 100, 10, 3, 20, 10, c.factor, c.track), c.nothing)
            << c.action << " " << c.factor;
        EXPECT_EQ(value, c.expected) << c.action << " " << c.factor;
        long vertical = 50;
        qvUpdateVScrollValueWin(&vertical, request, 0, 100, 10, 3, 20, 10, c.factor, c.track);
        EXPECT_EQ(vertical, c.expected);
    }
}

} // namespace
