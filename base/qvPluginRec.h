#ifndef QV_PLUGIN_REC_H
#define QV_PLUGIN_REC_H

/*
 * The binary interface between the plug-in host and plug-in libraries, which
 * are built apart from the programs that load them. Plain C: a plug-in written
 * in C or C++ includes this header and nothing else of the library.
 *
 * A plug-in library exports three functions without arguments (C linkage):
 * qvGetPluginRec returns its record, kept in static storage;
 * qvPluginSystemVersion returns the plug-in system version it was built
 * against (QV_PLUGIN_HOST_VERSION of its header); qvPluginSupportedVersion
 * returns the lowest host version it works with. The host (version 1007)
 * accepts a system version of at least 1003 and a supported version of at
 * most 1007.
 *
 * Every record begins with the common head qvPluginRec; a kind's record is a
 * struct whose first member is that head, followed by the kind's own slots.
 * The host writes only host_data. Every function slot may be null.
 */

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#define QV_PLUGIN_HOST_VERSION 1007

/* Capability bits of the common head; the other bits belong to the kinds. */
#define QV_PLUGIN_MULTI_INSTANCE 0x2   /* several instances may exist at a time */
#define QV_PLUGIN_THREAD_INSTANCE 0x40 /* one instance per thread */

typedef struct _qvOptions *qvOptions;
typedef struct _qvPluginHost qvPluginHost;
typedef struct _qvPluginHostData qvPluginHostData;

typedef struct _qvPluginRec {
    qvPluginHost *host_data; /* the host's record while loaded; a plug-in supplies null */
    void *reserved;          /* null, never used by the host */
    const char *type;        /* kind and interface version, e.g. "vector 1.2", or a bare name */
    const char *name;        /* short name */
    int version;             /* the plug-in's own version: 1000 * major + minor */
    int priority;            /* rank when a kind chooses among plug-ins (0 first) */
    int capability;          /* QV_PLUGIN_ bits and bits of the kind */
    int (*init)(const char *host_name);          /* 0 refuses the load */
    void (*free)(void);                          /* when the host releases the record */
    const char *long_name;                       /* display name */
    const char *description;                     /* free text of several lines */
    void *(*init_instance)(const char *host_name); /* null is failure */
    int (*free_instance)(void *instance);
    qvOptions (*get_options)(void *instance, const char *host_name);
    int (*set_options)(void *instance, qvOptions options);
} qvPluginRec;

/* Instances of a plug-in in one-instance-per-thread mode. */
typedef struct _qvPluginThreadInstance {
    void *instance;
    int thread_id;
    struct _qvPluginThreadInstance *prev;
    struct _qvPluginThreadInstance *next;
} qvPluginThreadInstance;

typedef intptr_t (*qvPluginHostCallbackFunc)(void *p, intptr_t value1, intptr_t value2, void *data);

/*
 * The host's record of a loaded plug-in record, shared by all handles on it
 * and reachable from the plug-in record's host_data. version tells a reader
 * which fields exist: callback and callback_data from 1005 on,
 * thread_instances from 1006 on, global_data from 1007 on.
 */
struct _qvPluginHost {
    char *name;             /* name or file path the record was first loaded under */
    int version;            /* 1007 */
    int ref_count;          /* handles counted on the record */
    void *mutex;            /* taken by qvLockPlugin for callers sharing an instance */
    qvPluginHostData *system_data;
    int num_instance;       /* live instances */
    void *buffer;           /* work buffer shared by all handles */
    int buffer_size;        /* bytes */
    qvPluginHostCallbackFunc callback;
    void *callback_data;
    qvPluginThreadInstance *thread_instances;
    void *global_data;      /* zero-filled block shared by all handles */
};

/* A handle on a loaded plug-in. */
typedef struct _qvPlugin {
    qvPluginHost *host;
    qvPluginRec *rec;
    void *library; /* set when this handle loaded the library */
    void *instance;
} *qvPlugin;

/* The record function of a linked-in plug-in that reports both versions. */
typedef qvPluginRec *(*qvUniqueGetPluginRecFunc)(int *system_version, int *supported_version);

#ifdef __cplusplus
extern "C" {
#endif
/* Exported by every plug-in library. */
qvPluginRec *qvGetPluginRec(void);
int qvPluginSystemVersion(void);
int qvPluginSupportedVersion(void);
#ifdef __cplusplus
}
#endif

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(sizeof(int) == 4, "plug-in integers are 32 bits");
static_assert(offsetof(qvPluginRec, type) == 16, "qvPluginRec layout");
static_assert(offsetof(qvPluginRec, version) == 32, "qvPluginRec layout");
static_assert(offsetof(qvPluginRec, capability) == 40, "qvPluginRec layout");
static_assert(offsetof(qvPluginRec, init) == 48, "qvPluginRec layout");
static_assert(offsetof(qvPluginRec, init_instance) == 80, "qvPluginRec layout");
static_assert(offsetof(qvPluginRec, set_options) == 104, "qvPluginRec layout");
static_assert(sizeof(qvPluginRec) == 112, "qvPluginRec layout");
static_assert(offsetof(qvPluginHost, version) == 8, "qvPluginHost layout");
static_assert(offsetof(qvPluginHost, ref_count) == 12, "qvPluginHost layout");
static_assert(offsetof(qvPluginHost, mutex) == 16, "qvPluginHost layout");
static_assert(offsetof(qvPluginHost, num_instance) == 32, "qvPluginHost layout");
static_assert(offsetof(qvPluginHost, buffer) == 40, "qvPluginHost layout");
static_assert(offsetof(qvPluginHost, buffer_size) == 48, "qvPluginHost layout");
static_assert(offsetof(qvPluginHost, callback) == 56, "qvPluginHost layout");
static_assert(offsetof(qvPluginHost, thread_instances) == 72, "qvPluginHost layout");
static_assert(offsetof(qvPluginHost, global_data) == 80, "qvPluginHost layout");
static_assert(sizeof(qvPluginHost) == 88, "qvPluginHost layout");
static_assert(offsetof(qvPluginThreadInstance, thread_id) == 8, "qvPluginThreadInstance layout");
static_assert(sizeof(qvPluginThreadInstance) == 32, "qvPluginThreadInstance layout");
static_assert(sizeof(struct _qvPlugin) == 32, "qvPlugin layout");
#endif

#endif
