#pragma once

#include <QDBusConnection>
#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <memory>
#include <utility>

class ScreenLockWatch;

// The screen lock watch over the desktop's buses, made once they are
// reached: connecting to them (and, where no session bus runs, trying to
// start one) happens off the GUI thread, so that it never holds back the
// first window.
class DeferredScreenLock : public QObject {
public:
    // ready gets the watch, on the GUI thread, once both buses answered or
    // refused.
    explicit DeferredScreenLock(std::function<void(ScreenLockWatch*)> ready);
    ~DeferredScreenLock() override;

private:
    using Buses = std::pair<QDBusConnection, QDBusConnection>;
    QFutureWatcher<Buses> m_connecting;
    std::unique_ptr<ScreenLockWatch> m_watch;
};
