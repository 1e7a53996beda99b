/*
 * Tests how options are turned into the text of an INI-style file and read back (OptionsFormat),
 * and how OptionsStore keeps that file in the app folder. Parsing reads the [Options], [Window]
 * and [Generator] sections with case-insensitive keys. Each line is judged on its own, and a value
 * that is out of range or badly written keeps its default. Serialising leaves out settings that
 * are still at their default, so files of the defaults stay unchanged. The store tests cover a
 * missing, damaged or unwritable file, failed write steps, and the file's permissions.
 */
#include "core/options/optionsstore.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "support/tempappdir.h"

#include <QFile>

// Readable failures: found by argument-dependent lookup, so beside Options.
void PrintTo(const Options& o, std::ostream* out);
// Gives gtest a readable form of Options. Each generator flag that is on prints as a letter:
// length 20 with lower case and digits prints "generator 20a9".
void PrintTo(const Options& o, std::ostream* out)
{
    *out << "{clipboard " << o.clipboardSeconds << "s, idle " << o.idleMinutes << "min, screen lock "
         << o.lockOnScreenLock << ", show " << o.showPasswords << ", size " << o.listSize.width() << "x"
         << o.listSize.height() << ", generator " << o.generator.length << (o.generator.lower ? "a" : "")
         << (o.generator.upper ? "A" : "") << (o.generator.digits ? "9" : "") << (o.generator.symbols ? "!" : "")
         << (o.generator.avoidLookAlikes ? " no look-alikes" : "") << "}";
}

