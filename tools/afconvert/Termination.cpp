#include "Termination.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the termination handler may touch: the working file's path, whether a termination signal has come, and how
// many files removed at once have a name.
char sWorkingPath[4096];
std::atomic<bool> sEnding{false};
std::atomic<int> sNamed{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the termination handler reads these");

sigset_t terminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signalNumber : kTerminationSignals)
        sigaddset(&signals, signalNumber);
    return signals;
}

extern "C" void removeWorkingFileAndEnd(int signalNumber)
{
    // The threads that hold a name keep termination signals blocked: this handler runs on another, and waits until
    // their names are gone; none is made from now on.
    sEnding = true;
    const timespec pause{0, 1000000};
    while (sNamed > 0)
        nanosleep(&pause, nullptr);
    if (sWorkingPath[0] != '\0')
        unlink(sWorkingPath);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

} // namespace

int Termination::createWorkingFile(const std::string& path)
{
    const sigset_t signals = terminationSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &signals, &previous);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int error = errno;
    if (fd >= 0 && path.size() < sizeof(sWorkingPath)) {
        std::memcpy(sWorkingPath, path.c_str(), path.size() + 1);
        struct sigaction action = {};
        action.sa_handler = removeWorkingFileAndEnd;
        sigemptyset(&action.sa_mask);
        for (int signalNumber : kTerminationSignals)
            sigaction(signalNumber, &action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return fd;
}

int Termination::holdingName(const std::function<int()>& nameAndRemove)
{
    const sigset_t signals = terminationSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    // Counted before sEnding is read: either a handler sees the count and waits, or this sees sEnding and names none.
    ++sNamed;
    int result = -1;
    int error = ECANCELED;
    if (!sEnding) {
        result = nameAndRemove();
        error = errno;
    }
    --sNamed;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return result;
}
