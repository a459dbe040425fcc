/*
 * Turns an option table into a panel of check boxes, combo boxes and text fields, and moves values
 * between the rows and the options. Creation stores the address of each option record as its row's
 * user data; reading back and resetting find the rows again through that link alone. Reading sends
 * a row's state or text through qvConvertOptionValue, and resetting shows the option variable's
 * current value. The option table must therefore outlive the panel.
 */
#include <cstdlib>
#include <string>

#include "base/optionText.h"
#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/paramValue.h"
#include "toolkit/dialogs/qvParamField.h"
#include "toolkit/qvButton.h"

// Option panels: one row per option of an option table, its values read
// back into the options and shown again from them. Values travel whole;
// titles and units are held to 191 bytes, cut at a character boundary.

namespace {

constexpr size_t labelLimit = 191;

bool hasFlag(const qvOptionRec &o, int flag)
{
    return qvEqOptionType(o.type, flag) != 0;
}

// Either flag gives the option a combo box instead of a text field; flag 0x100 then decides
// whether the user may also type into it.
bool isChoice(const qvOptionRec &o)
{
    return hasFlag(o, 0x200) || hasFlag(o, 0x400);
}

// Fetches one item of the option's label as a string and frees the original; a missing item
// becomes an empty string. The rows use items 0 and 1 for the title, 2 and 3 for field offset and
// size, and 4 for the unit.
std::string labelItem(const qvOptionRec &o, int index)
{
    char *item = xqvGetOptionLabel(&o, index);
    std::string text = item != nullptr ? item : "";
    xqvFree(item);
    if (text.size() > labelLimit) {
        // text[n] is the first byte to be dropped. If it continues a UTF-8 character, n moves back
        // to that character's lead byte, so a two-byte character across the limit leaves 190
        // bytes.
        size_t n = labelLimit;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
        text.resize(n);
    }
    return text;
}

int labelNumber(const qvOptionRec &o, int index)
{
    const std::string item = labelItem(o, index);
    // Text that does not start with a number gives 0, the same as a missing item.
    return item.empty() ? 0 : atoi(item.c_str());
}

// The option's current value, whole; false when it has none.
bool currentValue(const qvOptionRec &o, std::string *text)
{
    return o.value != nullptr && qv::optionValueText(o, *text);
}

// Whether a switch option is on: its variable, or without one the
// alternative its default text selects, judged as the option reader judges it.
bool switchIsOn(const qvOptionRec &o)
{
    // The variable is read as an int, so a switch option must point to one; any value but zero is
    // on.
    if (o.value != nullptr) return *static_cast<const int *>(o.value) != 0;
    // Index -1 asks for the marked default alternative instead of a numbered one. The name it is
    // judged against is the option's key, or its flag when the key is empty.
    char *chosen = xqvCutOptionValue(o.def_value, -1);
    std::string name = qv::optionKey(o);
    if (name.empty() && o.flag != nullptr) name = o.flag;
    const bool on = qv::toolkit::switchDefault(name.c_str(), chosen);
    xqvFree(chosen);
    return on;
}

void makeBooleanRow(qvComponent parent, qvOptionRec &o, const std::string &title, const char *tip)
{
    qvCreateCheckBox(parent, "checkBox", "STitle", title.c_str(), "SDescription", tip, "PUserData", &o, "bSet",
                     switchIsOn(o) ? 1 : 0, nullptr);
}

void makeChoiceRow(qvComponent parent, qvOptionRec &o, const std::string &title, const std::string &unit, int offset, int size,
                   const char *tip)
{
    const bool editable = hasFlag(o, 0x100);
    qvComponent row = qvCreateParamField(parent, "comboBox", 0, "STitle", title.c_str(), "SDimension", unit.c_str(),
                                         "eFieldType", 1, "bEditable", editable ? 1 : 0, "bSelectOnly", editable ? 0 : 1,
                                         "iFieldOffset", offset, "iFieldSize", size, "SDescription", tip, "PUserData", &o,
                                         nullptr);
    if (row == nullptr) return;
    if (o.def_value != nullptr) {
        // The number of alternatives is not known beforehand; they are cut from the default text
        // one by one until null comes back, and each is freed after it has been added.
        for (int j = 0;; j++) {
            char *item = xqvCutOptionValue(o.def_value, j);
            if (item == nullptr) break;
            qvDebug(80, "qvCreateOptionParamFields", "j = %d, string = %s\n", j, item);
            qvAddListItem(row, item);
            xqvFree(item);
        }
    }
    std::string value;
    // The default text has priority: if there is one, its marked item is selected even when the
    // variable holds another value. The variable counts only without a default text, and with
    // neither the first item is selected.
    if (o.def_value == nullptr && currentValue(o, &value)) {
        qvDebug(80, "qvCreateOptionParamFields", "buf = %s\n", value.c_str());
        qvSelectListItemByString(row, value.c_str());
    } else if (o.def_value != nullptr) {
        char *marked = xqvCutOptionValue(o.def_value, -1);
        qvDebug(80, "qvCreateOptionParamFields", "default string = %s\n", marked != nullptr ? marked : "");
        if (marked != nullptr) qvSelectListItemByString(row, marked);
        xqvFree(marked);
    } else {
        qvDebug(80, "qvCreateOptionParamFields", "select first item as default\n");
        qvSetSelectedListIndex(row, 0);
    }
}

void makeTextRow(qvComponent parent, qvOptionRec &o, const std::string &title, const std::string &unit, int offset, int size,
                 const char *tip)
{
    std::string text;
    // The same priority as in the combo box: the default text is shown if there is one, otherwise
    // the variable's value, otherwise an empty field.
    if (o.def_value == nullptr && currentValue(o, &text)) {
        qvDebug(80, "qvCreateOptionParamFields", "normal value: buf = %s\n", text.c_str());
    } else {
        text = o.def_value != nullptr ? o.def_value : "";
        qvDebug(80, "qvCreateOptionParamFields", "normal value: def_value = %s\n", text.c_str());
    }
    qvCreateParamField(parent, "textField", 0, "STitle", title.c_str(), "SDimension", unit.c_str(), "eFieldType", 0,
                       "bEditable", 1, "iFieldOffset", offset, "iFieldSize", size, "SDescription", tip, "PUserData", &o,
                       "STextString", text.c_str(), nullptr);
}

// The rows: from the parent down its first children to the first component
// with an option record, then it and its following siblings.
template <typename Visit>
void forEachRow(qvComponent parent, Visit visit)
{
    // A container above the rows must have no user data, or it would itself be taken for the first
    // row. The search follows first children only, and the visit does not happen at all if no
    // component with user data is found.
    qvComponent first = parent;
    while (first != nullptr && qvGetComponentUserData(first) == nullptr) first = qvGetComponentChild(first);
    for (qvComponent row = first; row != nullptr; row = qvGetComponentNext(row)) {
        // The cast is not checked, so siblings after the first row must carry either an option
        // record or nothing; those with nothing are passed over.
        auto *option = static_cast<qvOptionRec *>(qvGetComponentUserData(row));
        if (option != nullptr) visit(row, *option);
    }
}

bool isBoolean(const qvOptionRec &o)
{
    return (o.type & 0xFF) == QV_TYPE_BOOLEAN;
}

} // namespace

