#ifndef QV_G711_H
#define QV_G711_H

// A-law and mu-law companding of 16-bit linear samples (ITU-T G.711).

unsigned char qvLinearToALaw(int sample);
unsigned char qvLinearToULaw(int sample);
int qvALawToLinear(unsigned char code);
int qvULawToLinear(unsigned char code);
unsigned char qvALawToULaw(unsigned char code);
unsigned char qvULawToALaw(unsigned char code);

#endif
