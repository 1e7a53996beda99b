#pragma once

#include "core/filesystem/env.h"
#include "core/filesystem/datafolder.h"
#include "core/filesystem/storageresult.h"

#include <QList>
#include <QString>

// The conflict copies this program wrote itself when it could not write
// over another version of the list ("kxplst-conflict-<stamp>.vault", or
// ".ene" with the "kxpwfl-conflict-<stamp>.ene" that holds its password).
// When the master password no longer opens the list, it may open one of
// them: the list as this computer last saved it.
namespace OwnCopies {

struct Copy {
    QString path;
    QString passwordPath; // a list file's password file (empty for a vault)
    bool sealed = false;
};

// Those beside the list, newest first; a list file's only with its
// password file.
QList<Copy> find(const DataFolder& folder);

// Whether entry opens copy whole: a sealed copy derives a key from entry
// (about half a second), a list file's password file must hold entry.
bool opens(const DataFolder& folder, const Copy& copy, const QString& entry);

struct Made {
    StorageResult result;
    QString note; // for the user: which file became the list, and what was kept
};
// Makes copy the list. What stands at the list's place is kept first (a
// vault as a backup, or as damaged when it is; a pair as a backup pair),
// then the copy replaces it in one step and goes. Refused, with nothing
// changed, when the list's place holds what may not be moved (a vault of a
// newer release, a folder, a link leading nowhere).
Made makeItTheList(const Env& env, const DataFolder& folder, const Copy& copy);

} // namespace OwnCopies
