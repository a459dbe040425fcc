#ifndef QV_VPLUGINREC_H
#define QV_VPLUGINREC_H

/*
 * The binary interface of vector plug-ins ("vector 1.2"), built apart from the
 * programs that load them. Plain C, like the common head it extends.
 *
 * A vector plug-in may keep the elements of the vectors bound to it in
 * buffers of its own and compute on them. In the slots below, instance is the
 * plug-in instance the host made for the loaded plug-in, and vinstance the
 * per-vector instance that get_vinstance makes. Lengths are the vector's
 * length (a long), type letters are 'd', 'f', 'l' and 's', and the transfer
 * mode is 0 when the vector changes state (lock or unlock), 1 when the copies
 * are brought into agreement around work on the host, and 2 when a new vector
 * whose host arrays hold nothing yet is handed over. Any slot may be null,
 * except that a plug-in that gives vector instances supplies free_vinstance,
 * ralloc, rfree, ialloc, ifree, resize, takeimag, riswap, get_rptr and
 * get_iptr. A plug-in without rlock computes on the host arrays themselves:
 * it is handed them through ralloc and ialloc and is never asked to transfer.
 */

#include <stdint.h>

#include "base/qvPluginRec.h"

#define QV_VECTOR_PLUGIN_TYPE "vector 1.2"

/* The entry of an operation list: the plug-in's function for one operation. */
typedef void (*qvVectorPluginFunc)(void);

typedef struct _qvVectorPluginRec {
    qvPluginRec head;

    int (*get_num_unit)(void *instance, int *count);
    const char *(*get_unit_name)(void *instance, int index);
    int (*select_unit)(void *instance, int index);
    intptr_t (*unit_query1)(void *instance, intptr_t value1, intptr_t value2);
    intptr_t (*unit_query2)(void *instance, intptr_t value);
    intptr_t (*unit_query3)(void *instance, intptr_t value);
    intptr_t (*unit_query4)(void *instance, intptr_t value);
    int (*set_fast_mode)(void *instance, int fast);
    int (*get_fast_mode)(void *instance, int *fast);
    void *reserved1;
    void *reserved2;

    /* Host-visible element arrays of the vectors bound to the plug-in. */
    void *(*alloc)(void *instance, uint64_t size);
    void (*free)(void *instance, void *array);
    void *(*realloc)(void *instance, void *array, uint64_t size);

    /* Fills the operation lists: the function for one operation, type and
       complex flag, or null. Asked once per operation at load. */
    qvVectorPluginFunc (*get_func)(void *instance, char type, int complex_flag, const char *name);

    void *(*get_vinstance)(void *instance, char type);
    int (*free_vinstance)(void *instance, void *vinstance);
    int (*ralloc)(void *vinstance, void *data, long length);
    int (*rfree)(void *vinstance);
    int (*ialloc)(void *vinstance, void *imag, long length);
    int (*ifree)(void *vinstance);
    int (*resize)(void *vinstance, void *data, void *imag, long old_length, long new_length);
    int (*takeimag)(void *vinstance, void *data, long length);
    int (*riswap)(void *vinstance, void *imag, void *data, long length);
    /* Transfers: lock copies a buffer into the host array, unlock the host
       array into the buffer. */
    int (*rlock)(void *vinstance, void *data, long length, int mode);
    int (*runlock)(void *vinstance, void *data, long length, int mode);
    int (*ilock)(void *vinstance, void *imag, long length, int mode);
    int (*iunlock)(void *vinstance, void *imag, long length, int mode);
    void *(*get_rptr)(void *vinstance);
    void *(*get_iptr)(void *vinstance);
} qvVectorPluginRec;

/*
 * A plug-in may answer get_func from a table of these entries ended by a null
 * name (qvFindVectorPluginInternalFunc): flags tell the element types the
 * function serves, and whether it also serves complex vectors.
 */
#define QV_VECTOR_FUNC_SHORT 0x1
#define QV_VECTOR_FUNC_LONG 0x2
#define QV_VECTOR_FUNC_FLOAT 0x4
#define QV_VECTOR_FUNC_DOUBLE 0x8
#define QV_VECTOR_FUNC_COMPLEX 0x100

typedef struct _qvVectorPluginInternalFuncEntry {
    const char *name;
    int32_t flags;
    qvVectorPluginFunc func;
} qvVectorPluginInternalFuncEntry;

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(offsetof(qvVectorPluginRec, get_num_unit) == sizeof(qvPluginRec), "qvVectorPluginRec layout");
static_assert(offsetof(qvVectorPluginRec, alloc) == sizeof(qvPluginRec) + 11 * 8, "qvVectorPluginRec layout");
static_assert(offsetof(qvVectorPluginRec, get_iptr) == sizeof(qvPluginRec) + 29 * 8, "qvVectorPluginRec layout");
#endif

#endif
