// Each change the user confirms is on disk soon after, without Lock/Close,
// so that a crash or a power cut loses nothing typed.
#include "gui/listings/changesaver.h"
#include "gui/listings/frm_add.h"
#include "gui/listings/frm_delete.h"
#include "gui/listings/frm_edit.h"
#include "gui/listings/frm_which.h"
#include "gui/listings/listfixture.h"
#include "gui/listings/rowcommands.h"
#include "gui/listings/statusline.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/passwordprompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Every test here starts with an open window over site1, site2 and site3, with a save delay of 20
// ms, so that the writes the saver schedules land within the polling waits of the QTRY macros.
class ChangeSaverTest : public ListWindowTest {
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        env.setSaveDelay(std::chrono::milliseconds(20));
        openWithListings(3);
        ASSERT_NE(list, nullptr);
        // The tests below call changeSaver() without checking it, so a window without one stops
        // the test here.
        ASSERT_NE(list->changeSaver(), nullptr);
    }
    template <class W> W* shown(const char* name)
    {
        // settle() runs first so that a dialog opened by the click just before exists and can be
        // found by its object name.
        settle();
        return window<W>(name);
    }
    // Every listing a new start reads, as "site|user|password".
    QStringList onDisk()
    {
        // A separate session reads the files, so the result shows what is on disk and not what the
        // window holds; trimmed() drops the pad spaces.
        return describeListingsOnDisk([](const Listing& l) {
            return QStringList {l.site.trimmed(), l.user.trimmed(), l.password.trimmed()}.join('|');
        });
    }
    // Drives the add dialog as a user would. The ASSERT inside this void helper returns only from
    // the helper, not from the calling test.
    void addThroughDialog(const char* site)
    {
        list->cmd_add->click();
        auto* add = shown<frm_add>("frm_add");
        ASSERT_NE(add, nullptr);
        add->txt_program->setText(site);
        add->txt_user->setText("newuser");
        add->txt_password->setText("newpw");
        add->cmd_add->click();
        settle();
    }
    // Waits until no write is waiting.
    void waitForTheWrite() { QTRY_VERIFY(!list->changeSaver()->pending()); }
    QString statusText() const { return list->statusLine()->lbl_copied->text(); }

    const QString notSaved = QStringLiteral("Not saved \u2014 tried again at the next change");
};

