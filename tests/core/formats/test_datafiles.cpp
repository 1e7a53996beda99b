/*
 * Tests where DataFolder places each data file and how DataFiles reads and converts them in a
 * temporary application folder. The areas covered are the first-run marker in the startup record,
 * the ciphered stored password in its padded and bare layouts, symbolic links, and plain files
 * left in the folder being taken over. The fixture writes files ciphered with a given key and can
 * snapshot the folder. Read paths are checked to change nothing, both by comparing snapshots and
 * by stepsOf recording no write, rename or sync step.
 */
#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "support/faultinjection.h"
#include "support/tempappdir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

TEST(DataFolderPaths, AppDirGetsOneSeparatorAndEveryPathFollows)
{
    for (const QString& folder : {QStringLiteral("/opt/vellamar"), QStringLiteral("/opt/vellamar/")}) {
        const DataFolder data(folder);
        // Both spellings of the folder give one trailing separator, and every path is that folder
        // plus a fixed name. The pending file inserts -pending before the extension, and the
        // leftover plain password uses .end instead of .ene.
        EXPECT_EQ(data.appDir, QStringLiteral("/opt/vellamar/"));
        EXPECT_EQ(data.list.path, QStringLiteral("/opt/vellamar/kxplst.ene"));
        EXPECT_EQ(data.list.pendingPath(), QStringLiteral("/opt/vellamar/kxplst-pending.ene"));
        EXPECT_EQ(data.password.leftoverPlainPath, QStringLiteral("/opt/vellamar/kxpwfl.end"));
        EXPECT_EQ(data.startup.path, QStringLiteral("/opt/vellamar/kxinit.ene"));
        EXPECT_EQ(data.helpFilePath, QStringLiteral("/opt/vellamar/help.html"));
        EXPECT_EQ(data.lockFilePath, QStringLiteral("/opt/vellamar/vellamar.lock"));
    }
    // The root folder already ends in a separator and stays as it is. The two keys are fixed
    // values, the same ones the ciphered test files below use.
    EXPECT_EQ(DataFolder(QStringLiteral("/")).appDir, QStringLiteral("/"));
    EXPECT_EQ(DataFolder(QStringLiteral("/")).startupKey, QByteArray("hmut58qkze"));
    EXPECT_EQ(DataFolder(QStringLiteral("/")).passwordFileKey, QByteArray("sx8peu3"));
}

TEST(FirstRunMarker, IsTkyAtSevenToNineInAnyCase)
{
    const struct {
        const char* record;
        bool firstRun;
    } cases[] = {
        {"VELLA1TKY-V1.0.1-NEWSETUP", true},
        {"abcdeftky", true},
        {"abcdefTkY", true},
        {"abcdefnty and more", false},
        {"abcdeTKYx", false},
        {"abcdeTKY", false},
        {"", false},
    };
    // The marker is tky at the seventh to ninth characters, in any case. TKY one position earlier
    // does not count, and neither does a record only eight characters long.
    for (const auto& c : cases)
        EXPECT_EQ(DataFiles::hasFirstRunMarker(QString::fromLatin1(c.record)), c.firstRun) << c.record;
    // Clearing writes lowercase nty in those three places, whatever case the marker had, and keeps
    // the rest of the record.
    EXPECT_EQ(DataFiles::withMarkerCleared("VELLA1TKY-V1.0.1-NEWSETUP"), QStringLiteral("VELLA1nty-V1.0.1-NEWSETUP"));
}

class DataFilesTest : public TempAppDirTest {
protected:
    QString storedPassword()
    {
        // A sentinel, so that a failed read which sets nothing is still visible to the caller.
        QString stored = "not read";
        const StorageResult result = DataFiles::readStoredPassword(folder(), &stored);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        return stored;
    }
};

