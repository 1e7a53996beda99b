// Strong protection as the user meets it: turning it on and off from the
// Tools menu, unlocking a vault, changing its password, Lock/Close.
#include "core/listings/vaultlist.h"
#include "core/masterpassword/strongprotection.h"
#include "core/startup/startup.h"
#include "core/crypto/vault.h"
#include "core/crypto/vault_test_seam.h"
#include "gui/listings/listfixture.h"
#include "gui/masterpassword/frm_password.h"
#include "gui/listings/frm_add.h"
#include "gui/masterpassword/frm_pchange.h"
#include "gui/masterpassword/frm_reveal.h"
#include "gui/masterpassword/frm_strong.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/msgbox.h"
#include "support/faultinjection.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

class FrmStrongTest : public ListWindowTest {
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        // New vaults made by these tests use Vault::minimumParams(); it is set before any vault is
        // sealed, so it applies to every turning on below.
        env.setNewVaultParams(Vault::minimumParams());
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
        // kxpwfl.ene holds the master password Mk1 ciphered with sx8peu3; the turning-off test
        // reads it back the same way and finds the new password there.
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        // The grid then counts three rows: row 0, which the row loop at the end of the file skips,
        // and the two listings site1 and site2. Later tests expect 3, or 4 after one added row.
        openWithListings(2);
    }
    // Returns the dialog found by its object name once the Tools menu action has run, or null when
    // none is open.
    frm_strong* openDialog()
    {
        list->mnu_strong->trigger();
        settle();
        return window<frm_strong>("frm_strong");
    }
    // The ASSERTs here only return from this helper, so each caller checks the session or the
    // files afterwards instead of relying on the helper to stop the test.
    void turnOn(const QString& current, const QString& fresh, const QString& confirm)
    {
        frm_strong* form = openDialog();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->turnsOn());
        form->txt_old->setText(current);
        form->txt_new->setText(fresh);
        form->txt_confirm->setText(confirm);
        form->Command1->click();
        settle();
    }
    // A new start of the program on this folder, unlocked with entry.
    frm_list* restartAndUnlock(const QString& entry)
    {
        // The list is deleted before the folder and session restart, so a Lock/Close save, if any,
        // happens first. unlockWith returns null when the entry is refused, and callers use that
        // null to show a password that no longer opens.
        delete list;
        settle();
        restartFolder();
        restartSession();
        list = unlockWith(entry);
        return list;
    }
    // The message both the change dialog and turning off show when the current-password field
    // disagrees with the password in force.
    const Message oldWrong {"Please re-enter old password as it doesn't match.", "Boo Boo"};
};

TEST_F(FrmStrongTest, TurningOnSealsTheListAndOffersToRemoveTheWeakCopies)
{
    writeFile("kxplst-backup-20261209-231500.ene", "weak");
    // This row is only in the grid and is never saved by the test; turning on must seal it with
    // the two saved listings.
    grid()->AddItem({"3", "www.unsaved.com", "u", "p"});
    // Yes here answers the offer to remove the weak copies, which is why only kxinit.ene and the
    // vault remain afterwards.
    MsgBox::setAnswerForTesting(true);
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Strong Protection"));
    EXPECT_TRUE(messages[0].text.contains("kxplst-backup-20261209-231500.ene")) << qPrintable(messages[0].text);
    EXPECT_TRUE(messages[0].text.contains("cannot wipe")) << qPrintable(messages[0].text);
    EXPECT_EQ(window<frm_strong>("frm_strong"), nullptr);
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.vault"}));
    EXPECT_TRUE(session.isStrong()) << "the key stands in for the password";
    EXPECT_TRUE(session.isStrong());

    // The list in the grid, unsaved row included, is what the vault holds.
    ASSERT_NE(restartAndUnlock("Strong1#Kq9vLz"), nullptr);
    // 4 rows: row 0, the two saved listings and the unsaved row added above.
    EXPECT_EQ(grid()->Rows(), 4);
    // Column 1 is the site; it is compared exactly, with no trimming.
    EXPECT_EQ(cell(3, 1), "www.unsaved.com") << "a sealed list keeps no pad spaces";
}

TEST_F(FrmStrongTest, WeakCopiesStayWhenTheUserSaysNo)
{
    writeFile("kxpwfl-backup-20261209-231500.ene", "weak");
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.vault", "kxpwfl-backup-20261209-231500.ene"}));
}

