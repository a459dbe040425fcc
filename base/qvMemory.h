#ifndef QV_MEMORY_H
#define QV_MEMORY_H

#include <cstddef>

// Every allocation of the system goes through these functions. A failed
// allocation prints "Can't malloc N bytes" and ends the process through
// qvExit, unless the memory-failure exit flag is 0, in which case it returns
// null silently. Requests of zero bytes or less allocate one byte. Blocks are
// plain malloc blocks: callers may release them with free().

void *xqvMalloc(int size);
void *xqvRealloc(void *block, int size);
char *xqvStrClone(const char *string);
void _xqvFree(void *block);
void qvSetMallocExitFlag(int flag);

// Releases a block held in a pointer variable and clears the variable.
#define xqvFree(p) \
    do { \
        if ((p) != nullptr) { \
            _xqvFree(p); \
            (p) = nullptr; \
        } \
    } while (0)

// Counted forms for arrays whose size is not an int: count × elementSize is
// computed in size_t, and an overflowing product is a failed allocation under
// the same rule as above (never an undersized block).
void *xqvMallocArray(size_t count, size_t elementSize);
void *xqvReallocArray(void *block, size_t count, size_t elementSize);

// Two-dimensional arrays: one contiguous row-major block of row × col
// elements behind an array of row pointers; rows and columns below 1 count
// as 1. The frees release the block (through entry 0) and the row pointers.
char **xqvCMatAlloc(int row, int col);
unsigned char **xqvUCMatAlloc(int row, int col);
short **xqvSMatAlloc(int row, int col);
int **xqvIMatAlloc(int row, int col);
long **xqvLMatAlloc(int row, int col);
float **xqvFMatAlloc(int row, int col);
double **xqvDMatAlloc(int row, int col);

void xqvCMatFree(char **mat, int row);
void xqvUCMatFree(unsigned char **mat, int row);
void xqvSMatFree(short **mat, int row);
void xqvIMatFree(int **mat, int row);
void xqvLMatFree(long **mat, int row);
void xqvFMatFree(float **mat, int row);
void xqvDMatFree(double **mat, int row);

#endif
