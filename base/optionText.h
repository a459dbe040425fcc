#ifndef QV_OPTION_TEXT_H
#define QV_OPTION_TEXT_H

// Shared by the option parser and the usage printer.

#include <cstdarg>
#include <string>
#include <string_view>

#include "base/qvOption.h"

namespace qv {

qvOptions currentOptions();
const std::string &helpText();

// Item `index` (from 0) of a '|'-separated list; false when there is none.
bool listItem(const char *list, int index, std::string_view &item);

// Label item 0: the setup-file key and the usage placeholder; empty when the
// option has no label. Traced like xqvGetOptionLabel.
std::string optionKey(const qvOptionRec &option);

// The value's text as usage and the GUI show it; false without a variable
// or for an unknown kind (after the warning).
bool optionValueText(const qvOptionRec &option, std::string &text);

std::string formatText(const char *format, ...) QV_PRINTF_LIKE(1, 2);
std::string vformatText(const char *format, va_list args) QV_PRINTF_LIKE(1, 0);

} // namespace qv

#endif
