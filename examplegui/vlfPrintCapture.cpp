/*
 * Collects printed text per thread: print appends to the capture that current_ names on the
 * calling thread, then forwards the text to the error stream.
 */
#include "examplegui/vlfPrintCapture.h"

#include <cstdio>

#include "base/qvDebug.h"
#include "velmorinLib/velmorin.h"

thread_local VlfPrintCapture *VlfPrintCapture::current_ = nullptr;

VlfPrintCapture::VlfPrintCapture()
{
    current_ = this;
    qvSetPrintFunc(print);
}

VlfPrintCapture::~VlfPrintCapture()
{
    // print stays installed, so it must no longer find this object.
    current_ = nullptr;
}

std::string VlfPrintCapture::text() const
{
    if (!printed_.empty() && printed_.back() == '\n') return printed_.substr(0, printed_.size() - 1);
    return printed_;
}

void VlfPrintCapture::print(const char *text)
{
    if (current_ != nullptr) current_->printed_ += text;
    if (FILE *stream = qvGetStderr()) fputs(text, stream);
}
