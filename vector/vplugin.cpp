/*
 * Loads vector plug-ins, keeps one of them as the process-wide default and builds the operation
 * lists through which operators reach plug-in code. Loading checks the type, creates the instance
 * and then fills a block of lists, one per element type and real or complex form, by asking the
 * plug-in for each operation by name. The block hangs on the plug-in's host, where the list
 * lookups find it again. The unit, fast mode and query calls forward to optional entries of the
 * plug-in's record, with fixed answers when there is no instance or no entry.
 */
#include "vector/vplugin.h"

#include <atomic>
#include <cstring>
#include <strings.h>

#include "base/qvDebug.h"

namespace qv {

namespace {

#define QV_OPERATION_NAME(name) #name,
#define QV_OPERATION_UNNAMED(slot) nullptr,
// Indexed by the VectorOp value. The leading null keeps slot 0 free for the mark, and unnamed
// slots stay null so that the positions after them do not shift.
constexpr const char *operationNames[vectorOperationSlots] = {
    nullptr, QV_VECTOR_OPERATIONS(QV_OPERATION_NAME, QV_OPERATION_UNNAMED)};
#undef QV_OPERATION_NAME
#undef QV_OPERATION_UNNAMED

constexpr int listBlockSize = vectorOperationLists * static_cast<int>(sizeof(OperationList));
// Slot 0 of every filled list holds this mark in its first 32 bits.
constexpr int32_t filledListMark = 3;

OperationList *operationBlock(qvPlugin plugin)
{
    // A host older than version 1007 is treated as having no block, so its global_data is not read
    // as operation lists.
    if (plugin == nullptr || plugin->host == nullptr || plugin->host->version < 1007) return nullptr;
    return static_cast<OperationList *>(plugin->host->global_data);
}

// Read by every allocation; set from one thread while no vector is made.
std::atomic<qvPlugin> defaultVectorPlugin{nullptr};

} // namespace

const char *vectorOperationName(VectorOp op)
{
    const int slot = static_cast<int>(op);
    // Slot 0 and the unnamed slots lie within the range but still answer null, so a caller must
    // test the result.
    return slot >= 0 && slot < vectorOperationSlots ? operationNames[slot] : nullptr;
}

const OperationList *operationList(qvPlugin plugin, int typeIndex, bool complex)
{
    const OperationList *block = operationBlock(plugin);
    // Real and complex lists alternate within each type, in the type order short, long, float,
    // double: complex float is 2 * 2 + 1 = list 5. typeIndex is not checked here and must be 0 to
    // 3.
    return block != nullptr ? block + typeIndex * 2 + (complex ? 1 : 0) : nullptr;
}

} // namespace qv

qvPlugin qvLoadVectorPlugin(const char *name)
{
    qvPlugin plugin = qvLoadPlugin(name);
    if (plugin == nullptr) {
        qvDebug(20, "qvLoadVectorPlugin", "qvLoadPlugin failed\n");
        return nullptr;
    }
    // The order matters: the type is checked before an instance is made, and the instance must
    // exist before the table is built, because get_func receives it. A failure at any step frees
    // the handle, so the caller gets either a fully prepared plug-in or null.
    if (!qvIsVectorPlugin(plugin) || !qvInitPluginInstance(plugin) ||
        !qvCreateVectorPluginInternalFuncListTable(plugin)) {
        qvDebug(20, "qvLoadVectorPlugin", "qvIsVectorPlugin or qvInitPluginInstance failed\n");
        qvFreePlugin(plugin);
        return nullptr;
    }
    qvDebug(100, "qvLoadVectorPlugin", "done\n");
    return plugin;
}

int qvFreeVectorPlugin(qvPlugin plugin)
{
    return plugin != nullptr ? qvFreePlugin(plugin) : 0;
}

qvBool qvIsVectorPlugin(qvPlugin plugin)
{
    return qvEqPluginType(plugin, QV_VECTOR_PLUGIN_TYPE);
}

