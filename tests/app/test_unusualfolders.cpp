// Damaged and unusual folders, driven through the whole program as a user
// meets them: start, unlock, add a listing, Lock/Close. Nothing on disk
// changes except what the program's rules say, and every message names
// the file it is about.
#include "app/appfixture.h"
#include "app/startupprocedure.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/instancelock.h"
#include "gui/listings/frm_list.h"
#include "gui/listings/passwordgrid.h"
#include "gui/masterpassword/frm_new.h"
#include "gui/masterpassword/frm_protect.h"
#include "gui/masterpassword/frm_password.h"
#include "gui/ui/msgbox.h"
#include "support/listrecords.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>

namespace {

// Each test starts from a scrambled list with master password Mk1 and two listings.
class UnusualFolderTest : public AppTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        writeCiphered("kxplst.ene", twoListings, "Mk1");
    }

    // Adds a listing and closes; when the save fails, closes once more and
    // leaves without saving.
    void addAndClose(frm_list* list)
    {
        list->grd_password->AddItem({"3", "www.added.com", "me", "pw3"});
        // Answers yes to any question box that closing raises.
        MsgBox::setAnswerForTesting(true);
        // The QPointer goes null once the window is destroyed, so it tells whether the first close
        // ended the program.
        QPointer<frm_list> guard(list);
        list->close();
        settle();
        if (guard) {
            guard->close();
            settle();
        }
        EXPECT_TRUE(guard.isNull()) << "the program ends";
        // Releases the instance lock taken at the start before the folder's files are checked.
        lock.release();
    }

    // The plain text expected after addAndClose: the two starting records followed by the added
    // one.
    QByteArray threeListings() const { return twoListings + record("www.added.com", "me", "pw3"); }

    InstanceLock lock;
    const QByteArray twoListings = record("www.a.com", "ann", "pw1") + record("prog", "bob", "pw2");
    const Message bye {"Bye..", "Sorry to see you go."};
};

TEST_F(UnusualFolderTest, TailThatIsNoListing)
{
    writeCiphered("kxplst.ene", twoListings + QByteArray(50, 'x'), "Mk1");
    // Keeps the file's ciphered bytes as found, to compare with the backup later.
    const QByteArray asFound = readFile("kxplst.ene");
    frm_list* list = startAndUnlock(lock, "Mk1");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(messages.size(), 1);
    // The backup is the one file whose name contains "backup"; on failure the whole folder listing
    // is printed.
    const QString backup = files().filter("backup").value(0);
    ASSERT_FALSE(backup.isEmpty()) << qPrintable(files().join(' '));
    EXPECT_TRUE(messages[0].text.contains(backup) && messages[0].text.contains("kxplst.ene"))
        << qPrintable(messages[0].text);
    addAndClose(list);
    // The backup holds the file exactly as found, not a rewritten copy.
    EXPECT_EQ(readFile(backup), asFound);
    // The saved list drops the 50-byte tail and keeps the three listings.
    EXPECT_EQ(readDeciphered("kxplst.ene", "Mk1"), threeListings());
    // Only the data files and the backup remain; no lock file is left behind.
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", backup, "kxplst.ene", "kxpwfl.ene"}));
}

TEST_F(UnusualFolderTest, NulInAField)
{
    QByteArray withNul = twoListings;
    // Puts a NUL byte inside the records' plain text before they are ciphered.
    withNul[77] = '\0';
    writeCiphered("kxplst.ene", withNul, "Mk1");
    const QByteArray asFound = readFile("kxplst.ene");
    frm_list* list = startAndUnlock(lock, "Mk1");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains("NUL")) << qPrintable(messages[0].text);
    addAndClose(list);
    const QStringList backups = files().filter("backup");
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(readFile(backups[0]), asFound);
}

TEST_F(UnusualFolderTest, EveryDataFileASymbolicLink)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    for (const QString& name :
         {QStringLiteral("kxinit.ene"), QStringLiteral("kxpwfl.ene"), QStringLiteral("kxplst.ene")}) {
        // Moves each data file into real/ and links to it by a relative target, resolved from the
        // link's own folder.
        ASSERT_TRUE(QFile::rename(path(name), path("real/" + name)));
        ASSERT_TRUE(QFile::link("real/" + name, path(name)));
    }
    frm_list* list = startAndUnlock(lock, "Mk1");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(messages.isEmpty());
    addAndClose(list);
    for (const QString& name :
         {QStringLiteral("kxinit.ene"), QStringLiteral("kxpwfl.ene"), QStringLiteral("kxplst.ene")})
        EXPECT_TRUE(QFileInfo(path(name)).isSymLink()) << qPrintable(name);
    EXPECT_EQ(readDeciphered("real/kxplst.ene", "Mk1"), threeListings());
    // The real folder gains no backup or other extra file.
    EXPECT_EQ(QDir(path("real")).entryList(QDir::Files), (QStringList {"kxinit.ene", "kxplst.ene", "kxpwfl.ene"}));
}

