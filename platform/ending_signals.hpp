#pragma once

namespace tovimo {

// Work that leaves files or processes behind while it runs (a save's
// temporary file, a print's office suite and folders) tidies up when TERM, INT
// or HUP ends the program. A cleanup runs inside a signal handler: it may
// only read fixed storage and make async-signal-safe calls.
using SignalCleanup = void (*)();

// From the first hold to the last release, those signals, where their action
// is still the default, run every cleanup held and then end the program by
// the same signal, as they would have. A program that ignores or handles a
// signal itself keeps its own way. Holds of one cleanup are counted.
void hold_ending_signals(SignalCleanup cleanup);
void release_ending_signals(SignalCleanup cleanup);

}  // namespace tovimo
