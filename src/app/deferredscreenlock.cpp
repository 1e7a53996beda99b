/*
 * Fetches both D-Bus connections on a pool thread, then, on the watcher's finished signal, builds
 * and keeps the ScreenLockWatch and passes it to ready.
 */
#include "app/deferredscreenlock.h"

#include "gui/ui/screenlockwatch.h"

#include <QtConcurrent/QtConcurrentRun>

DeferredScreenLock::DeferredScreenLock(std::function<void(ScreenLockWatch*)> ready)
{
    connect(&m_connecting, &QFutureWatcher<Buses>::finished, this, [this, ready = std::move(ready)] {
        const Buses buses = m_connecting.result();
        // Owned here; ready gets only a borrowed pointer.
        m_watch = std::make_unique<ScreenLockWatch>(buses.first, buses.second);
        ready(m_watch.get());
    });
    m_connecting.setFuture(
        QtConcurrent::run([] { return Buses(QDBusConnection::systemBus(), QDBusConnection::sessionBus()); }));
}

DeferredScreenLock::~DeferredScreenLock() = default;
