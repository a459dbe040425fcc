#ifndef VELMORIN_EVAL_PICTURE_PNG_H
#define VELMORIN_EVAL_PICTURE_PNG_H

// A picture written as a PNG file that appears whole or not at all; "-"
// and "stdout" write to the standard output.
#include <string>

#include "platform/draw/qvDrawContext.h"

namespace velmorinpicture {

// False, with the reason in error, when the file cannot be written: the
// judgement the writing makes, for a check before any work.
bool canWritePng(const std::string &path, std::string &error);

// False, with the reason in error, when the file could not be written; an
// existing file of that name is then left as it was.
bool writePng(qvDrawSurface *surface, const std::string &path, std::string &error);

} // namespace velmorinpicture

#endif
