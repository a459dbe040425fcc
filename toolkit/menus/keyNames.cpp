/*
 * Parses a shortcut text into modifier flags, a virtual key and a label to display. The letter
 * before the hyphen selects the modifier; the rest is looked up among the named keys, then as F1
 * to F12, then as a single character. Results are handed out only after the whole text has parsed;
 * otherwise a warning is logged and the caller's variables stay untouched.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "base/qvDebug.h"
#include "toolkit/qvMenu.h"

// Shortcut texts: a modifier letter, "-" and a key name ("A-o", "S-F5"), or
// a key name alone ("q").

namespace {

struct NamedKey {
    // Unused places are null, which the lookup skips. Matching is case-sensitive, so only the
    // listed spellings count: "ESC" and "Escape" are found, "Esc" is not.
    const char *names[5];
    int key;
    const char *label;
};

const NamedKey namedKeys[] = {
    {{"RET", "RETURN", "Return", "ENTER", "Enter"}, QV_VK_RETURN, "Return"},
    {{"ESC", "ESCAPE", "Escape"}, QV_VK_ESCAPE, "Escape"},
    {{"SPC", "SPACE", "Space"}, QV_VK_SPACE, "Space"},
    {{"DEL", "DELETE", "Delete"}, QV_VK_DELETE, "Delete"},
    {{"BACK", "BackSpace", "BACKSPACE", "Backspace"}, QV_VK_BACK, "Backspace"},
    {{"INS", "INSERT", "Insert"}, QV_VK_INSERT, "Insert"},
    {{"TAB", "Tab"}, QV_VK_TAB, "Tab"},
    {{"LEFT", "Left"}, QV_VK_LEFT, "Left"},
    {{"UP", "Up"}, QV_VK_UP, "Up"},
    {{"RIGHT", "Right"}, QV_VK_RIGHT, "Right"},
    {{"DOWN", "Down"}, QV_VK_DOWN, "Down"},
    {{"HOME", "Home"}, QV_VK_HOME, "Home"},
    {{"END", "End"}, QV_VK_END, "End"},
    {{"PRIOR", "Prior"}, QV_VK_PRIOR, "Prior"},
    {{"NEXT", "Next"}, QV_VK_NEXT, "Next"},
};

// The key of a printable character on a US keyboard (the low byte of what
// a key-scan gives: the shift state is not part of it); 0xFF for a
// character no key types.
int keyOfCharacter(char character)
{
    // Row i holds the plain and the shifted character of the key in keys[i], so both arrays must
    // keep the same order: '<' is in row 8 and gives 0xBC.
    static const char *const rows[] = {"`~", "-_", "=+", "[{", "]}", "\\|", ";:", "'\"", ",<", ".>", "/?"};
    static const int keys[] = {0xC0, 0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF};
    static const char shiftedDigits[] = ")!@#$%^&*(";
    if (character == ' ') return QV_VK_SPACE;
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; i++) {
        // strchr also finds the terminator, so without this test a null character would match the
        // first row.
        if (character != '\0' && strchr(rows[i], character) != nullptr) return keys[i];
    }
    const char *digit = character != '\0' ? strchr(shiftedDigits, character) : nullptr;
    // The position in the string is the digit on the same key: '%' stands at index 5 and gives the
    // key of 5.
    if (digit != nullptr) return QV_VK_0 + static_cast<int>(digit - shiftedDigits);
    return 0xFF;
}

// The virtual key and label of a key name; false for an unknown name.
bool convertKeySym(const char *name, int *key, std::string *label)
{
    for (const NamedKey &named : namedKeys) {
        for (const char *candidate : named.names) {
            if (candidate != nullptr && strcmp(candidate, name) == 0) {
                *key = named.key;
                *label = named.label;
                return true;
            }
        }
    }
    for (int number = 1; number <= 12; number++) {
        char function[16];
        snprintf(function, sizeof function, "F%d", number);
        // The comparison is exact, so "F5" gives QV_VK_F1 + 4, while "f5" and "F05" are unknown.
        if (strcmp(name, function) == 0) {
            *key = QV_VK_F1 + number - 1;
            *label = name;
            return true;
        }
    }
    // A single character always converts. Letters of either case share the upper-case code and
    // label, so "o" and "O" are the same key and shift is not implied.
    if (name[0] != '\0' && name[1] == '\0') {
        const char c = name[0];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
            *key = c;
        } else if (c >= 'a' && c <= 'z') {
            *key = c - 'a' + 'A';
        } else {
            *key = keyOfCharacter(c);
        }
        *label = std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        return true;
    }
    qvWarning("unknown key symbol: %s\n", name);
    return false;
}

} // namespace

// Returns 1 on success and 0 for null, empty or unknown texts; outputs passed as null are skipped.
// "A-o" gives flags 0x09, key 'O' and label "Ctrl+O".
int getShortcutKey(const char *text, int *flags, int *key, std::string *label)
{
    if (text == nullptr || text[0] == '\0') return 0;
    // The first hyphen separates the modifier, so "C--" is Alt with the hyphen key, whereas "-"
    // alone has no valid letter before it and is refused.
    const char *hyphen = strchr(text, '-');
    int modifier = 0x01;
    const char *prefix = nullptr;
    const char *name = text;
    if (hyphen != nullptr) {
        // The letters differ from the modifiers they select: A means Ctrl, C and M mean Alt. The
        // bits have to agree with modifiersOf in the accelerator code, where 0x08 is control and
        // 0x10 is alt.
        switch (text[0]) {
        case 'A':
            modifier = 0x09;
            prefix = "Ctrl";
            break;
        case 'C':
        case 'M':
            modifier = 0x11;
            prefix = "Alt";
            break;
        case 'S':
            modifier = 0x05;
            prefix = "Shift";
            break;
        default:
            qvWarning("unknown shortcut: %s\n", text);
            return 0;
        }
        name = hyphen + 1;
    }
    int code = 0;
    std::string keyLabel;
    if (!convertKeySym(name, &code, &keyLabel)) {
        qvWarning("unknown shortcut: %s\n", text);
        return 0;
    }
    if (flags != nullptr) *flags = modifier;
    if (key != nullptr) *key = code;
    if (label != nullptr) *label = prefix != nullptr ? std::string(prefix) + "+" + keyLabel : keyLabel;
    return 1;
}
