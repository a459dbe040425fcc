#ifndef QV_TOOLKIT_IMAGE_H
#define QV_TOOLKIT_IMAGE_H

#include "toolkit/qvButton.h"
#include "toolkit/qvComponent.h"

// The Image component: a BMP file (its "SDescription"; a name without
// suffix that names no file gets ".bmp") shown at the component's place in
// its parent's client area. It has no window of its own: its picture is an
// off-screen image, which a draw function ("FCallbackFunc") may paint on.
// Loading sets "iWidth" and "iHeight" to the picture's size; a file that
// cannot be loaded fails the creation.
extern qvPrimitiveSubclassRec qvImageClassRecord;

QV_DEFINE_WIDGET_CREATOR(qvCreateImage, qvImageClassRecord, "Image")

// Creation (the create and set_params method of the Image class): 1, or 0
// when the file cannot be loaded.
qvBool qvImageCreate(qvComponent image);
// Loads a BMP file into the image's off-screen image and takes its size.
qvBool qvImageLoadArch(qvComponent image, const char *file_name);
// Shows the image at its place in the parent's client area, or takes it
// away (hidden, destroyed).
void qvShowImageArch(qvComponent image, qvBool shown);
qvBool qvIsImage(qvComponent component);

#endif
