// Conflict copies that sync tools leave, offered when the list opens, and
// Tools -> Merge From...
#include "core/crypto/vault.h"
#include "core/masterpassword/strongprotection.h"
#include "core/listings/vaultlist.h"
#include "core/filesystem/safewrite.h"
#include "gui/listings/listfixture.h"
#include "gui/listings/rowcommands.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/passwordprompt.h"
#include "support/sparsefiles.h"

#include <QDir>

namespace {

// A list file named the way sync tools name conflict copies; the tests write it and then check
// whether it is gone or still there.
const char* kCopy = "kxplst.sync-conflict-20261210-101500-ABCDEFG.ene";

// The password file is written once in SetUp, because openWithListings writes it only when it is
// missing, and several tests open the window more than once.
class ConflictCopiesTest : public ListWindowTest {
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
    }
    void TearDown() override
    {
        // The prompt hook is cleared so that a lambda capturing a finished test's locals does not
        // outlive that test.
        PasswordPrompt::setAnswerForTesting({});
        ListWindowTest::TearDown();
    }
    QByteArray laptopList() const
    {
        return record("site1", "user1", "pw1") + record("www.laptop.example", "lap", "lappw");
    }
};

// Three cases for how the copy's password is found: it is the list's own password, it comes from a
// password file beside the copy, or it is typed at the prompt.
TEST_F(ConflictCopiesTest, OfferedAtUnlockMergedAndKeptAsABackup)
{
    const struct {
        const char* name;
        QByteArray key; // the copy's password
        bool companion; // a password file goes with it
        std::optional<QString> typed; // what the prompt answers (none: not asked)
    } cases[] = {
        {"under the same password", "Mk1", false, std::nullopt},
        {"its password file beside it", "Other2", true, std::nullopt},
        {"its password typed", "Other2", false, QStringLiteral("Other2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeCiphered(kCopy, laptopList(), c.key);
        if (c.companion)
            writeCiphered("kxpwfl.sync-conflict-20261210-101500-ABCDEFG.ene", c.key.leftJustified(25, ' '), "sx8peu3");
        // The copy's bytes, kept to compare with the backup it should become.
        const QByteArray copy = readFile(kCopy);
        int asked = 0;
        PasswordPrompt::setAnswerForTesting([&](const QString& text) -> std::optional<QString> {
            ++asked;
            // The prompt must name the copy by its full path, with native separators.
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path(kCopy)))) << qPrintable(text);
            return c.typed;
        });
        MsgBox::setAnswerForTesting(true);
        messages.clear();
        openWithListings(2);
        // The prompt is asked only in the case where the password is typed.
        EXPECT_EQ(asked, c.typed ? 1 : 0);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages[0].caption, "Conflict Copy Found");
        EXPECT_EQ(MsgBox::lastDefaultForTesting(), MsgBox::Default::Yes);
        EXPECT_EQ(grid()->Rows() - 1, 3);
        EXPECT_EQ(sitesOnDisk(), (QStringList {"site1", "site2", "www.laptop.example"}));
        EXPECT_FALSE(exists(kCopy));
        // Backup names are "kxplst-backup-", then eight digits, a dash and six digits, then
        // ".ene".
        const QStringList backups = files().filter(QRegularExpression("^kxplst-backup-\\d{8}-\\d{6}\\.ene$"));
        ASSERT_EQ(backups.size(), 1) << qPrintable(files().join(' '));
        EXPECT_EQ(readFile(backups[0]), copy) << "moved, never deleted";
        // The window is deleted and every file but the password file is removed, so that the next
        // case starts from the same folder; settle() processes any deferred deletes.
        delete list;
        list = nullptr;
        settle();
        for (const QString& name : files())
            if (name != "kxpwfl.ene")
                QFile::remove(path(name));
    }
}

TEST_F(ConflictCopiesTest, ADeclinedCopyStaysAndIsOfferedAgain)
{
    writeCiphered(kCopy, laptopList(), "Mk1");
    for (int start = 0; start < 2; ++start) {
        // Answering no leaves the grid at two listings and the copy in place, and the second pass
        // shows that the copy is offered again.
        MsgBox::setAnswerForTesting(false);
        messages.clear();
        openWithListings(2);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].caption, "Conflict Copy Found");
        EXPECT_EQ(grid()->Rows() - 1, 2);
        EXPECT_TRUE(exists(kCopy));
        delete list;
        list = nullptr;
        settle();
    }
}

