#ifndef QV_TYPES_H
#define QV_TYPES_H

// The library's int boolean, shared with plug-ins.
typedef int qvBool;

#define QV_TRUE 1
#define QV_FALSE 0

#endif
