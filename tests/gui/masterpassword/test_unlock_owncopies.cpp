// The master password no longer opens the list, yet it opens the conflict
// copy this computer wrote beside a version it could not write over: the
// unlock offers to make that copy the list, the other kept aside.
#include "core/masterpassword/strongprotection.h"
#include "core/startup/startup.h"
#include "gui/listings/frm_list.h"
#include "gui/masterpassword/frm_password.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/msgbox.h"
#include "support/guifixture.h"
#include "support/listrecords.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

// Each test builds a vault sealed here under Desk-pw1 and a later version at the list's place that
// Desk-pw1 no longer opens. A conflict copy holds this computer's bytes.
class UnlockOwnCopiesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Vaults made by these tests use Vault::minimumParams() rather than the environment's
        // default.
        env.setNewVaultParams(Vault::minimumParams());
    }

    // This computer's list, sealed under Desk-pw1 with one listing.
    QByteArray sealedHere()
    {
        // This uses a ListSession of its own, not the fixture's. It sets up strong protection,
        // adds one listing and saves, then returns the vault file's bytes.
        ListSession desk(folder(), {}, env);
        EXPECT_TRUE(desk.setUpStrong(QStringLiteral("Desk-pw1")).on);
        desk.add({{QStringLiteral("www.desk.example"), QStringLiteral("d"), QStringLiteral("pd")}});
        EXPECT_TRUE(desk.save());
        return readFile("kxplst.vault");
    }
    // Another computer's list sealed under another password at the list's place.
    QByteArray sealedThere()
    {
        // This unlocks what sealedHere wrote, so it must run after it. After adding a listing and
        // changing the password, kxplst.vault holds the laptop's version, whose bytes are
        // returned.
        ListSession laptop(folder(), {}, env);
        EXPECT_TRUE(laptop.unlockVault(QStringLiteral("Desk-pw1")).opened);
        EXPECT_TRUE(laptop.load());
        laptop.add({{QStringLiteral("www.laptop.example"), QStringLiteral("l"), QStringLiteral("pl")}});
        EXPECT_TRUE(laptop.changePassword(QStringLiteral("Laptop-pw2")).newPasswordInForce);
        return readFile("kxplst.vault");
    }
    // The fixture session's sites, trimmed, in listing order.
    QStringList sites() const
    {
        QStringList found;
        for (const Listing& listing : session.listings())
            found.append(listing.site.trimmed());
        return found;
    }
    // The conflict copy's fixed name. The code under test must find it and, once the offer is
    // taken, remove it.
    static inline const QString kCopy = QStringLiteral("kxplst-conflict-20261201-101010.vault");
};

TEST_F(UnlockOwnCopiesTest, ACopyTheEntryOpensBecomesTheListWhenTheUserAgrees)
{
    const struct {
        const char* name;
        bool damaged; // the list's place holds a damaged vault, not another password's
        QString keptAs; // what the vault at the list's place is kept as
    } cases[] = {
        {"another password's vault", false, QStringLiteral("^kxplst-backup-\\d{8}-\\d{6}\\.vault$")},
        {"a damaged vault", true, QStringLiteral("^kxplst-damaged-\\d{8}-\\d{6}\\.vault$")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder.
        clearFolder();
        const QByteArray ours = sealedHere();
        // A change of password there merges such copies: this one came after.
        const QByteArray theirs = c.damaged ? ours.left(80) : sealedThere();
        // The other version goes at the list's place and this computer's bytes go into the
        // conflict copy.
        writeFile("kxplst.vault", theirs);
        writeFile(kCopy, ours);
        restartFolder();
        // The path starts at FirstRun, so the check shows that decide moved it to Unlock.
        Startup::Path path = Startup::Path::FirstRun;
        ASSERT_TRUE(Startup::decide(env, folder(), &path));
        EXPECT_EQ(path, Startup::Path::Unlock) << "a damaged vault beside a copy goes to unlock";

        session.setFolder(folder());
        // Yes is set to answer the offer, and messages are cleared so messages[0] is the offer,
        // which must name both files.
        MsgBox::setAnswerForTesting(true);
        messages.clear();
        frm_list* list = unlockWith(QStringLiteral("Desk-pw1"));
        ASSERT_NE(list, nullptr);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages[0].text.contains("kxplst.vault") && messages[0].text.contains(kCopy))
            << qPrintable(messages[0].text);
        // Unlike the weak-password question, this offer has Yes as its default.
        EXPECT_EQ(MsgBox::lastDefaultForTesting(), MsgBox::Default::Yes);
        EXPECT_EQ(sites(), QStringList {"www.desk.example"});
        // Agreeing makes the list file hold the copy's bytes exactly. The copy is gone, and the
        // displaced vault is kept once under a stamped backup or damaged name, byte for byte.
        EXPECT_EQ(readFile("kxplst.vault"), ours);
        EXPECT_FALSE(exists(kCopy));
        const QStringList kept = files().filter(QRegularExpression(c.keptAs));
        ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
        EXPECT_EQ(readFile(kept[0]), theirs) << "kept as found";
        delete list;
        settle();
        // The key is forgotten so the next case starts with none.
        session.forget();
    }
}