// Adapts the type test to the callback form of the plug-in searches; the second argument carries
// nothing.
int qvIsVectorPluginCallback(qvPlugin plugin, void *)
{
    return qvIsVectorPlugin(plugin);
}

int qvGetNumVectorPlugin(void)
{
    return qvGetNumSpecificPlugin(qvIsVectorPluginCallback, nullptr);
}

char *xqvSearchVectorPlugin(int *index)
{
    return xqvSearchSpecificPluginFile(index, qvIsVectorPluginCallback, nullptr);
}

int qvsizeof(char type)
{
    switch (type) {
    case 'd': return sizeof(double);
    case 'f': return sizeof(float);
    case 'l': return sizeof(long);
    case 's': return sizeof(short);
    default:
        // An unknown type gives size 0, which a caller must not use as a divisor or take for an
        // element size.
        qvDebug(10, "qvsizeof", "unknown type %c\n", type);
        return 0;
    }
}

qvPlugin qvSetDefaultVectorPlugin(const char *name)
{
    // The old default goes before the new name is looked at, so a failed load leaves no default
    // instead of the previous one. Null therefore means either that the default was cleared on
    // request or that loading failed.
    qvFreeDefaultVectorPlugin();
    if (name == nullptr || name[0] == '\0' || strcasecmp(name, "none") == 0 || strcasecmp(name, "default") == 0) {
        return nullptr;
    }
    qvPlugin plugin = qvLoadVectorPlugin(name);
    qv::defaultVectorPlugin.store(plugin, std::memory_order_relaxed);
    return plugin;
}

qvPlugin qvGetDefaultVectorPlugin(void)
{
    return qv::defaultVectorPlugin.load(std::memory_order_relaxed);
}

int qvFreeDefaultVectorPlugin(void)
{
    // The exchange takes the handle out in one step, so two calls cannot both free the same
    // plug-in, and a second call finds null and returns 0.
    qvPlugin plugin = qv::defaultVectorPlugin.exchange(nullptr, std::memory_order_relaxed);
    return plugin != nullptr ? qvFreePlugin(plugin) : 0;
}

namespace {

// The vector record of a handle that has an instance, else null.
const qvVectorPluginRec *instantiated(qvPlugin plugin)
{
    return plugin != nullptr && plugin->instance != nullptr ? qv::vectorPluginRec(plugin) : nullptr;
}

} // namespace

int qvGetVectorPluginNumUnit(qvPlugin plugin, int *count)
{
    const qvVectorPluginRec *rec = instantiated(plugin);
    // Without an instance the host counts as a single unit: the count is 1, its name is "default"
    // and only index 0 can be selected. The three unit functions must keep agreeing on this.
    if (rec == nullptr) {
        if (count != nullptr) *count = 1;
        return 1;
    }
    // A plug-in without this entry gives 0 and leaves *count unwritten, so the result must be
    // checked before count is read.
    return rec->get_num_unit != nullptr ? rec->get_num_unit(plugin->instance, count) : 0;
}

const char *qvGetVectorPluginUnitName(qvPlugin plugin, int index)
{
    const qvVectorPluginRec *rec = instantiated(plugin);
    if (rec == nullptr) return "default";
    return rec->get_unit_name != nullptr ? rec->get_unit_name(plugin->instance, index) : nullptr;
}

int qvSelectVectorPluginUnit(qvPlugin plugin, int index)
{
    const qvVectorPluginRec *rec = instantiated(plugin);
    if (rec == nullptr) return index == 0 ? 1 : 0;
    return rec->select_unit != nullptr ? rec->select_unit(plugin->instance, index) : 0;
}

