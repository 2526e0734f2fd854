#pragma once
// The help text of one warning as the help dialog lists it.
#include <QStringList>

#include <optional>
#include <string>

namespace status {

constexpr const char* kNoHelpText = "NO TEXT FILE AVAILABLE.";

// Reads at most 16384 bytes of a UTF-16 little-endian file (the first two bytes are
// the byte-order mark): CR ends a line's text, TAB becomes four blanks, LF ends the
// line; a last line without LF is not shown. Nothing when the file cannot be opened.
std::optional<QStringList> readWarningHelpLines(const std::string& hostPath);

// The same walk over bytes already read.
QStringList warningHelpLines(const char* bytes, size_t size);

} // namespace status
