#pragma once

#include "core/filesystem/storageresult.h"
#include "core/listings/listmerge.h"

#include <QString>

// What the open list takes in from other versions of itself: the words the
// session and its windows share about a merge.
namespace Merging {

// Whether someone is there to be asked: a save at logout, shutdown or an
// idle lock has nobody.
enum class Attendance { Attended, Unattended };

// What on disk the key in memory does not open, so that only another
// password can: another version of the list, a password file that holds
// another password (the list beside it unchanged), or a vault that appeared
// beside a list file (strong protection turned on elsewhere).
enum class OtherKind { None, List, PasswordFile, Vault };

struct Report {
    ListMerge::Counts counts; // what the other version brought
    QString keptAs; // the copy the other version was kept as
    QString oursKeptAs; // the conflict copy this list was written as
    QString note; // for the user (empty: there was nothing to merge)
    // The other version could not be kept aside: nothing may be written
    // over it.
    StorageResult fault;
    // A file merged by name: it could not be read (too large to open, or a
    // fault); it is left as found.
    StorageResult read;
    // A file merged by name: what shows it damaged, so that no password
    // opens it.
    QString damage;

    // note, then more, a blank line between.
    void addNote(const QString& more)
    {
        if (!more.isEmpty())
            note = note.isEmpty() ? more : note + QStringLiteral("\r\r") + more;
    }
};

} // namespace Merging
