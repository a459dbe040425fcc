#ifndef VELMORIN_EVAL_PICTURE_FONTS_H
#define VELMORIN_EVAL_PICTURE_FONTS_H

// The fonts of a picture's texts, loaded before the analysis takes its
// memory.
//
// The font library loads fonts on threads of its own (the font
// configuration, then the match and the sort of each set of fonts), which
// it starts when a text first needs them. A thread it cannot start ends
// the process by a signal, and its configuration reader, short of memory,
// can end it by one too or leave it waiting for good. Loaded at the start,
// where the process holds least, with the room for them checked first and
// their threads waited for to their end, the fonts are there before the
// analysis takes memory, and the drawing finds them loaded.
#include <cstddef>
#include <string>

namespace velmorinpicture {

// The memory the fonts are loaded in: the stacks of the font library's
// threads (8 MB each, two or three at once), the font configuration and
// its caches, the fonts' files; some 20 MB with the system's usual fonts.
constexpr size_t fontRoomBytes = size_t{64} << 20;

// Loads the fonts of the picture of the input named (its file name,
// without its folder): checks that the process can have fontRoomBytes
// more, sets a sample of the picture's texts (drawTextSample) and waits
// until the font library's threads have ended. False, with the reason in
// error, when the room is not there or the texts could not be set.
bool loadFonts(const std::string &name, std::string &error);

} // namespace velmorinpicture

#endif
