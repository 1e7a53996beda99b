/*
 * Reads the end-to-end tests' quiet interval from the environment, taking only one to five decimal
 * digits worth at most 60000 and otherwise giving no value.
 */
#include "app/testsettings.h"

#include <QtGlobal>

#include <algorithm>

namespace TestSettings {

std::optional<std::chrono::milliseconds> quietIntervalFrom(const QByteArray& value)
{
    // Digits only: no sign, no spaces, no other base.
    if (value.isEmpty() || value.size() > 5
        || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int ms = value.toInt();
    // Five digits reach 99999, so a value such as 70000 passes the digit check and is refused
    // here.
    if (ms > 60000)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::optional<std::chrono::milliseconds> quietInterval()
{
    if (!qEnvironmentVariableIsSet("VELLAMAR_QUIET_INTERVAL_MS"))
        return std::nullopt;
    return quietIntervalFrom(qgetenv("VELLAMAR_QUIET_INTERVAL_MS"));
}

} // namespace TestSettings
