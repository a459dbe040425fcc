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

// Writes a value read from a field to a caller's variable of the field's type.
void writeParamValue(const detail::ParamValue &value, void *target);

} // namespace qv::toolkit

#endif
