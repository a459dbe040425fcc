#ifndef QV_TOOLKIT_OBJECT_H
#define QV_TOOLKIT_OBJECT_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/qvTypes.h"

// The toolkit's object system.
//
// Every toolkit object is an instance of a class described by a static class
// record. Classes form single-inheritance chains from a root class; each level
// adds a part to the class record and a part to the instance, and declares
// typed, named parameters. The generic operations below walk the chain.
//
// A class record begins with the object part (qvObjectClassPart); levels
// below append their own parts after it, so a record is a C struct that nests
// one part per level, root first. An instance likewise begins with the
// instance header (qvObjectPart) followed by one struct per level, root first;
// parameter entries locate their fields with offsetof on the whole instance.
//
// Every operation accepts a null object (or class, or argument array) and then
// does nothing and answers 0 or null.

typedef struct _qvObjectRec *qvComponent;
typedef struct _qvClassRec *qvComponentClass;

// Parameter entry flags.
#define QV_PARAM_CREATE 1 // may be set before the object is created; needed for any setting
#define QV_PARAM_SET 2    // may also be set once the object is created
#define QV_PARAM_GET 4    // may be read

// Type codes, from the first letter of a parameter name.
#define QV_PARAM_TYPE_NONE 0
#define QV_PARAM_TYPE_BOOLEAN 1  // b: int
#define QV_PARAM_TYPE_STRING 2   // S: char *, owned by the object
#define QV_PARAM_TYPE_INT 3      // i: int
#define QV_PARAM_TYPE_SHORT 4    // s: short
#define QV_PARAM_TYPE_LONG 5     // l: long; e: an enumeration held as a long
#define QV_PARAM_TYPE_FLOAT 6    // f: float
#define QV_PARAM_TYPE_DOUBLE 7   // d: double
#define QV_PARAM_TYPE_CHAR 8     // c: char
#define QV_PARAM_TYPE_LIST 17    // L: pointer, not owned
#define QV_PARAM_TYPE_POINTER 18 // P: pointer, not owned
#define QV_PARAM_TYPE_FUNCTION 19 // F: function pointer

// A double parameter travels in an argument as its value times this factor,
// truncated towards zero; a float parameter travels as an integer.
#define QV_PARAM_DOUBLE_SCALE 10000.0

typedef struct {
    const char *name;          // first letter gives the type
    int flags;                 // QV_PARAM_CREATE | QV_PARAM_SET | QV_PARAM_GET
    size_t offset;             // offsetof the field in the whole instance
    const char *default_value; // default as text, or null
} qvParamRec;

typedef void (*qvFunction)(void);
typedef void (*qvPartInitProc)(qvComponent object);
typedef void (*qvPartFreeProc)(qvComponent object);
typedef void (*qvClassInitializeProc)(qvComponentClass object_class);
typedef qvBool (*qvCreateProc)(qvComponent object);
typedef int (*qvDestroyProc)(qvComponent object);
typedef qvBool (*qvSetParamsProc)(qvComponent object);
typedef void (*qvUpdateParamsProc)(qvComponent object);

// The object part of every class record: 14 slots in this order.
typedef struct {
    const char *class_name;
    qvComponentClass superclass;   // null in a root class
    size_t object_size;            // size of an instance with all its levels
    int num_param_table;           // parameters declared at this level
    const qvParamRec *param_table;
    qvPartInitProc part_init;      // initialises this level's fields
    qvPartFreeProc part_free;      // releases what this level's fields own
    int class_inited;              // 1 once class_initialize has run
    qvClassInitializeProc class_initialize; // once per class, before its first instance
    void *reserved;
    qvCreateProc create;           // makes the object live
    qvDestroyProc destroy;         // tears the live object down
    qvSetParamsProc set_params;    // applies parameters changed on a live object
    qvUpdateParamsProc update_params; // reads native state back; never called by the core
} qvObjectClassPart;

// The view of any class record that the generic operations use.
struct _qvClassRec {
    qvObjectClassPart object;
};