TEST_F(UnusualFolderTest, SymbolicLinksThroughASetUp)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    writeCiphered("real/kxinit.ene", "VELLA1TKY-V1.0.1-NEWSETUP", "hmut58qkze");
    for (const QString& name :
         {QStringLiteral("kxinit.ene"), QStringLiteral("kxpwfl.ene"), QStringLiteral("kxplst.ene")}) {
        // The fixture's files are removed, so the links for the password and list files point at
        // files that do not exist yet.
        QFile::remove(path(name));
        ASSERT_TRUE(QFile::link("real/" + name, path(name)));
    }
    ASSERT_TRUE(start(lock));
    auto* question = window<frm_protect>("frm_protect");
    ASSERT_NE(question, nullptr);
    question->cmd_scrambled->click();
    settle();
    auto* setup = window<frm_new>("frm_new");
    ASSERT_NE(setup, nullptr);
    setup->txt_npassword->setText("abc");
    setup->txt_npasswordc->setText("abc");
    setup->Command1->click();
    settle();
    frm_list* list = frm_list::instance();
    ASSERT_NE(list, nullptr);
    addAndClose(list);
    EXPECT_EQ(readDeciphered("real/kxinit.ene", "hmut58qkze"), QByteArray("VELLA1nty-V1.0.1-NEWSETUP"));
    // The stored password is padded with spaces to 25 bytes: "abc" plus 22 spaces.
    EXPECT_EQ(readDeciphered("real/kxpwfl.ene", "sx8peu3"), QByteArray("abc") + QByteArray(22, ' '));
    EXPECT_EQ(readDeciphered("real/kxplst.ene", "abc"), record("www.added.com", "me", "pw3"));
    for (const QString& name :
         {QStringLiteral("kxinit.ene"), QStringLiteral("kxpwfl.ene"), QStringLiteral("kxplst.ene")})
        EXPECT_TRUE(QFileInfo(path(name)).isSymLink()) << qPrintable(name);
}

// Read-only by mode, whoever runs the program: the list opens, saving it is
// refused with a message naming the file, and the user may leave without.
TEST_F(UnusualFolderTest, ReadOnlyListFile)
{
    setWritable("kxplst.ene", false);
    const auto before = snapshot();
    frm_list* list = startAndUnlock(lock, "Mk1");
    ASSERT_NE(list, nullptr);
    addAndClose(list);
    // Two refusals, one for each close in addAndClose, then the goodbye.
    ASSERT_EQ(messages.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(messages[i].caption, QStringLiteral("Save Failed"));
        EXPECT_TRUE(messages[i].text.contains("kxplst.ene") && messages[i].text.contains("read-only"))
            << qPrintable(messages[i].text);
    }
    EXPECT_EQ(messages[2], bye);
    // Nothing on disk changed, and the file keeps its read-only mode.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(QFile::permissions(path("kxplst.ene")) & QFile::WriteOwner, 0) << "the mode stays";
}

TEST_F(UnusualFolderTest, ReadOnlyFolder)
{
    const auto before = snapshot();
    // The snapshot is taken before the folder loses write permission.
    setWritable({}, false);
    frm_list* list = startAndUnlock(lock, "Mk1");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(lock.isHeld()) << "no lock file in a read-only folder";
    EXPECT_EQ(list->grd_password->Rows(), 3);
    addAndClose(list);
    // Makes the folder writable again before the messages and files are checked.
    setWritable({}, true);
    ASSERT_EQ(messages.size(), 3);
    // The first message names the folder that cannot be written.
    EXPECT_TRUE(messages[0].text.contains(dir.path())) << qPrintable(messages[0].text);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(UnusualFolderTest, SecondCopyRunning)
{
    QLockFile other(path("vellamar.lock"));
    // tryLock(0) takes the lock without waiting, as a running copy would hold it.
    ASSERT_TRUE(other.tryLock(0));
    const auto before = snapshot();
    EXPECT_FALSE(start(lock));
    EXPECT_EQ(messages,
              (QList<Message> {{"The password list is already open in another Vellamar window.", "Vellamar"}}));
    EXPECT_EQ(findWindow("frm_password"), nullptr);
    EXPECT_EQ(findWindow("frm_protect"), nullptr);
    // The refused start writes nothing to the folder.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(UnusualFolderTest, LockOfACopyThatWasKilledIsTakenOver)
{
    // What a killed copy leaves: a lock naming a process that is gone.
    writeFile("vellamar.lock", "999999\nvellamar\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // QLockFile treats a lock as stale when it names this host and a process that is not running,
    // so the start takes it over.
    frm_list* list = startAndUnlock(lock, "Mk1");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(lock.isHeld());
    addAndClose(list);
}

} // namespace
