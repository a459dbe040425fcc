/*
 * Plays a user's scroll actions on track bars and scroll bars and compares the resulting values,
 * native scroll state and value texts. user() sends an action to the bar's native window and pumps
 * the loop; the bar then calls record(), which appends its new value to the shared list values.
 * Cases that count reports clear that list after creating the bar or between steps, while info()
 * and native() show what the bar passed to its window.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"

namespace {

std::vector<int> values;

// Asks the bar for its value, so the log holds what a program's callback would read at that
// moment.
void record(qvComponent c, void *)
{
    int value = 0;
    qvGetSliderValue(c, &value);
    values.push_back(value);
}

struct Sliders : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent column = nullptr;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        values.clear();
        frame = qvCreateFrame("frame", nullptr);
        column = qvCreateBox(frame, "column", 0, nullptr);
        qvPopupWindow(frame);
    }

    // Returns a copy of the state, so it has to be called again after each action.
    qvWinScrollInfo info(qvComponent c) { return native(c).scroll; }

    void user(qvComponent c, int action, int position = 0)
    {
        backend.scrollNow(qvGetWindowHandle(c), action, position);
        pump();
    }
};

// A native position is the value divided by the bar's divisor, and a thumb position is multiplied
// back. With a maximum of 100000 the divisor is 4: 99999 / 4 is cut to 24999, and thumb 25000
// reads back as 100000. With 65536 it is 2. The row from -100000 to 50 stays unscaled, so a large
// negative minimum alone brings in no divisor.
TEST_F(Sliders, LargeRangesMapThroughADivisor)
{
    const struct {
        int minimum, maximum, value;
        int position;     // native position of the value
        int thumb;        // a native position the user moves to
        int thumbValue;   // what it reads back as
    } cases[] = {
        {0, 100000, 99999, 24999, 25000, 100000},
        {0, 32767, 1234, 1234, 5, 5},
        {-100000, 50, -99999, -99999, -5, -5},
        {0, 65536, 65536, 32768, 100, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maximum);
        qvComponent bar = qvCreateTrackBar(column, "bar", "iMinimum", c.minimum, "iMaximum", c.maximum, "iValue", c.value,
                                           "FCallbackFunc", record, nullptr);
        EXPECT_EQ(info(bar).position, c.position);
        values.clear();
        user(bar, QV_SB_THUMBPOSITION, c.thumb);
        int value = 0;
        qvGetSliderValue(bar, &value);
        EXPECT_EQ(value, c.thumbValue);
        EXPECT_EQ(values.size(), 1u);
        qvDestroyComponent(bar, 0);
    }
}

TEST_F(Sliders, AScrollBarStopsAPageBeforeItsEnd)
{
    qvComponent bar = qvCreateScrollBar(column, "bar", "iMaximum", 100, "iPageSize", 10, "iIncrement", 5, "FCallbackFunc",
                                        record, nullptr);
    // The native page is the page size plus one. The last position a native bar reaches is maximum
    // - page + 1, here 100 - 11 + 1 = 90, which agrees with the limit of 100 - 10 put on the
    // value.
    EXPECT_EQ(info(bar).page, 11);
    EXPECT_EQ(info(bar).maximum, 100);
    qvSetSliderValue(bar, 95);
    int value = 0;
    qvGetSliderValue(bar, &value);
    EXPECT_EQ(value, 90);
    EXPECT_EQ(info(bar).position, 90);
    user(bar, QV_SB_LINEUP);
    user(bar, QV_SB_PAGEUP);
    // One line up gives 90 - 5 = 85. The page step is not iPageSize, which would give 75; it is
    // large enough to end at the minimum. Setting 95 from the program is not in the list, so
    // qvSetSliderValue() does not call the callback.
    EXPECT_EQ(values, (std::vector<int>{85, 0}));
    user(bar, QV_SB_BOTTOM); // nothing for a scroll bar
    EXPECT_EQ(values.size(), 2u);
}

TEST_F(Sliders, AReversedTrackBarRunsFromTheFarEnd)
{
    qvComponent bar = qvCreateTrackBar(column, "bar", "bReversed", 1, "iValue", 30, "iIncrement", 5, "FCallbackFunc", record,
                                       nullptr);
    // The native position is mirrored within the range 0 to 100: 100 - 30 = 70.
    EXPECT_EQ(info(bar).position, 70);
    // The steps build on one another: 30 goes to 25, a page of 10 takes that to 35, then come the
    // two ends, and thumb position 40 reads as 100 - 40 = 60.
    const struct {
        int action;
        int position;
        int expected;
    } steps[] = {
        {QV_SB_LINEDOWN, 0, 25}, // a step right decreases
        {QV_SB_PAGEUP, 0, 35},
        {QV_SB_TOP, 0, 100},
        {QV_SB_BOTTOM, 0, 0},
        {QV_SB_THUMBPOSITION, 40, 60},
    };
    for (const auto &s : steps) {
        values.clear();
        user(bar, s.action, s.position);
        ASSERT_EQ(values.size(), 1u) << s.action;
        EXPECT_EQ(values[0], s.expected) << s.action;
    }
}

TEST_F(Sliders, ThumbTrackingReportsOnlyWhenAskedTo)
{
    for (int track : {0, 1}) {
        SCOPED_TRACE(track);
        qvComponent bar = qvCreateTrackBar(column, "bar", "bTrackCallbackOn", track, "FCallbackFunc", record, nullptr);
        values.clear();
        user(bar, QV_SB_THUMBTRACK, 20);
        user(bar, QV_SB_THUMBTRACK, 30);
        user(bar, QV_SB_THUMBPOSITION, 30);
        user(bar, QV_SB_ENDSCROLL);
        // With tracking on, both moves report and the final position adds nothing, because the
        // value is already 30. With it off, the release alone reports.
        const std::vector<int> expected = track == 1 ? std::vector<int>{20, 30} : std::vector<int>{30};
        EXPECT_EQ(values, expected);
        qvDestroyComponent(bar, 0);
    }
}

TEST_F(Sliders, TheValueTextShowsTheDecimals)
{
    EXPECT_EQ(qvTrackBarValueText(1234, 2), "  12.34");
    EXPECT_EQ(qvTrackBarValueText(-5, 0), "    -5");
    // "0." and forty digits make 42 characters and the text is one longer, so many decimals are
    // not cut off.
    EXPECT_EQ(qvTrackBarValueText(1, 40).size(), 43u);
    qvComponent bar = qvCreateTrackBar(column, "bar", "bShowValue", 1, "iMaximum", 5000, "iDecimalPoints", 2, "iValue", 1234,
                                       nullptr);
    EXPECT_EQ(native(bar).valueText, "  12.34");
    qvSetSliderValue(bar, 99999);
    // The text follows the stored value, which was limited to the maximum of 5000, not the 99999
    // asked for.
    EXPECT_EQ(native(bar).valueText, "  50.00");
}

TEST_F(Sliders, DefaultSizesFollowOrientationAndValueText)
{
    // A track bar is 200 long and 37 across. The value text adds 10 to the height of a horizontal
    // bar (47) and 20 to the width of a vertical one (57).
    const struct {
        const char *type;
        long orientation;
        int showValue;
        int width, height;
    } cases[] = {
        {"TrackBar", 0, 0, 200, 37}, {"TrackBar", 0, 1, 200, 47}, {"TrackBar", 1, 1, 57, 200},
        {"TrackBar", 1, 0, 37, 200}, {"ScrollBar", 0, 0, 200, 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + std::to_string(c.orientation) + std::to_string(c.showValue));
        qvComponent box = qvCreateBox(column, "box", 0, "eOrientation", c.orientation == 1 ? 1 : 0, nullptr);
        qvComponent bar = std::string(c.type) == "TrackBar"
                              ? qvCreateTrackBar(box, "bar", "eOrientation", c.orientation, "bShowValue", c.showValue, nullptr)
                              : qvCreateScrollBar(box, "bar", "eOrientation", c.orientation, nullptr);
        EXPECT_EQ(qvComponentOf(bar).require_width, c.width);
        EXPECT_EQ(qvComponentOf(bar).require_height, c.height);
        qvDestroyComponent(box, 0);
    }
    // A box has no slider value, so the query reports failure.
    EXPECT_FALSE(qvGetSliderValue(column, nullptr));
}

} // namespace
