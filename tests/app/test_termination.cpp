// The signals by which the system ends the program: each saves the list
// without a goodbye and ends the program, once.
#include "app/appfixture.h"
#include "app/startupprocedure.h"
#include "app/termination.h"
#include "core/filesystem/instancelock.h"
#include "gui/listings/frm_list.h"
#include "gui/listings/passwordgrid.h"
#include "gui/listings/rowcommands.h"
#include "gui/masterpassword/frm_password.h"
#include "support/listrecords.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <csignal>

namespace {

struct EndingSignal {
    int number;
    const char* name;
};
// Every test loops over these three signals, and TearDown checks each of them.
const EndingSignal kEndingSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

// Passing a null new action only reads the current disposition and changes nothing; an ignored
// signal, SIG_IGN, also counts as not default here.
bool handledByDefault(int signal)
{
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

class EndOfSessionTest : public AppTest {
protected:
    void TearDown() override
    {
        // The base teardown runs first, so any handler the test left in place shows up in the
        // check below.
        AppTest::TearDown();
        // The test process must still end on these signals afterwards.
        for (const EndingSignal& signal : kEndingSignals)
            EXPECT_TRUE(handledByDefault(signal.number)) << signal.name;
    }
};

TEST_F(EndOfSessionTest, EachSignalRunsTheHandlerOnceFromTheEventLoop)
{
    for (const EndingSignal& signal : kEndingSignals) {
        int calls = 0;
        installEndOfSessionHandler([&] { ++calls; });
        // The handler must only record the signal; the counting lambda may run later, from the
        // event loop.
        ASSERT_EQ(std::raise(signal.number), 0);
        EXPECT_EQ(calls, 0) << "nothing runs inside the signal handler";
        // Polls the event loop for up to five seconds, in 50 ms slices, until the handler has run.
        QDeadlineTimer deadline(5000);
        while (calls == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(calls, 1) << signal.name;

        // A second signal after the first has been handled must not run the handler again.
        ASSERT_EQ(std::raise(signal.number), 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        EXPECT_EQ(calls, 1) << signal.name << ": the program ends once";
        // Removing the handler must put the signal back to its default disposition.
        uninstallEndOfSessionHandler();
        EXPECT_TRUE(handledByDefault(signal.number)) << signal.name;
    }
}

// The whole program: started, unlocked, a listing added, then the signal.
TEST_F(EndOfSessionTest, EachSignalSavesTheListAndEndsTheProgram)
{
    // The list file starts with this one record; the test adds a second through the grid.
    const QByteArray one = record("www.a.com", "ann", "pw1");
    for (const EndingSignal& signal : kEndingSignals) {
        SCOPED_TRACE(signal.name);
        messages.clear();
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        writeCiphered("kxplst.ene", one, "Mk1");
        InstanceLock lock;
        frm_list* list = startAndUnlock(lock, "Mk1");
        ASSERT_NE(list, nullptr);
        list->grd_password->AddItem({"2", "www.b.com", "bob", "pw2"});
        // A password copied through the start's clipboard goes too.
        ASSERT_EQ(list->clipboard(), &clipboard);
        // An hour's delay means the timed clearing never fires, so only the end of the session can
        // empty the clipboard.
        clipboard.setDelay(std::chrono::hours(1));
        // Selects the added listing, whose password pw2 the next assertion expects on the
        // clipboard.
        list->grd_password->setRow(2);
        list->rowCommands()->mnu_copypassword->trigger();
        ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pw2"));

        // The signal is raised from inside the running loop, as the system would send it.
        QTimer::singleShot(0, [&] { std::raise(signal.number); });
        // Should the signal be lost, the loop still ends, with another code.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        // Exit code 0 tells a signal-driven end apart from the 99 of the five-second fallback.
        EXPECT_EQ(QCoreApplication::exec(), 0) << "the program ends";
        // The save keeps the first record and then the added one, in that order.
        EXPECT_EQ(readDeciphered("kxplst.ene", "Mk1"), one + record("www.b.com", "bob", "pw2"));
        EXPECT_TRUE(messages.isEmpty()) << "no goodbye";
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
        // The window outlives the event loop and must be deleted here.
        delete list;
        settle();
        // Uninstalls so that TearDown finds each signal at its default disposition.
        uninstallEndOfSessionHandler();
    }
}

} // namespace