// Declining leaves everything as it was. Three declined tries count no wrong entry, empty the box,
// change no file and hold no key.
TEST_F(UnlockOwnCopiesTest, DeclinedNothingChangesAndNoWrongEntryIsCounted)
{
    const QByteArray ours = sealedHere();
    sealedThere();
    writeFile(kCopy, ours);
    restartFolder();
    session.setFolder(folder());
    const auto before = snapshot();
    MsgBox::setAnswerForTesting(false);
    QPointer<frm_password> form = new frm_password(session, listOpener());
    Forms::showCentred(form);
    // Repeated three times, so a count that grew with each decline would show.
    for (int i = 0; i < 3; ++i) {
        form->txt_password->setText(QStringLiteral("Desk-pw1"));
        form->Command1->click();
        settle();
        ASSERT_FALSE(form.isNull()) << "declining is no wrong entry";
    }
    EXPECT_EQ(form->WrongEntryCount, 0);
    EXPECT_TRUE(form->txt_password->text().isEmpty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(session.hasKey());
    // The other password still opens the list as it is.
    form->txt_password->setText(QStringLiteral("Laptop-pw2"));
    form->Command1->click();
    settle();
    frm_list* list = frm_list::instance();
    ASSERT_NE(list, nullptr);
    // Both listings appear because the laptop's version was built on top of the desk's list.
    EXPECT_EQ(sites(), (QStringList {"www.desk.example", "www.laptop.example"}));
    delete list;
}

// With the older file pair, a list file copy and a password file copy that share one stamp replace
// the pair together. Both files they displace are kept with a single new stamp.
TEST_F(UnlockOwnCopiesTest, AListFileCopyWithItsPasswordFileBecomesThePair)
{
    const QByteArray ours = record("www.desk.example", "d", "pd");
    writeCiphered("kxplst-conflict-20261201-101010.ene", ours, "Desk-pw1");
    writeCiphered("kxpwfl-conflict-20261201-101010.ene", "Desk-pw1", "sx8peu3");
    const QByteArray theirList = record("www.laptop.example", "l", "pl");
    writeCiphered("kxplst.ene", theirList, "Laptop-pw2");
    writeCiphered("kxpwfl.ene", "Laptop-pw2", "sx8peu3");
    const QByteArray theirListFile = readFile("kxplst.ene");
    const QByteArray theirPasswordFile = readFile("kxpwfl.ene");
    restartFolder();
    session.setFolder(folder());
    MsgBox::setAnswerForTesting(true);
    frm_list* list = unlockWith(QStringLiteral("Desk-pw1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(sites(), QStringList {"www.desk.example"});
    // The list file now holds our record, and the password file, read back under "sx8peu3", holds
    // Desk-pw1.
    EXPECT_EQ(readDeciphered("kxplst.ene", "Desk-pw1"), ours);
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3").trimmed(), QByteArray("Desk-pw1"));
    EXPECT_TRUE(files().filter("-conflict-").isEmpty()) << qPrintable(files().join(' '));
    const QStringList keptList = files().filter(QRegularExpression("^kxplst-backup-\\d{8}-\\d{6}\\.ene$"));
    const QStringList keptPassword = files().filter(QRegularExpression("^kxpwfl-backup-\\d{8}-\\d{6}\\.ene$"));
    ASSERT_EQ(keptList.size(), 1) << qPrintable(files().join(' '));
    ASSERT_EQ(keptPassword.size(), 1);
    // "kxplst-backup-" and "kxpwfl-backup-" are each 14 characters long, so mid(14) leaves the
    // stamp and ".ene", which must match.
    EXPECT_EQ(keptList[0].mid(14), keptPassword[0].mid(14)) << "one stamp for the pair";
    EXPECT_EQ(readFile(keptList[0]), theirListFile);
    EXPECT_EQ(readFile(keptPassword[0]), theirPasswordFile);
    delete list;
}

// A wrong entry that opens nothing is still a wrong entry.
TEST_F(UnlockOwnCopiesTest, AnEntryThatOpensNoCopyIsRefused)
{
    const QByteArray ours = sealedHere();
    sealedThere();
    writeFile(kCopy, ours);
    restartFolder();
    session.setFolder(folder());
    messages.clear();
    // unlockWith gives no list window. The only message is the usual refusal, and the copy stays
    // in place.
    EXPECT_EQ(unlockWith(QStringLiteral("Neither-pw")), nullptr);
    EXPECT_EQ(messages, (QList<Message> {{"Sorry password entered is in-correct", "Sorry"}}));
    EXPECT_TRUE(exists(kCopy));
}

} // namespace
