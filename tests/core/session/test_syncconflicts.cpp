/*
 * Checks how SyncConflicts tells conflict copies of the list apart from other files. Such copies
 * come from a sync tool or from this program. The list itself, its backups, pending files,
 * temporary files and password-file copies are not counted. Further tests check that find gathers
 * copies from the program's folder and from the folder a linked list leads to, returned in sorted
 * path order. They also check that companionPassword reads the password from the password file
 * named to match a copy.
 */
#include "core/session/syncconflicts.h"
#include "support/tempappdir.h"

#include <QDir>
#include <QFile>

namespace {

// Matching ignores case, and a trailing .tmp rules a name out.
TEST(SyncConflicts, TellsConflictCopiesFromTheProgramsOwnFiles)
{
    const struct {
        const char* name;
        bool conflict;
    } cases[] = {
        {"kxplst.sync-conflict-20261210-101500-ABCDEFG.vault", true},
        {"kxplst.sync-conflict-20261210-101500-ABCDEFG.ene", true},
        {"kxplst (conflicted copy 2026-12-10 101500).vault", true},
        {"kxplst (Anna's conflicted copy 2026-12-10).ene", true},
        {"KXPLST (Conflicted Copy).VAULT", true},
        {"kxplst-conflict-20261210-101500.vault", true},
        {"kxplst.vault", false},
        {"kxplst.ene", false},
        {"kxplst.end", false},
        {"kxplst-backup-20261210-101500.vault", false},
        {"kxplst-backup-20261210-101500.ene", false},
        {"kxplst-pending.ene", false},
        {"kxpwfl.sync-conflict-20261210-101500-ABCDEFG.ene", false},
        {"kxplst.sync-conflict-20261210-101500-ABCDEFG.vault.tmp", false},
        {"notes.vault", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncConflicts::isConflictCopy(QString::fromUtf8(c.name)), c.conflict) << c.name;
}

class SyncConflictsFolder : public TempAppDirTest { };

TEST_F(SyncConflictsFolder, FindsThemSortedAndReadsAPasswordFileThatGoesWithOne)
{
    // Only two of these four are copies. In the expected order the space in "kxplst (" sorts
    // before the dot in "kxplst.", since 0x20 is below 0x2E.
    for (const char* name : {"kxplst.vault", "kxplst (conflicted copy).ene", "kxplst.sync-conflict-1-A.vault",
                             "kxplst-backup-20261210-101500.vault"})
        writeFile(name, "x");
    const QStringList found = SyncConflicts::find(folder());
    EXPECT_EQ(found, (QStringList {path("kxplst (conflicted copy).ene"), path("kxplst.sync-conflict-1-A.vault")}));

    // No matching password file exists yet, so there is no password.
    EXPECT_EQ(SyncConflicts::companionPassword(folder(), path("kxplst (conflicted copy).ene")), std::nullopt);
    // The password is padded to 25 with spaces and comes back trimmed.
    writeCiphered("kxpwfl (conflicted copy).ene", QByteArray("Other2").leftJustified(25, ' '), "sx8peu3");
    EXPECT_EQ(SyncConflicts::companionPassword(folder(), path("kxplst (conflicted copy).ene")), QString("Other2"));
}

// A vault linked into a synced folder: the sync tool's copies arrive there,
// and are found with those in the program's folder.
TEST_F(SyncConflictsFolder, FindsThemWhereverTheListsLinksLead)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("synced"));
    writeFile("synced/kxplst.vault", "x");
    // This makes the list's name a link into the synced folder.
    ASSERT_TRUE(QFile::link(path("synced/kxplst.vault"), path("kxplst.vault")));
    writeFile("synced/kxplst.sync-conflict-2-B.vault", "x");
    writeFile("kxplst.sync-conflict-1-A.vault", "x");
    // notes.vault is no copy of the list and is never found.
    writeFile("synced/notes.vault", "x");
    // As a start finds it: the link resolved.
    const DataFolder linked(dir.path());
    // The folders are the program's folder first, then the link's target folder, both cleaned.
    EXPECT_EQ(linked.listFolders(), (QStringList {QDir::cleanPath(dir.path()), QDir::cleanPath(path("synced"))}));
    // Copies from both folders come back together, in sorted path order.
    EXPECT_EQ(SyncConflicts::find(linked),
              (QStringList {path("kxplst.sync-conflict-1-A.vault"), path("synced/kxplst.sync-conflict-2-B.vault")}));
}

} // namespace
