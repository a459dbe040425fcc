#ifndef QV_TOOLKIT_SLIDER_H
#define QV_TOOLKIT_SLIDER_H

#include <string>

#include "toolkit/qvButton.h"
#include "toolkit/qvComponent.h"

// Sliders: scroll bars and track bars over any int range. Native positions
// are the value divided by a divisor (1 below 32768, else the maximum /
// 32768 rounded up), the same on every back end.

typedef struct {
    int bShowScale;
    int bShowValue;
    int bTrackCallbackOn;
    int iValue;
    int iMinimum;
    int iMaximum;
    int iPageSize;
    int iIncrement;
    int iPageIncrement;
    int iWheelIncrement;
    int iDecimalPoints;
    int bReversed;
    int divisor;
} qvSliderPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvSliderPart slider;
} qvSliderRec;

extern qvPrimitiveSubclassRec qvSliderClassRecord;

inline qvSliderPart &qvSliderOf(qvComponent c)
{
    return reinterpret_cast<qvSliderRec *>(c)->slider;
}

QV_DEFINE_WIDGET_CREATOR(qvCreateTrackBar, qvSliderClassRecord, "TrackBar")
QV_DEFINE_WIDGET_CREATOR(qvCreateScrollBar, qvSliderClassRecord, "ScrollBar")

qvBool qvGetSliderValue(qvComponent c, int *value);
qvBool qvSetSliderValue(qvComponent c, int value);
qvBool qvIsSlider(qvComponent c);
qvBool qvIsTrackBar(qvComponent c);
void qvSliderSetDefaultSize(qvComponent c);
int qvGetTrackBarThickness(qvBool vertical, qvBool show_value);
// A scroll message of a slider's control (the window procedure's scroll
// step): true when it is consumed without a callback; false for a component
// that is no slider.
qvBool qvSliderScrollMessage(qvComponent c, unsigned message, intptr_t p1);

// The value text of a track bar: a blank and the value divided by 10 to the
// power decimals, six wide with that many decimals; else the value five
// wide.
std::string qvTrackBarValueText(int value, int decimals);

#endif