TEST_F(ChangeSaverTest, EachConfirmedChangeIsOnDiskWithoutLockClose)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList onDisk;
    };
    const QList<Case> cases {
        {"an add",
         [&] { addThroughDialog("www.added.com"); },
         {"site1|user1|pw1", "site2|user2|pw2", "site3|user3|pw3", "www.added.com|newuser|newpw"}},
        {"a change",
         [&] {
             list->cmd_edit->click();
             auto* which = shown<frm_which>("frm_which");
             ASSERT_NE(which, nullptr);
             // "2" picks site2, whose user becomes "changed".
             which->txt_change->setText("2");
             which->Command1->click();
             auto* edit = shown<frm_edit>("frm_edit");
             ASSERT_NE(edit, nullptr);
             edit->txt_user->setText("changed");
             edit->cmd_change->click();
             settle();
         },
         {"site1|user1|pw1", "site2|changed|pw2", "site3|user3|pw3", "www.added.com|newuser|newpw"}},
        {"a delete",
         [&] {
             list->cmd_delete->click();
             auto* form = shown<frm_delete>("frm_delete");
             ASSERT_NE(form, nullptr);
             // "1" deletes site1, which leaves three listings.
             form->txt_delete->setText("1");
             form->Command1->click();
             settle();
         },
         {"site2|changed|pw2", "site3|user3|pw3", "www.added.com|newuser|newpw"}},
        {"a delete from the row menu",
         [&] {
             MsgBox::setAnswerForTesting(true);
             grid()->setRow(3);
             list->rowCommands()->mnu_deleterow->trigger();
         },
         {"site2|changed|pw2", "site3|user3|pw3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The write comes only after the save delay, not during change(), so the disk is read
        // again until it matches.
        QTRY_COMPARE(onDisk(), c.onDisk);
        EXPECT_FALSE(list->changeSaver()->pending());
    }
    // The window is still open, so the save came without Lock/Close.
    EXPECT_TRUE(list->isVisible()) << "saved without closing";
}

// Three edits are made before the event loop runs, so they fall inside one save delay and should
// cause one saved signal between them.
TEST_F(ChangeSaverTest, ChangesMadeTogetherShareOneWrite)
{
    QSignalSpy saved(list->changeSaver(), &ChangeSaver::saved);
    grid()->AddItem({"4", "www.four.com", "u4", "p4"});
    grid()->AddItem({"5", "www.five.com", "u5", "p5"});
    grid()->setRow(1);
    grid()->setCol(2);
    // Row 1, column 2 is site1's user; the columns are row number, site, user and password, in the
    // order AddItem uses.
    grid()->setText("renamed");
    EXPECT_TRUE(list->changeSaver()->pending());
    QTRY_COMPARE(saved.size(), 1);
    // No change is left waiting after the one write, so a second write cannot follow.
    EXPECT_FALSE(list->changeSaver()->pending()) << "no second write follows";
    EXPECT_EQ(onDisk(), (QStringList {"site1|renamed|pw1", "site2|user2|pw2", "site3|user3|pw3", "www.four.com|u4|p4",
                                      "www.five.com|u5|p5"}));
}

TEST_F(ChangeSaverTest, SettingTheRowNumberOrTheHeaderIsNoChange)
{
    // Writes to the header row or to the row number column must not schedule a write.
    grid()->setRow(0);
    grid()->setCol(1);
    grid()->setText("Site");
    grid()->setRow(2);
    grid()->setCol(0);
    grid()->setText("2");
    EXPECT_FALSE(list->changeSaver()->pending());
}

TEST_F(ChangeSaverTest, AFailedWriteSaysSoKeepsTheChangeAndTriesAgainAtTheNextChange)
{
    QSignalSpy failed(list->changeSaver(), &ChangeSaver::failed);
    // The bytes of the list file before the failure, kept to show that the failed write left the
    // file untouched.
    const QByteArray before = readFile("kxplst.ene");
    // The armed fault makes the write fail; fired() below shows that it was actually hit.
    env.faults().failStep(1);
    grid()->AddItem({"4", "www.four.com", "u4", "p4"});
    QTRY_COMPARE(failed.size(), 1);
    ASSERT_TRUE(env.faults().fired());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Save Failed"));
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Your list could not be saved.\r")))
        << messages[0].text.toStdString();
    EXPECT_EQ(statusText(), notSaved);
    EXPECT_EQ(readFile("kxplst.ene"), before) << "the last good list stays";
    // Five rows are the header, the three listings and the new one.
    EXPECT_EQ(grid()->Rows(), 5) << "the change stays open";
    EXPECT_TRUE(list->isVisible());

    // Cleared so that the check below sees only messages from the retry.
    messages.clear();
    // The retry has no timer of its own: this new change writes both waiting rows, which gives
    // five listings on disk.
    grid()->AddItem({"5", "www.five.com", "u5", "p5"});
    waitForTheWrite();
    QTRY_COMPARE(onDisk().size(), 5);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_NE(statusText(), notSaved);
}

// The laptop session saves a different version of the list into the same folder. The window's
// write must wait while a dialog is open, and then merge that version before it writes.
TEST_F(ChangeSaverTest, AnotherVersionWaitsForAnOpenDialogAndIsMergedBeforeTheWrite)
{
    // The merge waits this long for the laptop's files to be quiet.
    env.setQuietInterval(std::chrono::milliseconds(10));
    {
        // The inner block ends the laptop session before the window acts.
        ListSession laptop(folder(), {}, env);
        ASSERT_TRUE(laptop.unlockPair(QStringLiteral("Mk1")).opened);
        ASSERT_TRUE(laptop.load());
        laptop.add({{QStringLiteral("www.laptop.com"), QStringLiteral("lap"), QStringLiteral("lappw")}});
        ASSERT_TRUE(laptop.save());
    }
    QSignalSpy saved(list->changeSaver(), &ChangeSaver::saved);
    QSignalSpy heldBack(list->changeSaver(), &ChangeSaver::heldBack);
    grid()->AddItem({"4", "www.desk.com", "desk", "deskpw"});
    list->cmd_add->click();
    // A QPointer is used because closing the dialog may delete it.
    QPointer<QWidget> add = shown<frm_add>("frm_add");
    ASSERT_NE(add, nullptr);
    // At least two heldBack signals show that the saver tried again while the dialog stayed open,
    // and held back each time.
    QTRY_VERIFY(heldBack.size() >= 2);
    EXPECT_TRUE(saved.isEmpty());
    // Rows() - 1 leaves out the header: three listings plus the desk listing, with the laptop
    // listing not yet there.
    EXPECT_EQ(grid()->Rows() - 1, 4) << "nothing merged under an open dialog";
    add->close();
    QTRY_COMPARE(saved.size(), 1);
    EXPECT_EQ(onDisk(), (QStringList {"site1|user1|pw1", "site2|user2|pw2", "site3|user3|pw3",
                                      "www.desk.com|desk|deskpw", "www.laptop.com|lap|lappw"}));
    EXPECT_EQ(grid()->Rows() - 1, 5) << "the grid shows the merge";
}

TEST_F(ChangeSaverTest, LockCloseWritesWhatWaitedAndNothingAfter)
{
    // A QPointer is used because closing the window may destroy the saver; the check below accepts
    // either outcome.
    QPointer<ChangeSaver> saver = list->changeSaver();
    grid()->AddItem({"4", "www.four.com", "u4", "p4"});
    ASSERT_TRUE(saver->pending());
    list->close();
    EXPECT_TRUE(saver.isNull() || !saver->pending());
    settle();
    // Only the goodbye message appears, so no write was tried or failed after the close.
    EXPECT_EQ(messages, (QList<Message> {{"Bye..", "Sorry to see you go."}})) << "no write tried once locked";
    // The listing that was waiting at the close is on disk, so the close wrote it.
    EXPECT_EQ(sitesOnDisk(), (QStringList {"site1", "site2", "site3", "www.four.com"}));
}

// A password file set elsewhere replaced in place after a change was saved:
// Lock/Close asks once for its password and closes.
TEST_F(ChangeSaverTest, APasswordFileFromElsewhereAfterASavedChangeIsAskedForOnceAtLockClose)
{
    // The test waits for the save so that the change is on disk before the password file is
    // replaced.
    QSignalSpy saved(list->changeSaver(), &ChangeSaver::saved);
    grid()->AddItem({"4", "www.four.com", "u4", "p4"});
    QTRY_COMPARE(saved.size(), 1);
    // The new password file's content is "Mk2", so it no longer matches the key the window holds.
    writeCiphered("kxpwfl.ene", "Mk2", "sx8peu3");
    int asked = 0;
    // Each prompt counts the request and answers as if cancelled.
    PasswordPrompt::setAnswerForTesting([&](const QString&) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    });
    QPointer<frm_list> window = list;
    window->close();
    settle();
    // The hook is reset so that later tests get the normal prompt.
    PasswordPrompt::setAnswerForTesting({});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].caption, QStringLiteral("List Merged"));
    EXPECT_EQ(messages[1], (Message {"Bye..", "Sorry to see you go."}));
    // Exactly one file whose name contains "kxpwfl-conflict-" is left.
    EXPECT_EQ(files().filter("kxpwfl-conflict-").size(), 1);
    EXPECT_EQ(sitesOnDisk(), (QStringList {"site1", "site2", "site3", "www.four.com"}));
}

} // namespace
