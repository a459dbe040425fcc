#ifndef QV_PLAY_COMMAND_H
#define QV_PLAY_COMMAND_H

// Internal: the argument vectors of the external players.

#include <optional>
#include <string>
#include <vector>

namespace qv::play {

// The longest command a player runs, in characters.
constexpr size_t maxCommandLength = 1023;

struct Command {
    std::vector<std::string> argv;
    bool channelAware = false; // the template holds %C
};

// Splits the template into words (blanks and tabs outside quotes separate
// them, quotes are removed) and fills in the placeholders inside the words.
// Nothing when the command, counted as the text the template expands to,
// would be longer than maxCommandLength.
std::optional<Command> expandTemplate(const std::string &command, const char *filename, int num_channel,
                                      double samp_rate);

// The default external command for 0 to 2 channels.
Command defaultCommand(const char *filename, int num_channel, double samp_rate);

} // namespace qv::play

#endif
