#pragma once
// Where the program's own files live ("vx_config.ini", "logger.conf", logs, recovery
// files): the executable's folder, or the folder named by PDV_HOME when it is set, so
// that one installed binary can serve a station folder.
#include <QString>

namespace core {

// The program folder with a trailing "/".
QString ProgramFolder();
// The program file's path as seen from the program folder (the folder above plus the
// executable's file name).
QString ProgramFilePath();
// A file in the program folder.
QString ProgramFile(const QString& fileName);

} // namespace core
