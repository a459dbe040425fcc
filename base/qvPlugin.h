#ifndef QV_PLUGIN_H
#define QV_PLUGIN_H

#include <cstdint>

#include "base/qvLibrary.h"
#include "base/qvPluginRec.h"
#include "base/qvTypes.h"

// The plug-in host.
//
// A plug-in is a record (qvPluginRec and the slots of its kind) that comes
// from a library loaded at run time or is linked into the program and
// registered by name. qvLoadPlugin turns a name into a handle; every loaded
// record has one shared host record (reference count, mutex, work buffer,
// shared data, host callback) and stays listed in the process-wide list, with
// its library loaded, until it is removed or the process exits, so a name is
// loaded from disk once.
//
// Libraries are looked for only in the program's directory, its "plugins"
// subdirectory, the directories of the search path (QV_PLUGIN_PATH, or
// ~/qv_plugins;~/.qv_plugins;/usr/local/lib/qv/plugins;/usr/lib/qv/plugins)
// and the installed library's plug-in folder (<libdir>/velmorin/plugins of
// the prefix the library or program was installed to, when it exists), never
// in the working directory unless the search path names it; a full path
// names its file. Plug-in files end in ".so".
//
// Functions that take "void *p" accept a handle or a plug-in record: both
// begin with the pointer to the host record. For a null handle, functions
// answer null or 0 unless said otherwise. The host state is guarded by one
// process-wide lock, so any thread may call these functions.

// Loading and freeing.
qvPlugin qvLoadPlugin(const char *name);
qvPlugin qvLoadPluginFromHostData(qvPluginHostData *host_data, const char *name);
qvPlugin qvLoadPluginFromHost(qvPluginHost *host, const char *name);
// A handle with an instance, or null.
qvPlugin qvInstantiatePlugin(const char *name);
// Frees the handle and its instance; the record's free slot runs when its host
// record is released. 1 for any handle.
int qvFreePlugin(qvPlugin plugin);
// A handle with all four fields null.
qvPlugin qvAllocPlugin(void);

// Linked-in records, listed under a name. 0 when refused or already listed.
int _qvRegisterPluginRec(qvPluginRec *rec, const char *name, int system_version,
                         int supported_version);
int _qvAddPluginRec(qvPluginRec *rec, const char *name);
// Calls a record function with both versions preset to -1 and answers its
// record when they pass the version test.
qvPluginRec *qvCallUniqueGetPluginRecFunc(qvUniqueGetPluginRecFunc func);

// The loaded-record list.
qvBool qvIsPluginInMemory(qvPlugin plugin);
// Names match by base name without suffix: "x", "x.so" and "/p/x.so" are one.
qvPluginRec *qvSearchPluginRec(const char *name, qvBool linked_in_only);
// The name of the index-th listed record; with linked_in_only, null when that
// record came from a library.
const char *qvGetPluginRecName(int index, qvBool linked_in_only);
// Releases the record (calling its free slot) and unloads its library. 1, also
// when the record is not listed; 0 for null or an empty list.
int qvRemovePluginRecList(qvPluginRec *rec);
// Releases the record's host record, calling its free slot.
void qvFreePluginRec(qvPluginRec *rec);
// Removes every record, the found files and the host data (also at exit).
void qvFreeAllPluginRecList(void);
int qvFreePluginHostData(qvPluginHostData *host_data, int keep);
qvPluginHostData *qvGetPluginHostData(void);

// Kind and identity. Types compare as "name major.minor": "input" matches a
// record typed "input 1.3", "input 1.2" does not; a record typed with a bare
// name matches only that name.
qvBool qvEqPluginType(qvPlugin plugin, const char *type);
qvBool qvEqPluginTypeString(const char *rec_type, const char *type);
// Ignoring ASCII case: the file name loaded, its base name, or the record's name.
qvBool qvEqPluginName(qvPlugin plugin, const char *name);
const char *qvGetPluginName(qvPlugin plugin);
const char *qvGetPluginLongName(qvPlugin plugin);
const char *qvGetPluginDescription(qvPlugin plugin);
const char *qvGetPluginFileName(qvPlugin plugin);
int qvGetPluginCapability(qvPlugin plugin);
qvBool qvIsPluginCapable(qvPlugin plugin, int mask);
int qvGetPluginPriority(qvPlugin plugin);  // 5 for null
int qvGetPluginVersionId(qvPlugin plugin); // -1 for null
qvBool qvGetPluginVersion(qvPlugin plugin, int *major, int *minor);
void *qvGetPluginInstance(qvPlugin plugin);
int qvGetPluginRefCount(void *p);     // -1 without a host record
int qvGetPluginNumInstance(void *p);  // -1 without a host record

