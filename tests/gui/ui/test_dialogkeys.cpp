// Return and Escape in the described dialogs: nothing unless the user chose
// them ("Return and Escape in every window"), then Return presses the
// button that does the dialog's work and Escape its Cancel.
#include "gui/launch/frm_about.h"
#include "gui/listings/frm_edit.h"
#include "gui/listings/listfixture.h"
#include "gui/masterpassword/frm_password.h"
#include "gui/ui/dialogkeys.h"
#include "gui/ui/formsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Fixture with a list window that has two listings open and holds this fixture's DialogKeys, so
// each test turns Return and Escape on or off with keys.setOn while dialogs are open or before
// they open.
class DialogKeysTest : public ListWindowTest {
public:
    // For the table's openers.
    using ListWindowTest::grid;
    using ListWindowTest::list;
    using ListWindowTest::listOpener;
    using ListWindowTest::session;

protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        openWithListings(2);
        // ASSERT in SetUp ends SetUp on failure, so the list is never given the keys through a
        // null pointer.
        ASSERT_NE(list, nullptr);
        list->setDialogKeys(&keys);
    }

public:
    // Settles pending events first so the window the last click opened exists, finds it by object
    // name and makes it the active window so key clicks reach it; null when no such window is
    // open.
    QWidget* shown(const char* name)
    {
        settle();
        QWidget* form = findWindow(name);
        if (form)
            QApplication::setActiveWindow(form);
        return form;
    }

protected:
    // A key pressed where the dialog's focus is.
    static void press(QWidget* form, Qt::Key key)
    {
        // With nothing focused the key goes to the dialog itself.
        QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, key);
    }

public:
    // Handed to the list window and to frm_password by address, so every dialog under test reads
    // this one choice.
    DialogKeys keys;
};

// One row per dialog: its window name, how the test opens it, and the object names of the button
// that does its work and of its Cancel.
struct DescribedDialog {
    const char* name;
    std::function<QWidget*(DialogKeysTest&)> open;
    const char* work;
    const char* cancel; // none: Escape closes it
};

TEST_F(DialogKeysTest, ReturnAndEscapeFollowTheChoiceInEveryDescribedDialog)
{
    // frm_password is built directly with the fixture's keys, and frm_edit is opened on grid row
    // "1"; the others are reached through the list window's buttons and menu.
    const QList<DescribedDialog> dialogs {
        {"frm_password",
         [](DialogKeysTest& t) {
             Forms::showCentred(new frm_password(t.session, t.listOpener(), {}, &t.keys));
             return t.shown("frm_password");
         },
         "Command1", "Command2"},
        {"frm_add",
         [](DialogKeysTest& t) {
             t.list->cmd_add->click();
             return t.shown("frm_add");
         },
         "cmd_add", "Command2"},
        {"frm_which",
         [](DialogKeysTest& t) {
             t.list->cmd_edit->click();
             return t.shown("frm_which");
         },
         "Command1", "Command2"},
        {"frm_edit",
         [](DialogKeysTest& t) {
             frm_edit::showChosen(t.grid(), QStringLiteral("1"), nullptr);
             return t.shown("frm_edit");
         },
         "cmd_change", "Command1"},
        {"frm_delete",
         [](DialogKeysTest& t) {
             t.list->cmd_delete->click();
             return t.shown("frm_delete");
         },
         "Command1", "Command2"},
        {"frm_pchange",
         [](DialogKeysTest& t) {
             t.list->cmd_pword->click();
             return t.shown("frm_pchange");
         },
         "Command1", "Command2"},
        {"frm_About",
         [](DialogKeysTest& t) {
             t.list->mnu_about->trigger();
             return t.shown("frm_About");
         },
         "Command1", nullptr},
    };
    // Off first, then on: every dialog is opened and checked under both choices.
    for (const bool on : {false, true}) {
        keys.setOn(on);
        for (const DescribedDialog& d : dialogs) {
            SCOPED_TRACE(std::string(d.name) + (on ? ", chosen" : ", as described"));
            QPointer<QWidget> form = d.open(*this);
            ASSERT_NE(form, nullptr);
            auto* work = control<QPushButton>(form, d.work);
            ASSERT_NE(work, nullptr);
            // The work button shows as default exactly when the choice is on.
            EXPECT_EQ(work->isDefault(), on) << "looks the default only when it is";
            QSignalSpy worked(work, &QAbstractButton::clicked);
            press(form, Qt::Key_Return);
            settle();
            // Return clicks the work button once when on and never when off.
            EXPECT_EQ(worked.size(), on ? 1 : 0);
            messages.clear();
            // A QPointer becomes null once the dialog is deleted, which happens when its work
            // closed it.
            if (!form) // its work closed it
                continue;
            QPointer<QAbstractButton> cancel = d.cancel ? control<QAbstractButton>(form, d.cancel) : nullptr;
            // Without a Cancel button the spy watches the work button only so it has an object;
            // its count is not checked then.
            QSignalSpy cancelled(cancel ? cancel.data() : work, &QAbstractButton::clicked);
            // Return's work may have moved activation elsewhere, and Escape must reach this
            // dialog.
            QApplication::setActiveWindow(form);
            press(form, Qt::Key_Escape);
            settle();
            if (d.cancel)
                EXPECT_EQ(cancelled.size(), on ? 1 : 0);
            EXPECT_EQ(form.isNull() || !form->isVisible(), on) << "Escape closes it only when chosen";
            // Deleting through a null QPointer deletes nothing; settling afterwards leaves no
            // closing window behind for the next dialog.
            delete form.data();
            settle();
        }
    }
}

