#ifndef QV_PAPER_H
#define QV_PAPER_H

// Standard paper sizes in millimetres. An id is a family code plus an index:
// A series 0x01000000 + n (A0 to A6, 2A0 = 11, 4A0 = 12), ISO B 0x02000000 + n,
// JIS B 0x08000000 + n, ANSI 0x10000000 + n (E, D, C, B, A), architectural
// 0x20000000 + n (E, D, C, B, A, E1), and single sizes such as Letter (0x10).

// Orientation codes 16 and 48 are landscape (width and height exchanged);
// every other value is portrait.
#define QV_PAPER_LANDSCAPE 16

// Flags of the paper texts.
#define QV_PAPER_UNIT_EACH 0x1    // unit after each number, not only the second
#define QV_PAPER_INCH_MARK 0x2    // with inches, '"' as the unit
#define QV_PAPER_NO_UNIT 0x4
#define QV_PAPER_NO_BLANK 0x8     // no blanks around the "x" nor before the unit
#define QV_PAPER_WITH_SIZE 0x40   // names: append " (dimensions)"
#define QV_PAPER_INCHES 0x100

// 1 and the size (exchanged for a landscape code), or 0 for an unknown id.
// Either out-pointer may be null.
int qvGetPaperSize(int id, int orientation, double *width, double *height);

// The first size in table order within 2 mm of width x height (orientation
// 0), else the first within 2 mm of height x width (orientation 16). 1 when
// found, 0 otherwise.
int qvGetPaperSizeId(double width, double height, int *id, int *orientation);

// Bounded texts such as "210 x 297 mm" or "A4 (210 x 297 mm)"; 0 for an
// unknown id.
int qvGetPaperDimensionString(int id, int flags, char *buf, int size);
int qvGetPaperName(int id, int flags, char *buf, int size);

#endif
