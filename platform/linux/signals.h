#pragma once
// SIGHUP, SIGTERM, SIGINT and SIGQUIT end a visit like a lost carrier; SIGPIPE never kills the
// process. The handlers only set a flag and wake the waiter's poll.
namespace gw::platform {

// Installs the handlers (once per process) and ignores SIGPIPE.
void InstallStopSignals();
// One of them has arrived.
bool StopSignalled();
// A descriptor that becomes readable when a stop signal arrives, for poll().
int StopSignalFd();
// Either end of that pipe: the program's own, never one a BBS handed over.
bool IsStopSignalDescriptor(int fd);
// For tests: forget a stop signal.
void ResetStopSignal();

}  // namespace gw::platform
