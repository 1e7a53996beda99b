// The list open on this machine while a sync tool puts another machine's
// version of it in place.
#include "core/crypto/vault.h"
#include "gui/listings/frm_add.h"
#include "gui/listings/listfixture.h"
#include "gui/listings/listwatch.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/passwordprompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

namespace {

class ListWatchTest : public ListWindowTest {
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        env.setQuietInterval(std::chrono::milliseconds(10));
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        openWithListings(2);
        ASSERT_NE(list, nullptr);
    }
    // The laptop opens the synced copy, adds a listing and saves.
    void laptopAdds(const QString& site)
    {
        ListSession laptop(folder(), {}, env);
        ASSERT_TRUE(laptop.unlockPair(QStringLiteral("Mk1")).opened);
        ASSERT_TRUE(laptop.load());
        laptop.add({{site, QStringLiteral("lapuser"), QStringLiteral("lappw")}});
        ASSERT_TRUE(laptop.save());
    }
    const Message merged1 {"Another version of your list was merged in from \"kxplst.ene\": 1 listings came in, 0 "
                           "changed and 0 went; 0 changed on both sides were kept twice.",
                           "List Merged"};
};

TEST_F(ListWatchTest, AnotherVersionIsMergedIntoTheOpenListAndKeptAtLockClose)
{
    laptopAdds("www.laptop.example");
    list->listWatch()->check();
    EXPECT_EQ(grid()->Rows() - 1, 3);
    EXPECT_EQ(cell(3, 1).trimmed(), "www.laptop.example");
    EXPECT_EQ(messages, QList<Message> {merged1});
    MsgBox::setAnswerForTesting(true);
    list->close();
    settle();
    EXPECT_EQ(sitesOnDisk(), (QStringList {"site1", "site2", "www.laptop.example"}));
}

TEST_F(ListWatchTest, AnOpenDialogPutsTheMergeOffUntilItCloses)
{
    laptopAdds("www.laptop.example");
    list->cmd_add->click();
    settle();
    QPointer<QWidget> add = findWindow("frm_add");
    ASSERT_NE(add, nullptr);
    testing::internal::CaptureStderr();
    list->listWatch()->check();
    list->listWatch()->check();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vellamar: another version of the list waits until the open dialog closes\n")
        << "said once, for whoever watches the output";
    EXPECT_EQ(grid()->Rows() - 1, 2) << "not while a dialog is open";
    EXPECT_TRUE(messages.isEmpty());
    add->close();
    settle();
    list->listWatch()->check();
    EXPECT_EQ(grid()->Rows() - 1, 3);
}

TEST_F(ListWatchTest, LockCloseMergesAVersionThatArrivedUnnoticed)
{
    laptopAdds("www.laptop.example");
    grid()->AddItem({"3", "www.desk.example", "deskuser", "deskpw"});
    MsgBox::setAnswerForTesting(true);
    list->close();
    settle();
    EXPECT_TRUE(messages.contains(merged1));
    EXPECT_EQ(sitesOnDisk(), (QStringList {"site1", "site2", "www.desk.example", "www.laptop.example"}));
}

// The laptop changed the master password: asked for it, the desk merges the
// two and goes on under it; without it, the laptop's version is kept aside.
TEST_F(ListWatchTest, AVersionUnderAPasswordChangedElsewhere)
{
    for (const bool knowsIt : {true, false}) {
        SCOPED_TRACE(knowsIt ? "password given" : "cancelled");
        if (!list)
            openWithListings(2);
        ListSession laptop(folder(), {}, env);
        ASSERT_TRUE(laptop.unlockPair(QStringLiteral("Mk1")).opened);
        ASSERT_TRUE(laptop.load());
        laptop.add({{QStringLiteral("www.laptop.example"), QStringLiteral("u"), QStringLiteral("p")}});
        ASSERT_TRUE(laptop.changePassword(QStringLiteral("Mk2")).newPasswordInForce);
        const QByteArray theirs = readFile("kxplst.ene");
        QStringList asked;
        int tries = 0;
        PasswordPrompt::setAnswerForTesting([&](const QString& text) -> std::optional<QString> {
            asked.append(text);
            if (!knowsIt)
                return std::nullopt;
            return ++tries == 1 ? QStringLiteral("wrong") : QStringLiteral("Mk2");
        });
        grid()->AddItem({"3", "www.desk.example", "d", "p"});
        MsgBox::setAnswerForTesting(true);
        list->close();
        settle();
        PasswordPrompt::setAnswerForTesting({});
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(asked[0].contains("kxplst.ene")) << qPrintable(asked[0]);
        ListSession fresh(folder(), {}, env);
        if (knowsIt) {
            EXPECT_EQ(asked.size(), 2);
            EXPECT_TRUE(messages.contains(Message {"That password does not open \"" + path("kxplst.ene") + "\".",
                                                   "Another Version of Your List"}));
            ASSERT_TRUE(fresh.unlockPair(QStringLiteral("Mk2")).opened);
            ASSERT_TRUE(fresh.load());
            EXPECT_EQ(fresh.listings().size(), 4) << "both sides' listings, under the password set there";
        } else {
            ASSERT_TRUE(fresh.unlockPair(QStringLiteral("Mk1")).opened) << "the pair is whole again";
            ASSERT_TRUE(fresh.load());
            EXPECT_EQ(fresh.listings().size(), 3);
            const QStringList copies = files().filter("kxplst-conflict-");
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(readFile(copies[0]), theirs);
            EXPECT_EQ(files().filter("kxpwfl-conflict-").size(), 1);
        }
        list = nullptr;
        clearFolder();
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        messages.clear();
    }
}

