/*
 * Exercises rows that join a title, an input component and, for some kinds, a unit label or
 * button, and then whole panels of such rows built from an option table. ParamFields gives each
 * test a frame with a column to put rows in; a row is driven by clicks, typing or scripted dialog
 * answers, and its parts are compared afterwards. Callbacks land in two lists shared by the tests,
 * which SetUp empties. OptionPanels adds a table bound to its own members, so that values can be
 * followed from variable to row and back.
 */
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvMemory.h"
#include "tests/support/base_test_util.h"
#include "tests/support/switchWords.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/dialogs/qvParamField.h"
#include "toolkit/qvButton.h"

namespace {

using qv::window::HeadlessDialogAnswer;

// Parallel lists: record() adds one entry to each per call. They outlive a fixture, so SetUp has
// to clear them.
std::vector<int> reasons;
std::vector<qvComponent> callers;

// The reason is read while the callback runs, because the component's reason is QV_CR_NONE again
// once the call is over.
void record(qvComponent c, void *)
{
    reasons.push_back(qvGetCallbackReason(c));
    callers.push_back(c);
}

// Counts the calls in which c itself was the caller, so a report from an inner component is not
// mistaken for one from its row.
int callsFrom(qvComponent c)
{
    int n = 0;
    for (qvComponent k : callers) n += k == c ? 1 : 0;
    return n;
}

struct ParamFields : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent column = nullptr;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        reasons.clear();
        callers.clear();
        frame = qvCreateFrame("frame", nullptr);
        column = qvCreateBox(frame, "column", 0, "eOrientation", 1, nullptr);
        qvPopupWindow(frame);
    }

    // Walks the row's box from its first child through the siblings, so a comparison checks the
    // order of the inner components as well as their names.
    std::vector<std::string> innerNames(qvComponent row)
    {
        std::vector<std::string> names;
        for (qvComponent k = qvGetComponentChild(qvParamFieldOf(row).box); k != nullptr; k = qvGetComponentNext(k))
            names.emplace_back(k->object.name);
        return names;
    }
};

// The null ends the list; index 2, used below, is "3.25".
const char *items[] = {"1.5", "2.0", "3.25", nullptr};

