/*
 * Sets up each GUI test over its own program folder. SetUp replaces message boxes, faults and
 * document opening with recorders that fill messages, faults and handedOver, and it starts the
 * session on the folder. TearDown deletes every top-level window, forgets the session and removes
 * those recorders. The other helpers find visible windows by object name, or drive the unlock
 * dialog and process pending events.
 */
#include "support/guifixture.h"

#include "gui/launch/opendocument.h"
#include "gui/listings/frm_list.h"
#include "gui/masterpassword/frm_password.h"
#include "gui/masterpassword/otherpassword.h"
#include "gui/ui/fault.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/msgbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

void GuiTest::SetUp()
{
    TempAppDirTest::SetUp();
    MsgBox::setObserverForTesting([this](const QString& text, const QString& caption) {
        messages.append({text, caption});
    });
    Fault::setHandlerForTesting([this](const QString& message) {
        faults.append(message);
        // Throwing unwinds out of the code under test, as the program would end at the fault. The
        // test can catch FaultStopped.
        throw FaultStopped {message};
    });
    restartSession();
    session.setOtherPasswordPrompt(OtherPassword::prompt(session));
    // Paths are recorded and a fixed 42 is returned instead of handing anything to the desktop.
    setOpenDocumentHandlerForTesting([this](const QString& path) {
        handedOver.append(path);
        return 42;
    });
}

void GuiTest::TearDown()
{
    // Delete without closing: a close would save and say goodbye.
    QList<QPointer<QWidget>> windows;
    // QPointer turns to null if deleting one window deletes another, and deleting a null pointer
    // does nothing.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->parentWidget())
            windows.append(widget);
    }
    for (const auto& widget : windows)
        delete widget.data();
    // Runs any deleteLater calls made during those deletions before the session is forgotten.
    settle();
    session.forget();
    // Recorders are removed only after the windows and session are gone, so anything those steps
    // raise still reaches this fixture.
    MsgBox::setObserverForTesting({});
    Fault::setHandlerForTesting({});
    Fault::setLastStep({});
    setOpenDocumentHandlerForTesting({});
    TempAppDirTest::TearDown();
}

QWidget* GuiTest::findWindow(const char* objectName) const
{
    // Only visible windows count. The first match found is returned.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

int GuiTest::openWindowCount(const char* objectName) const
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == QLatin1String(objectName) && widget->isVisible();
    return count;
}

bool GuiTest::openListWindow()
{
    return frm_list::open(session) != nullptr;
}

frm_list* GuiTest::unlockWith(const QString& entry)
{
    // QPointer goes null if the dialog deletes itself, and the delete below then does nothing.
    QPointer<frm_password> unlock = new frm_password(session, listOpener());
    Forms::showCentred(unlock);
    unlock->txt_password->setText(entry);
    unlock->Command1->click();
    // Lets the click's follow-up work and deferred deletions run before the list is looked up.
    settle();
    frm_list* list = frm_list::instance();
    if (!list)
        delete unlock.data();
    return list;
}

void GuiTest::restartSession(const QString& password)
{
    session.setFolder(folder());
    // An empty password leaves the session without a key.
    if (!password.isEmpty())
        session.useKeyForTesting(password);
}

void GuiTest::settle()
{
    // processEvents does not run deferred deletions posted outside an event loop, so they are sent
    // explicitly first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
