/*
 * Tests the change-password dialog opened from the list window. A change writes the new password
 * bare into the password file and re-ciphers the list under it. Refusals empty particular boxes
 * and change nothing, and Cancel and asking again are covered too. Fault injection shows the pair
 * of files still opens whichever step fails. SetUp opens a two-listing list over a password file
 * holding Mk1 padded to 25 bytes. It keeps both files' bytes for expectNothingChanged to compare.
 */
#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/safewrite.h"
#include "core/startup/startup.h"
#include "gui/listings/listfixture.h"
#include "gui/listings/listio.h"
#include "gui/masterpassword/frm_pchange.h"
#include "support/faultinjection.h"
#include "support/formchecks.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class FrmPchangeTest : public ListWindowTest {
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        // As set-up wrote it: the password padded to 25.
        writeCiphered("kxpwfl.ene", QByteArray("Mk1") + QByteArray(22, ' '), "sx8peu3");
        openWithListings(2);
        // Read after openWithListings has written the list, so these bytes are the unchanged
        // reference.
        listBefore = readFile("kxplst.ene");
        passwordFileBefore = readFile("kxpwfl.ene");
    }
    frm_pchange* openDialog()
    {
        // Clicks the list window's button and returns the dialog found by object name, or null if
        // none opened.
        list->cmd_pword->click();
        settle();
        return window<frm_pchange>("frm_pchange");
    }
    void submit(frm_pchange* form, const QString& old, const QString& fresh, const QString& confirm)
    {
        form->txt_old->setText(old);
        form->txt_new->setText(fresh);
        form->txt_confirm->setText(confirm);
        form->Command1->click();
        settle();
    }
    void expectNothingChanged()
    {
        EXPECT_TRUE(session.isEntry(QStringLiteral("Mk1")));
        EXPECT_EQ(readFile("kxpwfl.ene"), passwordFileBefore);
        EXPECT_EQ(readFile("kxplst.ene"), listBefore);
        EXPECT_EQ(files(), (QStringList {"kxplst.ene", "kxpwfl.ene"}));
    }
    QByteArray listBefore;
    QByteArray passwordFileBefore;
    const Message oldWrong {"Please re-enter old password as it doesn't match.", "Boo Boo"};
    const Message newDiffer {"New Password and Confirmed Password Do No Match. Please re-enter.", "Boo Boo"};
};

TEST_F(FrmPchangeTest, ChangeRewritesThePasswordBareAndRekeysTheList)
{
    QPointer<frm_pchange> form = openDialog();
    // " Mk1 " matches the stored Mk1, and "xyz " confirms "xyz", so old and new entries are both
    // trimmed. The new password is stored bare, with no padding.
    submit(form, " Mk1 ", "xyz", "xyz ");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(session.isEntry(QStringLiteral("xyz")));
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("xyz"));
    EXPECT_EQ(readDeciphered("kxplst.ene", "xyz"), readDeciphered("kxplst.ene", "xyz").left(220));
    // Deciphering the old file under Mk1 gives the same plain records that now sit under xyz.
    EXPECT_EQ(readDeciphered("kxplst.ene", "xyz"), CipherBytes(listBefore, "Mk1"));
    EXPECT_EQ(files(), (QStringList {"kxplst.ene", "kxpwfl.ene"}));

    // The next start unlocks with the new password and shows the listings.
    delete list;
    // The old password gives one refusal message and no window. The new one opens the list.
    EXPECT_EQ(unlockWith("Mk1"), nullptr);
    list = unlockWith("xyz");
    ASSERT_EQ(messages.size(), 1) << "the old password is refused";
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(grid()->Rows(), 3);
}

TEST_F(FrmPchangeTest, SamePasswordAgainShrinksTheFileToItsLength)
{
    // Re-entering the same password still rewrites the file, which shrinks from the padded 25
    // bytes to the bare 3.
    submit(openDialog(), "Mk1", "Mk1", "Mk1");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("Mk1"));
}

