// Odd folders at the start, as a careful user or a stray tool leaves them:
// each runs through the real start and unlock, and afterwards every list
// file as it was found is still in the folder, byte for byte. A case whose
// name holds "ReadOnly" runs again as an unprivileged user.
#include "app/appfixture.h"
#include "app/startupprocedure.h"
#include "core/listings/vaultlist.h"
#include "core/masterpassword/strongprotection.h"
#include "core/text/ansi.h"
#include "core/filesystem/instancelock.h"
#include "core/crypto/vault.h"
#include "gui/listings/frm_list.h"
#include "gui/listings/passwordgrid.h"
#include "gui/masterpassword/frm_password.h"
#include "gui/ui/msgbox.h"
#include "support/listrecords.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Shared record bytes; three listings tell that the vault was opened, two that the pair was.
const QByteArray kTwoListings = record("www.a.com", "ann", "pw1") + record("prog", "bob", "pw2");
const QByteArray kThreeListings = kTwoListings + record("www.c.com", "cy", "pw3");

// What a case expects once the start and the unlock are done.
struct Expected {
    // -1 selects the branch of run where the start must end in a single fault.
    int listings = -1; // in the open list; -1: the start ends, no list opens
    QStringList told; // each is in the one message after unlock (or in the fault when the start ends)
    QStringList filesAfter; // names (or name prefixes ending in '*') that must be there afterwards
};

class StartFoldersTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // New vaults use the minimum parameters, the same ones vaultOf seals with.
        env.setNewVaultParams(Vault::minimumParams());
    }

    // The described pair under "Mk1", two listings.
    void pair() const
    {
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        writeCiphered("kxplst.ene", kTwoListings, "Mk1");
    }
    // A vault of this program holding plain records under password.
    static QByteArray vaultOf(const QByteArray& password, const QByteArray& records)
    {
        // A fresh salt on each call, so two vaults of the same records differ in their bytes.
        const Vault::Salt salt = Vault::newSalt();
        auto key = Vault::deriveKey(password, Vault::minimumParams(), salt);
        EXPECT_TRUE(key.has_value());
        return Vault::seal(records, *key, Vault::minimumParams(), salt);
    }
    void link(const QString& target, const QString& name) const { ASSERT_TRUE(QFile::link(target, path(name))); }

    // Every regular file's bytes, links followed, as a list could be read.
    QList<QByteArray> listFilesFound() const
    {
        // Only names starting with kxplst or kxpwfl that resolve to a readable regular file count;
        // QFileInfo follows links, so a link to a list adds its target's bytes, while dangling
        // links, loops and folders add nothing.
        QList<QByteArray> found;
        for (const QString& name : files()) {
            const QFileInfo info(path(name));
            if ((name.startsWith("kxplst") || name.startsWith("kxpwfl")) && info.isFile() && info.isReadable())
                found.append(readFile(name));
        }
        return found;
    }

    void run(const char* name, const std::function<void()>& setUp, const char* entry, const Expected& expected,
             bool readOnlyFolder = false)
    {
        // Each run makes the folder writable, then wipes and recreates it, because a read-only
        // case before it would block the removal.
        SCOPED_TRACE(name);
        setWritable({}, true);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        setUp();
        // The list files' bytes and every name are taken before the folder is made read-only.
        const QList<QByteArray> before = listFilesFound();
        const QStringList namesBefore = files();
        if (readOnlyFolder)
            setWritable({}, false);
        messages.clear();
        faults.clear();
        InstanceLock lock;
        bool started = false;
        // A fault that ends the program is thrown as FaultStopped; catching it lets the checks
        // below run as if the program had stopped there.
        try {
            started = start(lock);
        } catch (const FaultStopped&) {
            // The program would have ended here; the fault is checked below.
        }
        auto* unlock = window<frm_password>("frm_password");
        // Here the start must not have opened the password window, exactly one fault must hold
        // every expected part, and the folder's names must be unchanged apart from the lock file.
        if (expected.listings < 0) {
            EXPECT_FALSE(started && unlock) << "the start ends";
            ASSERT_EQ(faults.size(), 1) << qPrintable(messages.value(0).text);
            for (const QString& part : expected.told)
                EXPECT_TRUE(faults[0].contains(part)) << qPrintable(part) << " in " << qPrintable(faults[0]);
            QStringList now = files();
            now.removeAll("vellamar.lock"); // held while the program runs
            EXPECT_EQ(now, namesBefore) << "nothing was changed";
        } else {
            ASSERT_NE(unlock, nullptr) << qPrintable(faults.join(' '));
            // Any question during unlock, such as "Remove them now?" in the sealed-vault case, is
            // answered No, so the backups it names are still there for the file checks.
            MsgBox::setAnswerForTesting(false);
            frm_list* list = unlockStarted(QString::fromLatin1(entry));
            ASSERT_NE(list, nullptr) << qPrintable(faults.join(' ')) << qPrintable(messages.value(0).text);
            EXPECT_EQ(list->grd_password->Rows() - 1, expected.listings);
            EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(' '));
            QStringList texts;
            for (const Message& message : messages)
                texts.append(message.text);
            for (const QString& part : expected.told)
                EXPECT_TRUE(texts.join(' ').contains(part))
                    << qPrintable(part) << " in " << qPrintable(texts.join('|'));
            if (expected.told.isEmpty()) {
                EXPECT_TRUE(messages.isEmpty()) << qPrintable(texts.join('|'));
            }
            for (const QString& text : texts)
                EXPECT_FALSE(text.contains("in-correct")) << qPrintable(text);
        }
        // A name ending in '*' matches any file starting with the rest, so "kxplst-backup-*"
        // matches any name beginning "kxplst-backup-"; other names must match whole, and the
        // escaping keeps '.' literal.
        for (const QString& wanted : expected.filesAfter) {
            const bool prefix = wanted.endsWith('*');
            EXPECT_FALSE((prefix
                              ? files().filter(QRegularExpression("^" + QRegularExpression::escape(wanted.chopped(1))))
                              : files().filter(QRegularExpression("^" + QRegularExpression::escape(wanted) + "$")))
                             .isEmpty())
                << qPrintable(wanted) << " in " << qPrintable(files().join(' '));
        }
        // Each list file found before must still exist with the same bytes under some name, so
        // moving it to a backup passes, but losing or changing it fails.
        const QList<QByteArray> after = listFilesFound();
        for (const QByteArray& bytes : before)
            EXPECT_TRUE(after.contains(bytes)) << "a list file as found is gone: " << qPrintable(namesBefore.join(' '))
                                               << " -> " << qPrintable(files().join(' '));
        // Without saving: what the program wrote at start and unlock is checked.
        if (frm_list* list = frm_list::instance())
            delete list;
        delete window<frm_password>("frm_password");
        settle();
        // The lock is released and write permission restored so the next run can clear the folder.
        lock.release();
        uninstallEndOfSessionHandler();
        setWritable({}, true);
    }
};

