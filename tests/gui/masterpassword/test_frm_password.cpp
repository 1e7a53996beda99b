/*
 * Tests the unlock dialog, which compares a typed entry with the stored password file. The right
 * entry opens the list without writing anything. Wrong entries are counted, and the third ends the
 * dialog. The entry is compared exactly as typed, and the accessibility tree must not leak the
 * typed characters. The file also tests the merge of a vault and a file pair under the same
 * password. SetUp writes an empty list file ciphered under "abc", and each test writes its own
 * password file when it needs one.
 */
#include "core/masterpassword/strongprotection.h"
#include "gui/ui/msgbox.h"
#include "gui/listings/frm_list.h"
#include "gui/masterpassword/frm_password.h"
#include "gui/ui/formsupport.h"
#include "support/formchecks.h"
#include "support/guifixture.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>

namespace {

class FrmPasswordTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        writeCiphered("kxplst.ene", {}, "abc");
    }
    frm_password* open()
    {
        auto* form = new frm_password(session, listOpener());
        Forms::showCentred(form);
        return form;
    }
    void enter(frm_password* form, const QString& entry)
    {
        form->txt_password->setText(entry);
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        settle();
    }
    // wrong follows every refused entry; thief follows the third.
    const Message wrong {"Sorry password entered is in-correct", "Sorry"};
    const Message thief {"Thieving bastages", "So couldn't get in huh."};
};

TEST_F(FrmPasswordTest, RightEntryOpensTheListInEitherFileLayout)
{
    // The padded 25-byte form written at set-up and the bare form written by a password change
    // must both unlock with "abc".
    for (const QByteArray& stored : {QByteArray("abc") + QByteArray(22, ' '), QByteArray("abc")}) {
        writeCiphered("kxpwfl.ene", stored, "sx8peu3");
        QPointer<frm_password> form = open();
        enter(form, "abc");
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_TRUE(form.isNull());
        EXPECT_TRUE(session.isEntry(QStringLiteral("abc")));
        auto* list = window<frm_list>("frm_list");
        ASSERT_NE(list, nullptr);
        // The list is deleted so the next pass's window() lookup finds only the new one.
        delete list;
        EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3"), stored) << "unlocking changes no file";
        EXPECT_EQ(files(), (QStringList {"kxplst.ene", "kxpwfl.ene"}));
    }
}

TEST_F(FrmPasswordTest, EntryIsComparedExactlyAsTyped)
{
    writeCiphered("kxpwfl.ene", QByteArray("abc") + QByteArray(22, ' '), "sx8peu3");
    frm_password* form = open();
    // "ABC" differs in case and "ab" is only a prefix. Each one is refused, empties the box and
    // leaves the focus on it.
    for (const QString& entry : {QStringLiteral("ABC"), QStringLiteral("ab")}) {
        messages.clear();
        enter(form, entry);
        EXPECT_EQ(messages, QList<Message> {wrong}) << qPrintable(entry);
        EXPECT_TRUE(form->txt_password->text().isEmpty());
        EXPECT_EQ(form->focusWidget(), form->txt_password);
    }
    // The third wrong entry: spaces around the password count.
    messages.clear();
    QPointer<frm_password> guard(form);
    // Against the padded stored password, " abc" is still wrong: a space before the entry is not
    // trimmed away.
    enter(form, " abc");
    EXPECT_EQ(messages, (QList<Message> {wrong, thief}));
    EXPECT_TRUE(guard.isNull()) << "the third wrong entry ends the dialog";
    EXPECT_EQ(window<frm_list>("frm_list"), nullptr);
}

// A master password box tells the accessibility tree (and so any program
// of the user on its bus) only what it draws, a star a character: no
// character typed is anywhere in the window's tree.
TEST_F(FrmPasswordTest, TheBoxTellsTheAccessibilityTreeNoCharacterTyped)
{
    writeCiphered("kxpwfl.ene", "abc", "sx8peu3");
    frm_password* form = open();
    // None of these is in the window's own texts.
    const QString typed = QStringLiteral("Q7#zX2$v");
    QApplication::setActiveWindow(form);
    form->txt_password->setFocus();
    QTest::keyClicks(form->txt_password, typed);
    ASSERT_EQ(form->txt_password->text(), typed);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form->txt_password);
    ASSERT_NE(box, nullptr);
    // The box reports itself as a password edit. Its accessible value is the displayed text, one
    // star per typed character, here eight.
    EXPECT_TRUE(box->state().passwordEdit);
    EXPECT_EQ(form->txt_password->displayText(), QString(typed.size(), u'*'));
    EXPECT_EQ(box->text(QAccessible::Value), form->txt_password->displayText());
    // accessibleTexts walks the window's tree. Finding the "Password" label shows the walk went
    // deep enough for the character checks below to mean something.
    const QStringList texts = accessibleTexts(form);
    EXPECT_TRUE(texts.contains(QStringLiteral("Password"))) << "the walk reaches the label";
    for (const QString& text : texts) {
        for (const QChar c : typed)
            EXPECT_FALSE(text.contains(c)) << qPrintable(text);
    }
}

