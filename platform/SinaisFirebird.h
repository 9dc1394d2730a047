#pragma once
// The Firebird client catches SIGINT and SIGTERM itself (its handlers go in at the first
// attachment) and answers them by shutting every attachment of the process down, leaving the
// process alive without its database.

namespace platform {

// While refused, that shutdown is cancelled and the attachments stay: the program reads the
// signals itself and ends through its own shut-down. Without a program that handles the signals
// the shutdown must not be refused (the signal would then do nothing at all).
void SetRefuseEngineShutdownOnSignal(bool refuse);

} // namespace platform