TEST_F(FrmPchangeTest, OldPasswordIsComparedWithTheFileNotWithMemory)
{
    // The session key is set to something else, yet "in memory" is refused, because the old entry
    // is checked against the password file. The key is then restored so expectNothingChanged sees
    // Mk1.
    session.useKeyForTesting(QStringLiteral("in memory"));
    frm_pchange* form = openDialog();
    submit(form, "in memory", "abc", "abc");
    EXPECT_EQ(messages, QList<Message> {oldWrong});
    session.useKeyForTesting(QStringLiteral("Mk1"));
    expectNothingChanged();
}

TEST_F(FrmPchangeTest, WrongOldPasswordEmptiesOnlyItsBoxAndComesFirst)
{
    frm_pchange* form = openDialog();
    form->txt_confirm->setFocus();
    // The old entry is wrong and the new ones differ, yet only oldWrong appears: the old password
    // is checked first. Only its box is emptied.
    submit(form, "mk1", "abc", "ABC");
    EXPECT_EQ(messages, QList<Message> {oldWrong});
    EXPECT_TRUE(form->txt_old->text().isEmpty());
    EXPECT_EQ(form->txt_new->text(), QStringLiteral("abc"));
    EXPECT_EQ(form->txt_confirm->text(), QStringLiteral("ABC"));
    EXPECT_EQ(form->focusWidget(), form->txt_confirm) << "the focus is not moved";
    expectNothingChanged();
}

TEST_F(FrmPchangeTest, RefusedNewPasswordsEmptyBothNewBoxes)
{
    // The cases are a mismatch, empty entries, entries of only spaces, and ł, a character the file
    // cannot hold. Each keeps the old box and empties both new ones.
    const struct {
        QString fresh, confirm;
        const char* mentions;
    } cases[] = {
        {"abc", "abC", "Do No Match"},
        {"", "", "cannot be empty"},
        {"   ", " ", "cannot be empty"},
        {QString::fromUtf16(u"p\u0142"), QString::fromUtf16(u"p\u0142"), "cannot hold"},
    };
    frm_pchange* form = openDialog();
    for (const auto& c : cases) {
        messages.clear();
        submit(form, "Mk1", c.fresh, c.confirm);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains(QString::fromLatin1(c.mentions))) << qPrintable(messages[0].text);
        EXPECT_EQ(form->txt_old->text(), QStringLiteral("Mk1"));
        EXPECT_TRUE(form->txt_new->text().isEmpty());
        EXPECT_TRUE(form->txt_confirm->text().isEmpty());
        EXPECT_TRUE(form->isVisible());
    }
    expectNothingChanged();
}

TEST_F(FrmPchangeTest, CancelChangesNothing)
{
    QPointer<frm_pchange> form = openDialog();
    form->txt_old->setText("Mk1");
    form->txt_new->setText("new");
    form->txt_confirm->setText("new");
    form->Command2->click();
    settle();
    EXPECT_TRUE(form.isNull());
    expectNothingChanged();
}

TEST_F(FrmPchangeTest, AskingAgainBringsTheOpenDialogForward)
{
    frm_pchange* form = openDialog();
    form->txt_old->setText("typed");
    // The menu item with the dialog already open leaves one dialog, with its typed text intact.
    list->mnu_pword->trigger();
    EXPECT_EQ(openWindowCount("frm_pchange"), 1);
    EXPECT_EQ(window<frm_pchange>("frm_pchange")->txt_old->text(), QStringLiteral("typed"));
}