int qvSetVectorPluginFastMode(qvPlugin plugin, int fast)
{
    qvDebug(100, "qvSetVectorPluginFastMode", "fast_flag = %d\n", fast);
    const qvVectorPluginRec *rec = instantiated(plugin);
    if (rec == nullptr) {
        qvDebug(30, "qvSetVectorPluginFastMode", "no plugin\n");
        return 0;
    }
    if (rec->set_fast_mode == nullptr) {
        qvDebug(30, "qvSetVectorPluginFastMode", "set_fast_mode == NULL\n");
        return 0;
    }
    qvDebug(80, "qvSetVectorPluginFastMode", "call set_fast_mode\n");
    return rec->set_fast_mode(plugin->instance, fast);
}

int qvGetVectorPluginFastMode(qvPlugin plugin, int *fast)
{
    const qvVectorPluginRec *rec = instantiated(plugin);
    return rec != nullptr && rec->get_fast_mode != nullptr ? rec->get_fast_mode(plugin->instance, fast) : 0;
}

intptr_t qvVectorPluginUnitQuery1(qvPlugin plugin, intptr_t value1, intptr_t value2)
{
    const qvVectorPluginRec *rec = instantiated(plugin);
    return rec != nullptr && rec->unit_query1 != nullptr ? rec->unit_query1(plugin->instance, value1, value2) : 0;
}

namespace {

// The record's field is a template argument, so the three queries with one value share this body.
// unit_query1 takes two values and needs its own.
template <intptr_t (*qvVectorPluginRec::*slot)(void *, intptr_t)>
intptr_t unitQuery(qvPlugin plugin, intptr_t value)
{
    const qvVectorPluginRec *rec = instantiated(plugin);
    return rec != nullptr && rec->*slot != nullptr ? (rec->*slot)(plugin->instance, value) : 0;
}

} // namespace

intptr_t qvVectorPluginUnitQuery2(qvPlugin plugin, intptr_t value)
{
    return unitQuery<&qvVectorPluginRec::unit_query2>(plugin, value);
}

intptr_t qvVectorPluginUnitQuery3(qvPlugin plugin, intptr_t value)
{
    return unitQuery<&qvVectorPluginRec::unit_query3>(plugin, value);
}

intptr_t qvVectorPluginUnitQuery4(qvPlugin plugin, intptr_t value)
{
    return unitQuery<&qvVectorPluginRec::unit_query4>(plugin, value);
}

int qvGetDefaultVectorPluginNumUnit(int *count)
{
    return qvGetVectorPluginNumUnit(qvGetDefaultVectorPlugin(), count);
}

const char *qvGetDefaultVectorPluginUnitName(int index)
{
    return qvGetVectorPluginUnitName(qvGetDefaultVectorPlugin(), index);
}

int qvSelectDefaultVectorPluginUnit(int index)
{
    return qvSelectVectorPluginUnit(qvGetDefaultVectorPlugin(), index);
}

int qvSetDefaultVectorPluginFastMode(int fast)
{
    return qvSetVectorPluginFastMode(qvGetDefaultVectorPlugin(), fast);
}

int qvGetDefaultVectorPluginFastMode(int *fast)
{
    return qvGetVectorPluginFastMode(qvGetDefaultVectorPlugin(), fast);
}

int qvCreateVectorPluginInternalFuncListTable(qvPlugin plugin)
{
    const qvVectorPluginRec *rec = qv::vectorPluginRec(plugin);
    if (rec == nullptr || rec->get_func == nullptr) {
        qvDebug(30, "qvCreateVectorPluginInternalFuncListTable", "get_func is NULL\n");
        return 0;
    }
    // A fresh block replaces the old one, so every handle of the plug-in sees it.
    if (!qvAllocPluginGlobalData(plugin, qv::listBlockSize) || qv::operationBlock(plugin) == nullptr) {
        qvAllocPluginGlobalData(plugin, 0);
        return 0;
    }
    qv::OperationList *block = qv::operationBlock(plugin);
    // Declared outside the loops because the closing debug message prints it; after a completed
    // inner loop it is 2, not a flag value.
    int complexFlag = 0;
    // Starts at 1 because slot 0 holds the mark and has no operation.
    for (int slot = 1; slot < qv::vectorOperationSlots; slot++) {
        const char *name = qv::operationNames[slot];
        if (name == nullptr) continue;
        for (int typeIndex = 0; typeIndex < 4; typeIndex++) {
            // This string fixes the type order of the block, and operationList's typeIndex relies
            // on it: 0 is short, 3 is double.
            const char type = "slfd"[typeIndex];
            for (complexFlag = 0; complexFlag <= 1; complexFlag++) {
                qv::OperationList &list = block[typeIndex * 2 + complexFlag];
                std::memcpy(&list.slot[0], &qv::filledListMark, sizeof qv::filledListMark);
                // A null answer means the plug-in lacks this operation for this type and form, and
                // the slot is left untouched.
                if (qvVectorPluginFunc func = rec->get_func(plugin->instance, type, complexFlag, name)) {
                    list.slot[slot] = func;
                }
            }
        }
    }
    qvDebug(100, "qvCreateVectorPluginInternalFuncListTable", "flag = %d\n", complexFlag);
    return 1;
}

