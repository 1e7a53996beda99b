/*
 * Tests how the quiet interval is read for test runs: first the parsing rule that turns a text
 * into whole milliseconds from zero to one minute, then the lookup that applies that rule to an
 * environment variable.
 */
#include "app/testsettings.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

namespace {

using std::chrono::milliseconds;

TEST(QuietIntervalSetting, TheQuietIntervalIsWholeMillisecondsUpToAMinute)
{
    // Each row pairs an input text with the result expected; nullopt marks a text that must be
    // refused.
    const struct {
        const char* value;
        std::optional<milliseconds> read;
    } cases[] = {
        {"0", milliseconds(0)},       {"250", milliseconds(250)},
        {"00250", milliseconds(250)}, {"60000", milliseconds(60000)},
        {"60001", std::nullopt},      {"999999", std::nullopt},
        {"", std::nullopt},           {"-5", std::nullopt},
        {"+5", std::nullopt},         {" 5", std::nullopt},
        {"5 ", std::nullopt},         {"5ms", std::nullopt},
        {"0x10", std::nullopt},       {"1.5", std::nullopt},
        {"abc", std::nullopt},
    };
    // Leading zeros pass, but signs, spaces, units, hex, fractions, the empty text and anything
    // above 60000 are all refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TestSettings::quietIntervalFrom(QByteArray(c.value)), c.read);
    }
}

TEST(QuietIntervalSetting, TheQuietIntervalComesFromTheEnvironment)
{
    const char* name = "VELLAMAR_QUIET_INTERVAL_MS";
    // The variable's state is saved first and restored at the end, so this test leaves the
    // environment as it found it.
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray before = qgetenv(name);
    qunsetenv(name);
    EXPECT_EQ(TestSettings::quietInterval(), std::nullopt) << "unset";
    qputenv(name, "120");
    EXPECT_EQ(TestSettings::quietInterval(), milliseconds(120));
    qputenv(name, "soon");
    // A value that fails the parsing rule counts the same as no value at all.
    EXPECT_EQ(TestSettings::quietInterval(), std::nullopt);
    if (wasSet)
        qputenv(name, before);
    else
        qunsetenv(name);
}

} // namespace
