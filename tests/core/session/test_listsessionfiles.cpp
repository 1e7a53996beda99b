/*
 * Tests how ListSession handles the files in its folder: merging conflict copies left by a sync
 * tool, moving copies aside under backup or damaged names, failing moves under fault injection,
 * reading and removing backups, and the static rules on what a list file can hold. The fixture's
 * helpers save a described pair and match folder entries against whole-name patterns. Each case
 * clears the folder first, so no case sees another's files.
 */
#include "core/session/listsession.h"
#include "support/faultinjection.h"
#include "support/tempappdir.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

QList<Listing> copyListings(int count, const QString& tag)
{
    QList<Listing> listings;
    for (int i = 1; i <= count; ++i)
        listings.append({QStringLiteral("www.%1%2.com").arg(tag).arg(i), QStringLiteral("user%1").arg(i),
                         QStringLiteral("pw%1").arg(i)});
    return listings;
}

// Site names are trimmed, so padding kept in storage does not change comparisons.
QStringList siteNamesOf(const QList<Listing>& listings)
{
    QStringList result;
    for (const Listing& listing : listings)
        result.append(listing.site.trimmed());
    return result;
}

class ListSessionFiles : public TempAppDirTest {
protected:
    // A described pair under password holding listings, opened by session.
    void openDescribed(ListSession& session, const QString& password, const QList<Listing>& listings)
    {
        // setUp must succeed before the document is filled; replace followed by save puts the
        // listings on disk under the password.
        ASSERT_TRUE(session.setUp(password).result.ok);
        session.document().replace(listings, {});
        ASSERT_TRUE(session.save().ok);
    }
    // The pattern is anchored at both ends, so it must match a whole file name rather than a part
    // of one.
    QStringList matching(const QString& pattern) const
    {
        return files().filter(QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")));
    }
};

// The same foreign list is merged twice. With its password file copied beside it, the copy opens
// and its listings join. Without it, the read still succeeds but the copy does not open, so only
// the session's own listing remains.
TEST_F(ListSessionFiles, MergesACopyWithTheKeyOrThePasswordFileCopiedWithIt)
{
    const struct {
        const char* name;
        bool withPasswordFile;
        bool opens;
    } cases[] = {
        {"password file beside it", true, true},
        {"no password file", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        QByteArray theirList;
        QByteArray theirPassword;
        {
            ListSession elsewhere(folder());
            openDescribed(elsewhere, QStringLiteral("Theirs1"), copyListings(2, "theirs"));
            theirList = readFile("kxplst.ene");
            theirPassword = readFile("kxpwfl.ene");
        }
        clearFolder();
        ListSession session(folder(), {}, env);
        openDescribed(session, QStringLiteral("Mine1"), copyListings(1, "mine"));
        writeFile("kxplst (conflicted copy).ene", theirList);
        if (c.withPasswordFile)
            writeFile("kxpwfl (conflicted copy).ene", theirPassword);
        // Only the list file's copy counts as a conflict copy, even when a password-file copy lies
        // beside it.
        ASSERT_EQ(session.conflictCopies(), QStringList {path("kxplst (conflicted copy).ene")});
        EXPECT_EQ(ListSession::inspectCopy(path("kxplst (conflicted copy).ene")).state,
                  CopyInspection::State::Openable);

        bool opened = false;
        const ListSession::Merged merged = session.mergeCopy(path("kxplst (conflicted copy).ene"), &opened);
        EXPECT_TRUE(merged.read.ok);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(siteNamesOf(session.listings()).contains("www.theirs1.com"), c.opens);
        EXPECT_TRUE(siteNamesOf(session.listings()).contains("www.mine1.com"));
    }
}

// The stamp is eight digits, a dash, then six digits. Because "kxplst" and "kxpwfl" are both six
// characters, mid(6) leaves "-backup-" plus the stamp and extension, so a pair moved together must
// give equal tails.
TEST_F(ListSessionFiles, KeepsACopyAsideUnderTheNameItsFateGives)
{
    const struct {
        const char* name;
        const char* copy;
        bool withPasswordFile;
        bool damaged;
        QStringList after; // patterns of the names the folder holds
    } cases[] = {
        {"merged vault", "kxplst.sync-conflict-1-A.vault", false, false, {R"(kxplst-backup-\d{8}-\d{6}\.vault)"}},
        {"merged list file with its password file",
         "kxplst (conflicted copy).ene",
         true,
         false,
         {R"(kxplst-backup-\d{8}-\d{6}\.ene)", R"(kxpwfl-backup-\d{8}-\d{6}\.ene)"}},
        {"damaged vault", "kxplst.sync-conflict-1-A.vault", false, true, {R"(kxplst-damaged-\d{8}-\d{6}\.vault)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        writeFile(c.copy, "copy");
        if (c.withPasswordFile)
            writeFile("kxpwfl (conflicted copy).ene", "password");
        ListSession session(folder(), {}, env);
        QString aside;
        const StorageResult moved =
            c.damaged ? session.keepDamagedCopyAside(path(c.copy), &aside) : session.keepMergedCopyAside(path(c.copy));
        // inPlace tells whether the file moved; on failure the error text is printed.
        ASSERT_TRUE(moved.inPlace) << qPrintable(moved.error);
        // An exact count also proves that no file is left under the copy's old name.
        ASSERT_EQ(files().size(), c.after.size()) << qPrintable(files().join(", "));
        for (const QString& pattern : c.after)
            EXPECT_EQ(matching(pattern).size(), 1) << qPrintable(pattern);
        // For a damaged copy the session also reports the full path it moved the copy to.
        if (c.damaged)
            EXPECT_EQ(aside, path(matching(c.after.front()).value(0)));
        // A list file and its password file carry the same stamp.
        if (c.withPasswordFile)
            EXPECT_EQ(matching(c.after.at(0)).value(0).mid(6), matching(c.after.at(1)).value(0).mid(6));
    }
}

TEST_F(ListSessionFiles, AMergedCopyThatCannotMoveStaysWhereItIs)
{
    ListSession session(folder(), {}, env);
    StorageResult moved;
    // The setup lambda restores the copy before each run, the second lambda performs the move, and
    // the third checks the outcome of each run.
    const int steps = FaultInjection::failAtEachStep(
        env,
        [&] {
            clearFolder();
            writeFile("kxplst.sync-conflict-1-A.vault", "copy");
        },
        [&] { moved = session.keepMergedCopyAside(path("kxplst.sync-conflict-1-A.vault")); },
        [&](const FaultInjection::Attempt& run) {
            SCOPED_TRACE(run.step);
            // A run without a fault is not checked here.
            if (!run.faulted)
                return;
            // The move is one step; a fault in its sync leaves it done.
            if (moved.inPlace)
                EXPECT_FALSE(exists("kxplst.sync-conflict-1-A.vault"));
            else
                EXPECT_EQ(readFile("kxplst.sync-conflict-1-A.vault"), "copy");
            EXPECT_FALSE(moved.ok);
        });
    // At least one step must exist, or no fault was ever injected.
    EXPECT_GT(steps, 0);
}

TEST_F(ListSessionFiles, ReadsItsBackupsAndRemovesThoseLetGo)
{
    ListSession session(folder(), {}, env);
    openDescribed(session, QStringLiteral("Mine1"), copyListings(2, "now"));
    // The backup holds other listings than the open list, so reading it back shows its own
    // contents.
    const ListBackups::Kept kept = session.keepAsBackup(copyListings(3, "kept"), QDateTime::currentDateTime());
    ASSERT_TRUE(kept.result.ok) << qPrintable(kept.result.error);

    const QList<ListBackups::Backup> backups = session.backups();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups.front().path, kept.path);
    // With no password given, the read falls back on the password stored beside the backup.
    const struct {
        const char* name;
        std::optional<QString> password;
        ListBackups::Status status;
    } reads[] = {
        {"the password kept beside it", std::nullopt, ListBackups::Status::Opened},
        {"the right password", QStringLiteral("Mine1"), ListBackups::Status::Opened},
        {"a wrong password", QStringLiteral("Other1"), ListBackups::Status::WrongPassword},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        const ListBackups::Contents read = session.readBackup(backups.front(), r.password);
        EXPECT_EQ(read.status, r.status);
        // Listings are compared only when the backup opened.
        if (r.status == ListBackups::Status::Opened)
            EXPECT_EQ(siteNamesOf(read.listings), siteNamesOf(copyListings(3, "kept")));
    }

    // The list file and its password file are both named; an empty result and an empty backup list
    // follow.
    EXPECT_TRUE(session.removeBackups({kept.path, kept.passwordPath}).isEmpty());
    EXPECT_TRUE(session.backups().isEmpty());
}

// A 76-character site, a 16-character password and text outside Windows-1252 are each refused,
// while a short plain listing fits.
TEST(ListSessionRules, TellsWhatTheListFileHoldsAndStoresAlike)
{
    const struct {
        const char* name;
        Listing listing;
        bool holds;
    } fits[] = {
        {"short", {"www.a.com", "me", "pw"}, true},
        {"site of 76 characters", {QString(76, 'a'), "me", "pw"}, false},
        {"password of 16 characters", {"www.a.com", "me", QString(16, 'p')}, false},
        {"a script Windows-1252 lacks", {QStringLiteral("www.\u4e2d.com"), "me", "pw"}, false},
    };
    for (const auto& f : fits)
        EXPECT_EQ(ListSession::listFileHolds(f.listing), f.holds) << f.name;

    // Trailing spaces in a site do not make two lists differ as stored, but a different site does.
    const QList<Listing> padded {{"www.a.com   ", "me", "pw"}};
    const QList<Listing> trimmed {{"www.a.com", "me", "pw"}};
    const QList<Listing> other {{"www.b.com", "me", "pw"}};
    EXPECT_TRUE(ListSession::storedAlike(padded, trimmed));
    EXPECT_FALSE(ListSession::storedAlike(trimmed, other));
}

} // namespace
