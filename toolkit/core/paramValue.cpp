/*
 * Moves parameter values between an instance's fields and two other forms: the default text of a
 * parameter table and the ParamValue that holds a field's value on its way to a caller. The first
 * letter of a parameter's name decides the C type of its field, so qvGetParamType steers both
 * directions. storeDefault fills a field from text. getParamValue finds an entry by name, widens
 * the field into a ParamValue, and writeParamValue narrows that again into the caller's variable.
 */
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvOption.h"
#include "toolkit/core/paramValue.h"

namespace {

// The type of the argument alone sets how many bytes are written, so callers cast to the field's
// exact type first. Copying bytes also avoids any alignment or aliasing demand on the untyped
// address.
template <typename Field>
void storeAt(void *field, Field value)
{
    memcpy(field, &value, sizeof value);
}

template <typename Field>
Field loadFrom(const void *field)
{
    Field value;
    memcpy(&value, field, sizeof value);
    return value;
}

// Reads as far as the digits go: "12px" gives 12, "abc" and null give 0, and "0x10" gives 0
// because the base is fixed at ten.
long parseLong(const char *text)
{
    return text != nullptr ? strtol(text, nullptr, 10) : 0;
}

// Decimal numbers are read the same way whatever locale the toolkit has set.
double parseDouble(const char *text)
{
    if (text == nullptr) return 0.0;
    while (*text == ' ' || *text == '\t') text++;
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand.
    if (*text == '+') text++;
    double value = 0.0;
    // The result is not checked: text that is no number, or is out of range, leaves value at 0.0,
    // and trailing text is ignored, so "1.5em" gives 1.5.
    std::from_chars(text, text + strlen(text), value);
    return value;
}

} // namespace

// Case matters: "SDescription" is a string but a name starting with 's' is a short. An empty name
// has the terminator as its first letter and so has no type.
int qvGetParamType(const char *name)
{
    if (name == nullptr) return QV_PARAM_TYPE_NONE;
    switch (name[0]) {
    case 'b': return QV_PARAM_TYPE_BOOLEAN;
    case 'S': return QV_PARAM_TYPE_STRING;
    case 'i': return QV_PARAM_TYPE_INT;
    case 's': return QV_PARAM_TYPE_SHORT;
    // Names in 'e', such as eOrientation, are kept in long fields too.
    case 'l':
    case 'e': return QV_PARAM_TYPE_LONG;
    case 'f': return QV_PARAM_TYPE_FLOAT;
    case 'd': return QV_PARAM_TYPE_DOUBLE;
    case 'c': return QV_PARAM_TYPE_CHAR;
    case 'L': return QV_PARAM_TYPE_LIST;
    case 'P': return QV_PARAM_TYPE_POINTER;
    case 'F': return QV_PARAM_TYPE_FUNCTION;
    default: return QV_PARAM_TYPE_NONE;
    }
}

