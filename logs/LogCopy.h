#pragma once
// The long-term log's copy on the USB stick, under a dated name. The copy is written
// under a temporary name, flushed, read back and compared, and only then given its
// name, so a stick pulled halfway or a full one never shows a copy that looks whole.
#include "platform/Clock.h"
#include "logs/UsbStick.h"

#include <string>

namespace logs {

// "LongTermDataLog" + "yy_MM_dd_" + "HH_mm_ss" + ".TXT"
std::string stickCopyName(const platform::LocalTime& now);

enum class CopyResult { copied, failed };

// Copies the long-term log to "\Hard Disk2\" + stickCopyName(now); fails when the log
// is missing, the target exists, or the copy cannot be written and read back equal.
// `why` (when given) says what was wrong with the stick (none for a missing log).
CopyResult copyLongTermToStick(const platform::LocalTime& now, std::string* shownName,
                               StickFailure* why = nullptr);

// The copy itself, between two host paths (never over an existing target).
bool copyVerified(const std::string& source, const std::string& target, StickFailure* why = nullptr);

} // namespace logs