TEST_F(FrmStrongTest, TurningOnRefusesWhatTheChangeDialogRefusesAndTheOldPassword)
{
    const struct {
        QString current, fresh, confirm;
        QString says;
    } cases[] = {
        {"mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz", "doesn't match"},
        {"Mk1", "Strong1#Kq9vLz", "Strong2#Kq9vLz", "Do No Match"},
        {"Mk1", "  ", "  ", "cannot be empty"},
        {"Mk1", "Mk1", "Mk1", "must differ"},
    };
    // Each case must give exactly one message, keep the dialog open, write no vault and leave Mk1
    // as the entry in force.
    for (const auto& c : cases) {
        messages.clear();
        turnOn(c.current, c.fresh, c.confirm);
        ASSERT_EQ(messages.size(), 1) << qPrintable(c.says);
        EXPECT_TRUE(messages[0].text.contains(c.says)) << qPrintable(messages[0].text);
        EXPECT_NE(window<frm_strong>("frm_strong"), nullptr);
        EXPECT_FALSE(exists("kxplst.vault"));
        EXPECT_TRUE(session.isEntry(QStringLiteral("Mk1")));
    }
}

TEST_F(FrmStrongTest, UnlockingAVaultTakesTheRightEntryOnlyAndIgnoresPressesMeanwhile)
{
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    delete list;
    settle();
    restartFolder();
    restartSession();
    auto* unlock = new frm_password(session, listOpener());
    Forms::showCentred(unlock);
    messages.clear();
    const quint64 derivations = Vault::TestSeam::derivationAttempts();
    // Wrong only in case and length, so this derivation fails.
    unlock->txt_password->setText("strong1");
    // A second press while the key is derived must not count.
    QMetaObject::invokeMethod(unlock->Command1, "click", Qt::QueuedConnection);
    unlock->Command1->click();
    settle();
    EXPECT_EQ(Vault::TestSeam::derivationAttempts(), derivations + 1);
    // The whole comparison also shows that the ignored press gave no message of its own.
    EXPECT_EQ(messages, (QList<Message> {{"Sorry password entered is in-correct", "Sorry"}}));
    EXPECT_EQ(frm_list::instance(), nullptr);

    // The same unlock dialog stays usable after a refusal; this time the vault opens with its two
    // listings.
    unlock->txt_password->setText("Strong1#Kq9vLz");
    unlock->Command1->click();
    settle();
    list = frm_list::instance();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(grid()->Rows(), 3);
    EXPECT_TRUE(session.isStrong());
}

TEST_F(FrmStrongTest, ThePasswordChangeSealsTheVaultAgain)
{
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    messages.clear();
    list->cmd_pword->click();
    settle();
    auto* change = window<frm_pchange>("frm_pchange");
    ASSERT_NE(change, nullptr);
    // Mk1 was the password before strong protection; here it is refused because the old password
    // is now the vault's.
    change->txt_old->setText("Mk1");
    change->txt_new->setText("Strong2#Kq9vLz");
    change->txt_confirm->setText("Strong2#Kq9vLz");
    change->Command1->click();
    settle();
    EXPECT_EQ(messages, QList<Message> {oldWrong}) << "the old password is the vault's";
    // Spaces around the vault's password are accepted, so the old entry is trimmed before it is
    // compared.
    change->txt_old->setText(" Strong1#Kq9vLz ");
    change->Command1->click();
    settle();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(window<frm_pchange>("frm_pchange"), nullptr);
    // The change reseals in place: still just the vault, with no list or password file written
    // back.
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.vault"}));

    // Each restartAndUnlock deletes the current list first. The old vault password now fails
    // (null) and only the new one opens.
    EXPECT_EQ(restartAndUnlock("Strong1#Kq9vLz"), nullptr);
    EXPECT_NE(restartAndUnlock("Strong2#Kq9vLz"), nullptr);
}

