// What stands where the lock file belongs decides whether the start asks:
// a live copy on this machine refuses, a killed one's lock is taken over
// without a word, and anything else is shown to the user, who may open the
// list anyway.
#include "app/appfixture.h"
#include "app/startupprocedure.h"
#include "core/filesystem/instancelock.h"
#include "gui/ui/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QLockFile>
#include <QSysInfo>

#include <functional>

namespace {

class OddLockTest : public AppTest {
protected:
    // Every case starts from a folder holding the two ciphered set-up files, so a start that gets
    // past the lock opens the password window.
    void SetUp() override
    {
        AppTest::SetUp();
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
    }

    QString lockPath() const { return path("vellamar.lock"); }

    // The lock file names this process on this machine.
    void expectOwnLock() const
    {
        // Checks that the file is a regular one and not a link, that QLockFile reads this
        // process's id and this host from it, and that among the masked permission bits only owner
        // read and write are left, as in mode 0600.
        const QFileInfo info(lockPath());
        EXPECT_TRUE(info.isFile() && !info.isSymLink());
        qint64 pid = 0;
        QString host;
        QString app;
        ASSERT_TRUE(QLockFile(lockPath()).getLockInfo(&pid, &host, &app));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
        EXPECT_EQ(host, QSysInfo::machineHostName());
        EXPECT_EQ(QFile::permissions(lockPath()) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner)
            << "0600";
    }

    // Sets the modification time that many seconds back; the file is opened read-write because
    // setFileTime works on an open file.
    void age(const QString& name, qint64 seconds) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    }

    // Shared by every start in a test; each round releases it before the next one.
    InstanceLock lock;
};

// What stood there, as a description of the file's kind and bytes.
QString state(const QString& path)
{
    // Describes what stands at the path so that a before-and-after comparison catches any change:
    // a link by its target, a folder by its entries, a file by its bytes in hex (a file holding
    // "x" gives "file 78"), otherwise "unreadable" or "nothing".
    const QFileInfo info(path);
    if (info.isSymLink())
        return "link to " + info.symLinkTarget();
    if (info.isDir())
        return "folder of " + QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(',');
    QFile file(path);
    if (!info.exists() || !file.open(QIODevice::ReadOnly))
        return info.exists() ? "unreadable" : "nothing";
    return "file " + QString::fromLatin1(file.readAll().toHex());
}

TEST_F(OddLockTest, OddLocksAskAndYesTakesThemOver)
{
    // Each case makes one odd thing at the lock's place and gives the text the message must hold,
    // the default button expected, and whether Yes leaves this process holding a proper lock.
    const struct {
        const char* name;
        std::function<void()> make;
        MsgBox::Default expectedDefault;
        const char* expectedInText;
        bool lockAfterYes; // false: none can be made, the program goes on without
    } cases[] = {
        {"empty", [this] { writeFile("vellamar.lock", {}); }, MsgBox::Default::Yes, "an empty file", true},
        {"garbage", [this] { writeFile("vellamar.lock", "hello\x01\x02"); }, MsgBox::Default::Yes,
         "no lock Vellamar writes", true},
        {"unreadable garbage",
         [this] {
             // Permissions are cleared after the write, so the file exists but cannot be opened.
             writeFile("vellamar.lock", "x");
             QFile::setPermissions(lockPath(), {});
         },
         MsgBox::Default::Yes, "vellamar.lock", true},
        {"empty folder", [this] { QDir(dir.path()).mkdir("vellamar.lock"); }, MsgBox::Default::Yes, "a folder", true},
        {"folder with a file",
         [this] {
             // A folder holding a file is not removed, so with Yes the program goes on without a
             // lock and the folder stays as it was.
             QDir(dir.path()).mkdir("vellamar.lock");
             writeFile("vellamar.lock/mine", "keep");
         },
         MsgBox::Default::Yes, "a folder", false},
        {"dangling link", [this] { QFile::link(path("gone/vellamar.lock"), lockPath()); }, MsgBox::Default::Yes,
         "cannot be reached", true},
        {"link to a file",
         [this] {
             // The link's target names a process on this host; the checks below compare the
             // target's bytes before and after.
             writeFile("elsewhere", "999999\nvellamar\n" + QSysInfo::machineHostName().toUtf8() + "\n");
             QFile::link(path("elsewhere"), lockPath());
         },
         MsgBox::Default::Yes, "a link to", true},
        {"names no host", [this] { writeFile("vellamar.lock", "4242\nvellamar\n\n"); }, MsgBox::Default::Yes,
         "Computer: none named", true},
    };
    for (const auto& c : cases) {
        // Each case is answered No first and then Yes.
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", Yes" : ", No"));
            // The previous round's leftovers go first: a folder recursively, a file or link by
            // remove, then the link target.
            if (QFileInfo(lockPath()).isDir())
                QDir(lockPath()).removeRecursively();
            QFile::remove(lockPath());
            QFile::remove(path("elsewhere"));
            c.make();
            const QString before = state(lockPath());
            const QString elsewhere = state(path("elsewhere"));
            messages.clear();
            // The scripted answer to the one message the start is expected to show.
            MsgBox::setAnswerForTesting(yes);
            const bool started = start(lock);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].text.contains(c.expectedInText)) << qPrintable(messages[0].text);
            EXPECT_TRUE(messages[0].text.contains("vellamar.lock")) << qPrintable(messages[0].text);
            EXPECT_EQ(messages[0].caption, QStringLiteral("Vellamar"));
            EXPECT_EQ(MsgBox::lastDefaultForTesting(), c.expectedDefault);
            // Only Yes lets the start go on and opens the password window.
            EXPECT_EQ(started, yes);
            EXPECT_EQ(findWindow("frm_password") != nullptr, yes);
            EXPECT_EQ(state(path("elsewhere")), elsewhere) << "a link's target is never touched";
            // No leaves nothing held and the lock's place unchanged; Yes either replaces the odd
            // thing with this process's own lock or, where none can be made, leaves it as found.
            if (!yes) {
                EXPECT_FALSE(lock.isHeld());
                EXPECT_EQ(state(lockPath()), before) << "No leaves it as found";
            } else if (c.lockAfterYes) {
                EXPECT_TRUE(lock.isHeld());
                expectOwnLock();
            } else {
                EXPECT_FALSE(lock.isHeld());
                EXPECT_EQ(state(lockPath()), before);
            }
            // The round closes the window, releases the lock and undoes the end-of-session
            // handler, so the next round starts clean.
            delete findWindow("frm_password");
            lock.release();
            uninstallEndOfSessionHandler();
        }
    }
}