TEST_F(StartFoldersTest, EachFolderOpensWhatItHoldsAndLosesNoList)
{
    // Keeps a real vault header but overwrites every byte after Vault::kHeaderSize with i*7 cut to
    // a byte, so a valid header sits over content that will not open.
    const auto vaultHeaderOverGarbage = [] {
        QByteArray bytes = vaultOf("Other1", kTwoListings);
        for (qsizetype i = Vault::kHeaderSize; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        return bytes;
    };
    run("the described pair", [&] { pair(); }, "Mk1", {2, {}, {"kxplst.ene", "kxpwfl.ene"}});
    // Run once with an empty vault file and once with five foreign bytes; both are named and left
    // as found.
    for (const QByteArray& stray : {QByteArray(), QByteArray("hello")}) {
        run("an empty or foreign vault beside the pair",
            [&] {
                pair();
                writeFile("kxplst.vault", stray);
            },
            "Mk1",
            {2, {"kxplst.vault", "cannot be read", "stays as found"}, {"kxplst.ene", "kxpwfl.ene", "kxplst.vault"}});
    }
    run("a vault header over garbage beside the pair",
        [&] {
            pair();
            writeFile("kxplst.vault", vaultHeaderOverGarbage());
        },
        "Mk1", {2, {"kxplst.vault", "did not open", "kxplst-backup-"}, {"kxplst.ene", "kxplst-backup-*"}});
    run("a cut-short vault beside the pair",
        [&] {
            pair();
            writeFile("kxplst.vault", vaultOf("Other1", kTwoListings).chopped(3));
        },
        "Mk1", {2, {"kxplst.vault", "damaged", "kxplst-backup-"}, {"kxplst.ene", "kxplst-backup-*"}});
    // Links whose targets are missing or that loop are named, and the link itself is kept.
    run("a vault that is a link into a missing folder, beside the pair",
        [&] {
            pair();
            link("/nonexistent-drive/kxplst.vault", "kxplst.vault");
        },
        "Mk1", {2, {"kxplst.vault", "not there", "stays as found"}, {"kxplst.vault"}});
    run("a vault that is a link loop, beside the pair",
        [&] {
            pair();
            link("loop.vault", "kxplst.vault");
            link("kxplst.vault", "loop.vault");
        },
        "Mk1", {2, {"kxplst.vault", "loop"}, {"kxplst.vault"}});
    run("a vault that is a folder, beside the pair",
        [&] {
            pair();
            QDir(dir.path()).mkdir("kxplst.vault");
        },
        "Mk1", {2, {"kxplst.vault", "folder"}, {}});
    // The same folder is opened with each password: the vault's password gives its three listings
    // and backups of both pair files, the pair's password gives two listings and leaves the pair
    // beside a backup of the list.
    run("a sealed vault beside the pair: the vault's password",
        [&] {
            pair();
            writeFile("kxplst.vault", vaultOf("Strong1", kThreeListings));
        },
        "Strong1",
        {3,
         {"kxplst.vault", "kxplst-backup-", "kxpwfl-backup-", "Remove them now?"},
         {"kxplst.vault", "kxplst-backup-*", "kxpwfl-backup-*"}});
    run("a sealed vault beside the pair: the pair's password",
        [&] {
            pair();
            writeFile("kxplst.vault", vaultOf("Strong1", kThreeListings));
        },
        "Mk1", {2, {"kxplst.vault", "kxplst-backup-"}, {"kxplst.ene", "kxpwfl.ene", "kxplst-backup-*"}});

    // No pair beside a vault that cannot be read: the start names it and ends.
    run("a vault alone, a link into a missing folder",
        [&] {
            // Only the init file is written, with a text other than pair()'s, and no pair, so the
            // start must end at the unreadable vault.
            writeCiphered("kxinit.ene", "VELLA1TKY-V1.0.1-NEWSETUP", "hmut58qkze");
            link("/nonexistent-drive/kxplst.vault", "kxplst.vault");
        },
        nullptr, {-1, {"kxplst.vault", "Nothing was changed"}, {}});
    run("a vault alone, a folder", [&] { QDir(dir.path()).mkdir("kxplst.vault"); }, nullptr,
        {-1, {"kxplst.vault", "Nothing was changed"}, {}});
    run("a vault alone, foreign", [&] { writeFile("kxplst.vault", "hello"); }, nullptr,
        {-1, {"kxplst.vault", "Nothing was changed"}, {"kxplst.vault"}});
    // A whole vault with one extra byte must be named as damaged, with its length mentioned.
    run("a vault alone, extended", [&] { writeFile("kxplst.vault", vaultOf("Strong1", kTwoListings) + "x"); }, nullptr,
        {-1, {"kxplst.vault", "damaged", "length"}, {"kxplst.vault"}});

    // Leftover pending lists.
    run("an empty pending list over a good list",
        [&] {
            // The empty pending list is expected to open with no listings, while backups of both
            // pair files are kept.
            pair();
            writeFile("kxplst-pending.ene", {});
        },
        "Mk1", {0, {"kxplst-backup-", "kxpwfl-backup-"}, {"kxplst-backup-*", "kxpwfl-backup-*"}});
    run("a cut-short pending list over a good list",
        [&] {
            pair();
            // Only the first 250 bytes of the three records are ciphered, so the pending list ends
            // partway through a record and the list's two listings open instead.
            writeCiphered("kxplst-pending.ene", kThreeListings.first(250), "Mk1");
        },
        "Mk1", {2, {"kxplst-backup-", "not a whole number"}, {"kxplst-backup-*"}});
    run("a pending list that is a folder",
        [&] {
            pair();
            QDir(dir.path()).mkdir("kxplst-pending.ene");
        },
        "Mk1", {2, {"kxplst-pending.ene"}, {"kxplst.ene"}});
    run("a pending list that is a link leading nowhere",
        [&] {
            pair();
            link("/nonexistent-drive/p.ene", "kxplst-pending.ene");
        },
        "Mk1", {2, {"kxplst-pending.ene"}, {"kxplst.ene", "kxplst-pending.ene"}});
    run("a pending list with the same bytes as the list",
        [&] {
            pair();
            // A pending list with the list's own bytes opens without any message.
            writeCiphered("kxplst-pending.ene", kTwoListings, "Mk1");
        },
        "Mk1", {2, {}, {"kxplst.ene"}});

    // Links that lead nowhere: named, nothing written, the link stays.
    run("the list a link into a missing folder",
        [&] {
            pair();
            // The real list is removed first so the link can take its name.
            QFile::remove(path("kxplst.ene"));
            link("/nonexistent-drive/kxplst.ene", "kxplst.ene");
        },
        nullptr, {-1, {"kxplst.ene", "cannot be reached"}, {"kxplst.ene"}});
    run("the list a link to a file not there",
        [&] {
            pair();
            QFile::remove(path("kxplst.ene"));
            link("gone.ene", "kxplst.ene");
        },
        nullptr, {-1, {"kxplst.ene", "cannot be reached"}, {"kxplst.ene"}});
    run("the list a link loop",
        [&] {
            pair();
            QFile::remove(path("kxplst.ene"));
            // The link points at its own name.
            link("kxplst.ene", "kxplst.ene");
        },
        nullptr, {-1, {"kxplst.ene", "loop"}, {"kxplst.ene"}});
    run("the password file a link loop",
        [&] {
            pair();
            QFile::remove(path("kxpwfl.ene"));
            link("kxpwfl.ene", "kxpwfl.ene");
        },
        nullptr, {-1, {"kxpwfl.ene", "loop"}, {"kxpwfl.ene"}});

    // A password file that no set-up wrote.
    run("a stored password with a control character",
        [&] {
            pair();
            // A stored password holding a tab is named as damaged and the start ends.
            writeCiphered("kxpwfl.ene", "Mk\t1", "sx8peu3");
        },
        nullptr, {-1, {"kxpwfl.ene", "damaged"}, {"kxpwfl.ene"}});
}

// The same as the user nobody: the system refuses too.
TEST_F(StartFoldersTest, ReadOnlyFoldersKeepEveryFileAsFound)
{
    // The last argument makes the folder read-only after set-up, so nothing new can be written and
    // the vault stays as found.
    run(
        "ReadOnly folder: a sealed vault beside the pair",
        [&] {
            pair();
            writeFile("kxplst.vault", vaultOf("Strong1", kThreeListings));
        },
        "Strong1", {3, {"kxplst.vault", "stays as found"}, {"kxplst.ene", "kxpwfl.ene", "kxplst.vault"}}, true);
    run("ReadOnly vault beside the pair: the pair's password",
        [&] {
            pair();
            writeFile("kxplst.vault", vaultOf("Strong1", kThreeListings));
            // Only the vault file is made read-only; the folder stays writable.
            setWritable("kxplst.vault", false);
        },
        "Mk1", {2, {"kxplst.vault", "stays as found"}, {"kxplst.ene", "kxplst.vault"}});
    run("ReadOnly list file beside a sealed vault: the vault's password",
        [&] {
            pair();
            writeFile("kxplst.vault", vaultOf("Strong1", kThreeListings));
            // The list file is read-only, yet the vault opens and a backup of the password file is
            // still expected.
            setWritable("kxplst.ene", false);
        },
        "Strong1", {3, {"kxplst.ene", "stays as found"}, {"kxplst.ene", "kxpwfl-backup-*"}});
    // In a read-only folder the empty pending list opens with no listings and no message, and both
    // it and the list stay in place.
    run(
        "ReadOnly folder: an empty pending list over a good list",
        [&] {
            pair();
            writeFile("kxplst-pending.ene", {});
        },
        "Mk1", {0, {}, {"kxplst.ene", "kxplst-pending.ene"}}, true);
}

} // namespace
