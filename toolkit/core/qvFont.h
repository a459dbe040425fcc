#ifndef QV_TOOLKIT_FONT_H
#define QV_TOOLKIT_FONT_H

#include "base/qvTypes.h"

// Font names and font descriptions.
//
// A font name is an X-style logical font description,
//   -foundry-family-weight-slant-setwidth-style-pixels-points-xres-yres-spacing-avgwidth-registry-encoding
// where any field may be "*" or missing at the end and "\-" puts a minus into
// the family, or any other text, which is a face name as a whole.

// Style bits that qvParseFontName answers.
#define QV_FONT_WEIGHT_LIGHT 0x10
#define QV_FONT_WEIGHT_MEDIUM 0x20
#define QV_FONT_WEIGHT_BOLD 0x40
#define QV_FONT_WEIGHT_BLACK 0x80
#define QV_FONT_SLANT_ROMAN 0x1
#define QV_FONT_SLANT_ITALIC 0x2
#define QV_FONT_SLANT_OBLIQUE 0x4
#define QV_FONT_WIDTH_CONDENSED 0x2000
#define QV_FONT_WIDTH_NARROW 0x4000
#define QV_FONT_WIDTH_EXTENDED 0x8000
#define QV_FONT_SPACING_MONO 0x10000
#define QV_FONT_SPACING_CELL 0x20000
#define QV_FONT_SPACING_PROPORTIONAL 0x40000

// A font description as the drawing layers take it.
#define QV_FACE_NAME_SIZE 32
#define QV_FW_LIGHT 300
#define QV_FW_NORMAL 400
#define QV_FW_BOLD 700
#define QV_FW_BLACK 900
#define QV_DEFAULT_PITCH 0
#define QV_FIXED_PITCH 1
#define QV_VARIABLE_PITCH 2
#define QV_PITCH_MASK 0x3
#define QV_FF_MODERN 0x30
#define QV_DEFAULT_CHARSET 1
#define QV_OUT_DEFAULT_PRECIS 0
#define QV_CLIP_DEFAULT_PRECIS 0
#define QV_PROOF_QUALITY 2

typedef struct {
    long height;      // pixels; 0 leaves the size to the system
    long width;
    long escapement;  // tenths of a degree
    long orientation;
    long weight;      // 100 to 900
    unsigned char italic;
    unsigned char underline;
    unsigned char strike_out;
    unsigned char char_set;
    unsigned char out_precision;
    unsigned char clip_precision;
    unsigned char quality;
    unsigned char pitch_and_family; // pitch in the low two bits, family above
    char face_name[QV_FACE_NAME_SIZE];
} qvLOGFONT;

// Room for the family that qvParseFontName writes (longer families are cut),
// and for every name qvLOGFONTToFontName writes.
#define QV_FONT_FAMILY_SIZE 192
#define QV_FONT_NAME_SIZE 192

// Parses an X-style name: the family ("*" when the name has none, or when
// nothing follows it), the style bits and the pixel size (0 when not given).
// False when the name does not begin with "-". Null outputs are skipped.
qvBool qvParseFontName(const char *name, char *family, int *style, int *size);
// The description of a font name: from an X-style name its face, weight,
// slant, pixel size and pitch; any other text is a face name of height 14.
// The face "fixed" has a fixed pitch. Faces are cut to 31 bytes.
void qvFontNameToLOGFONT(const char *name, qvLOGFONT *font);
// The X-style name of a description (QV_FONT_NAME_SIZE bytes), which parses
// back to the same face, weight, slant, size and pitch.
void qvLOGFONTToFontName(const qvLOGFONT *font, char *buffer);

#endif
