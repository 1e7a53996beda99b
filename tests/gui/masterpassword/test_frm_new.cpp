/*
 * Tests the dialog that sets up a new master password: the typing limit, how the two entries are
 * compared, refusals that empty or keep the boxes, cancelling, keeping an earlier list as a
 * backup, and a fault at each write step. Each test opens the form with open() and fills its two
 * boxes. It presses OK (Command1) or Cancel (Command2). It then checks the fixture's recorded
 * messages, the folder's files, the session's entry and whether a frm_list window opened.
 */
#include "core/crypto/filecipher.h"
#include "gui/listings/frm_list.h"
#include "gui/masterpassword/frm_new.h"
#include "gui/ui/formsupport.h"
#include "support/faultinjection.h"
#include "support/formchecks.h"
#include "support/guifixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class FrmNewTest : public GuiTest {
protected:
    frm_new* open()
    {
        // The form gets the fixture's session and list opener, the same objects the checks read
        // afterwards.
        auto* form = new frm_new(session, listOpener());
        Forms::showCentred(form);
        return form;
    }
    // Types both entries and presses OK.
    void confirm(frm_new* form, const QString& first, const QString& second)
    {
        form->txt_npassword->setText(first);
        form->txt_npasswordc->setText(second);
        form->Command1->click();
    }
    // The text and caption expected each time the two entries differ.
    const Message mismatch {"Both passwords do not match. Please re-enter", "It's Boo Boo Time."};
};

TEST_F(FrmNewTest, SixteenthCharacterCannotBeTyped)
{
    frm_new* form = open();
    // 17 characters are typed and only the first 15 arrive, so the box holds at most 15.
    QTest::keyClicks(form->txt_npassword, "abcdefghijklmnopq");
    EXPECT_EQ(form->txt_npassword->text(), QStringLiteral("abcdefghijklmno"));
}

TEST_F(FrmNewTest, MatchingEntriesSetUpTheListAndOpenIt)
{
    frm_new* form = open();
    QTest::keyClicks(form->txt_npassword, "abc");
    QTest::keyClicks(form->txt_npasswordc, "abc");
    // A QPointer turns null when the form is deleted, which is how the test sees the dialog close.
    QPointer<frm_new> guard(form);
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    settle();

    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(session.isEntry(QStringLiteral("abc")));
    EXPECT_EQ(files(), (QStringList {"kxplst.ene", "kxpwfl.ene"}));
    // The password file holds the entry padded with 22 spaces to 25 bytes. The list file is empty
    // because no listing exists yet.
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("abc") + QByteArray(22, ' '));
    EXPECT_TRUE(readFile("kxplst.ene").isEmpty());
    EXPECT_TRUE(guard.isNull()) << "the set-up dialog closes";
    auto* list = window<frm_list>("frm_list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->findChild<QWidget*>("grd_password")->property("visible").toBool(), true);
}

TEST_F(FrmNewTest, EntriesAreComparedAfterTrimmingSpacesOnly)
{
    frm_new* form = open();
    // "  pw one " matches "pw one": spaces around the entry are trimmed and the inner space is
    // kept. The "abc\t" case below shows a tab is not trimmed.
    confirm(form, "  pw one ", "pw one");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(session.isEntry(QStringLiteral("pw one")));
}

TEST_F(FrmNewTest, DifferingEntriesAreRefusedAndBothBoxesEmptied)
{
    const std::pair<QString, QString> cases[] = {
        {"abc", "ABC"}, {"abc", "abd"}, {"abc", "abc\t"}, {"abc", ""}, {"", "abc"}};
    frm_new* form = open();
    for (const auto& [first, second] : cases) {
        messages.clear();
        // Focus starts on the confirm box, so the check that a refusal leaves focus where it was
        // has a known starting point.
        form->txt_npasswordc->setFocus();
        confirm(form, first, second);
        EXPECT_EQ(messages, QList<Message> {mismatch}) << qPrintable(first + "/" + second);
        EXPECT_TRUE(form->txt_npassword->text().isEmpty());
        EXPECT_TRUE(form->txt_npasswordc->text().isEmpty());
        EXPECT_EQ(form->focusWidget(), form->txt_npasswordc) << "the focus is not moved";
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(window<frm_list>("frm_list"), nullptr);
}

TEST_F(FrmNewTest, EmptyOrBlankPasswordIsRefused)
{
    frm_new* form = open();
    // Both an empty entry and one of only spaces end in a single "cannot be empty" message. Both
    // boxes are emptied, and no file or key is made.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        messages.clear();
        confirm(form, blank, blank);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains("cannot be empty")) << qPrintable(messages[0].text);
        EXPECT_TRUE(form->txt_npassword->text().isEmpty());
        EXPECT_TRUE(form->txt_npasswordc->text().isEmpty());
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(session.hasKey());
}