qvVectorPluginFunc *qvGetVectorPluginInternalFuncList(qvPlugin plugin, int type_index, int complex_flag)
{
    qvDebug(100, "qvGetVectorPluginInternalFuncList", "index = %d, cplx_flag = %d\n", type_index, complex_flag);
    // Unlike operationList, this entry checks both indices, so a bad value gives null instead of a
    // pointer outside the block.
    if (type_index < 0 || type_index > 3 || complex_flag < 0 || complex_flag > 1) return nullptr;
    qv::OperationList *block = qv::operationBlock(plugin);
    return block != nullptr ? block[type_index * 2 + complex_flag].slot : nullptr;
}

qvVectorPluginFunc *qvGetVectorPluginInternalFuncListTable(qvPlugin plugin)
{
    qv::OperationList *block = qv::operationBlock(plugin);
    // Points at the first list, real short; the other lists follow it in the block. Entry 0 of a
    // filled list is the mark and must not be called.
    return block != nullptr ? block->slot : nullptr;
}

const qvVectorPluginInternalFuncEntry *qvGetVectorPluginInternalFuncEntry(
    const qvVectorPluginInternalFuncEntry *table, const char *name)
{
    const int index = qvGetVectorPluginInternalFuncIndex(table, name);
    return index >= 0 ? table + index : nullptr;
}

int qvGetVectorPluginInternalFuncIndex(const qvVectorPluginInternalFuncEntry *table, const char *name)
{
    int found = -1;
    if (table == nullptr || name == nullptr) return found;
    // The table must end with an entry whose name is null. The search runs on after a match, so
    // the last duplicate wins: for the names a, b, a, looking up "a" gives 2.
    for (int i = 0; table[i].name != nullptr; i++) {
        if (std::strcmp(table[i].name, name) == 0) found = i;
    }
    return found;
}

qvVectorPluginFunc qvFindVectorPluginInternalFunc(const qvVectorPluginInternalFuncEntry *table, char type,
                                                  int complex_flag, const char *name)
{
    const qvVectorPluginInternalFuncEntry *entry = qvGetVectorPluginInternalFuncEntry(table, name);
    if (entry == nullptr) return nullptr;
    // The complex flag only restricts complex requests; an entry that has it still serves real
    // ones. The type bit is tested separately: an entry flagged double and complex answers 'd' in
    // both forms and gives null for 'f'.
    if (complex_flag != 0 && (entry->flags & QV_VECTOR_FUNC_COMPLEX) == 0) return nullptr;
    int bit = 0;
    switch (type) {
    case 'd': bit = QV_VECTOR_FUNC_DOUBLE; break;
    case 'f': bit = QV_VECTOR_FUNC_FLOAT; break;
    case 'l': bit = QV_VECTOR_FUNC_LONG; break;
    case 's': bit = QV_VECTOR_FUNC_SHORT; break;
    default: return nullptr;
    }
    return (entry->flags & bit) != 0 ? entry->func : nullptr;
}
