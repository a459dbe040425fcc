#ifndef QV_TOOLKIT_CALLBACK_H
#define QV_TOOLKIT_CALLBACK_H

#include "toolkit/qvComponent.h"

// Callback tables, reasons and event details (the Primitive methods), and
// the registry of user-event targets.
namespace qv::toolkit {

struct CallTypeRow {
    long bit;
    const char *type; // null: any component
    unsigned message;
    long code;
};
extern const CallTypeRow callTypeTable[];
extern const int callTypeRows;

qvBool primitiveAddCallback(qvComponent c, int reserved, long call_types, qvCallbackFunc func, void *data);
qvBool primitiveRemoveCallback(qvComponent c, long call_types, qvCallbackFunc func, void *data);
// Clears one entry (all false) or every entry of c and its subtree (all true).
qvBool removeCallback(qvComponent c, unsigned message, long code, qvCallbackFunc func, void *data, bool all);
void freeCallbackTable(qvComponent c);
int primitiveCallbackReason(qvComponent c);
qvBool primitiveMousePosition(qvComponent c, int *x, int *y);
qvBool primitiveKeySym(qvComponent c, long *key_sym);
int primitiveKeyString(qvComponent c, char *buffer, int size, int *overflow);
// The X keysym of a virtual key; 0x20 for the keys that type text.
long keySymOfVirtualKey(int key);
// Runs one entry: reason first; a reason of -1 skips the function.
void componentCallbackFunc(const qvCallbackEntry &entry);

// The user-event side: a component leaves the registry before it is freed.
void forgetPostTarget(qvComponent c);
// Runs c's handlers for a user event; 1 unless one of them answered 0.
int runPostHandlers(qvComponent c, long event_id, void *data);
bool hasPostHandlers(qvComponent c);

} // namespace qv::toolkit

#endif
