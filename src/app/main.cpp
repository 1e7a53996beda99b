/*
 * Starts the program: hardens the process, builds the application with the shared lock, clipboard
 * guard and environment, then runs the start-up procedure before the event loop.
 */
#include "app/deferredscreenlock.h"
#include "app/paintstamps.h"
#include "app/processhardening.h"
#include "app/startupprocedure.h"
#include "app/testsettings.h"
#include "core/filesystem/env.h"
#include "core/filesystem/instancelock.h"
#include "gui/ui/clipboardguard.h"
#include "gui/ui/formsupport.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before Qt or anything else reads a file or holds a secret.
    ProcessHardening::apply();
    QApplication app(argc, argv);
    Forms::applyAppLook();
    const auto paintStamps = PaintStamps::fromEnvironment();
    InstanceLock lock;
    ClipboardGuard clipboard;
    Env env;
    if (const auto quiet = TestSettings::quietInterval())
        env.setQuietInterval(*quiet);
    StartupProcedure startup(lock, clipboard, nullptr, env);
    if (!startup.run(QCoreApplication::applicationDirPath()))
        return 1;
    // Built only after a successful run, so an early exit never reaches the buses; the nullptr
    // given to startup above is replaced through watchScreenLock.
    DeferredScreenLock screenLock([&startup](ScreenLockWatch* watch) { startup.watchScreenLock(watch); });
    return app.exec();
}