// A copy too large to open is named as such, never read into memory, and
// stays as found; the list goes on.
TEST_F(ConflictCopiesTest, ACopyTooLargeToOpenIsNamedAndStays)
{
    const QString huge = QStringLiteral("kxplst.sync-conflict-20261210-101500-ABCDEFG.vault");
    // A 30 GB sparse file reports its full size without holding that much data.
    ASSERT_TRUE(SparseFiles::make(path(huge), SparseFiles::k30GB));
    int asked = 0;
    PasswordPrompt::setAnswerForTesting([&](const QString&) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    });
    MsgBox::setAnswerForTesting(true);
    messages.clear();
    openWithListings(2);
    // The prompt is never asked, because the copy is never read.
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].caption, "Conflict Copy Found");
    EXPECT_EQ(messages[1], (Message {QStringLiteral("\"%1\" is too large to open (30 GB; at most 256 MB).\rIt was not "
                                                    "merged, and stays as it is.")
                                         .arg(QDir::toNativeSeparators(path(huge))),
                                     QStringLiteral("Conflict Copy Found")}));
    EXPECT_EQ(grid()->Rows() - 1, 2);
    // The huge file keeps its full size: it was neither truncated nor moved.
    EXPECT_EQ(QFileInfo(path(huge)).size(), SparseFiles::k30GB);
}

// A copy that no password can open is said to be damaged, kept aside once
// and never offered again; one a newer release saved is left to it.
TEST_F(ConflictCopiesTest, ADamagedCopyIsKeptAsideOnceAndANewerOneLeftAlone)
{
    // Minimum vault parameters are set only while the fresh session is made, then cleared.
    env.setNewVaultParams(Vault::minimumParams());
    ListSession sealer(folder(), {}, env);
    auto fresh = StrongProtection::newSession(env, QStringLiteral("Mk1"));
    env.setNewVaultParams(std::nullopt);
    ASSERT_TRUE(fresh);
    QByteArray sealed;
    ASSERT_TRUE(VaultList::seal(env, {{QStringLiteral("www.laptop.example"), QStringLiteral("l"), QStringLiteral("p")}},
                                *fresh, &sealed));
    QByteArray newer = sealed;
    // The file written as newerVault differs from the sealed bytes only at byte 14, and the test
    // expects it left untouched.
    newer[14] = 3;
    const QString damagedVault = QStringLiteral("kxplst.sync-conflict-20261210-101500-ABCDEFG.vault");
    const QString damagedList = QStringLiteral("kxplst (Desk's conflicted copy 2026-12-10).ene");
    const QString newerVault = QStringLiteral("kxplst.sync-conflict-20261211-090000-ABCDEFG.vault");
    // One copy keeps only the first 80 sealed bytes, and the other loses the last 7 bytes of
    // laptopList(), so neither can be opened.
    writeFile(damagedVault, sealed.left(80));
    writeFile(damagedList, laptopList().chopped(7));
    writeFile(newerVault, newer);
    // Any prompt fails the test.
    PasswordPrompt::setAnswerForTesting([](const QString&) -> std::optional<QString> {
        ADD_FAILURE() << "no password can open a damaged copy";
        return std::nullopt;
    });
    MsgBox::setAnswerForTesting(true);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        messages.clear();
        openWithListings(2);
        // On the first start there is one message for each damaged copy, so two; on the second
        // start there are none, because both were moved aside.
        EXPECT_EQ(messages.size(), start == 0 ? 2 : 0) << "told once, never asked about";
        for (const Message& message : messages) {
            EXPECT_EQ(message.caption, "Conflict Copy Found");
            EXPECT_TRUE(message.text.contains("is a damaged copy of your list")) << qPrintable(message.text);
            EXPECT_TRUE(message.text.contains("kxplst-damaged-")) << qPrintable(message.text);
        }
        EXPECT_EQ(grid()->Rows() - 1, 2);
        delete list;
        list = nullptr;
        settle();
    }
    EXPECT_FALSE(exists(damagedVault));
    EXPECT_FALSE(exists(damagedList));
    // Both damaged copies now sit under names of the form "kxplst-damaged-", eight digits, a dash,
    // six digits, then the original suffix.
    const QStringList aside = files().filter(QRegularExpression("^kxplst-damaged-\\d{8}-\\d{6}\\.(vault|ene)$"));
    ASSERT_EQ(aside.size(), 2) << qPrintable(files().join(' '));
    EXPECT_EQ(readFile(newerVault), newer) << "a newer release's copy stays as it is";
}

