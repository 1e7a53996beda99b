// A lock (idle, the screen locking, sleep) asked for while a nested event
// loop runs: a box, a modal dialog, a file to pick, slow work off the GUI
// thread. What can be cancelled is, slow work runs to its end on what it
// was given, and the list is saved and let go only once the loop was left,
// from the top-level loop.
#include "core/listings/listbackups.h"
#include "core/masterpassword/strongprotection.h"
#include "core/session/sessionlock.h"
#include "gui/listings/frm_restore.h"
#include "gui/listings/listfixture.h"
#include "gui/masterpassword/backupquestions.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/passwordprompt.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

const QString kCopyInList = "kxplst-backup-20261201-101010.ene";
const QString kCopyLacking = "kxplst-backup-20261201-101011.ene";

class LockDuringLoopsTest : public ListWindowTest {
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        env.setNewVaultParams(Vault::minimumParams());
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        QObject::connect(&sessionLock, &SessionLock::loopEntered, &sessionLock, [this](bool cancellable) {
            if (armed <= 0 || cancellable != armedForCancellable || --armed != 0)
                return;
            requestPending = true;
            // From inside the loop, as a timer or a queued D-Bus signal comes.
            QTimer::singleShot(0, list, [this] {
                loopsAtRequest = sessionLock.openLoops();
                keyAtRequest = session.hasKey();
                list->idleLock();
                // Once what the request queued had its turn.
                QTimer::singleShot(0, &sessionLock, [this] { requested = true; });
            });
        });
        // The slow step the lock comes in reads what it was given only once
        // the lock was asked for, and what that queued had its turn.
        workStarts = [this] {
            const QDeadlineTimer deadline(20000);
            while (requestPending && !requested && !deadline.hasExpired())
                QThread::yieldCurrentThread();
        };
        // Should a loop stay open, the test fails rather than hangs.
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] {
            ADD_FAILURE() << "a loop stayed open";
            MsgBox::closeOpenBoxes();
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        safety.start(30000);
    }

    // The list window over listings 1 to count, its lock's teardowns recorded.
    QPointer<frm_list> openList(int count)
    {
        openWithListings(count);
        QObject::connect(list, &frm_list::locked, list, [this] {
            teardowns.append({sessionLock.openLoops(), QThread::currentThread()->loopLevel(), session.working()});
        });
        return list;
    }
    // The lock is asked for from inside the nth loop of that kind entered
    // from now on.
    void armLock(bool cancellable, int nth = 1)
    {
        armedForCancellable = cancellable;
        armed = nth;
    }
    static bool waitFor(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    }
    // Asked from inside the loop with the list whole; torn down once, after
    // the loop was left, from the level the test runs at (no loop).
    void expectLockedAfterTheLoop(const QPointer<frm_list>& shown)
    {
        EXPECT_GT(loopsAtRequest, 0) << "asked from inside a nested loop";
        EXPECT_TRUE(keyAtRequest);
        ASSERT_TRUE(waitFor([&] { return shown.isNull(); })) << "locked";
        ASSERT_EQ(teardowns.size(), 1);
        EXPECT_EQ(teardowns[0].loops, 0);
        EXPECT_EQ(teardowns[0].level, 0) << "not from inside a nested loop";
        EXPECT_FALSE(teardowns[0].working);
        EXPECT_FALSE(session.hasKey());
        EXPECT_EQ(sessionLock.state(), SessionLock::State::Locked);
    }

    struct Teardown {
        int loops;
        int level;
        bool working;
    };
    QList<Teardown> teardowns;
    int armed = 0;
    bool armedForCancellable = false;
    int loopsAtRequest = -1;
    bool keyAtRequest = false;
    std::atomic<bool> requestPending = false;
    std::atomic<bool> requested = false;
    QTimer safety;
};

