#pragma once
// What a termination signal (SIGTERM, SIGINT, SIGHUP) does to the tool: it ends the tool as the signal does, after
// removing the working file, and never while a file the tool removes at once has a name.

#include <functional>
#include <string>

namespace Termination {

// Makes the working file path, whose name must be free, with its mode as the umask gives any new file; from then on
// a termination signal removes it before the tool ends. A signal that comes meanwhile waits until it is made.
// Its descriptor, or -1 with errno set.
int createWorkingFile(const std::string& path);

// Runs nameAndRemove, which makes a file under a name and removes the name again, with the tool's end held off
// while it runs: a termination signal ends the tool before it or after it, never with the name left. Its result;
// -1 with errno ECANCELED, without running it, once a termination signal has come. nameAndRemove must not allocate
// memory: a signal's handler may be waiting on another thread that it interrupted in the allocator.
int holdingName(const std::function<int()>& nameAndRemove);

} // namespace Termination
