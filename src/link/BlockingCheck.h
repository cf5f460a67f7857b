#pragma once

namespace meterlink {

// Calls that wait (an exchange, a pause, the hold of the link, a probe, a prompt's answer)
// belong on conversation threads. Made from an event handler of the user-interface thread they
// freeze every window until they return, and a prompt asked so never shows: the program hangs
// without a word. Each such call checks here first. Debug builds assert; with the environment
// variable KR420_FATAL_BLOCKING_CALLS set (the window tests set it) the process stops with the
// call's name; otherwise nothing happens. Code outside an event loop (the window-less modes, a
// test's own body) may wait as it likes.
void checkNotBlockingUi(const char* call);

} // namespace meterlink