namespace qv::toolkit {

void storeDefault(qvComponent object, const qvParamRec &entry)
{
    void *field = fieldOf(object, entry);
    const char *text = entry.default_value;
    switch (qvGetParamType(entry.name)) {
    // Switch fields are int wide; storing the bool itself would set only part of the field.
    case QV_PARAM_TYPE_BOOLEAN: storeAt(field, static_cast<int>(switchDefault(entry.name, text))); break;
    // The field gets its own clone, not the table's pointer. The old content is overwritten
    // without being freed, so the field must not own a string yet.
    case QV_PARAM_TYPE_STRING: storeAt(field, text != nullptr ? xqvStrClone(text) : nullptr); break;
    case QV_PARAM_TYPE_INT: storeAt(field, static_cast<int>(parseLong(text))); break;
    case QV_PARAM_TYPE_SHORT: storeAt(field, static_cast<short>(parseLong(text))); break;
    case QV_PARAM_TYPE_LONG: storeAt(field, parseLong(text)); break;
    case QV_PARAM_TYPE_FLOAT: storeAt(field, static_cast<float>(parseDouble(text))); break;
    case QV_PARAM_TYPE_DOUBLE: storeAt(field, parseDouble(text)); break;
    case QV_PARAM_TYPE_CHAR: storeAt(field, text != nullptr ? text[0] : '\0'); break;
    case QV_PARAM_TYPE_LIST:
    case QV_PARAM_TYPE_POINTER: storeAt(field, static_cast<void *>(nullptr)); break;
    case QV_PARAM_TYPE_FUNCTION: storeAt(field, static_cast<qvFunction>(nullptr)); break;
    default: break;
    }
}

bool switchDefault(const char *name, const char *text)
{
    if (text == nullptr || text[0] == '\0') return false;
    int on = 0;
    // The parsed value counts only when the parser answers 1.
    if (qvParseSwitchWord(text, &on) == 1) return on != 0;
    qvWarning("wrong default for %s: %s (" QV_SWITCH_WORDS_TEXT "); it starts off\n", name != nullptr ? name : "a switch",
              text);
    return false;
}

// Short, char and float values were widened when read, so value.type must still be the field's
// type for the right width to be written.
void writeParamValue(const detail::ParamValue &value, void *target)
{
    if (target == nullptr) return;
    switch (value.type) {
    case QV_PARAM_TYPE_SHORT: storeAt(target, static_cast<short>(value.word)); break;
    case QV_PARAM_TYPE_CHAR: storeAt(target, static_cast<char>(value.word)); break;
    case QV_PARAM_TYPE_FLOAT: storeAt(target, static_cast<float>(value.real)); break;
    case QV_PARAM_TYPE_DOUBLE: storeAt(target, value.real); break;
    default: storeAt(target, value.word); break;
    }
}

namespace detail {

// In a C variadic call short and char arrive as int and float arrives as double, so these three
// answer false.
bool isVariadicType(int type)
{
    switch (type) {
    case QV_PARAM_TYPE_BOOLEAN:
    case QV_PARAM_TYPE_STRING:
    case QV_PARAM_TYPE_INT:
    case QV_PARAM_TYPE_LONG:
    case QV_PARAM_TYPE_DOUBLE:
    case QV_PARAM_TYPE_LIST:
    case QV_PARAM_TYPE_POINTER:
    case QV_PARAM_TYPE_FUNCTION: return true;
    default: return false;
    }
}

// Searches from the object's own class up through its superclasses, and the first readable entry
// wins, so a subclass entry hides one of the same name above it. After a false result *value may
// still have been changed.
bool getParamValue(qvComponent object, const char *name, ParamValue *value)
{
    if (object == nullptr || name == nullptr) return false;
    for (qvComponentClass c = object->object.object_class; c != nullptr; c = c->object.superclass) {
        for (int i = 0; i < c->object.num_param_table; i++) {
            const qvParamRec &entry = c->object.param_table[i];
            if ((entry.flags & QV_PARAM_GET) == 0 || entry.name == nullptr || strcmp(entry.name, name) != 0)
                continue;
            const void *field = fieldOf(object, entry);
            value->type = qvGetParamType(entry.name);
            // Clearing both members leaves the one this type does not use at zero.
            value->word = 0;
            value->real = 0.0;
            switch (value->type) {
            case QV_PARAM_TYPE_BOOLEAN:
            case QV_PARAM_TYPE_INT: value->word = loadFrom<int>(field); break;
            case QV_PARAM_TYPE_LONG: value->word = loadFrom<long>(field); break;
            case QV_PARAM_TYPE_SHORT: value->word = loadFrom<short>(field); break;
            case QV_PARAM_TYPE_CHAR: value->word = loadFrom<char>(field); break;
            case QV_PARAM_TYPE_FLOAT: value->real = loadFrom<float>(field); break;
            case QV_PARAM_TYPE_DOUBLE: value->real = loadFrom<double>(field); break;
            case QV_PARAM_TYPE_STRING:
            case QV_PARAM_TYPE_LIST:
            // The caller gets the pointer held in the field, not a copy of what it points to.
            case QV_PARAM_TYPE_POINTER: value->word = reinterpret_cast<intptr_t>(loadFrom<void *>(field)); break;
            case QV_PARAM_TYPE_FUNCTION:
                value->word = reinterpret_cast<intptr_t>(loadFrom<qvFunction>(field));
                break;
            default: continue; // neither set nor read
            }
            return true;
        }
    }
    return false;
}

} // namespace detail
} // namespace qv::toolkit