// Returns 0 without adding rows if the parent is null or not yet created, or if there is no table.
// Otherwise it returns 1, even when some options were left out.
qvBool qvCreateOptionParamFields(qvComponent parent, qvOptions options)
{
    if (parent == nullptr || !qvIsObjectCreated(parent) || options == nullptr) return 0;
    qvDebug(60, "qvCreateOptionParamFields", "num_option = %d\n", options->num_option);
    int i = 0;
    for (; i < options->num_option; i++) {
        qvOptionRec &o = options->option[i];
        // An option with flag 0x2000 gets no row, so reading back and resetting do not touch it
        // either.
        if (hasFlag(o, 0x2000)) continue;
        // Item 1 is the preferred title, and item 0 stands in when it is empty.
        std::string title = labelItem(o, 1);
        if (title.empty()) title = labelItem(o, 0);
        const std::string unit = labelItem(o, 4);
        const int offset = labelNumber(o, 2), size = labelNumber(o, 3);
        const char *tip = hasFlag(o, 0x1000) ? o.desc : nullptr;
        qvDebug(80, "qvCreateOptionParamFields", "title = %s\n", title.c_str());
        qvDebug(80, "qvCreateOptionParamFields", "field_offset = %d, field_size = %d\n", offset, size);
        const int kind = o.type & 0xFF;
        // The boolean test comes first, so a boolean option becomes a check box even with a choice
        // flag set. An option that is neither boolean nor a choice gets a text field for kinds 2
        // to 10 and no row otherwise.
        if (kind == QV_TYPE_BOOLEAN) {
            makeBooleanRow(parent, o, title, tip);
        } else if (isChoice(o)) {
            makeChoiceRow(parent, o, title, unit, offset, size, tip);
        } else if (kind >= 2 && kind <= 10) {
            makeTextRow(parent, o, title, unit, offset, size, tip);
        }
    }
    qvDebug(60, "qvCreateOptionParamFields", "done: i = %d\n", i);
    return 1;
}

void qvGetOptionParamFieldsData(qvComponent parent)
{
    forEachRow(parent, [](qvComponent row, qvOptionRec &o) {
        qvDebug(60, "qvGetOptionParamFieldsData", "class_name = %s\n", row->object.object_class->object.class_name);
        if (isBoolean(o)) {
            qvBool state = 0;
            // The state counts only if the call succeeds; otherwise the option keeps its value.
            // The switch is passed on as text so that it takes the same conversion as the other
            // rows.
            if (qvGetToggleState(row, &state)) qvConvertOptionValue(&o, state == 1 ? "True" : "False");
            return;
        }
        char *text = xqvGetTextString(row);
        qvDebug(60, "qvGetOptionParamFieldsData", "string = %s\n", text != nullptr ? text : "");
        // A null text leaves the option unchanged, but an empty one is still converted, so
        // clearing a field does reach the option.
        if (text != nullptr) qvConvertOptionValue(&o, text);
        xqvFree(text);
    });
    qvDebug(60, "qvGetOptionParamFieldsData", "done\n");
}

void qvResetOptionParamFieldsData(qvComponent parent)
{
    forEachRow(parent, [](qvComponent row, qvOptionRec &o) {
        std::string value;
        // A row whose option has no variable, or no readable value, keeps what it shows.
        if (!currentValue(o, &value)) return;
        if (isBoolean(o)) {
            qvSetToggleState(row, switchIsOn(o) ? 1 : 0);
        } else if (hasFlag(o, 0x200) || (hasFlag(o, 0x400) && hasFlag(o, 0x100))) {
            // These choices are set by selecting the matching list item. A choice with flag 0x400
            // but neither 0x200 nor 0x100 goes to the last branch, where its text is set directly
            // as in a text field.
            qvSelectListItemByString(row, value.c_str());
        } else {
            qvSetTextString(row, value.c_str());
        }
    });
}