TEST_F(FrmNewTest, CharacterTheFileCannotHoldIsRefusedAndTheTextKept)
{
    frm_new* form = open();
    for (QLineEdit* box : {form->txt_npassword, form->txt_npasswordc}) {
        QTest::keyClicks(box, "pa");
        // Key_unknown carrying the text ł puts that character into the box. Unlike a mismatch,
        // this refusal names the character and keeps both boxes' text.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUtf16(u"\u0142"), Qt::NoModifier);
    }
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QString::fromUtf16(u"\u0142"))) << qPrintable(messages[0].text);
    EXPECT_EQ(form->txt_npassword->text(), QString::fromUtf16(u"pa\u0142"));
    EXPECT_EQ(form->txt_npasswordc->text(), QString::fromUtf16(u"pa\u0142"));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(FrmNewTest, CancelOrCloseBoxWritesNothing)
{
    // Both the Cancel button and the close box must delete the form and leave no file and no key.
    for (const bool viaButton : {true, false}) {
        QPointer<frm_new> form = open();
        form->txt_npassword->setText("abc");
        form->txt_npasswordc->setText("abc");
        if (viaButton)
            QTest::mouseClick(form->Command2, Qt::LeftButton);
        else
            form->close();
        settle();
        EXPECT_TRUE(form.isNull());
        EXPECT_TRUE(files().isEmpty());
        EXPECT_FALSE(session.hasKey());
    }
}

TEST_F(FrmNewTest, EarlierListIsKeptAsABackupAndTheUserToldItsName)
{
    // An existing list file ciphered under another password. Set-up keeps it byte for byte under a
    // backup name, gives that name in its one message, and starts an empty list.
    const QByteArray earlier = CipherBytes(QByteArray(110, 'e'), "lost password");
    writeFile("kxplst.ene", earlier);
    confirm(open(), "newpw", "newpw");
    ASSERT_EQ(messages.size(), 1);
    const QStringList backups = files().filter("backup");
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(backups[0])) << qPrintable(messages[0].text);
    EXPECT_EQ(readFile(backups[0]), earlier);
    EXPECT_TRUE(readFile("kxplst.ene").isEmpty());
    auto* list = window<frm_list>("frm_list");
    ASSERT_NE(list, nullptr);
}

} // namespace

namespace {

// A set-up that fails before the password file is in place changes nothing
// and lets the user try again; one that fails after it opens the list.
TEST_F(FrmNewTest, ASetUpFailingAtAnyStepLeavesAFolderThatOpens)
{
    QPointer<frm_new> form;
    // failAtEachStep runs the first lambda to reset before each attempt, the second to act and the
    // third to check, and returns the step count. A "Set-Up Failed" outcome leaves the form open,
    // the folder empty and no list. "Set-Up Incomplete" opens the list with the password file in
    // place.
    const int steps = FaultInjection::failAtEachStep(
        env,
        [&] {
            messages.clear();
            // The list window of the previous attempt is deleted, so frm_list::instance() reflects
            // only this attempt.
            delete frm_list::instance();
            clearFolder();
            // The form is reused while it survives. Once it has closed, a new one is opened.
            if (!form)
                form = open();
        },
        [&] { confirm(form, "abc", "abc"); },
        [&](const FaultInjection::Attempt& run) {
            settle();
            if (!run.faulted) {
                EXPECT_TRUE(messages.isEmpty());
                EXPECT_TRUE(form.isNull());
                return;
            }
            ASSERT_EQ(messages.size(), 1) << run.step;
            if (messages[0].caption == QStringLiteral("Set-Up Failed")) {
                EXPECT_TRUE(form && form->isVisible()) << run.step;
                EXPECT_TRUE(files().isEmpty()) << run.step << ": " << qPrintable(files().join(' '));
                EXPECT_EQ(frm_list::instance(), nullptr);
            } else {
                EXPECT_EQ(messages[0].caption, QStringLiteral("Set-Up Incomplete")) << run.step;
                EXPECT_TRUE(session.isEntry(QStringLiteral("abc")));
                ASSERT_NE(frm_list::instance(), nullptr) << run.step;
                EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), QByteArray("abc") + QByteArray(22, ' '));
            }
        });
    EXPECT_EQ(steps, 10);
}

} // namespace
