/*
 * Packs a list of arguments into one byte string, a null byte after each argument, and splits such
 * a string again under the same count and size limits.
 */
#include <cstring>

#include "toolkit/core/qvSingleInstance.h"

namespace qv::toolkit {

bool encodeArguments(const std::vector<std::string> &args, std::string *message)
{
    if (args.size() > QV_HAND_OVER_MAX_ARGS) return false;
    std::string out;
    for (const std::string &arg : args) {
        if (arg.find('\0') != std::string::npos) return false;
        out += arg;
        out += '\0';
        if (out.size() > QV_HAND_OVER_MAX_BYTES) return false;
    }
    *message = std::move(out);
    return true;
}

bool decodeArguments(const char *message, int size, std::vector<std::string> *args)
{
    args->clear();
    if (size < 0 || size > QV_HAND_OVER_MAX_BYTES || (size > 0 && message == nullptr)) return false;
    // The closing null keeps strlen below inside the buffer. The bytes a, null, null give "a" and
    // an empty argument; size 0 gives an empty list.
    if (size > 0 && message[size - 1] != '\0') return false;
    std::vector<std::string> out;
    for (int i = 0; i < size;) {
        const size_t length = strlen(message + i);
        if (out.size() >= QV_HAND_OVER_MAX_ARGS) return false;
        out.emplace_back(message + i, length);
        i += static_cast<int>(length) + 1;
    }
    *args = std::move(out);
    return true;
}

} // namespace qv::toolkit
