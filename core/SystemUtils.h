#pragma once
// Operating-system services: the program file's version, the temporary folder,
// bringing a window forward, running a program and waiting for it, file sizes.
#include <QString>
#include <cstdint>


namespace core {

// Linux binaries carry no version resource, so a program carries its version as a
// marker: the bytes "PDV-FILE-VERSION:" then "major.minor.release.build", optionally
// ";flags=0xNN", then a NUL. The first marker in the file is the one read.
#define PDV_FILE_VERSION_STR_(x) #x
#define PDV_FILE_VERSION_STR(x) PDV_FILE_VERSION_STR_(x)
// Places the marker in the program that uses it (once, at namespace scope).
#define PDV_EMBED_FILE_VERSION(major, minor, release, build)                                         \
    [[gnu::used]] static const char pdvEmbeddedFileVersion[] =                                       \
        "PDV-FILE-VERSION:" PDV_FILE_VERSION_STR(major) "." PDV_FILE_VERSION_STR(minor) "."          \
        PDV_FILE_VERSION_STR(release) "." PDV_FILE_VERSION_STR(build)

// All 0 for a missing file or one without the marker. A marker whose version cannot be
// read raises Exception "Can't read fixed file information" (so do the three below).
void GetFileVersion(const QString& fileName, uint16_t& major, uint16_t& minor, uint16_t& release,
                    uint16_t& build);
QString GetFileVersionText(const QString& fileName); // "%d.%d.%d.%d"
// The format applied to major, minor, release and build, in that order.
QString FormatFileVersion(const QString& fileName, const QString& format);
// False with all flags false without version information; otherwise the flags 0x20,
// 8, 1 and 2 of the marker.
bool GetFileVersionFlags(const QString& fileName, bool& specialBuild, bool& privateBuild, bool& debug,
                         bool& prerelease);

// Size of the first entry (by name) matching the name, wildcards * and ? allowed in the
// file part; hidden files count, a folder counts with size 0. -1 when none exists.
int64_t FileSizeByName(const QString& fileName);

// The temporary folder, with a trailing "/".
QString GetTempDir();

// ExecuteAndWait results besides the program's own exit code (0..255).
constexpr int ExecuteStartFailed = 2; // the program could not be started ("file not found")
constexpr int ExecuteTimedOut = 258;  // killed after the time-out (WAIT_TIMEOUT); never an exit code
// A program ended by a signal gives 128 plus the signal number, as a shell reports it.

// Runs the command line (at most its first 260 characters, split into words as a POSIX
// shell would: quotes and backslashes, no expansions) and waits for it. The
// user-interface thread keeps painting and serving timers while it waits, but user
// input is held back so the operator cannot start other actions.
// With timeoutMs >= 0 the program is killed after that many milliseconds. The show
// mode has no meaning for a Linux program and is ignored.
int ExecuteAndWait(const QString& commandLine, int showMode, int timeoutMs = -1);

} // namespace core