// The instance header, first in every instance.
typedef struct {
    qvComponentClass object_class;
    char *type_name;   // owned; null when none was given
    char *name;        // owned; null when none was given
    int create_flag;   // 1 once created, 0 again after destroy and free
    void *saved_copy;  // while a live object's parameters change: its bytes before
} qvObjectPart;

struct _qvObjectRec {
    qvObjectPart object;
};

// A named value: one word, wide enough for a pointer or a long. A double
// parameter's word is its value times QV_PARAM_DOUBLE_SCALE.
typedef intptr_t qvArgValue;
typedef struct {
    const char *name;
    qvArgValue value;
} qvArg;

#define QV_MAX_PARAM_ARGS 32

qvComponent qvAllocObject(qvComponentClass object_class, const char *type_name, const char *name);
void qvInitObjectParams(qvComponent object);
// Stores the named values, then runs the nearest create method (object not
// yet created; it is created afterwards whatever create answered) or the
// nearest set_params method (object created). The method's result, 0 when
// there is none.
int qvSetObjectParamsArg(qvComponent object, const qvArg *args, int count);
// Each value is a pointer to the caller's variable, written as the field's
// type. 1 when at least one name matched a readable parameter, else 0.
int qvGetObjectParamsArg(qvComponent object, const qvArg *args, int count);
int qvGetParamType(const char *name);
qvBool qvIsObjectCreated(qvComponent object);
// Runs the nearest destroy method and frees a created object; 0 without
// effect for an object that was never created.
int qvDestroyObject(qvComponent object);
// Frees any object, created or not, without calling destroy.
void qvFreeObject(qvComponent object);
qvBool qvStringEqual(const char *a, const char *b);

// The nearest method of a slot: the first non-empty one from the object's own
// class towards the root.
template <typename Proc>
Proc qvNearestMethod(qvComponentClass object_class, Proc qvObjectClassPart::*slot)
{
    for (qvComponentClass c = object_class; c != nullptr; c = c->object.superclass) {
        if (c->object.*slot != nullptr) return c->object.*slot;
    }
    return nullptr;
}

