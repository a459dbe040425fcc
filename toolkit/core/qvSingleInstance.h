#ifndef QV_TOOLKIT_SINGLE_INSTANCE_H
#define QV_TOOLKIT_SINGLE_INSTANCE_H

#include <string>
#include <vector>

// The hand-over of a second start's arguments to the running instance: the
// message is an argument array, each argument's bytes followed by a zero
// byte, within limits on count and size; it is never split or expanded again.

#define QV_FIND_EXECUTED_APPLICATION_COPYDATA_ID 1000
#define QV_HAND_OVER_MAX_ARGS 1024
#define QV_HAND_OVER_MAX_BYTES (256 * 1024)

namespace qv::toolkit {

// False (and nothing encoded) beyond the limits.
bool encodeArguments(const std::vector<std::string> &args, std::string *message);
// False for a message beyond the limits or not ending with a zero byte.
bool decodeArguments(const char *message, int size, std::vector<std::string> *args);

} // namespace qv::toolkit

#endif
