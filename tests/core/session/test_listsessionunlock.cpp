// The unlock's decision: which file in the folder the entry opens, and
// what is kept aside, for each thing that may stand there.
#include "core/session/listsession.h"
#include "core/startup/startup.h"
#include "support/tempappdir.h"

#include <QRegularExpression>

#include <functional>

namespace {

using Outcome = ListSession::Unlock::Outcome;

class ListSessionUnlockTest : public TempAppDirTest {
protected:
    void SetUp() override
    {
        TempAppDirTest::SetUp();
        env.setNewVaultParams(Vault::minimumParams());
    }
    // A vault under password holding one listing of that site.
    QByteArray sealed(const QString& password, const QString& site)
    {
        // Sets up a vault with a real session, so the bytes have the same layout a user's save
        // produces.
        ListSession sealer(folder(), {}, env);
        EXPECT_TRUE(sealer.setUpStrong(password).on);
        sealer.add({{site, QStringLiteral("u"), QStringLiteral("p")}});
        EXPECT_TRUE(sealer.save());
        const QByteArray bytes = readFile("kxplst.vault");
        sealer.forget();
        // Clearing the folder leaves it empty, so each case alone decides what stands there by
        // writing these bytes back.
        clearFolder();
        return bytes;
    }
    // Writes a pair whose list holds one listing, username "u" and password "p", for the given
    // site.
    void pair(const QByteArray& password, const QByteArray& site)
    {
        writeCiphered("kxpwfl.ene", password, "sx8peu3");
        writeCiphered("kxplst.ene",
                      site.leftJustified(75) + QByteArray("u").leftJustified(20) + QByteArray("p").leftJustified(15),
                      password);
    }
    QStringList sitesAfterLoad(ListSession& session)
    {
        EXPECT_TRUE(session.load());
        // Sites are trimmed because the pair's site field is padded to 75 characters.
        QStringList sites;
        for (const Listing& listing : session.listings())
            sites.append(listing.site.trimmed());
        return sites;
    }
};

TEST_F(ListSessionUnlockTest, TheEntryOpensWhatItOpensAndTheRestIsKeptAside)
{
    // Sealed once and reused by every case; a case that needs a vault writes these bytes back into
    // its empty folder.
    const QByteArray vaultA = sealed(QStringLiteral("Alpha1"), QStringLiteral("www.vault.example"));
    const struct {
        const char* name;
        std::function<void()> folderHolds;
        QString entry;
        Outcome outcome;
        QStringList sites; // after the load, when opened
        QString kept; // a file name pattern kept aside, if any
    } cases[] = {
        {"a vault, its password",
         [&] { writeFile("kxplst.vault", vaultA); },
         "Alpha1",
         Outcome::Opened,
         {"www.vault.example"},
         {}},
        {"a vault, spaces around its password",
         [&] { writeFile("kxplst.vault", vaultA); },
         " Alpha1 ",
         Outcome::Opened,
         {"www.vault.example"},
         {}},
        {"a vault, another password", [&] { writeFile("kxplst.vault", vaultA); }, "Beta2", Outcome::Wrong, {}, {}},
        {"a pair, its password",
         [&] { pair("Beta2", "www.pair.example"); },
         "Beta2",
         Outcome::Opened,
         {"www.pair.example"},
         {}},
        {"a pair, spaces around its password",
         [&] { pair("Beta2", "www.pair.example"); },
         " Beta2",
         Outcome::Wrong,
         {},
         {}},
        {"a vault and a pair of the same password: merged",
         [&] {
             // Both hold Alpha1, so the two lists merge, and the pair's files are kept as an .ene
             // backup.
             writeFile("kxplst.vault", vaultA);
             pair("Alpha1", "www.pair.example");
         },
         "Alpha1",
         Outcome::Opened,
         {"www.vault.example", "www.pair.example"},
         "^kxplst-backup-.*\\.ene$"},
        {"a vault and a pair of another password, the pair's",
         [&] {
             // The entry Beta2 opens the pair and not the vault, so the vault goes aside as a
             // .vault backup and only the pair's site loads.
             writeFile("kxplst.vault", vaultA);
             pair("Beta2", "www.pair.example");
         },
         "Beta2",
         Outcome::Opened,
         {"www.pair.example"},
         "^kxplst-backup-.*\\.vault$"},
        {"a damaged vault alone",
         [&] { writeFile("kxplst.vault", vaultA.left(80)); },
         "Alpha1",
         Outcome::NoListToOpen,
         {},
         {}},
        {"a damaged vault and this program's copy of the list",
         [&] {
             // A vault cut to 80 bytes stands at the list's place beside a copy this program
             // named; the unlock offers the copy as CopyOpens and holds no key.
             writeFile("kxplst.vault", vaultA.left(80));
             writeFile("kxplst-conflict-20261201-101010.vault", vaultA);
         },
         "Alpha1",
         Outcome::CopyOpens,
         {},
         {}},
        {"a newer release's vault and this program's copy: never moved",
         [&] {
             // The case name takes this one-byte change for a newer release's vault. With it
             // there, the intact copy beside it is not offered, and nothing opens.
             QByteArray newer = vaultA;
             newer[14] = 3;
             writeFile("kxplst.vault", newer);
             writeFile("kxplst-conflict-20261201-101010.vault", vaultA);
         },
         "Alpha1",
         Outcome::NoListToOpen,
         {},
         {}},
    };
    // Each case builds its folder from nothing, then calls restartFolder before the session is
    // built.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        c.folderHolds();
        restartFolder();
        ListSession session(folder(), {}, env);
        // Taken before the unlock, so a refused unlock can be shown to have left every file as it
        // was.
        const auto before = snapshot();
        const ListSession::Unlock unlocked = session.unlock(c.entry);
        // The fault converts to true when the unlock met no storage error; otherwise its error
        // text is printed. Whether the entry opened anything is judged by outcome, not by fault.
        ASSERT_TRUE(unlocked.fault) << qPrintable(unlocked.fault.error);
        EXPECT_EQ(unlocked.outcome, c.outcome);
        // A key is held only for Opened. Wrong, NoListToOpen and CopyOpens leave none.
        EXPECT_EQ(session.hasKey(), c.outcome == Outcome::Opened);
        if (c.outcome != Outcome::Opened) {
            EXPECT_EQ(snapshot(), before) << "nothing changes";
            // Only CopyOpens carries the copy to offer.
            EXPECT_EQ(unlocked.copy.has_value(), c.outcome == Outcome::CopyOpens);
            continue;
        }
        EXPECT_EQ(sitesAfterLoad(session), c.sites);
        // When nothing is expected to be kept aside, only the loaded sites are checked. Otherwise
        // exactly one file matches the pattern, and the unlock reports it in its notes.
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(files().filter(QRegularExpression(c.kept)).size(), 1) << qPrintable(files().join(' '));
            EXPECT_FALSE(unlocked.notes.isEmpty());
        }
    }
}

} // namespace
