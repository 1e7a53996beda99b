#include "gui/ui/busy.h"

#include "core/session/sessionlock.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace Busy {

void wait(SessionLock* lock, const std::function<void()>& work)
{
    // Until the presses that came meanwhile were handled, below.
    const SessionLock::Loop waited(lock);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&work] { work(); }));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    watcher.waitForFinished();
    // Presses that came meanwhile reach their handlers now, while the
    // caller still counts as busy.
    QCoreApplication::processEvents();
    QApplication::restoreOverrideCursor();
}

} // namespace Busy