TEST_F(FrmStrongTest, LockCloseSavesIntoTheVaultAndForgetsTheKey)
{
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    grid()->AddItem({"3", "www.added.com", "a", "p"});
    // QPointer turns null when close() deletes the window; list is cleared so the fixture does not
    // delete it again.
    QPointer<frm_list> closing(list);
    list->close();
    settle();
    EXPECT_TRUE(closing.isNull());
    list = nullptr;
    // Closing forgets the key, yet the added row is saved into the vault: 4 rows after the next
    // start.
    EXPECT_FALSE(session.isStrong());
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.vault"}));
    ASSERT_NE(restartAndUnlock("Strong1#Kq9vLz"), nullptr);
    EXPECT_EQ(grid()->Rows(), 4);
}

TEST_F(FrmStrongTest, TurningOffAsksAndWritesTheDescribedFilesBackUnderANewPassword)
{
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    // First No, then Yes. The form left open after No is deleted so the next round opens a fresh
    // dialog.
    for (const bool yes : {false, true}) {
        messages.clear();
        frm_strong* form = openDialog();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->turnsOn());
        form->txt_old->setText("Strong1#Kq9vLz");
        // Spaces around the new entry still agree with an untrimmed confirm, so both are trimmed
        // before they are compared.
        form->txt_new->setText(" Back1 ");
        form->txt_confirm->setText("Back1");
        MsgBox::setAnswerForTesting(yes);
        form->Command1->click();
        settle();
        ASSERT_EQ(messages.size(), 1);
        // Both answers pass through the same question; only Yes writes anything.
        EXPECT_TRUE(messages[0].text.startsWith("Turn strong protection off?")) << qPrintable(messages[0].text);
        if (!yes) {
            EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.vault"}));
            delete form;
        }
    }
    // After Yes the vault is gone and the earlier pair of files returns: kxplst.ene for the list
    // and kxpwfl.ene for the password.
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.ene", "kxpwfl.ene"}));
    EXPECT_FALSE(session.isStrong());
    EXPECT_TRUE(session.isEntry(QStringLiteral("Back1")));
    // The password file holds the trimmed new password, ciphered the same way the fixture wrote
    // Mk1.
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("Back1"));
    // The list file is ciphered with the new password and holds the two records; the unsaved-row
    // tests add nothing here.
    EXPECT_EQ(readDeciphered("kxplst.ene", "Back1"), record("site1", "user1", "pw1") + record("site2", "user2", "pw2"));
}

// What turning off refuses leaves the vault as it was: a new password like
// the vault's, new entries that disagree, listings the earlier format cannot
// hold (named by site, the first few).
TEST_F(FrmStrongTest, TurningOffRefusesWhatTheEarlierFormatCannotTake)
{
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    // Three rows the earlier format refuses: a 76-character site, a long password, and a site in
    // non-Latin script. They stay unsaved, so the vault bytes captured below do not change.
    grid()->AddItem({"3", QString(76, 'w'), "u", "p"});
    grid()->AddItem({"4", "www.fits.com", "u", "a password far too long"});
    grid()->AddItem({"5", QStringLiteral("Łódź mail"), "u", "p"});
    const QByteArray vault = readFile("kxplst.vault");
    const struct {
        QString fresh, confirm;
        QStringList says;
    } cases[] = {
        {"Strong1#Kq9vLz", "Strong1#Kq9vLz", {"must differ from the current one"}},
        {"Back1", "Back2", {"Do No Match"}},
        {"Back1",
         "Back1",
         {"3 of your listings cannot be kept", "\"" + QString(76, 'w') + "\"", "\"www.fits.com\"",
          QStringLiteral("\"Łódź mail\"")}},
    };
    for (const auto& c : cases) {
        messages.clear();
        frm_strong* form = openDialog();
        ASSERT_NE(form, nullptr);
        form->txt_old->setText("Strong1#Kq9vLz");
        form->txt_new->setText(c.fresh);
        form->txt_confirm->setText(c.confirm);
        MsgBox::setAnswerForTesting(true);
        form->Command1->click();
        settle();
        ASSERT_EQ(messages.size(), 1) << qPrintable(c.says.first());
        for (const QString& part : c.says)
            EXPECT_TRUE(messages[0].text.contains(part)) << qPrintable(messages[0].text);
        EXPECT_NE(window<frm_strong>("frm_strong"), nullptr);
        // Every refusal leaves the vault byte-for-byte as it was and the session still strong.
        EXPECT_EQ(readFile("kxplst.vault"), vault);
        EXPECT_TRUE(session.isStrong());
        delete form;
    }
}

