#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/example/demoPages.h"

// The demo's fields page on the headless back end: its rows stack one below
// the other inside the frame, each tall enough for its controls (a row left
// to stretch would take the whole page and leave the others no height).
namespace {

struct DemoFields : qvtest::ToolkitFixture {};

TEST_F(DemoFields, RowsStackInsideTheFrameEachHoldingItsControls)
{
    DemoFieldsPage page{};
    qvComponent frame = qvCreateFrame("Fields", nullptr);
    demoBuildFieldsPage(frame, &page);
    qvPopupWindow(frame);
    pump();
    int bottom = 0, rows = 0;
    for (qvComponent row = qvGetComponentChild(page.page); row != nullptr; row = qvGetComponentNext(row), rows++) {
        SCOPED_TRACE(qvGetComponentName(row));
        const qvComponentPart &r = qvComponentOf(row);
        EXPECT_GE(r.y, bottom);
        EXPECT_GT(r.current_height, 0);
        bottom = r.y + r.current_height;
        for (qvComponent c = qvGetComponentChild(row); c != nullptr; c = qvGetComponentNext(c)) {
            SCOPED_TRACE(qvGetComponentName(c));
            EXPECT_LE(qvComponentOf(c).y + qvComponentOf(c).current_height, r.current_height);
        }
    }
    EXPECT_EQ(rows, 5);
    EXPECT_LE(bottom, qvComponentOf(frame).current_height);
    qvDestroyComponent(frame, 0);
}

} // namespace