namespace {

// Default options with four fields set. The size defaults to an invalid QSize, the same "no size"
// the parser gives when none is read.
Options changed(int clipboard, int idle, bool show, QSize size = {})
{
    Options options;
    options.clipboardSeconds = clipboard;
    options.idleMinutes = idle;
    options.showPasswords = show;
    options.listSize = size;
    return options;
}

Options screenLock(bool on, int idle = 0)
{
    Options options;
    options.lockOnScreenLock = on;
    options.idleMinutes = idle;
    return options;
}

// The flags follow the order of the generator's fields: lower, upper, digits, symbols,
// avoidLookAlikes.
Options generating(int length, bool lower, bool upper, bool digits, bool symbols, bool avoidLookAlikes)
{
    Options options;
    options.generator = {length, lower, upper, digits, symbols, avoidLookAlikes};
    return options;
}

TEST(OptionsFormat, DefaultsWhenEmpty)
{
    const Options options = OptionsFormat::parse("");
    EXPECT_EQ(options.clipboardSeconds, 10);
    EXPECT_EQ(options.idleMinutes, 0);
    EXPECT_TRUE(options.showPasswords);
    EXPECT_TRUE(options.lockOnScreenLock);
    EXPECT_FALSE(options.listSize.isValid());
}

// Files of the default settings stay as they were before the screen lock
// was watched; turning it off is written.
TEST(OptionsFormat, ScreenLockIsWrittenOnlyWhenOff)
{
    // The leading "\n" checks that LockOnScreenLock=false is written as a line of its own.
    EXPECT_FALSE(OptionsFormat::serialise(Options {}).contains("LockOnScreenLock"));
    EXPECT_TRUE(OptionsFormat::serialise(screenLock(false)).contains("\nLockOnScreenLock=false\n"));
}

// Return and Escape in every window: off unless the file says so, and
// written only when on, so files of the default stay as they were.
TEST(OptionsFormat, ReturnAndEscapeIsReadAndWrittenOnlyWhenOn)
{
    Options on;
    on.returnAndEscape = true;
    EXPECT_FALSE(OptionsFormat::serialise(Options {}).contains("ReturnAndEscape"));
    EXPECT_TRUE(OptionsFormat::serialise(on).contains("\nReturnAndEscape=true\n"));
    EXPECT_EQ(OptionsFormat::parse(OptionsFormat::serialise(on)), on);
    // Only the exact value true in [Options] turns it on. "false", an unreadable value, and the
    // key in another section all leave it off.
    for (const char* text : {"", "[Options]\nReturnAndEscape=false\n", "[Options]\nReturnAndEscape=yes please\n",
                             "[Window]\nReturnAndEscape=true\n"})
        EXPECT_FALSE(OptionsFormat::parse(text).returnAndEscape) << text;
}

// A file of the default settings stays as files were before the generator.
TEST(OptionsFormat, DefaultGeneratorSettingsAreNotWritten)
{
    EXPECT_FALSE(OptionsFormat::serialise(Options {}).contains("[Generator]"));
    // Length 0 with every flag on differs from the default, so the section is written.
    EXPECT_TRUE(OptionsFormat::serialise(generating(0, true, true, true, true, true)).contains("[Generator]"));
}

TEST(OptionsFormat, RoundTrips)
{
    // The cases include the largest values accepted, 86400 seconds and 1440 minutes (one more is
    // refused below), and a generator with nothing chosen.
    const Options cases[] = {
        Options {},
        changed(0, 0, false),
        changed(86400, 1440, true, {9000, 6000}),
        changed(3, 7, false, {5535, 3090}),
        generating(128, false, true, false, true, true),
        generating(1, true, false, false, false, false),
        generating(0, false, false, false, false, false), // nothing chosen is kept as such
        screenLock(false),
        screenLock(false, 1440),
    };
    for (const Options& options : cases)
        EXPECT_EQ(OptionsFormat::parse(OptionsFormat::serialise(options)), options);
}

// Each line of a damaged or hand-edited file counts on its own: a bad value
// keeps its default, the good ones count.
TEST(OptionsFormat, ValuesOutOfRangeCountAsMissing)
{
    // Worked cases: " clipboardclearseconds = 0 " with CRLF endings reads as 0, because names
    // ignore case and values are trimmed. 86401 and 1441 fall back to 10 and 0. "1e3", "0x10",
    // "3.5" and "+2" are all refused. A lone width gives no size. Generator length 129 is refused.
    // LockOnScreenLock turns off only for "false", in any case, and "0" or "no" leave it on. A
    // repeated key keeps its last value.
    const struct {
        QByteArray text;
        Options expected;
    } cases[] = {
        {"[Options]\nClipboardClearSeconds=30\nIdleLockMinutes=5\nShowPasswords=false\n", changed(30, 5, false)},
        {"[options]\r\n clipboardclearseconds = 0 \r\nidlelockminutes=1440\r\n", changed(0, 1440, true)},
        {"[Options]\nClipboardClearSeconds=-5\nIdleLockMinutes=-1\n", changed(10, 0, true)},
        {"[Options]\nClipboardClearSeconds=86401\nIdleLockMinutes=1441\n", changed(10, 0, true)},
        {"[Options]\nClipboardClearSeconds=ten\nIdleLockMinutes=5m\nShowPasswords=maybe\n", changed(10, 0, true)},
        {"[Options]\nClipboardClearSeconds=1e3\nIdleLockMinutes=0x10\n", changed(10, 0, true)},
        {"[Options]\nClipboardClearSeconds=99999999999999\nIdleLockMinutes=\n", changed(10, 0, true)},
        {"[Options]\nClipboardClearSeconds=3.5\nIdleLockMinutes=+2\n", changed(10, 0, true)},
        {"ClipboardClearSeconds=30\n[Other]\nIdleLockMinutes=5\n", changed(10, 0, true)}, // outside [Options]
        {"[Options]\nClipboardClearSeconds=30\nClipboardClearSeconds=40\n", changed(40, 0, true)}, // the last counts
        {"[Window]\nListWidthTwips=9000\nListHeightTwips=6000\n", changed(10, 0, true, {9000, 6000})},
        {"[Window]\nListWidthTwips=9000\n", changed(10, 0, true)}, // half a size
        {"[Window]\nListWidthTwips=9000\nListHeightTwips=-6000\n", changed(10, 0, true)},
        {"[Window]\nListWidthTwips=9000\nListHeightTwips=999999\n", changed(10, 0, true)},
        {QByteArray("\x00\xff\xfe[Options\n=\n==\nShowPasswords=false", 37), changed(10, 0, true)},
        {QByteArray(4000, '\xa5'), Options {}},
        {"[Generator]\nLength=20\nLowerCase=false\nUpperCase=true\nDigits=false\nSymbols=false\n"
         "LeaveOutLookAlikes=true\n",
         generating(20, false, true, false, false, true)},
        {"[generator]\nlength=129\nsymbols=no\nleaveoutlookalikes=1\n", Options {}},
        {"[Generator]\nLength=-3\nDigits=\n", Options {}},
        {"[Options]\nLength=20\nDigits=false\n", Options {}}, // outside [Generator]
        {"[Options]\nIdleLockMinutes=5\nLockOnScreenLock=false\n", screenLock(false, 5)},
        {"[options]\r\nlockonscreenlock = FALSE\r\n", screenLock(false)},
        {"[Options]\nLockOnScreenLock=true\n", Options {}},
        {"[Options]\nLockOnScreenLock=0\n", Options {}},
        {"[Options]\nLockOnScreenLock=no\n", Options {}},
        {"[Options]\nLockOnScreenLock=\n", Options {}},
        {"[Window]\nLockOnScreenLock=false\n", Options {}}, // outside [Options]
    };
    // Only the first 80 bytes of a case are shown when it fails.
    for (const auto& c : cases)
        EXPECT_EQ(OptionsFormat::parse(c.text), c.expected) << qPrintable(QString::fromLatin1(c.text.left(80)));
}

class OptionsStoreTest : public TempAppDirTest {
protected:
    // The store is given the folder with a trailing '/'; its path() then equals path() of the
    // options file.
    QString appDir() const { return dir.path() + '/'; }
};

TEST_F(OptionsStoreTest, MissingFileGivesTheDefaultsAndWritesNothingUnchanged)
{
    OptionsStore store(appDir(), env);
    EXPECT_EQ(store.options(), Options {});
    EXPECT_EQ(store.path(), path("vellamar.ini"));
    // Storing the defaults succeeds without creating any file.
    EXPECT_TRUE(store.update(Options {}));
    EXPECT_TRUE(files().isEmpty()) << "the defaults need no file";
}

TEST_F(OptionsStoreTest, ChangesAreWrittenAndReadBack)
{
    const Options wanted = changed(25, 15, false, {8000, 5000});
    {
        OptionsStore store(appDir(), env);
        ASSERT_TRUE(store.update(wanted));
        EXPECT_EQ(store.options(), wanted);
    }
    EXPECT_EQ(files(), QStringList {"vellamar.ini"});
    // A store built without an Env reads back what the first store wrote. The mask 0x0077 covers
    // every group and other permission bit of QFileDevice.
    EXPECT_EQ(OptionsStore(appDir()).options(), wanted);
    EXPECT_EQ(QFile::permissions(path("vellamar.ini")) & 0x0077, 0) << "readable by its owner only";
}

TEST_F(OptionsStoreTest, UnreadableOrDamagedFileGivesTheDefaults)
{
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a folder in its place", [this] { ASSERT_TRUE(QDir(dir.path()).mkdir("vellamar.ini")); }},
        {"binary garbage", [this] { writeFile("vellamar.ini", QByteArray(300, '\x01')); }},
        {"far too large",
         [this] {
             // A file larger than ReadBounds::kOptions is refused whole, so even its valid
             // IdleLockMinutes line is not kept.
             writeFile("vellamar.ini", "[Options]\nIdleLockMinutes=5\n" + QByteArray(ReadBounds::kOptions, ' '));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(OptionsStore(appDir()).options(), Options {});
        // A case may leave a folder or a file in the file's place, so both are removed before the
        // next case.
        QDir(path("vellamar.ini")).removeRecursively();
        QFile::remove(path("vellamar.ini"));
    }
}

TEST_F(OptionsStoreTest, FailedWriteIsIgnoredAndKeepsTheChoiceForTheRun)
{
    // The folder is made unwritable, so update fails, but options() still returns the new choice
    // for the rest of the run.
    setWritable({}, false);
    OptionsStore store(appDir(), env);
    const Options wanted = changed(0, 3, false);
    EXPECT_FALSE(store.update(wanted));
    EXPECT_EQ(store.options(), wanted);
    setWritable({}, true);
    EXPECT_TRUE(files().isEmpty());
    // The next change tries again and writes everything.
    ASSERT_TRUE(store.update(changed(0, 4, false)));
    EXPECT_EQ(OptionsStore(appDir()).options(), changed(0, 4, false));
}

TEST_F(OptionsStoreTest, AFailingStepLeavesTheLastGoodFile)
{
    OptionsStore store(appDir(), env);
    ASSERT_TRUE(store.update(changed(5, 0, true)));
    const QByteArray good = readFile("vellamar.ini");
    // The first step of the next write fails. The earlier file stays byte for byte, and no partly
    // written file is left beside it.
    env.faults().failStep(1);
    EXPECT_FALSE(store.update(changed(6, 0, true)));
    EXPECT_TRUE(env.faults().fired());
    EXPECT_EQ(readFile("vellamar.ini"), good);
    EXPECT_EQ(files(), QStringList {"vellamar.ini"});
}

} // namespace