TEST_F(ParamFields, EachKindMakesItsInnerComponents)
{
    // A unit decides about the dimension label only for some kinds: kind 0 drops it without a
    // unit, kinds 3, 4, 5, 7 and 8 have it with none given, and kind 10 has none even with "x".
    const struct {
        long kind;
        const char *unit;
        std::vector<std::string> names;
    } cases[] = {
        {0, "Hz", {"_ParamField_TitleLabel", "_ParamField_TextField", "_ParamField_DimensionLabel"}},
        {0, nullptr, {"_ParamField_TitleLabel", "_ParamField_TextField"}},
        {1, "ms", {"_ParamField_TitleLabel", "_ParamField_ComboBox", "_ParamField_DimensionLabel"}},
        {3, nullptr, {"_ParamField_TitleLabel", "_ParamField_TextField", "_ParamField_DimensionLabel"}},
        {4, nullptr, {"_ParamField_TitleLabel", "_ParamField_TextField", "_ParamField_DimensionLabel"}},
        {5, nullptr, {"_ParamField_TitleLabel", "_ParamField_TextField", "_ParamField_DimensionLabel"}},
        {7, nullptr, {"_ParamField_TitleLabel", "_ParamField_TextField", "_ParamField_DimensionLabel"}},
        {8, nullptr, {"_ParamField_TitleLabel", "_ParamField_TextField", "_ParamField_DimensionLabel"}},
        {10, "x", {"_ParamField_TitleLabel", "_ParamField_TrackBar"}},
        {11, nullptr, {"_ParamField_TitleLabel", "_ParamField_TrackBar", "_ParamField_TrackBarTextField"}},
        {12, nullptr, {"_ParamField_TitleLabel", "_ParamField_TrackBar", "_ParamField_TrackBarComboBox"}},
        {15, "%", {"_ParamField_TitleLabel", "_ParamField_ProgressBar", "_ParamField_DimensionLabel"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        qvComponent row = qvCreateParamField(column, "row", 0, "eFieldType", c.kind, "SDimension", c.unit, nullptr);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(innerNames(row), c.names);
        // For each kind the row answers with its main field here, not with the box that holds the
        // parts.
        EXPECT_EQ(qvGetChildParent(row), qvParamFieldOf(row).field);
        qvDestroyComponent(row, 0);
    }
    // The folder kind shows its start folder; value operations reach the
    // main field through the row.
    qvComponent dir = qvCreateParamField(column, "dir", 0, "eFieldType", 3, "SInitialDir", "/data", nullptr);
    EXPECT_STREQ(qvGetTextString(dir), "/data");
    // No SDimension was given, so the button takes its text from the toolkit's strings.
    EXPECT_EQ(native(qvParamFieldOf(dir).dimension).text, qvGetString(QV_DIR_SELECTION_BUTTON));
    qvComponent bar = qvCreateParamField(column, "bar", 0, "eFieldType", 10, "iValue", 40, nullptr);
    EXPECT_TRUE(qvSetSliderValue(bar, 55));
    int value = 0;
    // Set through the row but read from the inner field, so the check fails if the value stops at
    // the row.
    qvGetSliderValue(qvParamFieldOf(bar).field, &value);
    EXPECT_EQ(value, 55);
    EXPECT_EQ(qvComponentOf(bar).iHeight, 37 + 14);
}

TEST_F(ParamFields, TheTitleCheckBoxEnablesTheRow)
{
    qvComponent row = qvCreateParamField(column, "row", 0, "eFieldType", 11, "bUseCheckBox", 1, "bSet", 0, nullptr);
    qvComponent unit = qvCreateParamField(column, "unit", 0, "bUseCheckBox", 1, "bSet", 0, "bUseDimensionButton", 1,
                                          "SDimension", "Edit", "FCallbackFunc", record, nullptr);
    // References to the live parts, not copies: the checks after each click see the new state
    // without fetching it again, as long as the rows exist.
    const qvParamFieldPart &f = qvParamFieldOf(row);
    const qvParamFieldPart &u = qvParamFieldOf(unit);
    // With bSet 0, the second input of kind 11 and the dimension button are disabled together with
    // the main field.
    for (qvComponent k : {f.field, f.number_text, u.field, u.dimension}) EXPECT_FALSE(native(k).enabled);
    driver.click(qvGetWindowHandle(f.title));
    pump();
    EXPECT_EQ(f.bSet, 1);
    for (qvComponent k : {f.field, f.number_text}) EXPECT_TRUE(native(k).enabled);
    // Setting bSet from the program must enable the parts just as a click on the title does.
    qvSetParams(unit, "bSet", 1, nullptr);
    EXPECT_TRUE(native(u.dimension).enabled);
    driver.click(qvGetWindowHandle(u.dimension));
    pump();
    // The one entry is the press on the dimension button; had setting bSet called back too, the
    // list would be longer.
    EXPECT_EQ(reasons, (std::vector<int>{QV_CR_ACTIVATE}));
}

TEST_F(ParamFields, TypedNumbersMoveTheTrackBar)
{
    qvComponent row = qvCreateParamField(column, "row", 0, "eFieldType", 11, "iDecimalPoints", 1, "iMaximum", 100,
                                         "FCallbackFunc", record, nullptr);
    const qvParamFieldPart &f = qvParamFieldOf(row);
    // With one decimal the bar's integer counts tenths, and 0 is written as "0.0".
    EXPECT_STREQ(qvGetTextString(f.number_text), "0.0");
    // Emptied so that the typed characters make up the whole number; the list is cleared after it,
    // leaving only what the typing reports.
    qvSetTextString(f.number_text, "");
    reasons.clear();
    driver.focus(qvGetWindowHandle(f.number_text));
    driver.type("2.25");
    pump();
    // 2.25 times 10 is 22.5, which rounds up to 23 tenths.
    EXPECT_EQ(f.iValue, 23);
    int value = 0;
    qvGetSliderValue(f.field, &value);
    EXPECT_EQ(value, 23);
    EXPECT_FALSE(reasons.empty());
    // Typing may report more than once, so the number of calls is left open and just their reason
    // is checked.
    for (int r : reasons) EXPECT_EQ(r, QV_CR_VALUE_CHANGED);

    // Moving the bar rewrites the text.
    backend.scrollNow(qvGetWindowHandle(f.field), QV_SB_LINEDOWN);
    pump();
    // One line step adds 10 here: 23 becomes 33, and the text is written back as 33 tenths, "3.3".
    EXPECT_EQ(f.iValue, 33);
    EXPECT_STREQ(qvGetTextString(f.number_text), "3.3");

    // Kind 12 takes its value from the chosen item.
    qvComponent choice = qvCreateParamField(column, "choice", 0, "eFieldType", 12, "iDecimalPoints", 2, "LListStrings", items,
                                            "iSelectedListIndex", 2, "iMaximum", 1000, nullptr);
    // Item 2 is "3.25"; with two decimals it becomes 325, inside the maximum of 1000.
    EXPECT_EQ(qvParamFieldOf(choice).iValue, 325);
    qvGetSliderValue(choice, &value);
    EXPECT_EQ(value, 325);
}

TEST_F(ParamFields, NumbersSaturateAtTheIntRange)
{
    // Halves go up, not away from zero: 2.25 gives 22.5 and then 23, while -2.25 gives -22.5 and
    // then -22. Text without a number and a null pointer give 0. Results beyond int stop at its
    // limits: -99999999999 times 1000 becomes INT_MIN.
    const struct {
        const char *text;
        int decimals;
        int expected;
    } cases[] = {
        {"2.25", 1, 23}, {"-2.25", 1, -22}, {"abc", 2, 0}, {"1e300", 0, INT_MAX}, {"-99999999999", 3, INT_MIN}, {nullptr, 1, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(qvScaledNumber(c.text, c.decimals), c.expected) << (c.text ? c.text : "null");
    qvComponent row = qvCreateParamField(column, "row", 0, "eFieldType", 10, "iDecimalPoints", 40, nullptr);
    // "0." and 40 decimals make 42 characters, so the text must not be cut to a short fixed
    // length.
    EXPECT_EQ(getTrackBarTextString(row, 5).size(), 42u);
}

TEST_F(ParamFields, AFileRowStartsInItsFilesFolderThenFromTheNewText)
{
    // mkdtemp replaces the X characters in place, so the name has to be a writable array.
    char name[] = "/tmp/qvparamXXXXXX";
    const std::string dir = mkdtemp(name);
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the dialog runs.
    std::ofstream(dir + "/a.wav") << "x";
    std::ofstream(dir + "/b.wav") << "x";
    qvComponent row = qvCreateParamField(column, "row", 0, "eFieldType", 4, "STextString", (dir + "/a.wav").c_str(),
                                         "FCallbackFunc", record, nullptr);
    const qvComponent button = qvParamFieldOf(row).dimension;
    HeadlessDialogAnswer answer;
    answer.text = dir + "/b.wav";
    // The answer is queued before the click, as the click is what opens the dialog.
    backend.scriptDialog(answer);
    driver.click(qvGetWindowHandle(button));
    pump();
    ASSERT_EQ(backend.dialogs().size(), 1u);
    EXPECT_EQ(backend.dialogs()[0].type, QV_DIALOG_OPEN_FILE);
    EXPECT_EQ(backend.dialogs()[0].initial, dir);
    EXPECT_STREQ(qvGetTextString(row), (dir + "/b.wav").c_str());
    // One choice makes one call, and it comes from the row, not from its text field.
    EXPECT_EQ(callsFrom(row), 1);
    EXPECT_EQ(qvGetCallbackReason(row), QV_CR_NONE);

    // The next press starts from the new text; a cancel changes nothing.
    qvSetTextString(row, (dir + "/sub/c.wav").c_str());
    HeadlessDialogAnswer none;
    none.cancel = true;
    backend.scriptDialog(none);
    driver.click(qvGetWindowHandle(button));
    pump();
    // The folder comes from the text alone; "sub" was never created.
    EXPECT_EQ(backend.dialogs()[1].initial, dir + "/sub");
    // Still the single call from the first choice: neither setting the text from the program nor
    // the cancel calls back from the row.
    EXPECT_EQ(callsFrom(row), 1);
    std::system(("rm -rf '" + dir + "'").c_str());
}

// An option panel from a small table, read back and reset.
struct OptionPanels : ParamFields {
    int flag = 0;
    // The char pointers receive text allocated by the option code. A test must not point them at a
    // literal, because TearDown frees them.
    char *choice = nullptr;
    char *hidden = nullptr;
    double gain = 0;
    long count = 0;
    char *folder = nullptr;
    std::vector<qvOptionRec> table;

    void SetUp() override
    {
        ParamFields::SetUp();
        // The fourth text of a record is split at the bars: "choice|Choice|60|80|unit" gives,
        // among others, a field offset of 60 and the dimension text "unit". In a default list "@"
        // marks the selected item, so "a|@b|c" starts with b. Each record holds the address of a
        // member, which is where its value is kept.
        table = {
            {"-f", nullptr, "flag", "flag|Flag", QV_TYPE_BOOLEAN, &flag, "On"},
            {"-c", nullptr, "the choice", "choice|Choice|60|80|unit", QV_TYPE_STRING | 0x1000 | 0x400, &choice, "a|@b|c"},
            {"-h", nullptr, "hidden", "hidden", QV_TYPE_STRING | 0x2000, &hidden, "x"},
            {"-g", nullptr, "gain", "gain|Gain||50|dB", QV_TYPE_DOUBLE, &gain, "1.5"},
            {"-n", nullptr, "count", "count", QV_TYPE_LONG, &count, "3"},
            {"-o", nullptr, "folder", "folder|Output", QV_TYPE_STRING, &folder, nullptr},
        };
    }
    void TearDown() override
    {
        for (char *s : {choice, hidden, folder}) xqvFree(s);
        ParamFields::TearDown();
    }
    // Only children that carry user data count as rows; for a row that is the address of its
    // option record.
    std::vector<qvComponent> rows()
    {
        std::vector<qvComponent> out;
        for (qvComponent k = qvGetComponentChild(column); k != nullptr; k = qvGetComponentNext(k)) {
            if (qvGetComponentUserData(k) != nullptr) out.push_back(k);
        }
        return out;
    }
};

TEST_F(OptionPanels, RowsFollowTheTableAndReadBack)
{
    qvOptions options = xqvInitOptions(static_cast<int>(table.size()), table.data());
    ASSERT_TRUE(qvCreateOptionParamFields(column, options));
    const std::vector<qvComponent> made = rows();
    // Six records make five rows, as the "-h" record gets none.
    ASSERT_EQ(made.size(), 5u);
    const char *names[] = {"checkBox", "comboBox", "textField", "textField", "textField"};
    for (size_t i = 0; i < made.size(); i++) EXPECT_STREQ(made[i]->object.name, names[i]);
    // Row 3 belongs to record 4, because the skipped "-h" sits at index 2.
    EXPECT_EQ(qvGetComponentUserData(made[3]), &options->option[4]);

    qvBool on = 0;
    EXPECT_TRUE(qvGetToggleState(made[0], &on));
    EXPECT_EQ(on, 1);
    const qvComponent combo = qvParamFieldOf(made[1]).field;
    EXPECT_EQ(native(combo).kind, QV_WIN_COMBO);
    EXPECT_EQ(native(combo).rows, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_STREQ(qvGetTextString(made[1]), "b");
    EXPECT_EQ(native(combo).toolTip, "the choice");
    EXPECT_EQ(qvParamFieldOf(made[1]).iFieldOffset, 60);
    EXPECT_EQ(native(qvParamFieldOf(made[1]).dimension).text, "unit");
    EXPECT_STREQ(qvGetTextString(made[2]), "1.5");
    EXPECT_STREQ(qvGetTextString(made[3]), "3");

    // Edits go back into the variables.
    qvSetToggleState(made[0], 0);
    qvSetSelectedListIndex(made[1], 2);
    qvSetTextString(made[2], "-6.5");
    qvSetTextString(made[3], "12");
    // Goes from rows to variables: item 2 of the list is stored as the text "c", and the text "12"
    // as the number 12.
    qvGetOptionParamFieldsData(column);
    EXPECT_EQ(flag, 0);
    EXPECT_STREQ(choice, "c");
    // -6.5 has an exact binary form, so a comparison for equality works.
    EXPECT_EQ(gain, -6.5);
    EXPECT_EQ(count, 12);

    // Reset shows the values the variables hold.
    flag = 1;
    gain = 2.0;
    // The string is replaced through the option code, so that choice stays an allocated string
    // that TearDown can free.
    qvConvertOptionValue(&options->option[1], "a");
    qvResetOptionParamFieldsData(column);
    EXPECT_TRUE(qvGetToggleState(made[0], &on));
    EXPECT_EQ(on, 1);
    EXPECT_STREQ(qvGetTextString(made[1]), "a");
    EXPECT_STREQ(qvGetTextString(made[2]), "2.0");
    // The rows' user data points into the options, so these are freed after the last use of a row.
    qvFreeOptions(options);
}

// A switch without a variable shows the alternative its default selects,
// judged by the option reader's words; any other text leaves the box off and
// says so.
TEST_F(OptionPanels, SwitchRowsWithoutAVariableFollowTheSwitchWords)
{
    struct Case {
        std::string text;
        int on;
        bool warned;
    };
    std::vector<Case> cases;
    // The words come from a shared header, so one added there is checked here without a change to
    // this test.
    for (const std::string &word : qvtest::onWords) cases.push_back({word, 1, false});
    for (const std::string &word : qvtest::offWords) cases.push_back({word, 0, false});
    for (const std::string &word : qvtest::unclearWords) cases.push_back({word, 0, true});
    // The marked alternative of a list, as the option reader takes it.
    cases.push_back({"off|@yes", 1, false});
    cases.push_back({"", 0, false});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        qvOptionRec bare[] = {{"-x", nullptr, "bare", "bare|Bare", QV_TYPE_BOOLEAN, nullptr, c.text.c_str()}};
        qvOptions options = xqvAllocOptions(1, bare);
        // A box of its own for each case: its first child is then the check box of this case and
        // no other.
        qvComponent box = qvCreateBox(column, "box", 0, nullptr);
        // Has to exist before the rows are made, since the message is printed during their
        // creation.
        DebugCapture printed(-1);
        ASSERT_TRUE(qvCreateOptionParamFields(box, options));
        // -1 is neither state, so a getter that writes nothing cannot pass.
        qvBool on = -1;
        EXPECT_TRUE(qvGetToggleState(qvGetComponentChild(box), &on));
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(printed.text(), c.warned ? "wrong default for bare: " + c.text +
                                                 " (true, t, yes, on, 1, false, f, no, off or 0, in any case); it starts off\n"
                                           : "");
        qvDestroyComponent(box, 0);
        qvFreeOptions(options);
    }
}

TEST_F(OptionPanels, LongValuesSurviveResetAndReadBack)
{
    const std::string longPath = "/" + std::string(300, 'p');
    // Record 5 is "-o", which has no default; storing the path in folder first gives the row
    // something to show.
    qvConvertOptionValue(&table[5], longPath.c_str());
    qvOptions options = xqvAllocOptions(static_cast<int>(table.size()), table.data());
    ASSERT_TRUE(qvCreateOptionParamFields(column, options));
    const qvComponent row = rows().back();
    EXPECT_EQ(std::string(qvGetTextString(row)), longPath);
    // 301 characters go from the variable to the row and back; a fixed buffer of, say, 256 on
    // either way would cut them.
    qvResetOptionParamFieldsData(column);
    qvGetOptionParamFieldsData(column);
    EXPECT_EQ(std::string(folder), longPath);
    qvFreeOptions(options);

    // Zero records succeed and create nothing, whereas null options are refused.
    qvOptions none = xqvAllocOptions(0, nullptr);
    qvComponent empty = qvCreateBox(column, "empty", 0, nullptr);
    EXPECT_TRUE(qvCreateOptionParamFields(empty, none));
    EXPECT_EQ(qvGetComponentChild(empty), nullptr);
    EXPECT_FALSE(qvCreateOptionParamFields(empty, nullptr));
    qvFreeOptions(none);
}

} // namespace
