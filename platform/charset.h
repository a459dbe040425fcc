#ifndef QV_PLATFORM_CHARSET_H
#define QV_PLATFORM_CHARSET_H

#include <cstddef>
#include <string>

// The process code page: the character set of the user's locale (taken from
// the environment once, as a system code page is), UTF-8 when that locale is
// plain ASCII.
namespace qv::platform {

enum class CharsetKind { singleByte, utf8, multiByte };

const char *ansiCharset();
CharsetKind ansiCharsetKind();

// True when lead and trail form one double-byte character of the process code
// page: in UTF-8 a lead byte followed by a continuation byte, in other
// multibyte sets a byte that starts a character followed by one that ends it.
bool isLeadTrailPair(unsigned char lead, unsigned char trail);

// Converts bytes between two character sets that iconv knows; false (output
// unspecified) when the input is not valid in the source set or cannot be
// represented.
bool convertCharset(const char *fromCharset, const char *toCharset, const void *input,
                    std::size_t inputBytes, std::string &output);

}  // namespace qv::platform

#endif
