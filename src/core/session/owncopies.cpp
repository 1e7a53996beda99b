/*
 * Finds the conflict copies this program kept of its own list, tells whether a typed password
 * opens one, and makes a chosen one the list. find scans the list's folder and the vault's folder
 * for "kxplst-conflict-*" names. It keeps each ".vault" copy, and each ".ene" copy only when its
 * "kxpwfl" password file is beside it. makeItTheList picks the vault path or the pair path by
 * copy.sealed. Both paths keep what stands at the list's place before writing the copy there, and
 * remove the copy only once the new list is in force.
 */
#include "core/session/owncopies.h"

#include "core/session/otherversion.h"
#include "core/session/syncconflicts.h"
#include "core/formats/datafiles.h"
#include "core/filesystem/pairedcommit.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/crypto/secrettext.h"
#include "core/startup/startup.h"
#include "core/text/textutil.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace OwnCopies {
namespace {

QString shownName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Keeps the bytes at path under keptAs, as they are; the path is left.
StorageResult keepCopyOf(const Env& env, const QString& path, const QString& keptAs, qint64 maxBytes)
{
    QByteArray bytes;
    if (auto read = SafeWrite::readFile(path, &bytes, maxBytes); !read)
        return read;
    // The bytes at path stay where they are, so a failure after this leaves the list in place and,
    // at most, an extra copy of it.
    return SafeWrite::replaceFile(env, keptAs, bytes);
}

// An unreadable vault refuses before anything is written. Otherwise a vault that is there is kept
// first, then the copy's bytes are written at the vault path and the copy is removed.
Made makeVaultTheList(const Env& env, const DataFolder& folder, const Copy& copy)
{
    Made made;
    const Startup::VaultFound found = Startup::inspectVault(folder);
    QString keptAs;
    if (found.state == Startup::VaultState::Unreadable) {
        made.result = StorageResult::failure(
            QStringLiteral("\"%1\" stays as found (%2), so \"%3\" could not take its place.")
                .arg(QDir::toNativeSeparators(folder.vaultShownPath()), found.why, shownName(copy.path)));
        return made;
    }
    if (found.state != Startup::VaultState::Absent) {
        // A damaged vault goes under the damaged name, which is never offered for merging; a
        // readable one becomes a stamped backup.
        keptAs = found.state == Startup::VaultState::Damaged ? SyncConflicts::damagedPath(folder.vaultPath, env.now())
                                                             : folder.vaultBackupPath(env.now());
        // This checks inPlace, so the copy takes the vault's place only once the vault it replaces
        // is surely kept.
        if (made.result = keepCopyOf(env, folder.vaultPath, keptAs, ReadBounds::kList); !made.result.inPlace)
            return made;
    }
    QByteArray bytes;
    if (made.result = SafeWrite::readFile(copy.path, &bytes, ReadBounds::kList); !made.result)
        return made;
    if (made.result = SafeWrite::replaceFile(env, folder.vaultPath, bytes); !made.result.inPlace)
        return made;
    // What it held is the list now.
    SafeWrite::removeFile(env, copy.path);
    made.result = StorageResult::success();
    made.note = QStringLiteral("\"%1\" is your list now.").arg(shownName(copy.path));
    // keptAs stays empty when no vault was there, and then the note names no kept file.
    if (!keptAs.isEmpty())
        made.note += QStringLiteral(" The list it replaced was kept as \"%1\".").arg(shownName(keptAs));
    return made;
}

Made makePairTheList(const Env& env, const DataFolder& folder, const Copy& copy)
{
    Made made;
    // The pair in place is kept whole first, under one stamp.
    const QStringList kept = folder.pairBackupPaths(env.now());
    QStringList keptNames;
    const struct {
        QString path;
        QString keptAs;
        qint64 maxBytes;
    } current[] = {{folder.list.path, kept.value(0), ReadBounds::kList},
                   {folder.password.path, kept.value(1), ReadBounds::kSmallFile}};
    // A file missing from the place is skipped. The list goes under the first backup path and the
    // password file under the second.
    for (const auto& [path, keptAs, maxBytes] : current) {
        if (!QFileInfo(path).isFile())
            continue;
        if (made.result = keepCopyOf(env, path, keptAs, maxBytes); !made.result.inPlace)
            return made;
        keptNames.append(shownName(keptAs));
    }
    QByteArray list;
    QByteArray password;
    if (made.result = SafeWrite::readFile(copy.path, &list, ReadBounds::kList); !made.result)
        return made;
    if (made.result = SafeWrite::readFile(copy.passwordPath, &password, ReadBounds::kSmallFile); !made.result)
        return made;
    // Both files as one change, so that they always belong together.
    const PairedCommit::Outcome committed = PairedCommit::commit(env, folder, password, list);
    // When the commit does not put the new password in force, its result is returned and the copy
    // pair stays on disk, so it can be tried again.
    if (!committed.newPasswordInForce) {
        made.result = committed.result;
        return made;
    }
    SafeWrite::removeFile(env, copy.path);
    SafeWrite::removeFile(env, copy.passwordPath);
    made.result = StorageResult::success();
    made.note = QStringLiteral("\"%1\" is your list now.").arg(shownName(copy.path));
    // With both files kept, names A and B become "A" and "B" inside the note's outer quotes.
    if (!keptNames.isEmpty())
        made.note += QStringLiteral(" The list it replaced was kept as \"%1\".")
                         .arg(keptNames.join(QStringLiteral("\" and \"")));
    return made;
}

} // namespace