// A change that fails at any step: before the new password file is in
// place nothing changes; after it, the new password holds and the next save
// puts the newest list under it.
TEST_F(FrmPchangeTest, AChangeFailingAtAnyStepKeepsAPairThatOpens)
{
    grid()->AddItem({"3", "www.unsaved.com", "u", "p"});
    // The change is expected to write the grid's unsaved row too. The expected list is the old
    // records plus that row, under xyz.
    const QByteArray unsaved = CipherBytes(listBefore, "Mk1") + record("www.unsaved.com", "u", "p");
    QPointer<frm_pchange> form;
    // Each attempt restores the session key and both files and reopens the dialog. With "Password
    // Not Changed" the dialog stays and nothing changes. With "Password Changed" the dialog
    // closes, xyz holds, and a later SaveList writes the whole list under xyz beside only the
    // password file.
    const int steps = FaultInjection::failAtEachStep(
        env,
        [&] {
            messages.clear();
            session.useKeyForTesting(QStringLiteral("Mk1"));
            writeFile("kxpwfl.ene", passwordFileBefore);
            writeFile("kxplst.ene", listBefore);
            form = openDialog();
        },
        [&] { submit(form, "Mk1", "xyz", "xyz"); },
        [&](const FaultInjection::Attempt& run) {
            if (!run.faulted) {
                EXPECT_TRUE(messages.isEmpty());
                EXPECT_TRUE(form.isNull());
                EXPECT_EQ(readDeciphered("kxplst.ene", "xyz"), unsaved);
                return;
            }
            ASSERT_EQ(messages.size(), 1) << run.step;
            if (messages[0].caption == QStringLiteral("Password Not Changed")) {
                EXPECT_TRUE(form && form->isVisible()) << run.step;
                expectNothingChanged();
                return;
            }
            EXPECT_EQ(messages[0].caption, QStringLiteral("Password Changed")) << run.step;
            EXPECT_TRUE(form.isNull()) << run.step;
            EXPECT_TRUE(session.isEntry(QStringLiteral("xyz")));
            EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("xyz"));
            // The list saved now is the one the next start opens.
            grid()->AddItem({"4", "www.later.com", "l", "p"});
            ASSERT_TRUE(SaveList(session, *grid()));
            EXPECT_EQ(files(), (QStringList {"kxplst.ene", "kxpwfl.ene"})) << run.step;
            EXPECT_EQ(readDeciphered("kxplst.ene", "xyz"), unsaved + record("www.later.com", "l", "p"));
            // The row just added is removed so the next attempt starts from the same grid.
            grid()->RemoveItem(4);
        });
    EXPECT_EQ(steps, 10);
}

TEST_F(FrmPchangeTest, AFailedSaveAfterAPartlyFailedChangeKeepsTheFilesInStep)
{
    // The change stops after the new password is in place, before its list
    // is; then the save fails too.
    env.faults().failStep(9);
    submit(openDialog(), "Mk1", "xyz", "xyz");
    ASSERT_TRUE(env.faults().fired());
    ASSERT_TRUE(session.isEntry(QStringLiteral("xyz")));
    grid()->AddItem({"3", "www.third.com", "t", "p"});
    env.faults().failStep(1);
    list->close();
    settle();
    ASSERT_TRUE(env.faults().fired());
    ASSERT_TRUE(list->isVisible()) << "the failed save keeps the window";

    // Whatever happens now, the stored password opens a whole list.
    delete list;
    // restartFolder and prepareFolder act as a new start would. The stored password must read as
    // xyz, and the list under it must load two listings.
    restartFolder();
    Startup::prepareFolder(env, folder());
    QString stored;
    ASSERT_TRUE(DataFiles::readStoredPassword(folder(), &stored));
    EXPECT_EQ(stored, QStringLiteral("xyz"));
    QList<Listing> listings;
    ASSERT_TRUE(ListFile::load(env, folder(), stored, &listings));
    EXPECT_EQ(listings.size(), 2);
}

TEST_F(FrmPchangeTest, UnreadablePasswordFileKeepsTheListAndTheDialogOpen)
{
    grid()->AddItem({"3", "www.unsaved.com", "u", "p"});
    frm_pchange* form = openDialog();
    QFile::remove(path("kxpwfl.ene"));
    // A directory named like the password file leaves it unreadable. The refusal names the file,
    // and no injected fault took part.
    ASSERT_TRUE(QDir(dir.path()).mkdir("kxpwfl.ene"));
    submit(form, "Mk1", "xyz", "xyz");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Password Not Changed"));
    EXPECT_TRUE(messages[0].text.contains("kxpwfl.ene")) << qPrintable(messages[0].text);
    EXPECT_TRUE(faults.isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(list->isVisible());
    // The grid keeps the unsaved row, and the list file is untouched.
    EXPECT_EQ(grid()->Rows(), 4);
    EXPECT_EQ(readFile("kxplst.ene"), listBefore);
}

TEST_F(FrmPchangeTest, ClosingTheListClosesTheDialog)
{
    QPointer<frm_pchange> form = openDialog();
    // Closing the list window also deletes the change dialog that is open over it.
    list->close();
    settle();
    EXPECT_TRUE(form.isNull());
}

} // namespace