TEST_F(DataFilesTest, StoredPasswordReadsTheSameInEveryLayoutAndOnlyReads)
{
    const struct {
        QByteArray plain;
        QString stored;
    } cases[] = {
        {"secret", "secret"},
        {"secret" + QByteArray(19, ' '), "secret"},
        {"   secret  ", "secret"},
        {QByteArray(30, 'p'), QString(25, 'p')},
        {QByteArray("ab\0cd", 5), "ab"},
        {QByteArray(25, ' '), ""},
    };
    // Spaces at both ends are dropped, and only the first 25 bytes count, so 30 p's read as 25. A
    // NUL ends the password, and 25 spaces read as empty.
    for (const auto& c : cases) {
        writeCiphered("kxpwfl.ene", c.plain, "sx8peu3");
        const auto before = snapshot();
        QString stored;
        // No step is recorded and the snapshot matches, so reading the password never writes,
        // renames or syncs.
        EXPECT_TRUE(FaultInjection::stepsOf(env, [&] { stored = storedPassword(); }).isEmpty());
        EXPECT_EQ(stored, c.stored) << c.plain.constData();
        EXPECT_EQ(snapshot(), before) << "a read leaves the folder as it was";
    }
}

// No password the program stores holds a control character: such a file
// is reported as damaged, naming it, not read as a password nobody can type.
TEST_F(DataFilesTest, AStoredPasswordWithAControlCharacterIsDamage)
{
    for (const QByteArray& plain : {QByteArray("\tpw\t"), QByteArray("pw\x01"), QByteArray("p\nw   ")}) {
        writeCiphered("kxpwfl.ene", plain, "sx8peu3");
        QString stored = "not read";
        const StorageResult result = DataFiles::readStoredPassword(folder(), &stored);
        EXPECT_FALSE(result.ok) << plain.constData();
        EXPECT_TRUE(result.error.contains("kxpwfl.ene") && result.error.contains("damaged"))
            << qPrintable(result.error);
        EXPECT_EQ(stored, "not read");
    }
    // A NUL keeps its meaning: the end of the password.
    writeCiphered("kxpwfl.ene", QByteArray("pw\0\x01", 4), "sx8peu3");
    // The 0x01 after the NUL is never examined, so this read succeeds.
    EXPECT_EQ(storedPassword(), "pw");
}

TEST_F(DataFilesTest, MissingPasswordFileReadsEmptyAndWritesNothing)
{
    // A missing password file reads as success with an empty password, and no file is created.
    EXPECT_TRUE(storedPassword().isEmpty());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(DataFilesTest, PasswordFileLayouts)
{
    const struct {
        QString password;
        DataFiles::PasswordLayout layout;
        QByteArray plain;
    } cases[] = {
        {"abc", DataFiles::PasswordLayout::PaddedTo25, "abc" + QByteArray(22, ' ')},
        {"abc", DataFiles::PasswordLayout::Bare, "abc"},
        {QString::fromUtf16(u"p\u20acss\u00e9"), DataFiles::PasswordLayout::Bare, "p\x80ss\xe9"},
    };
    // PaddedTo25 appends spaces up to 25 bytes, while Bare writes the bytes alone. Each character
    // becomes a single byte, the euro sign and é included, and reading the file back gives the
    // typed password.
    for (const auto& c : cases) {
        SecretBytes plain;
        ASSERT_TRUE(DataFiles::passwordFileBytes(c.password, c.layout, &plain));
        EXPECT_EQ(plain.bytes(), c.plain);
        writeCiphered("kxpwfl.ene", plain.bytes(), "sx8peu3");
        EXPECT_EQ(storedPassword(), c.password);
    }
    SecretBytes plain;
    // ł has no single byte in this encoding, so the password is refused and the error names the
    // character.
    const StorageResult refused =
        DataFiles::passwordFileBytes(QString::fromUtf16(u"\u0142"), DataFiles::PasswordLayout::Bare, &plain);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(QString::fromUtf16(u"\u0142"))) << qPrintable(refused.error);
}

TEST_F(DataFilesTest, StartupRecordShorterThan25ReadsAsItIs)
{
    // Fewer than 25 bytes is not an error; the record is whatever the file holds.
    writeCiphered("kxinit.ene", "short", "hmut58qkze");
    QString record;
    ASSERT_TRUE(DataFiles::readStartupRecord(folder(), &record));
    EXPECT_EQ(record, QStringLiteral("short"));
}

