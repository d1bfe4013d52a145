// SIGINT and SIGTERM belong to the program, not to the client library.
//
// libfbclient installs handlers of its own at its first attach (checked on 3.0.11: none before
// it; a handler set earlier is chained behind the library's; one set afterwards replaces the
// library's for good). The library's handler shuts every connection down at once, under the feet
// of whatever the program is doing, and its shutdown then waits for pending calls: a remote attach
// to a server that never answers holds the process for the connect timeout (three minutes).
// So the library is made to install its handlers first, by an attach that cannot succeed and
// touches neither the network nor the engine, and ours replace them: they only write the
// signal's number to two pipes, one read by the program when it suits it, one by the deadline
// thread.
#include "fb/FbImpl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace fb {

using namespace detail;

namespace {

int programPipe[2] = {-1, -1}; // read by the program
int deadlinePipe[2] = {-1, -1}; // read by the deadline thread

void onTerminationSignal(int signo)
{
    // Async-signal-safe only: write(2) on non-blocking pipes; a full pipe loses nothing that
    // matters, the first byte is what counts.
    const int saved = errno;
    const char byte = char(signo);
    [[maybe_unused]] ssize_t n = ::write(programPipe[1], &byte, 1);
    n = ::write(deadlinePipe[1], &byte, 1);
    errno = saved;
}

bool makePipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        fds[0] = fds[1] = -1;
        return false;
    }
    return true;
}

void letTheLibraryInstallItsHandlers()
{
    Status st;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        // The remote provider alone refuses an empty name at once: no engine loaded, no network.
        dpb->insertString(&st, isc_dpb_config, "Providers=Remote");
        IAttachment* att = provider()->attachDatabase(&st, "", dpb->getBufferLength(&st), dpb->getBuffer(&st));
        if (att)
            att->detach(&st);
    } catch (const FbException&) {
        // Expected: the attach exists only for its side effect.
    }
    if (dpb)
        dpb->dispose();
}

} // namespace

int takeOverTerminationSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        letTheLibraryInstallItsHandlers();
        if (!makePipe(programPipe) || !makePipe(deadlinePipe))
            return;
        struct sigaction sa = {};
        sa.sa_handler = onTerminationSignal;
        sigemptyset(&sa.sa_mask);
        // Interrupted system calls restart: the program learns of the signal through the pipe.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    });
    return programPipe[0];
}

void setTerminationDeadline(int ms, std::function<int(int signal)> atDeadline)
{
    static std::once_flag once;
    std::call_once(once, [ms, atDeadline = std::move(atDeadline)] {
        if (deadlinePipe[0] < 0)
            return;
        std::thread([ms, atDeadline] {
            pollfd p{deadlinePipe[0], POLLIN, 0};
            char byte = 0;
            for (;;) {
                if (::poll(&p, 1, -1) > 0 && ::read(deadlinePipe[0], &byte, 1) == 1)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            const int code = atDeadline ? atDeadline(int(byte)) : 0;
            std::fflush(nullptr);
            std::_Exit(code);
        }).detach();
    });
}

} // namespace fb