// Sealed backups outlive the vault: they are named, and removed only when
// the user says so.
TEST_F(FrmStrongTest, TurningOffOffersToRemoveTheSealedBackups)
{
    // The second round starts from the state the first round left: strong protection off with
    // Back1. So it turns on from Back1 and uses a different vault password.
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove);
        const QString vaultPassword = remove ? "Strong2#Wp4xRt" : "Strong1#Kq9vLz";
        turnOn(remove ? "Back1" : "Mk1", vaultPassword, vaultPassword);
        ASSERT_TRUE(session.isStrong());
        // A copy of the live vault serves as a sealed backup that turning off must name.
        writeFile("kxplst-backup-20261201-101500.vault", readFile("kxplst.vault"));
        messages.clear();
        // Records each message and sets the answers so the off question gets Yes and the backup
        // question gets the case's answer.
        MsgBox::setObserverForTesting([this, remove](const QString& text, const QString& caption) {
            messages.append({text, caption});
            // Yes to turning off, then the case's answer.
            MsgBox::setAnswerForTesting(messages.size() == 1 || remove);
        });
        MsgBox::setAnswerForTesting(true);
        frm_strong* form = openDialog();
        ASSERT_NE(form, nullptr);
        form->txt_old->setText(vaultPassword);
        form->txt_new->setText(remove ? "Back2" : "Back1");
        form->txt_confirm->setText(remove ? "Back2" : "Back1");
        form->Command1->click();
        settle();
        // Puts back a plain recording observer so later message boxes no longer change the answer.
        MsgBox::setObserverForTesting([this](const QString& text, const QString& caption) {
            messages.append({text, caption});
        });
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[1].text.contains("kxplst-backup-20261201-101500.vault")) << qPrintable(messages[1].text);
        // The removal question defaults to No, so a bare Return keeps the backups.
        EXPECT_EQ(MsgBox::lastDefaultForTesting(), MsgBox::Default::No);
        EXPECT_EQ(exists("kxplst-backup-20261201-101500.vault"), !remove);
        EXPECT_FALSE(session.isStrong());
        EXPECT_TRUE(exists("kxplst.ene"));
    }
}

// With strong protection the master password is the vault's: any script,
// up to 1,024 characters, through turning on, a change and a new start.
TEST_F(FrmStrongTest, AVaultsPasswordTakesAnyScriptAndMoreThanFifteenCharacters)
{
    // Mixed scripts and longer than 15 characters; the second password is 1,024 copies of one
    // character.
    const QString first = QStringLiteral("Z\u00e1mek \u0141\u00f3d\u017a \u6771\u4eac \u2014 forty characters long");
    const QString second = QString(1024, QChar(0x4e2d));
    ASSERT_GT(first.size(), 15);
    turnOn("Mk1", first, first);
    ASSERT_TRUE(session.isStrong());
    ASSERT_NE(restartAndUnlock(first), nullptr);
    EXPECT_EQ(grid()->Rows(), 3);

    list->cmd_pword->click();
    settle();
    auto* change = window<frm_pchange>("frm_pchange");
    ASSERT_NE(change, nullptr);
    change->txt_old->setText(first);
    change->txt_new->setText(second);
    change->txt_confirm->setText(second);
    messages.clear();
    // One character over and over: judged very weak, kept all the same.
    MsgBox::setAnswerForTesting(true);
    change->Command1->click();
    settle();
    // The dialog closing is the sign that the change was accepted; otherwise the message it showed
    // is printed.
    EXPECT_EQ(window<frm_pchange>("frm_pchange"), nullptr) << qPrintable(messages.value(0).text);
    ASSERT_NE(restartAndUnlock(second), nullptr);
    EXPECT_EQ(grid()->Rows(), 3);
}

