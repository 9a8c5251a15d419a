#pragma once
// What the door does before anything else, while the caller's line may still
// be a terminal in cooked mode and the BBS may have closed a standard
// descriptor: nothing the caller types may stop or kill it, and no file it
// opens later may take the number of a closed standard descriptor and pass
// for the caller's line.
namespace gw::platform {

// The first call in main: fills closed descriptors 0-2 with /dev/null,
// turns a terminal standard input's signal keys off (^C, ^\, ^Z) and ignores
// SIGTSTP, SIGTTIN, SIGTTOU and SIGXFSZ (a file grown past its limit fails its
// write instead of killing the door in the middle of a save).
void GuardStart();
// Ignores SIGXFSZ, as GuardStart does: a file grown past the file-size
// limit (ulimit -f) then fails its write, which the programs report, instead
// of killing them between two steps of a change (gwadmin calls it first).
void IgnoreFileSizeSignal();
// Standard input and output were both open when GuardStart ran (true when it
// never ran).
bool StandardLineHandedOver();
// Puts standard input's terminal settings back as GuardStart found them.
// Safe inside a signal handler and more than once.
void RestoreStartTerminal();

}  // namespace gw::platform
