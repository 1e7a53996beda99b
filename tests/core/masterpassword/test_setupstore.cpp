/*
 * Checks SetupStore::commit, which puts a new master password in force by writing the password
 * file and a list file. When an earlier non-empty list exists, commit first copies it to a backup
 * whose name carries a timestamp. The tests cover a first run, such a backup, adopting a leftover
 * plain list, a refusal over a read-only file, and a commit failing at each step.
 */
#include "core/masterpassword/setupstore.h"
#include "core/crypto/filecipher.h"
#include "support/faultinjection.h"
#include "support/tempappdir.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

class SetupStoreTest : public TempAppDirTest {
protected:
    // Commits password and expects success with the password in force. Returns the backup path,
    // which is empty when no backup was taken.
    QString commit(const QString& password)
    {
        const SetupStore::Outcome outcome = SetupStore::commit(env, folder(), password);
        EXPECT_TRUE(outcome.result.ok) << qPrintable(outcome.result.error);
        EXPECT_TRUE(outcome.passwordInForce);
        return outcome.backupPath;
    }
};

TEST_F(SetupStoreTest, FirstRunWritesPaddedPasswordAndEmptyList)
{
    EXPECT_TRUE(commit("abc").isEmpty());
    EXPECT_EQ(files(), (QStringList {"kxplst.ene", "kxpwfl.ene"}));
    // The stored password is padded with spaces: the 3 bytes of "abc" plus 22 spaces make 25.
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("abc") + QByteArray(22, ' '));
    EXPECT_TRUE(readFile("kxplst.ene").isEmpty());
}

TEST_F(SetupStoreTest, EarlierListIsBackedUpByteForByteAndNotReadUnderTheNewKey)
{
    // Ciphered under another key, this list cannot be read under the new password, so commit can
    // only copy it; the new list starts empty.
    const QByteArray old = CipherBytes(QByteArray(220, 'x'), "oldkey");
    writeFile("kxplst.ene", old);
    const QString backup = commit("newpass");
    ASSERT_FALSE(backup.isEmpty());
    const QString name = QFileInfo(backup).fileName();
    EXPECT_TRUE(QRegularExpression("^kxplst-backup-\\d{8}-\\d{6}\\.ene$").match(name).hasMatch()) << qPrintable(name);
    EXPECT_EQ(readFile(name), old);
    EXPECT_TRUE(readFile("kxplst.ene").isEmpty());
}

TEST_F(SetupStoreTest, EmptyEarlierListNeedsNoBackup)
{
    writeFile("kxplst.ene", {});
    EXPECT_TRUE(commit("newpass").isEmpty());
    EXPECT_EQ(files(), (QStringList {"kxplst.ene", "kxpwfl.ene"}));
}

TEST_F(SetupStoreTest, LeftoverPlainListIsAdoptedUnderTheNewPasswordAndThenRemoved)
{
    // The plain list is 110 bytes: the site padded to 75, then 35 more spaces.
    const QByteArray plain = QByteArray("www.site").leftJustified(75, ' ') + QByteArray(35, ' ');
    writeFile("kxplst.end", plain);
    EXPECT_TRUE(commit("newpass").isEmpty());
    EXPECT_EQ(files(), (QStringList {"kxplst.ene", "kxpwfl.ene"}));
    EXPECT_EQ(readDeciphered("kxplst.ene", "newpass"), plain);
}

TEST_F(SetupStoreTest, AFailedSetUpKeepsTheEarlierListAndWritesNoPassword)
{
    const QByteArray plain = QByteArray("www.site").leftJustified(110, ' ');
    // Each attempt rebuilds a folder holding only the plain list and fails commit at one step.
    // Afterwards the folder holds either a password file with the list ciphered under newpass,
    // possibly still in the pending file, or the plain list alone.
    FaultInjection::failAtEachStep(
        env,
        [&] {
            clearFolder();
            writeFile("kxplst.end", plain);
        },
        [&] { SetupStore::commit(env, folder(), "newpass"); },
        [&](const FaultInjection::Attempt& run) {
            if (exists("kxpwfl.ene")) {
                // The change took effect: the plain list is in it.
                EXPECT_TRUE(!run.faulted || run.step > 7) << run.step;
                EXPECT_EQ(readDeciphered(exists("kxplst-pending.ene") ? "kxplst-pending.ene" : "kxplst.ene", "newpass"),
                          plain)
                    << run.step;
            } else {
                // Nothing took effect: the plain list is still there to adopt.
                EXPECT_EQ(files(), QStringList {"kxplst.end"}) << run.step;
            }
        });
}

TEST_F(SetupStoreTest, ReadOnlyFilesRefuseBeforeAnythingIsWritten)
{
    writeFile("kxplst.ene", CipherBytes(QByteArray(110, 'x'), "old"));
    setWritable("kxplst.ene", false);
    // The snapshot is compared after the refusal, so even a backup written before it would show.
    const auto before = snapshot();
    const SetupStore::Outcome outcome = SetupStore::commit(env, folder(), "newpass");
    EXPECT_FALSE(outcome.passwordInForce);
    EXPECT_TRUE(outcome.result.error.contains("kxplst.ene")) << qPrintable(outcome.result.error);
    EXPECT_EQ(snapshot(), before) << "not even a backup";
}

} // namespace