// A button with focus takes Return over the default, and here that button is Cancel.
TEST_F(DialogKeysTest, ReturnOnAFocusedButtonPressesThatButton)
{
    keys.setOn(true);
    list->cmd_add->click();
    QPointer<QWidget> form = shown("frm_add");
    ASSERT_NE(form, nullptr);
    auto* add = control<QPushButton>(form, "cmd_add");
    auto* cancel = control<QPushButton>(form, "Command2");
    QSignalSpy added(add, &QAbstractButton::clicked);
    QSignalSpy cancelled(cancel, &QAbstractButton::clicked);
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    settle();
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(added.isEmpty());
    // Cancel closes frm_add, by deletion or by hiding.
    EXPECT_TRUE(form.isNull() || !form->isVisible());
}

// The dialog opens with the choice off and has to pick up the change without being reopened.
TEST_F(DialogKeysTest, AnOpenDialogFollowsAChangeOfTheChoice)
{
    list->cmd_add->click();
    QPointer<QWidget> form = shown("frm_add");
    ASSERT_NE(form, nullptr);
    auto* add = control<QPushButton>(form, "cmd_add");
    QSignalSpy added(add, &QAbstractButton::clicked);
    press(form, Qt::Key_Return);
    // keyClick delivers synchronously, so the empty spy shows Return did nothing while off.
    EXPECT_TRUE(added.isEmpty());
    keys.setOn(true);
    EXPECT_TRUE(add->isDefault());
    press(form, Qt::Key_Return);
    settle();
    EXPECT_EQ(added.size(), 1);
}

// The Options dialog's choice reaches the dialogs at once and the options
// file.
TEST_F(DialogKeysTest, TheOptionsChoiceIsKeptAndFollowedAtOnce)
{
    list->mnu_options->trigger();
    QWidget* options = shown("frm_options");
    ASSERT_NE(options, nullptr);
    control<QCheckBox>(options, "chk_keys")->setChecked(true);
    control<QPushButton>(options, "Command1")->click();
    settle();
    EXPECT_TRUE(keys.on());
    // Newlines on both sides make the key match only as a whole line; a failure prints the file.
    EXPECT_TRUE(readFile("vellamar.ini").contains("\nReturnAndEscape=true\n")) << readFile("vellamar.ini").constData();
}

} // namespace