TEST_F(ConflictCopiesTest, MergeFromAVaultElsewhereAsksForItsPassword)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    env.setNewVaultParams(Vault::minimumParams());
    const auto key = StrongProtection::newSession(env, QStringLiteral("Laptop9"));
    env.setNewVaultParams(std::nullopt);
    ASSERT_TRUE(key);
    QByteArray sealed;
    ASSERT_TRUE(VaultList::seal(
        env,
        {{QStringLiteral("www.elsewhere.example"), QStringLiteral("e"), QStringLiteral("p"), ListingStamp::fresh(1)}},
        *key, &sealed));
    const QString file = elsewhere.filePath("kxplst.vault");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(sealed) == sealed.size());
    out.close();

    openWithListings(2);
    QStringList typed {QStringLiteral("wrong"), QStringLiteral("Laptop9")};
    PasswordPrompt::setAnswerForTesting([&](const QString&) -> std::optional<QString> {
        // The answers are given in order, "wrong" and then "Laptop9"; after both are used, any
        // further prompt is answered as cancelled.
        return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed.takeFirst());
    });
    messages.clear();
    EXPECT_TRUE(list->mergeFrom(file));
    // An empty list shows that both answers were used, including the wrong one.
    EXPECT_TRUE(typed.isEmpty());
    // The first message is the one about the wrong password, under the "Merge From" caption.
    EXPECT_EQ(messages.value(0).caption, "Merge From") << "the wrong password said so";
    EXPECT_EQ(messages.back().caption, "List Merged");
    EXPECT_EQ(sitesOnDisk(), (QStringList {"site1", "site2", "www.elsewhere.example"}));
    EXPECT_TRUE(QFile::exists(file)) << "a file picked is never moved";

    // Cancelled: nothing changes.
    const auto before = snapshot();
    // A prompt that always cancels: mergeFrom returns false and the folder snapshot is unchanged.
    PasswordPrompt::setAnswerForTesting([](const QString&) { return std::optional<QString>(); });
    EXPECT_FALSE(list->mergeFrom(file));
    EXPECT_EQ(snapshot(), before);
}

// An older copy of the list, merged in by hand: a listing deleted since
// stays deleted, and the message says so and where to get it back.
TEST_F(ConflictCopiesTest, AnOlderCopyHoldingADeletedListingSaysItStaysDeleted)
{
    env.setNewVaultParams(Vault::minimumParams());
    openWithListings(3);
    // turnOn makes kxplst.vault, which is copied below as the older copy while it still holds
    // site2.
    ASSERT_TRUE(session.turnOn(QStringLiteral("Mk1")).on);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString older = elsewhere.filePath("kxplst.vault");
    ASSERT_TRUE(QFile::copy(path("kxplst.vault"), older));
    MsgBox::setAnswerForTesting(true);
    // Row 2 is site2, which is deleted and saved before the older copy is merged back.
    grid()->setRow(2);
    list->rowCommands()->mnu_deleterow->trigger();
    ASSERT_TRUE(session.save());
    ASSERT_EQ(grid()->Rows() - 1, 2);
    messages.clear();
    EXPECT_TRUE(list->mergeFrom(older));
    ASSERT_FALSE(messages.isEmpty());
    // The message counts site2 as the one listing deleted since, and points to Restore From
    // Backup.
    EXPECT_EQ(messages.back(),
              (Message {"Every listing of \"" + QDir::toNativeSeparators(older)
                            + "\" was already in your list, or was deleted here since.\r\r1 of its listings were "
                              "deleted here since, and stay deleted. To bring one back, use Tools \u2192 Restore "
                              "From Backup...",
                        "List Merged"}));
    EXPECT_EQ(grid()->Rows() - 1, 2) << "it stays deleted";
    env.setNewVaultParams(std::nullopt);
}

// A merge that cannot be saved is taken back out, all of it, as an import
// is: the list is as it was before, in memory and on disk.
TEST_F(ConflictCopiesTest, AMergeFromThatCannotBeSavedLeavesTheListAsItWas)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString file = elsewhere.filePath("kxplst.ene");
    // The picked file is built in the test folder and then renamed into the other folder, with a
    // copy of the password file beside it.
    writeCiphered("picked.ene", laptopList(), "Mk1");
    ASSERT_TRUE(QFile::rename(path("picked.ene"), file));
    QFile::copy(path("kxpwfl.ene"), elsewhere.filePath("kxpwfl.ene"));

    openWithListings(2);
    const auto before = snapshot();
    const QList<Listing> inMemory = session.listings();
    messages.clear();
    // The armed fault makes the save after the merge fail; the setting is changed back to 0 before
    // the close below saves again.
    env.faults().failStep(1);
    EXPECT_FALSE(list->mergeFrom(file));
    EXPECT_TRUE(env.faults().fired());
    env.faults().failStep(0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains("could not be saved, so your list stays as it was"))
        << qPrintable(messages[0].text);
    // The listings in memory match the copy taken before the merge, so the merged listings were
    // taken back out.
    EXPECT_EQ(session.listings(), inMemory);
    EXPECT_EQ(grid()->Rows() - 1, 2) << "the grid follows the list back";
    EXPECT_EQ(snapshot(), before);

    // The next save merges nothing that was taken back.
    list->close();
    settle();
    list = nullptr;
    EXPECT_EQ(sitesOnDisk(), (QStringList {"site1", "site2"}));
}

} // namespace
