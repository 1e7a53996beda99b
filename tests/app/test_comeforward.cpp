// A second start on the same folder brings the running copy forward.
#include "app/appfixture.h"
#include "app/comeforward.h"
#include "gui/ui/msgbox.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <future>

namespace {

// A running copy's answering end, on a thread of its own, so that a start
// on this thread can wait for its answer.
class RunningCopy {
public:
    // The thread starts before the beacon moves to it, and listen runs there through a blocking
    // call, so listening() is already set when the constructor returns and the socket is served on
    // that thread while the test's thread blocks in ask.
    explicit RunningCopy(const QString& name)
    {
        m_thread.start();
        m_beacon.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_beacon, [this, name] { m_listening = m_beacon.listen(name); }, Qt::BlockingQueuedConnection);
        // The slot runs on the beacon's thread while asked() reads from the test's thread, hence
        // the atomic counter.
        QObject::connect(&m_beacon, &ComeForward::asked, &m_beacon, [this] { ++m_asked; });
    }
    // Moving back is done from the beacon's own thread, as Qt requires, so the beacon is destroyed
    // on the thread that owns it, before its old thread is stopped.
    ~RunningCopy()
    {
        QMetaObject::invokeMethod(
            &m_beacon, [this] { m_beacon.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    int asked() const { return m_asked; }

private:
    // Declared before the beacon, so it is built first and destroyed after the beacon.
    QThread m_thread;
    ComeForward m_beacon;
    bool m_listening = false;
    std::atomic<int> m_asked {0};
};

class ComeForwardTest : public AppTest { };

TEST_F(ComeForwardTest, TheNameIsTheFoldersWhicheverWayItIsReached)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("two"));
    // A link to the same folder must give the same name, and a sub-folder a different one.
    ASSERT_TRUE(QFile::link(dir.path(), path("link")));
    EXPECT_EQ(ComeForward::nameFor(dir.path()), ComeForward::nameFor(path("link")));
    EXPECT_NE(ComeForward::nameFor(dir.path()), ComeForward::nameFor(path("two")));
    EXPECT_TRUE(ComeForward::nameFor(dir.path()).startsWith("vellamar-"));
}

TEST_F(ComeForwardTest, OnlyTheRequestIsAnswered)
{
    const QString name = ComeForward::nameFor(dir.path());
    // With nobody listening, the ask fails within the 200 ms it is given.
    EXPECT_FALSE(ComeForward::ask(name, 200)) << "nobody listens yet";
    RunningCopy running(name);
    ASSERT_TRUE(running.listening());
    EXPECT_TRUE(ComeForward::ask(name));
    EXPECT_EQ(running.asked(), 1);

    // A client that connects and writes anything but the request is disconnected without a reply
    // and does not count as asked.
    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write("show me your list\n");
    ASSERT_TRUE(stranger.waitForBytesWritten(1000));
    QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    EXPECT_TRUE(stranger.readAll().isEmpty());
    EXPECT_EQ(running.asked(), 1);
}

TEST_F(ComeForwardTest, ASecondStartBringsTheRunningCopyForwardInsteadOfAMessage)
{
    RunningCopy running(ComeForward::nameFor(dir.path()));
    ASSERT_TRUE(running.listening());
    // A lock held live by this process makes the second start find the folder in use.
    QLockFile live(path("vellamar.lock"));
    ASSERT_TRUE(live.tryLock(0));
    InstanceLock second;
    EXPECT_FALSE(start(second));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.value(0).text);
    EXPECT_EQ(running.asked(), 1);
    EXPECT_EQ(findWindow("frm_password"), nullptr);
}

TEST_F(ComeForwardTest, TheRunningStartAnswersWithItsWindow)
{
    InstanceLock lock;
    ASSERT_TRUE(start(lock));
    // A new folder: the question of how to protect the list comes first.
    QPointer<QWidget> front = findWindow("frm_protect");
    ASSERT_NE(front, nullptr);
    QSignalSpy asked(&startup->comeForward(), &ComeForward::asked);
    // Asked from another thread, as another process would, while this one
    // runs its event loop.
    std::future<bool> answered =
        std::async(std::launch::async, [name = ComeForward::nameFor(dir.path())] { return ComeForward::ask(name); });
    // ask blocks until it is answered, so it runs on another thread while QTRY_COMPARE turns this
    // thread's event loop, where the startup's beacon answers.
    QTRY_COMPARE(asked.size(), 1);
    EXPECT_TRUE(answered.get());
    EXPECT_TRUE(front && front->isVisible());
    delete front.data();
    lock.release();
}

} // namespace