// The variable-argument forms.
//
//   qvSetParams(object, "iWidth", 120, "dGain", 0.5, "SName", "a", NULL);
//   qvGetParams(object, "iWidth", &width, "dGain", &gain, NULL);
//
// Pairs of a name and a value end at a null or empty name. Each value is
// converted from its own static type, so negative ints, enumerators, floats
// and pointers all arrive as they were written. Only the names of types
// b, i, l, e, S, L, P, F and d are taken; a name of another type ends the
// list there. At most QV_MAX_PARAM_ARGS pairs. qvGetParams writes each value
// converted to the type its pointer points at.
namespace qv::toolkit::detail {

inline bool isEndName(const char *name)
{
    return name == nullptr || name[0] == '\0';
}

template <typename Name>
const char *asName(Name name)
{
    if constexpr (std::is_convertible_v<Name, const char *> && !std::is_same_v<Name, std::nullptr_t>)
        return name;
    else {
        static_assert(std::is_integral_v<Name> || std::is_same_v<Name, std::nullptr_t>,
                      "a parameter name must be a string, or null to end the list");
        return nullptr;
    }
}

// True for the types the variable-argument forms accept.
bool isVariadicType(int type);

// A double converted to an integer type, truncated towards zero and held to
// the type's range (NaN gives 0).
template <typename Integer>
Integer clampedInteger(double value)
{
    constexpr double low = static_cast<double>(std::numeric_limits<Integer>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<Integer>::max());
    if (!(value == value)) return 0;
    if (value <= low) return std::numeric_limits<Integer>::min();
    if (value >= high) return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

template <typename Value>
qvArgValue toWord(int type, Value value)
{
    if constexpr (std::is_same_v<Value, std::nullptr_t>) {
        return 0;
    } else if constexpr (std::is_pointer_v<Value>) {
        return reinterpret_cast<qvArgValue>(value);
    } else if constexpr (std::is_enum_v<Value>) {
        return toWord(type, static_cast<std::underlying_type_t<Value>>(value));
    } else {
        static_assert(std::is_arithmetic_v<Value>, "a parameter value must be a number or a pointer");
        if (type == QV_PARAM_TYPE_DOUBLE) return clampedInteger<qvArgValue>(static_cast<double>(value) * QV_PARAM_DOUBLE_SCALE);
        if constexpr (std::is_floating_point_v<Value>)
            return clampedInteger<qvArgValue>(value);
        else
            return static_cast<qvArgValue>(value);
    }
}

inline int collectPairs(qvArg *, int count, bool)
{
    return count;
}

template <typename Name>
int collectPairs(qvArg *, int count, bool, Name)
{
    return count;
}

template <typename Name, typename Value, typename... Rest>
int collectPairs(qvArg *args, int count, bool ended, Name name, Value value, Rest... rest)
{
    const char *text = asName(name);
    if (ended || isEndName(text) || !isVariadicType(qvGetParamType(text)) || count >= QV_MAX_PARAM_ARGS)
        return collectPairs(args, count, true, rest...);
    args[count] = {text, toWord(qvGetParamType(text), value)};
    return collectPairs(args, count + 1, false, rest...);
}

// A field's value as read for the variable-argument get.
struct ParamValue {
    int type;
    intptr_t word; // every type but double and float
    double real;   // double and float
};

bool getParamValue(qvComponent object, const char *name, ParamValue *value);

template <typename Target>
void storeValue(Target *target, const ParamValue &value)
{
    const bool real = value.type == QV_PARAM_TYPE_DOUBLE || value.type == QV_PARAM_TYPE_FLOAT;
    if constexpr (std::is_floating_point_v<Target>) {
        *target = real ? static_cast<Target>(value.real) : static_cast<Target>(value.word);
    } else if constexpr (std::is_arithmetic_v<Target> || std::is_enum_v<Target>) {
        *target = real ? static_cast<Target>(clampedInteger<intptr_t>(value.real)) : static_cast<Target>(value.word);
    } else {
        static_assert(std::is_pointer_v<Target>, "a parameter is read into a number or a pointer");
        if (!real) *target = reinterpret_cast<Target>(value.word);
    }
}

inline int getPairs(qvComponent, int found, int)
{
    return found;
}

template <typename Name>
int getPairs(qvComponent, int found, int, Name)
{
    return found;
}

template <typename Name, typename Target, typename... Rest>
int getPairs(qvComponent object, int found, int count, Name name, Target *target, Rest... rest)
{
    const char *text = asName(name);
    if (isEndName(text) || !isVariadicType(qvGetParamType(text)) || count >= QV_MAX_PARAM_ARGS)
        return found;
    ParamValue value;
    if (target != nullptr && getParamValue(object, text, &value)) {
        storeValue(target, value);
        found = 1;
    }
    return getPairs(object, found, count + 1, rest...);
}

template <typename Name, typename Other, typename... Rest>
int getPairs(qvComponent, int found, int, Name, Other, Rest...)
{
    static_assert(std::is_pointer_v<Other>, "qvGetParams takes a pointer after each name");
    return found;
}

} // namespace qv::toolkit::detail

template <typename... Pairs>
int qvSetParams(qvComponent object, Pairs... pairs)
{
    static_assert(sizeof...(pairs) % 2 == 1, "qvSetParams: name and value pairs end with a null name");
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qv::toolkit::detail::collectPairs(args, 0, false, pairs...);
    return qvSetObjectParamsArg(object, args, count);
}

template <typename... Pairs>
int qvGetParams(qvComponent object, Pairs... pairs)
{
    static_assert(sizeof...(pairs) % 2 == 1, "qvGetParams: name and pointer pairs end with a null name");
    if (object == nullptr) return 0;
    return qv::toolkit::detail::getPairs(object, 0, 0, pairs...);
}

// For the variadic creators of the widget classes: collects (name, value)
// pairs ending with a null name into args and answers their count.
template <typename... Pairs>
int qvCollectArgs(qvArg (&args)[QV_MAX_PARAM_ARGS], Pairs... pairs)
{
    static_assert(sizeof...(pairs) % 2 == 1, "name and value pairs end with a null name");
    return qv::toolkit::detail::collectPairs(args, 0, false, pairs...);
}

#endif