// Only the other machine's new password file arrives, and its password is
// not given: that file goes aside and the pair is written again at once,
// before any Lock/Close, so that a program ended meanwhile leaves a pair
// the master password in use here opens.
TEST_F(ListWatchTest, AStrangePasswordFileIsPutRightAtOnce)
{
    ListSession laptop(folder(), {}, env);
    ASSERT_TRUE(laptop.unlockPair(QStringLiteral("Mk1")).opened);
    ASSERT_TRUE(laptop.load());
    const QByteArray ourList = readFile("kxplst.ene");
    ASSERT_TRUE(laptop.changePassword(QStringLiteral("Mk2")).newPasswordInForce);
    const QByteArray theirPasswordFile = readFile("kxpwfl.ene");
    writeFile("kxplst.ene", ourList);
    int asked = 0;
    PasswordPrompt::setAnswerForTesting([&](const QString& text) -> std::optional<QString> {
        ++asked;
        EXPECT_TRUE(text.contains("kxpwfl.ene")) << qPrintable(text);
        return std::nullopt;
    });
    MsgBox::setAnswerForTesting(true);
    list->listWatch()->check();
    PasswordPrompt::setAnswerForTesting({});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3").trimmed(), QByteArray("Mk1")) << "written again at once";
    EXPECT_EQ(readDeciphered("kxplst.ene", "Mk1"), record("site1", "user1", "pw1") + record("site2", "user2", "pw2"));
    const QStringList kept = files().filter("kxpwfl-conflict-");
    ASSERT_EQ(kept.size(), 1) << qPrintable(files().join(' '));
    EXPECT_EQ(readFile(kept[0]), theirPasswordFile);
}

// Nobody to ask at an idle lock: the other machine's pair goes aside whole,
// and the list is written whole with its password file, so the master
// password in use here still opens it.
TEST_F(ListWatchTest, AnUnattendedSaveKeepsAPairUnderAnotherPasswordAside)
{
    ListSession laptop(folder(), {}, env);
    ASSERT_TRUE(laptop.unlockPair(QStringLiteral("Mk1")).opened);
    ASSERT_TRUE(laptop.load());
    ASSERT_TRUE(laptop.changePassword(QStringLiteral("Mk2")).newPasswordInForce);
    const QByteArray theirList = readFile("kxplst.ene");
    const QByteArray theirPasswordFile = readFile("kxpwfl.ene");
    grid()->AddItem({"3", "www.desk.example", "d", "p"});
    PasswordPrompt::setAnswerForTesting([](const QString&) -> std::optional<QString> {
        ADD_FAILURE() << "nobody is there to ask";
        return std::nullopt;
    });
    ASSERT_TRUE(list->savePolicy().saveOnIdleLock());
    PasswordPrompt::setAnswerForTesting({});
    const QStringList copies = files().filter("kxplst-conflict-");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(copies[0]), theirList);
    const QStringList passwordCopies = files().filter("kxpwfl-conflict-");
    ASSERT_EQ(passwordCopies.size(), 1);
    EXPECT_EQ(readFile(passwordCopies[0]), theirPasswordFile);
    EXPECT_EQ(readDeciphered("kxpwfl.ene", "sx8peu3").trimmed(), QByteArray("Mk1"));
    EXPECT_EQ(readDeciphered("kxplst.ene", "Mk1"),
              record("site1", "user1", "pw1") + record("site2", "user2", "pw2") + record("www.desk.example", "d", "p"));
}

// A vault linked into a synced folder: the other machine's version arrives
// there, and the watch sees it as it sees one in the program's folder.
TEST_F(ListWatchTest, TheFolderAVaultsLinkLeadsToIsWatched)
{
    env.setNewVaultParams(Vault::minimumParams());
    ASSERT_TRUE(session.turnOn(QStringLiteral("Mk1")).on);
    delete list;
    list = nullptr;
    settle();
    ASSERT_TRUE(QDir(dir.path()).mkpath("synced"));
    ASSERT_TRUE(QFile::rename(path("kxplst.vault"), path("synced/kxplst.vault")));
    ASSERT_TRUE(QFile::link(path("synced/kxplst.vault"), path("kxplst.vault")));
    // As a new start finds the folder: the link resolved.
    restartFolder();
    restartSession();
    list = unlockWith(QStringLiteral("Mk1"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(grid()->Rows() - 1, 2);

    // The laptop, whose own folder is the synced one.
    ListSession laptop(DataFolder(path("synced")), {}, env);
    ASSERT_TRUE(laptop.unlockVault(QStringLiteral("Mk1")).opened);
    ASSERT_TRUE(laptop.load());
    laptop.add({{QStringLiteral("www.laptop.example"), QStringLiteral("u"), QStringLiteral("p")}});
    ASSERT_TRUE(laptop.save());
    EXPECT_TRUE(QTest::qWaitFor([this] { return grid()->Rows() - 1 == 3; }, 10000));
    EXPECT_TRUE(QFileInfo(path("kxplst.vault")).isSymLink()) << "the link stays";
    env.setNewVaultParams(std::nullopt);
}

TEST_F(ListWatchTest, TheFolderWatcherNoticesAReplacement)
{
    laptopAdds("www.laptop.example");
    EXPECT_TRUE(QTest::qWaitFor([this] { return grid()->Rows() - 1 == 3; }, 10000));
}

} // namespace
