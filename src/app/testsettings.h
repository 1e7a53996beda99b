#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

// Settings the end-to-end tests give the installed program, so that they
// need not wait out what a user never notices.
namespace TestSettings {

// How long the folder of the list must stay unchanged before another
// version in it is read: VELLAMAR_QUIET_INTERVAL_MS, whole milliseconds from
// 0 to 60000. Unset or anything else: none (the program's own 2 s).
std::optional<std::chrono::milliseconds> quietInterval();

// The same reading of a given value (unset: a null one).
std::optional<std::chrono::milliseconds> quietIntervalFrom(const QByteArray& value);

} // namespace TestSettings
