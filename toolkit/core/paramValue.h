#ifndef QV_TOOLKIT_PARAM_VALUE_H
#define QV_TOOLKIT_PARAM_VALUE_H

#include "toolkit/core/qvObject.h"

// Typed access to the parameter fields of an instance.
namespace qv::toolkit {

inline void *fieldOf(qvComponent object, const qvParamRec &entry)
{
    return reinterpret_cast<char *>(object) + entry.offset;
}

// Parses the entry's default text by its type and stores it in the field.
void storeDefault(qvComponent object, const qvParamRec &entry);

// A switch's default text judged by the switch words (qvParseSwitchWord):
// true for on. No text, or an empty one, is off; any other text is off too,
// with the warning "wrong default for NAME: TEXT (the words); it starts
// off", so that a mistyped default is never taken silently.
bool switchDefault(const char *name, const char *text);

// Writes a value read from a field to a caller's variable of the field's type.
void writeParamValue(const detail::ParamValue &value, void *target);

} // namespace qv::toolkit

#endif