// With strong protection a listing holds today's log-ins: longer values and
// any script, kept through a save and a new start; the list file's limits
// hold again once it is off.
TEST_F(FrmStrongTest, ASealedListTakesLongerListingsInAnyScript)
{
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    const QString user = QStringLiteral("jane.doe.1987@gmail.com");
    // Non-Latin characters and longer than 15, in the password column.
    const QString password = QStringLiteral("\u0141ukasz-\u6771\u4eac-a-password-longer-than-fifteen");
    list->cmd_add->click();
    settle();
    auto* add = window<frm_add>("frm_add");
    ASSERT_NE(add, nullptr);
    add->txt_program->setText(QStringLiteral("\u0141\u00f3d\u017a mail"));
    add->txt_user->setText(user);
    add->txt_password->setText(password);
    messages.clear();
    add->cmd_add->click();
    settle();
    // No message at all means the add dialog accepted these values under strong protection.
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.value(0).text);
    ASSERT_EQ(grid()->Rows(), 4);
    QPointer<frm_list> closing = list;
    list->cmd_lock->click();
    settle();
    // Lock may delete the window or only hide it; either way the list is dropped and rebuilt by
    // the next start.
    ASSERT_TRUE(closing.isNull() || !closing->isVisible());
    list = nullptr;

    ASSERT_NE(restartAndUnlock("Strong1#Kq9vLz"), nullptr);
    ASSERT_EQ(grid()->Rows(), 4);
    // The values come back exactly, untrimmed, through the vault save and the new start.
    EXPECT_EQ(cell(3, 1), QStringLiteral("\u0141\u00f3d\u017a mail"));
    EXPECT_EQ(cell(3, 2), user);
    EXPECT_EQ(cell(3, 3), password);
}

TEST_F(FrmStrongTest, TurningOffRefusesAWrongPassword)
{
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    messages.clear();
    frm_strong* form = openDialog();
    // Mk1 is refused because the vault's password is now the one in force; no files change.
    form->txt_old->setText("Mk1");
    form->Command1->click();
    settle();
    EXPECT_EQ(messages, QList<Message> {oldWrong});
    EXPECT_EQ(files(), (QStringList {"kxinit.ene", "kxplst.vault"}));
}

} // namespace

namespace {

// The idle lock with strong protection on: it saves into the vault and
// forgets the key; when the save fails, only the vault's password shows the
// hidden passwords again.
TEST_F(FrmStrongTest, IdleLockSavesTheVaultAndAFailedOneAsksForTheVaultsPassword)
{
    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
    // Making the vault read-only makes the idle lock's save fail.
    setWritable("kxplst.vault", false);
    list->idleLock();
    settle();
    // A second settle() handles events that the first round posts.
    settle();
    ASSERT_TRUE(list->passwordsLocked());
    // With the save failed the list stays open with passwords hidden, and the key is kept.
    EXPECT_TRUE(session.isStrong()) << "the list is still open";
    list->mnu_showpasswords->trigger();
    settle();
    auto* reveal = window<frm_reveal>("frm_reveal");
    ASSERT_NE(reveal, nullptr);
    reveal->txt_password->setText("Mk1"); // the password before strong protection
    reveal->Command1->click();
    // Checked straight after the click with no settle, so the refusal of Mk1 is immediate.
    EXPECT_TRUE(list->passwordsLocked());
    reveal->txt_password->setText("Strong1#Kq9vLz");
    reveal->Command1->click();
    settle();
    EXPECT_FALSE(list->passwordsLocked());

    // With the vault writable again the idle lock saves, closes the list and drops the key.
    setWritable("kxplst.vault", true);
    QPointer<frm_list> locking(list);
    list->idleLock();
    settle();
    settle();
    EXPECT_TRUE(locking.isNull());
    list = nullptr;
    EXPECT_FALSE(session.isStrong()) << "the key goes with the list";
}

} // namespace