TEST_F(DataFilesTest, SymbolicLinksAreFollowedAndStayLinks)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    writeCiphered("elsewhere/pw.bin", "linked", "sx8peu3");
    ASSERT_TRUE(QFile::link("elsewhere/pw.bin", path("kxpwfl.ene")));
    ASSERT_TRUE(QFile::link(path("elsewhere/list.bin"), path("kxplst.ene"))); // dangling for now
    // After a restart, each path is the link's target, a dangling target included. The pending
    // file sits beside the target but keeps the name derived from the link.
    restartFolder();
    EXPECT_EQ(folder().password.path, path("elsewhere/pw.bin"));
    EXPECT_EQ(folder().password.pendingPath(), path("elsewhere/kxpwfl-pending.ene"));
    EXPECT_EQ(folder().list.path, path("elsewhere/list.bin"));
    EXPECT_EQ(storedPassword(), QStringLiteral("linked"));

    // Writing through the link replaces the target's content, and the link itself stays a link.
    ASSERT_TRUE(DataFiles::writePlain(env, folder().password, "relinked", "sx8peu3"));
    EXPECT_TRUE(QFileInfo(path("kxpwfl.ene")).isSymLink());
    EXPECT_EQ(readDeciphered("elsewhere/pw.bin", "sx8peu3"), QByteArray("relinked"));
}

// A plain file an earlier version left is taken over: it wins, its ciphered
// twin is kept as a backup, and the plain file goes only after the content
// is ciphered in place.
TEST_F(DataFilesTest, LeftoverPlainFilesAreTakenOver)
{
    // Backup names hold an eight-digit and a six-digit group, which the test only matches by
    // pattern.
    const QRegularExpression backupName("^(kxinit|kxpwfl|kxplst)-backup-\\d{8}-\\d{6}\\.ene$");
    for (const QString& name : {QStringLiteral("kxinit"), QStringLiteral("kxpwfl"), QStringLiteral("kxplst")}) {
        for (const bool withCipheredTwin : {false, true}) {
            clearFolder();
            const DataFile& file = name == "kxinit"   ? folder().startup
                                   : name == "kxpwfl" ? folder().password
                                                      : folder().list;
            writeFile(name + ".end", "plain and newest");
            if (withCipheredTwin)
                writeCiphered(name + ".ene", "older", "key");
            QString backup;
            // The plain content is ciphered into the .ene name and the .end file goes. A ciphered
            // twin, if there is one, becomes the backup whose path is returned; with no twin the
            // backup path stays empty.
            ASSERT_TRUE(DataFiles::adoptLeftoverPlain(env, file, "key", &backup));
            EXPECT_EQ(readDeciphered(name + ".ene", "key"), QByteArray("plain and newest"));
            EXPECT_FALSE(exists(name + ".end"));
            const QStringList names = files();
            EXPECT_EQ(names.size(), withCipheredTwin ? 2 : 1) << qPrintable(names.join(' '));
            if (withCipheredTwin) {
                ASSERT_TRUE(backupName.match(QFileInfo(backup).fileName()).hasMatch()) << qPrintable(backup);
                EXPECT_EQ(readDeciphered(QFileInfo(backup).fileName(), "key"), QByteArray("older"));
            } else {
                EXPECT_TRUE(backup.isEmpty());
            }
        }
    }
}

TEST_F(DataFilesTest, LeftoverPlainFileInAReadOnlyFolderIsReadWhereItIs)
{
    writeFile("kxpwfl.end", "plainpw");
    writeCiphered("kxpwfl.ene", "older", "sx8peu3");
    setWritable({}, false);
    // In a read-only folder adoption fails, yet the password is still read from the plain file
    // rather than the older ciphered one. Both files stay.
    EXPECT_FALSE(DataFiles::adoptLeftoverPlain(env, folder().password, "sx8peu3").ok);
    EXPECT_EQ(storedPassword(), QStringLiteral("plainpw"));
    setWritable({}, true);
    EXPECT_EQ(files(), (QStringList {"kxpwfl.end", "kxpwfl.ene"}));
}

TEST_F(DataFilesTest, AFolderNamedLikeAPlainFileIsNoPlainFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("kxpwfl.end"));
    writeCiphered("kxpwfl.ene", "pw", "sx8peu3");
    // A directory with the plain file's name is ignored: adoption succeeds and the ciphered
    // password is read.
    ASSERT_TRUE(DataFiles::adoptLeftoverPlain(env, folder().password, "sx8peu3"));
    EXPECT_EQ(storedPassword(), QStringLiteral("pw"));
}

} // namespace