TEST_F(FrmPasswordTest, TwoWrongEntriesThenTheRightOne)
{
    writeCiphered("kxpwfl.ene", "abc", "sx8peu3");
    QPointer<frm_password> form = open();
    enter(form, "abc ");
    enter(form, "x");
    // Only two wrong entries have been counted, so the right entry on the third try still opens
    // the list.
    EXPECT_EQ(form->WrongEntryCount, 2);
    enter(form, "abc");
    EXPECT_EQ(messages, (QList<Message> {wrong, wrong}));
    EXPECT_TRUE(form.isNull());
    EXPECT_NE(window<frm_list>("frm_list"), nullptr);
}

TEST_F(FrmPasswordTest, EmptyStoredPasswordNeverUnlocks)
{
    // No password file exists here. An empty entry is refused rather than matched, and the failed
    // read writes no file.
    frm_password* form = open();
    enter(form, "");
    EXPECT_EQ(messages, QList<Message> {wrong});
    EXPECT_EQ(window<frm_list>("frm_list"), nullptr);
    EXPECT_EQ(files(), QStringList {"kxplst.ene"}) << "the read wrote nothing";
}

TEST_F(FrmPasswordTest, CancelAfterAWrongEntryEndsWithoutMoreMessages)
{
    writeCiphered("kxpwfl.ene", "abc", "sx8peu3");
    QPointer<frm_password> form = open();
    enter(form, "nope");
    // Cancel after one wrong entry closes the form, and no second message follows.
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages, QList<Message> {wrong});
    EXPECT_TRUE(form.isNull());
}

} // namespace

namespace {

// One machine kept the list in the vault, another in the described pair,
// both under the same password: the unlock merges the two, and the pair is
// kept as a backup as before.
class BothFormatsTest : public GuiTest { };

TEST_F(BothFormatsTest, AVaultAndAPairUnderTheSameEntryAreMerged)
{
    env.setNewVaultParams(Vault::minimumParams());
    session.setFolder(folder());
    // A strong set-up saves one listing into the vault. forget() then clears the session so the
    // unlock has to read both stores.
    ASSERT_TRUE(session.setUpStrong(QStringLiteral("Same1")).on);
    session.add({{QStringLiteral("www.vault.example"), QStringLiteral("v"), QStringLiteral("pv")}});
    ASSERT_TRUE(session.save());
    session.forget();
    writeCiphered("kxpwfl.ene", "Same1", "sx8peu3");
    // The pair's list holds one 110-byte record: the site padded to 75, the user name to 20 and
    // the password to 15.
    writeCiphered("kxplst.ene",
                  QByteArray("www.pair.example").leftJustified(75, ' ') + QByteArray("p").leftJustified(20, ' ')
                      + QByteArray("pp").leftJustified(15, ' '),
                  "Same1");
    const QByteArray pairList = readFile("kxplst.ene");
    // Any question during the unlock is answered No.
    MsgBox::setAnswerForTesting(false);
    frm_list* list = unlockWith(QStringLiteral("Same1"));
    env.setNewVaultParams(std::nullopt);
    ASSERT_NE(list, nullptr);
    QStringList sites;
    for (const Listing& l : session.listings())
        sites.append(l.site.trimmed());
    // The merged list has the vault's listing first and the pair's after it, and a message reports
    // the one listing that came in.
    EXPECT_EQ(sites, (QStringList {"www.vault.example", "www.pair.example"}));
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const Message& m) { return m.text.contains("1 listings came in"); }));
    const QStringList kept = files().filter(QRegularExpression("^kxplst-backup-\\d{8}-\\d{6}\\.ene$"));
    ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
    // The pair's list file is kept byte for byte under a backup name of eight digits, a dash and
    // six digits.
    EXPECT_EQ(readFile(kept[0]), pairList) << "kept as a backup, as found";
}

} // namespace
