/*
 * Manages the life of toolkit objects and their named parameters. An object's class chain, from
 * its own class up through its superclasses, supplies the parameter tables and the methods to run.
 * qvAllocObject builds the object with defaults, the first qvSetObjectParamsArg call creates it,
 * and later calls update it; create_flag tells these stages apart. qvDestroyObject runs the
 * destroy method and then qvFreeObject, after which the pointer is no longer valid.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/qvMemory.h"
#include "toolkit/core/paramValue.h"
#include "toolkit/core/qvObject.h"

using qv::toolkit::fieldOf;

namespace {

// An empty text is kept as null, so type_name and name are either null or a copy the object owns.
char *cloneOrNull(const char *text)
{
    return text != nullptr && text[0] != '\0' ? xqvStrClone(text) : nullptr;
}

// The levels of the chain, the object's own class first.
std::vector<qvComponentClass> chainOf(qvComponent object)
{
    std::vector<qvComponentClass> chain;
    for (qvComponentClass c = object->object.object_class; c != nullptr; c = c->object.superclass)
        chain.push_back(c);
    return chain;
}

template <typename Field>
void storeAt(qvComponent object, const qvParamRec &entry, Field value)
{
    // Copies exactly sizeof(Field) bytes, so the type chosen by the caller must match the field's
    // real width, or neighbouring fields are overwritten.
    memcpy(fieldOf(object, entry), &value, sizeof value);
}

// Stores one argument's word into a field; a replaced string goes to oldStrings.
void storeWord(qvComponent object, const qvParamRec &entry, qvArgValue word,
               std::vector<char *> &oldStrings)
{
    switch (qvGetParamType(entry.name)) {
    case QV_PARAM_TYPE_BOOLEAN:
    case QV_PARAM_TYPE_INT:
        storeAt(object, entry, static_cast<int>(word));
        break;
    case QV_PARAM_TYPE_LONG:
        storeAt(object, entry, static_cast<long>(word));
        break;
    case QV_PARAM_TYPE_SHORT:
        storeAt(object, entry, static_cast<short>(word));
        break;
    case QV_PARAM_TYPE_CHAR:
        storeAt(object, entry, static_cast<char>(word));
        break;
    case QV_PARAM_TYPE_FLOAT:
        storeAt(object, entry, static_cast<float>(word));
        break;
    case QV_PARAM_TYPE_DOUBLE:
        // Doubles travel as whole numbers scaled by QV_PARAM_DOUBLE_SCALE, since the argument word
        // is an integer.
        storeAt(object, entry, static_cast<double>(word) / QV_PARAM_DOUBLE_SCALE);
        break;
    case QV_PARAM_TYPE_STRING: {
        // A copy is made before the previous one is put aside, so a value that
        // is the field's own string survives until the methods have run.
        const char *text = reinterpret_cast<const char *>(word);
        // A null string leaves the field as it was; it does not clear it.
        if (text == nullptr) break;
        char *old;
        memcpy(&old, fieldOf(object, entry), sizeof old);
        storeAt(object, entry, xqvStrClone(text));
        if (old != nullptr) oldStrings.push_back(old);
        break;
    }
    case QV_PARAM_TYPE_LIST:
    case QV_PARAM_TYPE_POINTER:
        storeAt(object, entry, reinterpret_cast<void *>(word));
        break;
    case QV_PARAM_TYPE_FUNCTION:
        storeAt(object, entry, reinterpret_cast<qvFunction>(word));
        break;
    default:
        break;
    }
}

// QV_PARAM_CREATE is needed at every stage and QV_PARAM_SET in addition once the object exists, so
// a parameter with only QV_PARAM_SET can never be set here.
bool settable(const qvParamRec &entry, bool created)
{
    if ((entry.flags & QV_PARAM_CREATE) == 0) return false;
    return !created || (entry.flags & QV_PARAM_SET) != 0;
}

// Frees only the block: the copy shares its string pointers with the object. It is called
// repeatedly for one object, so it needs xqvFree to reset the pointer.
void freeSavedCopy(qvComponent object)
{
    xqvFree(object->object.saved_copy);
}

} // namespace

qvComponent qvAllocObject(qvComponentClass object_class, const char *type_name, const char *name)
{
    if (object_class == nullptr) return nullptr;
    auto *object = static_cast<qvComponent>(xqvMalloc(static_cast<int>(object_class->object.object_size)));
    if (object == nullptr) return nullptr;
    object->object = {object_class, cloneOrNull(type_name), cloneOrNull(name), 0, nullptr};
    qvInitObjectParams(object);

    const std::vector<qvComponentClass> chain = chainOf(object);
    // Superclasses come first, and each class is initialized once, with its first object. All
    // classes are ready before any part_init runs, and a part_init can count on the defaults and
    // on the superclass parts.
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        if ((*c)->object.class_initialize != nullptr && (*c)->object.class_inited == 0) {
            (*c)->object.class_initialize(*c);
            (*c)->object.class_inited = 1;
        }
    }
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        if ((*c)->object.part_init != nullptr) (*c)->object.part_init(object);
    }
    return object;
}

void qvInitObjectParams(qvComponent object)
{
    if (object == nullptr) return;
    for (qvComponentClass c : chainOf(object)) {
        for (int i = 0; i < c->object.num_param_table; i++) {
            const qvParamRec &entry = c->object.param_table[i];
            qv::toolkit::storeDefault(object, entry);
        }
    }
}

int qvSetObjectParamsArg(qvComponent object, const qvArg *args, int count)
{
    if (object == nullptr || args == nullptr) return 0;
    freeSavedCopy(object);
    const bool created = object->object.create_flag != 0;
    const size_t size = object->object.object_class->object.object_size;
    // The byte copy lets set_params compare old and new values. Its strings are the object's own
    // old ones, so they must not be freed before the method returns.
    if (created) {
        object->object.saved_copy = xqvMalloc(static_cast<int>(size));
        memcpy(object->object.saved_copy, object, size);
    }

    std::vector<char *> oldStrings;
    for (qvComponentClass c : chainOf(object)) {
        // Arguments are applied in order, so the last of two with the same name wins. With "A"
        // then "B" for one string, the copy of "A" goes to oldStrings and is freed below. Unknown
        // names and parameters that may not be set are passed over silently.
        for (int a = 0; a < count; a++) {
            if (args[a].name == nullptr) continue;
            for (int i = 0; i < c->object.num_param_table; i++) {
                const qvParamRec &entry = c->object.param_table[i];
                if (!settable(entry, created) || entry.name == nullptr) continue;
                if (strcmp(entry.name, args[a].name) == 0) storeWord(object, entry, args[a].value, oldStrings);
            }
        }
    }

    int result = 0;
    if (!created) {
        qvCreateProc create = qvNearestMethod(object->object.object_class, &qvObjectClassPart::create);
        if (create != nullptr) result = create(object);
        // Set only after create has returned, whatever its result, so qvIsObjectCreated still
        // gives 0 inside that method.
        object->object.create_flag = 1;
    } else {
        qvSetParamsProc setParams = qvNearestMethod(object->object.object_class, &qvObjectClassPart::set_params);
        if (setParams != nullptr) result = setParams(object);
    }

    for (char *old : oldStrings) _xqvFree(old);
    freeSavedCopy(object);
    return result;
}

// Here each argument's value is the address that receives the parameter. The result is 1 if at
// least one name was found, not a count; the target of an unknown name is left untouched.
int qvGetObjectParamsArg(qvComponent object, const qvArg *args, int count)
{
    if (object == nullptr || args == nullptr) return 0;
    int found = 0;
    for (int a = 0; a < count; a++) {
        qv::toolkit::detail::ParamValue value;
        if (args[a].name == nullptr || !qv::toolkit::detail::getParamValue(object, args[a].name, &value))
            continue;
        qv::toolkit::writeParamValue(value, reinterpret_cast<void *>(args[a].value));
        found = 1;
    }
    return found;
}

qvBool qvIsObjectCreated(qvComponent object)
{
    return object != nullptr ? object->object.create_flag : 0;
}

int qvDestroyObject(qvComponent object)
{
    if (object == nullptr || object->object.create_flag == 0) return 0;
    // Cleared before the method runs, so a destroy call made from inside it returns at once and
    // the object is not freed twice.
    object->object.create_flag = 0;
    qvDestroyProc destroy = qvNearestMethod(object->object.object_class, &qvObjectClassPart::destroy);
    const int result = destroy != nullptr ? destroy(object) : 0;
    qvFreeObject(object);
    return result;
}

// Also serves objects that were allocated but never created, for which qvDestroyObject does
// nothing.
void qvFreeObject(qvComponent object)
{
    if (object == nullptr) return;
    object->object.create_flag = 0;
    const std::vector<qvComponentClass> chain = chainOf(object);
    for (qvComponentClass c : chain) {
        for (int i = 0; i < c->object.num_param_table; i++) {
            const qvParamRec &entry = c->object.param_table[i];
            if (qvGetParamType(entry.name) != QV_PARAM_TYPE_STRING) continue;
            char *text;
            memcpy(&text, fieldOf(object, entry), sizeof text);
            // The object owns its string parameters, so each such field must hold a heap copy of
            // its own. The pointer is written back because part_free runs later and may look at
            // the field.
            xqvFree(text);
            memcpy(fieldOf(object, entry), &text, sizeof text);
        }
    }
    freeSavedCopy(object);
    // The object's own class goes first and the superclasses after it, the reverse of part_init,
    // so a part is released while those it builds on still stand.
    for (qvComponentClass c : chain) {
        if (c->object.part_free != nullptr) c->object.part_free(object);
    }
    xqvFree(object->object.type_name);
    xqvFree(object->object.name);
    _xqvFree(object);
}

qvBool qvStringEqual(const char *a, const char *b)
{
    // Two nulls are equal, but null and an empty string are not.
    if (a == nullptr || b == nullptr) return a == b;
    return strcmp(a, b) == 0;
}
