#pragma once

#include "core/filesystem/datafolder.h"

#include <QStringList>

#include <optional>

// Copies of the list that sync tools make when two machines changed it at
// once ("kxplst.sync-conflict-....vault", "kxplst (conflicted copy ...).ene"
// and the like), and those this program kept aside when it could not merge
// ("kxplst-conflict-....vault"). Not the program's own backups or pending
// copies, and not the list itself.
namespace SyncConflicts {

// Their paths in every folder that holds the list (the program's, and
// those its links lead to), sorted by name.
QStringList find(const DataFolder& folder);

// Whether a file name is one of them.
bool isConflictCopy(const QString& fileName);

// The password file that was copied with the list file at listPath: the
// same name with "kxpwfl" for "kxplst", or, as sync tools stamp each file
// with its own time, the one whose name differs from that only in its
// digits and whose time is closest to the list's, within two minutes (and
// that is not named for another list).
// Empty when there is none.
QString companionOf(const QString& listPath);
// That companion, or for a sync tool's copy of the list alone (both
// machines changed only the list) "kxpwfl.ene" beside it when it has not
// changed since the copy's moment. Empty when nothing tells the copy's
// password.
QString passwordFileOf(const QString& listPath);

// The master password in the companion of the list file at listPath, if
// there is one.
std::optional<QString> companionPassword(const DataFolder& folder, const QString& listPath);
// The master password in the password file of the list file at listPath,
// if one tells.
std::optional<QString> passwordOf(const DataFolder& folder, const QString& listPath);

// Where a version of the list that cannot be opened for what it is (not
// for its password) is kept aside: "kxplst-damaged-<stamp>.vault" (or
// ".ene"), a name never offered for merging, stamped when.
QString damagedPath(const QString& listPath, const QDateTime& when);

} // namespace SyncConflicts