// A lock another computer wrote came with a synced folder: every save merges
// that computer's version, so the start goes on without asking. Its machine
// id tells it is another's, also when the host name is this one's (cloned
// machines, "localhost").
TEST_F(OddLockTest, AnotherComputersLockIsTakenOverWithoutAsking)
{
    const QByteArray machine = QSysInfo::machineUniqueId();
    // A machine id of the same length made of one repeated digit that differs from this machine's
    // first byte: an id starting with '0' gives all '1's, any other gives all '0's.
    const QByteArray otherMachine = QByteArray(machine.size(), machine.startsWith('0') ? '1' : '0');
    const QByteArray thisHost = QSysInfo::machineHostName().toUtf8();
    // The first lock names another host; the second, added only when this machine has an id, names
    // this process and this host but another machine id, followed by the boot id.
    QList<QByteArray> locks {"4242\nvellamar\nsomewhere-else.example\n"};
    if (!machine.isEmpty())
        locks.append(QByteArray::number(QCoreApplication::applicationPid()) + "\nvellamar\n" + thisHost + '\n'
                     + otherMachine + '\n' + QSysInfo::bootUniqueId() + '\n');
    for (const QByteArray& content : locks) {
        // Each lock is tried freshly written and three days old; neither may ask.
        for (const int ageSeconds : {0, 3 * 24 * 3600}) {
            SCOPED_TRACE(content.toStdString() + std::to_string(ageSeconds));
            writeFile("vellamar.lock", content);
            age("vellamar.lock", ageSeconds);
            messages.clear();
            ASSERT_TRUE(start(lock));
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_TRUE(lock.isHeld());
            expectOwnLock();
            EXPECT_NE(findWindow("frm_password"), nullptr);
            delete findWindow("frm_password");
            lock.release();
            uninstallEndOfSessionHandler();
        }
    }
}

TEST_F(OddLockTest, LocksOfThisMachineAskNothing)
{
    // A killed copy's lock is taken over; a live copy's refuses, as ever.
    writeFile("vellamar.lock", "999999\nvellamar\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // The lock written above names process 999999 on this host, which the test treats as a killed
    // copy.
    ASSERT_TRUE(start(lock));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(lock.isHeld());
    expectOwnLock();
    delete findWindow("frm_password");
    lock.release();
    uninstallEndOfSessionHandler();

    // A QLockFile held by this process stands for a live copy: the start refuses with one message
    // and leaves the file as found.
    QLockFile live(lockPath());
    ASSERT_TRUE(live.tryLock(0));
    const QString before = state(lockPath());
    EXPECT_FALSE(start(lock));
    EXPECT_EQ(messages,
              (QList<Message> {{"The password list is already open in another Vellamar window.", "Vellamar"}}));
    EXPECT_EQ(findWindow("frm_password"), nullptr);
    EXPECT_EQ(state(lockPath()), before);
}

} // namespace