QList<Copy> find(const DataFolder& folder)
{
    QList<Copy> copies;
    QStringList folders {folder.list.folder()};
    // The vault's folder is added only when it differs from the list's, so a copy there is not
    // listed twice.
    if (const QString vaultFolder = QFileInfo(folder.vaultPath).absolutePath(); !folders.contains(vaultFolder))
        folders.append(vaultFolder);
    for (const QString& path : folders) {
        const QDir dir(path);
        for (const QString& name : dir.entryList({QStringLiteral("kxplst-conflict-*")}, QDir::Files)) {
            Copy copy;
            copy.path = dir.filePath(name);
            copy.sealed = name.endsWith(QLatin1String(".vault"));
            if (!copy.sealed) {
                if (!name.endsWith(QLatin1String(".ene")))
                    continue;
                // mid(6) drops the six-character prefix, so "kxplst-conflict-<stamp>.ene" pairs
                // with "kxpwfl-conflict-<stamp>.ene".
                copy.passwordPath = dir.filePath(QStringLiteral("kxpwfl") + name.mid(6));
                if (!QFileInfo(copy.passwordPath).isFile())
                    continue;
            }
            copies.append(copy);
        }
    }
    // The stamp in the name orders them; the newest is the list as it was
    // last saved here.
    std::sort(copies.begin(), copies.end(),
              [](const Copy& a, const Copy& b) { return QFileInfo(a.path).fileName() > QFileInfo(b.path).fileName(); });
    return copies;
}

bool opens(const DataFolder& folder, const Copy& copy, const QString& entry)
{
    // A list file's cipher cannot tell a wrong password, so its password file must decipher under
    // folder.passwordFileKey and hold entry before the list is tried.
    if (!copy.sealed) {
        SecretBytes plain;
        if (!DataFiles::readPlainAt(copy.passwordPath, folder.passwordFileKey, &plain, ReadBounds::kSmallFile))
            return false;
        QString stored = TrimSpaces(StripNul(DataFiles::fieldOf(plain.bytes())));
        const bool same = passwordMatches(stored, entry);
        // The stored password is wiped before the match result is acted on, so it is gone on both
        // outcomes.
        wipeText(stored);
        if (!same)
            return false;
    }
    QByteArray file;
    if (!SafeWrite::readFile(copy.path, &file, ReadBounds::kList))
        return false;
    return copy.sealed ? OtherVersion::openVault(file, entry).ok : OtherVersion::openListFile(file, entry).ok;
}

Made makeItTheList(const Env& env, const DataFolder& folder, const Copy& copy)
{
    return copy.sealed ? makeVaultTheList(env, folder, copy) : makePairTheList(env, folder, copy);
}

} // namespace OwnCopies
