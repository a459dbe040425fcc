#ifndef QV_TOOLKIT_HAND_OVER_CHANNEL_H
#define QV_TOOLKIT_HAND_OVER_CHANNEL_H

#include <string>
#include <vector>

#include "platform/window/qvWinTypes.h"

// The single-instance channel: a Unix-domain socket in a private per-user
// folder, named from the application's identifier and the display the
// windows go to, so that only a start on the same display hands over (a
// user's starts on two displays are two instances). Both sides check that
// the peer runs as the same user. The running instance listens on a thread of
// its own and hands each request to the GUI thread, which answers whether a
// visible frame took it.
namespace qv::toolkit {

// The socket's path for an identifier on a display (the back end's
// displayName; empty: the user's only channel of that identifier); empty
// when no private folder can be had or the name is too long for a socket
// (the program then runs without the channel).
std::string handOverPath(const char *id, const char *display);

// A second start: true when a running instance took the arguments.
bool handOverToRunningInstance(const std::string &path, const std::vector<std::string> &args);

// The first start: listens until stopServing. False when the channel could
// not be opened.
bool startServing(const std::string &path);
void stopServing();

// The program's start arguments after its name: those the toolkit's entry
// stored, else those given to qvInitializeArg.
std::vector<std::string> startArgumentsAfterProgram(int *argcp, char ***argvp);

// On the GUI thread: answers a request that the listener posted (a
// QV_WM_COPYDATA message for no window).
void serveHandOver(const qvWinMessage &message);

} // namespace qv::toolkit

#endif