// Each kind of loop the user may leave open: the call that ran it returns
// first (cancelled), with the list still there, and the change made before
// is saved by the lock.
TEST_F(LockDuringLoopsTest, ABoxOrADialogIsCancelledAndTheListLocksOnceItReturned)
{
    const struct {
        const char* what;
        std::function<void()> openLoop;
    } cases[] = {
        {"a message box", [this] { list->cmd_nothing->click(); }},
        {"a question",
         [this] {
             EXPECT_FALSE(MsgBox::ask("Go on?", "A Question", MsgBox::Default::Yes)) << "cancelled: No";
             EXPECT_TRUE(session.hasKey()) << "the caller returns first";
         }},
        {"a modal dialog",
         [this] {
             EXPECT_FALSE(PasswordPrompt::ask("Password?", "A Question").has_value());
             EXPECT_TRUE(session.hasKey()) << "the caller returns first";
         }},
        {"a file to pick (Merge From)", [this] { list->mnu_merge->trigger(); }},
        {"a file to pick (Import)", [this] { list->mnu_import->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearFolder();
        teardowns.clear();
        loopsAtRequest = -1;
        MsgBox::setObserverForTesting({});
        QPointer<frm_list> shown = openList(2);
        grid()->RemoveItem(1);
        armLock(true);
        c.openLoop();
        EXPECT_FALSE(shown.isNull()) << "nothing torn down under the call";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        expectLockedAfterTheLoop(shown);
        EXPECT_EQ(readDeciphered("kxplst.ene", "Mk1"), record("site2", "user2", "pw2"));
    }
}

// Work off the GUI thread cannot be cancelled: the lock waits for it, and
// what it read was still there.
TEST_F(LockDuringLoopsTest, SlowWorkIsWaitedOutAndReadsWhatItWasGiven)
{
    QPointer<frm_list> shown = openList(3);
    const ListingsCopy given(session.listings());
    armLock(false);
    QStringList seen;
    session.runSlow([&] {
        // Until the lock was asked for: the list it reads must stay.
        const QDeadlineTimer deadline(20000);
        while (!requested && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        for (const Listing& listing : given.listings())
            seen.append(listing.site.trimmed());
    });
    EXPECT_TRUE(requested);
    EXPECT_EQ(seen, (QStringList {"site1", "site2", "site3"}));
    EXPECT_FALSE(shown.isNull());
    expectLockedAfterTheLoop(shown);
    EXPECT_EQ(readDeciphered("kxplst.ene", "Mk1"),
              record("site1", "user1", "pw1") + record("site2", "user2", "pw2") + record("site3", "user3", "pw3"));
}

// A key derived through the session's runner (strong protection turned on):
// the vault is written whole, then the lock saves and lets it go.
TEST_F(LockDuringLoopsTest, ALockDuringAKeyDerivationWaitsForIt)
{
    QPointer<frm_list> shown = openList(2);
    armLock(false);
    const StrongProtection::TurnedOn turned = session.turnOn("Strong1");
    ASSERT_TRUE(turned.on && turned.result.ok) << qPrintable(turned.result.error);
    expectLockedAfterTheLoop(shown);
    ListSession reopened(folder());
    ASSERT_TRUE(reopened.unlockVault("Strong1").opened);
    ASSERT_TRUE(reopened.load());
    ASSERT_EQ(reopened.listings().size(), 2);
    EXPECT_EQ(reopened.listings()[1].password, "pw2");
}

// The slow steps of the dialogs that run outside the session's own
// operations: checking the copies kept under the old password, making the
// key that seals them anew, reading a backup to restore.
class LockDuringDialogWorkTest : public LockDuringLoopsTest {
protected:
    void SetUp() override
    {
        LockDuringLoopsTest::SetUp();
        MsgBox::setObserverForTesting([this](const QString& text, const QString&) {
            asked.append(text);
            MsgBox::setAnswerForTesting(answers.value(asked.size() - 1, false));
        });
    }
    QStringList asked;
    QList<bool> answers;
};

TEST_F(LockDuringDialogWorkTest, CheckingTheOldCopiesSeesTheWholeList)
{
    const struct {
        const char* what;
        int busyLoop; // which slow step the lock comes in
        bool sealsAnew; // Yes: the copies the list lacks are sealed under the new password
    } cases[] = {
        {"checking the copies", 1, false},
        {"making the key that seals them", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearFolder();
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        teardowns.clear();
        asked.clear();
        requestPending = false;
        requested = false;
        loopsAtRequest = -1;
        answers = {c.sealsAnew};
        QPointer<frm_list> shown = openList(2);
        writeCiphered(kCopyInList, record("site2", "user2", "pw2"), "Mk1");
        writeCiphered(kCopyLacking, record("site1", "user1", "pw1") + record("www.gone.com", "gone", "lost"), "Mk1");
        armLock(false, c.busyLoop);
        BackupQuestions::settle(session, {"Mk1", "New1#Strong", true, false, {}}, "Test");
        EXPECT_TRUE(requested);
        EXPECT_FALSE(shown.isNull());
        ASSERT_FALSE(asked.isEmpty());
        // Every listing of the covered copy was found in the list: it was
        // read whole, not as the lock left it.
        const QString& question = asked[0];
        const qsizetype covered = question.indexOf("Every listing they hold is in your list");
        const qsizetype lacking = question.indexOf("These hold listings your list does not");
        EXPECT_TRUE(covered >= 0 && covered < question.indexOf(kCopyInList)) << qPrintable(question);
        EXPECT_TRUE(lacking > question.indexOf(kCopyInList) && lacking < question.indexOf(kCopyLacking))
            << qPrintable(question);
        expectLockedAfterTheLoop(shown);
        EXPECT_EQ(readDeciphered("kxplst.ene", "Mk1"),
                  record("site1", "user1", "pw1") + record("site2", "user2", "pw2"));
        EXPECT_EQ(exists("kxplst-backup-20261201-101011.vault"), c.sealsAnew) << files().join(", ").toStdString();
    }
}

TEST_F(LockDuringDialogWorkTest, ReadingABackupToRestoreFinishesThenTheRestoredListIsSaved)
{
    const QByteArray three =
        record("www.old.com", "ann", "old1") + record("prog", "bob", "old2") + record("mail", "cy", "old3");
    writeCiphered("kxplst-backup-20250101-100000.ene", three, "Old1");
    QPointer<frm_list> shown = openList(2);
    list->mnu_restore->trigger();
    settle();
    auto* form = window<frm_restore>("frm_restore");
    ASSERT_NE(form, nullptr);
    form->txt_password->setText("Old1");
    answers = {true};
    armLock(false);
    form->Command1->click();
    EXPECT_TRUE(requested);
    EXPECT_FALSE(shown.isNull());
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked[0].contains("holds 3 listings")) << qPrintable(asked[0]);
    expectLockedAfterTheLoop(shown);
    EXPECT_EQ(readDeciphered("kxplst.ene", "Mk1"), three);
}

} // namespace
