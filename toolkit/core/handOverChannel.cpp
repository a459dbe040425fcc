/*
 * Passes the arguments of a second start to the running instance over a Unix socket and brings
 * back a one-byte answer. The sender writes a four-byte size and the packed arguments, then waits
 * for that byte. On the other side startServing opens the socket and a thread runs acceptRequests,
 * which serves one connection at a time. For each well-formed message askGuiThread posts a shared
 * Request and sleeps until serveHandOver, on the GUI thread, fills in the answer.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "toolkit/core/componentInternal.h"
#include "toolkit/core/handOverChannel.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvSingleInstance.h"

namespace {

constexpr int answerTimeoutMs = 5000;
constexpr int ioTimeoutMs = 2000;

// A folder only this user can enter.
bool privateFolder(const std::string &path)
{
    // lstat does not follow symbolic links, so a link fails the S_ISDIR test even when it leads to
    // a good folder. The mask refuses access bits for group or others: 0700 passes, 0750 does not.
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

std::string channelFolder()
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0' && privateFolder(runtime)) return runtime;
    const std::string folder = "/tmp/qv-" + std::to_string(getuid());
    // An existing folder is accepted here because an earlier start may have made it; privateFolder
    // then decides by its owner and mode.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    return privateFolder(folder) ? folder : "";
}

bool fillAddress(const std::string &path, sockaddr_un *address)
{
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path must be shorter than sun_path, since the copy below includes the closing null.
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool sameUser(int fd)
{
    // The kernel supplies the peer's user id, so the message itself carries no identity.
    ucred peer = {};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// A text as part of a file name, byte for byte distinct: letters, digits,
// '.', '-' and '_' stay, every other byte becomes '%' and two hex digits.
std::string fileNamePart(const char *text)
{
    std::string part;
    for (const char *p = text; *p != '\0'; p++) {
        // The unsigned value matters: isalnum is undefined for negative values, and %02X would
        // print more than two digits for them. The display ":0" becomes "%3A0", and a slash
        // becomes "%2F", so it cannot start a subfolder.
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch < 0x80 && (isalnum(ch) || ch == '.' || ch == '-' || ch == '_')) {
            part += static_cast<char>(ch);
        } else {
            char escaped[4];
            snprintf(escaped, sizeof escaped, "%%%02X", ch);
            part += escaped;
        }
    }
    return part;
}

void setTimeouts(int fd)
{
    // The limit holds for each send or recv call, not for the whole exchange. When it runs out the
    // call returns -1, and writeAll or readAll gives up.
    timeval limit = {ioTimeoutMs / 1000, (ioTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool writeAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a peer that has gone away into an error return; otherwise SIGPIPE
        // could end the process. A send may take only part of the data, hence the loop.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void *data, size_t size)
{
    char *p = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = recv(fd, p, size, 0);
        // Zero means that the peer closed before all bytes arrived, which counts as failure just
        // like an error.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A request on its way from the listener to the GUI thread and back.
struct Request {
    std::string message;
    std::mutex mutex;
    std::condition_variable answered;
    // Guarded by mutex; -1 means that the GUI thread has not answered yet.
    int answer = -1; // 1 taken, 0 refused
};

struct Server {
    int listener = -1;
    int stopPipe[2] = {-1, -1};
    std::string path;
    std::thread thread;
};

// Changed by startServing and stopServing without a lock. The thread gets its descriptors as
// arguments and does not touch this object. A listener of 0 or more means that serving is on.
Server server;

int askGuiThread(const std::string &message)
{
    // Shared by both threads, because the wait below can time out while the GUI thread still holds
    // the request; its mutex must outlive whichever side finishes first.
    auto request = std::make_shared<Request>();
    request->message = message;
    qvWinBackendInterface *b = qvWinBackend();
    if (b == nullptr) return 0;
    // The posted message can carry only an integer, so it takes the address of a heap copy of the
    // pointer. serveHandOver deletes that copy, or this function does when the post is refused.
    auto *carried = new std::shared_ptr<Request>(request);
    if (!b->post({0, QV_WM_COPYDATA, QV_FIND_EXECUTED_APPLICATION_COPYDATA_ID, reinterpret_cast<intptr_t>(carried),
                  qvWinTime(), {0, 0}})) {
        delete carried;
        return 0;
    }
    std::unique_lock<std::mutex> lock(request->mutex);
    // The condition covers an answer that came before the wait began, as well as spurious wakeups.
    request->answered.wait_for(lock, std::chrono::milliseconds(answerTimeoutMs), [&] { return request->answer >= 0; });
    return request->answer == 1 ? 1 : 0;
}

bool wellFormed(const std::string &message)
{
    std::vector<std::string> args;
    return qv::toolkit::decodeArguments(message.data(), static_cast<int>(message.size()), &args);
}

void serveOne(int fd)
{
    setTimeouts(fd);
    if (!sameUser(fd)) return;
    uint32_t size = 0;
    // The size travels in native byte order, as both ends run on one machine. It is checked before
    // the buffer is allocated.
    if (!readAll(fd, &size, sizeof size) || size > QV_HAND_OVER_MAX_BYTES) return;
    std::string message(size, '\0');
    if (size > 0 && !readAll(fd, message.data(), size)) return;
    const char answer = wellFormed(message) ? static_cast<char>(askGuiThread(message)) : 0;
    writeAll(fd, &answer, 1);
}

void acceptRequests(int listener, int stop)
{
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop pipe is looked at before the listener, so waiting connections do not delay the
        // end.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serveOne(fd);
        close(fd);
    }
}

} // namespace

namespace qv::toolkit {

std::string handOverPath(const char *id, const char *display)
{
    if (id == nullptr || id[0] == '\0') return "";
    const std::string folder = channelFolder();
    if (folder.empty()) return "";
    std::string path = folder;
    path.append("/qv-").append(fileNamePart(id));
    // fileNamePart writes "@" as "%40", so the separator cannot be confused with a character of
    // either name.
    if (display != nullptr && display[0] != '\0') path.append("@").append(fileNamePart(display));
    path.append(".sock");
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : "";
}

bool handOverToRunningInstance(const std::string &path, const std::vector<std::string> &args)
{
    sockaddr_un address;
    if (!fillAddress(path, &address)) return false;
    std::string message;
    if (!encodeArguments(args, &message)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool taken = false;
    setTimeouts(fd);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && sameUser(fd)) {
        const uint32_t size = static_cast<uint32_t>(message.size());
        char answer = 0;
        taken = writeAll(fd, &size, sizeof size) && writeAll(fd, message.data(), message.size()) &&
                readAll(fd, &answer, 1) && answer == 1;
    }
    close(fd);
    return taken;
}

bool startServing(const std::string &path)
{
    sockaddr_un address;
    if (server.listener >= 0 || !fillAddress(path, &address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket left by an instance that ended: nothing answered on it.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        pipe2(server.stopPipe, O_CLOEXEC) != 0) {
        close(fd);
        return false;
    }
    server.listener = fd;
    server.path = path;
    server.thread = std::thread(acceptRequests, fd, server.stopPipe[0]);
    return true;
}

void stopServing()
{
    if (server.listener < 0) return;
    const char stop = 1;
    if (write(server.stopPipe[1], &stop, 1) != 1) {
        // The pipe is ours and empty; a failed write leaves the thread to
        // end with the process.
        server.thread.detach();
    } else {
        // Returns only once a request in progress is done, since the thread looks at the stop pipe
        // between requests.
        server.thread.join();
    }
    close(server.listener);
    close(server.stopPipe[0]);
    close(server.stopPipe[1]);
    unlink(server.path.c_str());
    // Assigning over a thread that is still joinable would terminate the program, so this must
    // follow the join or detach.
    server = Server();
}

void serveHandOver(const qvWinMessage &message)
{
    auto *carried = reinterpret_cast<std::shared_ptr<Request> *>(message.p2);
    if (carried == nullptr) return;
    // With its own reference taken, the carrier can be deleted at once and no later path has to
    // release it.
    std::shared_ptr<Request> request = *carried;
    delete carried;
    // The first visible frame takes the arguments (through its drop
    // callback, when it has one); without one the second start runs itself.
    qvComponent taker = nullptr;
    for (qvComponent w = qvGetComponentChild(nullptr); w != nullptr; w = qvGetComponentNext(w)) {
        if (qvIsFrame(w) && qvIsObjectCreated(w) && backend().isVisible(qvGetWindowHandle(w))) {
            taker = w;
            break;
        }
    }
    // A start without arguments sends nothing to the frame, yet still counts as taken.
    if (taker != nullptr && !request->message.empty()) {
        const qvWinCopyData data = {QV_FIND_EXECUTED_APPLICATION_COPYDATA_ID, static_cast<int>(request->message.size()),
                                    request->message.data()};
        // data points into request->message, which the local reference keeps alive even if the
        // listener has stopped waiting. The mutex is locked only afterwards, so a slow frame does
        // not hold up the listener's timeout.
        sendNow(qvGetWindowHandle(taker), QV_WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data));
    }
    std::lock_guard<std::mutex> lock(request->mutex);
    request->answer = taker != nullptr ? 1 : 0;
    request->answered.notify_one();
}

} // namespace qv::toolkit
