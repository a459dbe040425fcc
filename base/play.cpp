/*
 * Plays a sound file through a command set by the caller, a default external command or the
 * platform's own player. Settings shared by all threads hold the choice; each play copies them
 * under the mutex and works on the copy. External commands are built as argument vectors: a
 * template is split and filled in by expandTemplate, the default comes from defaultCommand, and
 * both end in runCommand. If no command was set before the first play, that play fixes the player
 * from the default flag, so qvUseDefaultPlayCommand has to come earlier to matter.
 */
#include <cstdio>
#include <mutex>
#include <string>

#include "base/playCommand.h"
#include "base/qvAudioInfo.h"
#include "base/qvDebug.h"
#include "base/qvThread.h"
#include "platform/process.h"
#include "platform/sound.h"

namespace qv::play {

namespace {

std::string formatted(const char *format, double value)
{
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::optional<Command> expandTemplate(const std::string &command, const char *filename, int num_channel,
                                      double samp_rate)
{
    Command result;
    std::string word;
    bool inWord = false;
    char quote = '\0';
    char previous = '\0';
    // Counts the expanded text rather than the words: each separating blank and each quote adds
    // one, and an escaping backslash adds nothing. With the file "a b.wav", the template play "%F"
    // counts 4 + 1 + 1 + 7 + 1 = 14.
    size_t length = 0;
    auto append = [&](const std::string &text) {
        word += text;
        inWord = true;
        length += text.size();
    };
    for (size_t i = 0; i < command.size(); i++) {
        const char c = command[i];
        // The test of previous makes the second '%' of "%%" plain text, so "%%F" yields the
        // literal "%F".
        if (c == '%' && previous != '%') {
            const char letter = i + 1 < command.size() ? command[i + 1] : '\0';
            std::string value;
            switch (letter) {
            case 'C':
                value = std::to_string(num_channel);
                result.channelAware = true;
                break;
            case 'F':
            case 'W':
            case 's': value = filename; break;
            case 'H': value = formatted("%.0f", samp_rate); break;
            case 'K': value = formatted("%.2f", samp_rate / 1000.0); break;
            default:
                // Not a placeholder: the '%' is dropped and the next
                // character is an ordinary one after a '%' ("%%" is one '%').
                previous = '%';
                continue;
            }
            // The value goes into the current word without being scanned again, so blanks or
            // quotes in a file name cannot split it.
            append(value);
            previous = letter;
            i++;
        } else if (c == '\\') {
            // A backslash makes the next character literal, inside either kind of quotes too; one
            // at the very end is dropped.
            if (i + 1 < command.size()) append(std::string(1, command[++i]));
            previous = command[i];
        } else if (quote == '\0' && (c == ' ' || c == '\t')) {
            // inWord rather than the word's length decides, so that "" in a template passes an
            // empty argument while a run of blanks passes none.
            if (inWord) result.argv.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it must be cleared before reuse.
            word.clear();
            inWord = false;
            length++;
            // Reached only outside quotes. Within them, the other kind of quote falls through to
            // the last branch as ordinary text.
            previous = c;
        } else if (quote == '\0' && (c == '\'' || c == '"')) {
            quote = c;
            inWord = true;
            length++;
            previous = c;
        } else if (c == quote) {
            quote = '\0';
            length++;
            previous = c;
        } else {
            append(std::string(1, c));
            previous = c;
        }
    }
    // The last word has no blank after it to end it. An unclosed quote also ends here, with the
    // rest of the template as one word.
    if (inWord) result.argv.push_back(std::move(word));
    if (length > maxCommandLength) return std::nullopt;
    return result;
}

Command defaultCommand(const char *filename, int num_channel, double samp_rate)
{
    // Marked channel-aware because the mono or stereo argument carries the channel count; 0
    // channels count as mono.
    return {{"ozplay", "-f", "native", "-o", num_channel == 2 ? "stereo" : "mono", "-s", formatted("%.0f", samp_rate),
             filename},
            true};
}

} // namespace qv::play

namespace {

// none means not chosen yet; the first play replaces it.
enum class Player { none, commandTemplate, defaultExternal, system };

// The mutex guards all the other fields, so read and write them only while holding it.
struct PlaySettings {
    std::mutex mutex;
    std::string commandTemplate;
    Player player = Player::none;
    int useDefault = 0;
};

PlaySettings &settings()
{
    // A local static is built on first use, and the language makes that initialization
    // thread-safe.
    static PlaySettings instance;
    return instance;
}

void refuseMultiChannel()
{
    qvDebug(1, nullptr, "Multi channel data can't be played.\n");
}

// Puts blanks between the words without quoting them, so the result suits logging and length
// checks but not splitting again.
std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// Mode 1 starts the command on a command thread; any other mode waits for it
// and answers whether it succeeded.
qvBool runCommand(const qv::play::Command &command, int mode)
{
    // A template of nothing but blanks expands to no words, leaving no program to run.
    if (command.argv.empty()) return QV_FALSE;
    qvDebug(10, nullptr, "%s\n", joined(command.argv).c_str());
    if (mode == 1) {
        std::vector<const char *> argv;
        for (const std::string &word : command.argv) argv.push_back(word.c_str());
        // The vector holds pointers into command's strings and ends with a null in place of a
        // count.
        argv.push_back(nullptr);
        return qvCreateCommandThreadArgv(argv.data(), nullptr, nullptr);
    }
    const qv::platform::ProcessOutcome outcome = qv::platform::runProcess(command.argv);
    // Only a normal exit with status 0 is success; any other outcome is a failure.
    return outcome.kind == qv::platform::ProcessOutcome::Exited && outcome.value == 0 ? QV_TRUE : QV_FALSE;
}

qvBool playWithTemplate(const std::string &commandTemplate, const char *filename, int num_channel,
                        double samp_rate, int mode)
{
    if (commandTemplate.empty()) return QV_FALSE;
    const auto command = qv::play::expandTemplate(commandTemplate, filename, num_channel, samp_rate);
    if (!command) {
        qvDebug(1, nullptr, "play command too long\n");
        return QV_FALSE;
    }
    // A template without %C cannot tell the player how many channels there are, so it is used for
    // fewer than two.
    if (!command->channelAware && num_channel >= 2) {
        refuseMultiChannel();
        return QV_FALSE;
    }
    return runCommand(*command, mode);
}

qvBool playWithDefaultCommand(const char *filename, int num_channel, double samp_rate, int mode)
{
    if (num_channel > 2) {
        refuseMultiChannel();
        return QV_FALSE;
    }
    const qv::play::Command command = qv::play::defaultCommand(filename, num_channel, samp_rate);
    // The joined length includes the blanks between words, which keeps the limit comparable with
    // the one for templates.
    if (joined(command.argv).size() > qv::play::maxCommandLength) return QV_FALSE;
    return runCommand(command, mode);
}

} // namespace

qvBool qvSetPlayCommand(const char *command)
{
    if (command == nullptr || command[0] == '\0') return QV_FALSE;
    const std::string text = command;
    // Checks the unexpanded template: 1023 characters pass, 1024 fail. A long file name can still
    // push the expanded command over the limit at play time. A refused command leaves the earlier
    // setting in place.
    if (text.size() > qv::play::maxCommandLength) return QV_FALSE;
    PlaySettings &state = settings();
    std::lock_guard lock(state.mutex);
    state.commandTemplate = text;
    state.player = Player::commandTemplate;
    qvDebug(10, "qvSetPlayCommand", "%s\n", command);
    return QV_TRUE;
}

void qvUseDefaultPlayCommand(int flag)
{
    PlaySettings &state = settings();
    std::lock_guard lock(state.mutex);
    // Read just while no player has been chosen, and only the value 1 selects the external
    // default.
    state.useDefault = flag;
}

qvBool qvPlayFileWithMode(const char *filename, int num_channel, double samp_rate, int mode)
{
    if (filename == nullptr || filename[0] == '\0') return QV_FALSE;
    PlaySettings &state = settings();
    std::unique_lock lock(state.mutex);
    // The choice is stored, so later plays use the same player until qvSetPlayCommand replaces it.
    if (state.player == Player::none) state.player = state.useDefault == 1 ? Player::defaultExternal : Player::system;
    const Player player = state.player;
    const std::string commandTemplate = state.commandTemplate;
    // Released before playing, since a play that waits would otherwise block every other call that
    // needs the settings until it ended.
    lock.unlock();

    switch (player) {
    case Player::commandTemplate: return playWithTemplate(commandTemplate, filename, num_channel, samp_rate, mode);
    case Player::defaultExternal: return playWithDefaultCommand(filename, num_channel, samp_rate, mode);
    // The channel count and sample rate are not passed on here; they serve the external commands.
    case Player::system: return qv::platform::playSoundFile(filename, mode == 0) ? QV_TRUE : QV_FALSE;
    // Cannot occur after the choice made above; the case completes the switch over the enum.
    case Player::none: break;
    }
    return QV_FALSE;
}

qvBool qvPlayFile(const char *filename, int num_channel, double samp_rate)
{
    // Mode 0 makes an external command run to its end, so the result tells whether it succeeded.
    return qvPlayFileWithMode(filename, num_channel, samp_rate, 0);
}

qvBool qvPlayFileAsync(const char *filename, int num_channel, double samp_rate)
{
    // With mode 1 an external command's result comes from starting its thread, not from how the
    // command ends.
    return qvPlayFileWithMode(filename, num_channel, samp_rate, 1);
}