// Instances: one at a time, several with QV_PLUGIN_MULTI_INSTANCE, or one per
// thread with QV_PLUGIN_THREAD_INSTANCE.
qvBool qvIsPluginInstantiatable(qvPlugin plugin);
// 1 when the handle has an instance afterwards.
qvBool qvInitPluginInstance(qvPlugin plugin);
// The free_instance slot's answer; 0 when nothing was freed.
int qvFreePluginInstance(qvPlugin plugin);
qvOptions qvGetPluginOptions(qvPlugin plugin);
int qvSetPluginOptions(qvPlugin plugin, qvOptions options);
int qvSetPluginNullOptions(qvPlugin plugin);
// Prints the usage lines of a plug-in's options; 1 when the plug-in loaded.
qvBool qvPrintPluginOptions(const char *name);
// The printing for a handle with an instance; 1 when there were options.
qvBool qvPrintPluginInstanceOptions(qvPlugin plugin);

// Host callback, shared data, work buffer and lock of the host record.
qvBool qvSetPluginHostCallback(void *p, qvPluginHostCallbackFunc func, void *data);
intptr_t qvCallPluginHostCallback(void *p, intptr_t value1, intptr_t value2);
qvBool qvIsPluginHostCallbackSet(void *p);
// Replaces the shared block by size zero-filled bytes (none for size <= 0).
qvBool qvAllocPluginGlobalData(void *p, int size);
void *qvGetPluginGlobalData(void *p);
qvBool qvAllocPluginHostGlobalData(qvPluginHost *host, int size);
void *qvGetPluginHostGlobalData(qvPluginHost *host);
// Makes the work buffer at least size bytes (8192 for a first size <= 0).
qvBool qvAllocPluginBuffer(void *p, int size);
qvBool qvLockPlugin(void *p);
qvBool qvUnlockPlugin(void *p);

// The host name handed to plug-ins (at most 191 characters).
void qvSetPluginHostName(const char *name);
const char *qvGetPluginHostName(void);

// The search path: items separated by ';'; "~" and a leading "~/" are
// $HOME; empty items are skipped, and relative ones ignored with a warning.
// A plug-in file or folder found through the search directories is skipped
// (with a debug line) when it is writable by group or others, or owned by a
// user other than the caller or root.
const char *qvGetPluginSearchPath(void);
qvBool qvAppendPluginSearchPath(const char *list);
qvBool qvPrependPluginSearchPath(const char *list);
// Null forgets the path, so that the next use reads the environment again.
void qvSetPluginSearchPath(const char *list);
// Directory 0 is the program's, 1 its "plugins" subdirectory, then the items
// of the search path, then the installed plug-in folder; null past the last.
char *xqvGetPluginSearchDir(int index);
// The plug-in file a name stands for, or null when no search directory holds it.
char *xgetExactPluginName(const char *name);

// Discovery. The plug-ins are numbered: first the plug-in files found in the
// search directories (walked once, on the first request), then the listed
// records, where a position answers a name only for a linked-in record.
const char *qvSearchPluginFile(qvPluginHostData *host_data, int index); // index < 0 forgets the files
const char *qvSearchPluginFileByIndex(int index);
char *xqvSearchPluginFile(int index);
char *xqvSearchPluginFileInHost(qvPluginHostData *host_data, int index);
// Why the discovery skipped a folder or file of the search directories that
// exists, walking them first when they were not walked yet: entry index as
// its debug line says it ("plug-in folder skipped: /h/p is inside /h, which
// is writable by group or others"), a new copy the caller frees; null past
// the last.
char *xqvGetPluginSkipReason(int index);
// 1 for an existing ".so" file that loads as a plug-in.
qvBool qvIsPluginFile(const char *path);

// A plug-in satisfies a predicate that answers exactly 1.
typedef int (*qvPluginPredicateFunc)(qvPlugin plugin, void *data);
// A new handle on the first plug-in at or after *index (0 for null or
// negative) that satisfies the predicate; *index receives its number, or -1.
qvPlugin qvSearchSpecificPlugin(int *index, qvPluginPredicateFunc func, void *data);
// The same answering a copy of the plug-in's name; *index is left alone when
// none is found.
char *xqvSearchSpecificPluginFile(int *index, qvPluginPredicateFunc func, void *data);
int qvGetNumSpecificPlugin(qvPluginPredicateFunc func, void *data);

// Audio I/O plug-ins.
#include "base/qvAudioIo.h"

#endif