namespace {

// Turning strong protection on or off, or changing the master password with
// or without it, failing at any step: the key in memory is the one in force on disk, so
// the list saved at Lock/Close, with a listing added after the failure,
// opens on the next start with exactly one of the passwords.
TEST_F(FrmStrongTest, AFailedChangeOfTheKeyKeepsTheListSavingUnderThePasswordInForce)
{
    // Each case names the dialog, whether strong protection is on before it, the entries typed,
    // and the two passwords, only one of which may open the list afterwards.
    const struct {
        const char* name;
        bool strongBefore;
        bool changeDialog; // Change Password, or Tools > Strong Protection
        QString current, fresh;
        QStringList passwords; // one of them is in force afterwards
    } cases[] = {
        {"turning strong protection on", false, false, "Mk1", "Strong1#Kq9vLz", {"Mk1", "Strong1#Kq9vLz"}},
        {"turning strong protection off", true, false, "Strong1#Kq9vLz", "Back1", {"Back1", "Strong1#Kq9vLz"}},
        {"changing the master password", false, true, "Mk1", "New1", {"Mk1", "New1"}},
        {"changing the vault's password",
         true,
         true,
         "Strong1#Kq9vLz",
         "Strong2#Kq9vLz",
         {"Strong1#Kq9vLz", "Strong2#Kq9vLz"}},
    };
    // Opens the case's dialog and fills it in: the button that carries it out.
    auto fillIn = [this](const auto& c) -> QPushButton* {
        if (c.changeDialog) {
            list->cmd_pword->click();
            settle();
            auto* form = window<frm_pchange>("frm_pchange");
            if (!form)
                return nullptr;
            form->txt_old->setText(c.current);
            form->txt_new->setText(c.fresh);
            form->txt_confirm->setText(c.fresh);
            return form->Command1;
        }
        frm_strong* form = openDialog();
        if (!form || form->turnsOn() == c.strongBefore)
            return nullptr;
        form->txt_old->setText(c.current);
        form->txt_new->setText(c.fresh);
        form->txt_confirm->setText(c.fresh);
        return form->Command1;
    };
    const QStringList listed {"1|site1|user1|pw1", "2|site2|user2|pw2", "3|www.after.com|late|pw3"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* ok = nullptr;
        // Takes a set-up, the action that may fail, and a check given the Attempt; the step count
        // it returns must be above zero, so at least one fault was tried.
        const int steps = FaultInjection::failAtEachStep(
            env,
            [&] {
                // A new start on the folder as the fixture set it up.
                delete list;
                list = nullptr;
                settle();
                clearFolder();
                restartFolder();
                writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
                writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
                ASSERT_NE(openWithListings(2), nullptr);
                if (c.strongBefore)
                    turnOn("Mk1", "Strong1#Kq9vLz", "Strong1#Kq9vLz");
                ASSERT_EQ(session.isStrong(), c.strongBefore);
                messages.clear();
                MsgBox::setAnswerForTesting(true);
                ok = fillIn(c);
                ASSERT_NE(ok, nullptr);
            },
            [&] {
                if (ok)
                    ok->click();
                settle();
            },
            [&](const FaultInjection::Attempt& run) {
                SCOPED_TRACE(run.step);
                // No to any question Lock/Close asks, so only the save itself decides what lands
                // on disk.
                MsgBox::setAnswerForTesting(false);
                ASSERT_NE(list, nullptr);
                // Added after the failed change, so the list must save under whichever key is in
                // force.
                grid()->AddItem({"3", "www.after.com", "late", "pw3"});
                messages.clear();
                QPointer<frm_list> closing(list);
                list->cmd_lock->click();
                settle();
                ASSERT_TRUE(closing.isNull()) << qPrintable(messages.value(0).text);
                list = nullptr;
                // The plain goodbye alone shows that Lock/Close reported no failure of its own.
                EXPECT_EQ(messages, (QList<Message> {{"Bye..", "Sorry to see you go."}}));
                EXPECT_FALSE(session.hasKey());

                // Each password on the folder as Lock/Close left it.
                const QMap<QString, QByteArray> closed = snapshot();
                QStringList opening;
                for (const QString& password : c.passwords) {
                    clearFolder();
                    for (auto file = closed.cbegin(); file != closed.cend(); ++file)
                        writeFile(file.key(), file.value());
                    restartFolder();
                    // Prepares the restored folder as a real start would before the unlock.
                    Startup::prepareFolder(env, folder());
                    restartSession();
                    if (!unlockWith(password))
                        continue;
                    opening.append(password);
                    list = frm_list::instance();
                    QStringList rows;
                    // Row 0 is skipped; cells are trimmed because the earlier format pads values.
                    for (int row = 1; row < grid()->Rows(); ++row) {
                        QStringList cells;
                        for (int column = 0; column < 4; ++column)
                            cells.append(cell(row, column).trimmed());
                        rows.append(cells.join('|'));
                    }
                    EXPECT_EQ(rows, listed) << qPrintable(password);
                    delete list;
                    list = nullptr;
                    settle();
                }
                // Exactly one: zero would lose the list, and two would leave the earlier key still
                // working.
                EXPECT_EQ(opening.size(), 1)
                    << qPrintable(opening.join(", ")) << " open the list among " << qPrintable(closed.keys().join(' '));
            });
        EXPECT_GT(steps, 0);
    }
}

} // namespace
