// Another version on disk merged into the open list, or, where no key in
// memory opens it, kept aside: never written over unmerged.
#include "core/session/versionmerge.h"

#include "core/formats/datafiles.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/session/listdocument.h"
#include "core/session/listkey.h"
#include "core/session/liststore.h"
#include "core/session/owncopies.h"
#include "core/session/slowwork.h"
#include "core/session/syncconflicts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

StorageResult VersionMerge::couldNotKeep(const QString& path)
{
    return StorageResult::failure(QStringLiteral("Another version of your list, \"%1\", could not be kept aside, so "
                                                 "nothing was written over it. Your list stays open with your changes.")
                                      .arg(nameOf(path)));
}

QStringList VersionMerge::keepConflictCopy(const ConflictCopy& copy)
{
    const QString dir = m_folder.list.folder() + QLatin1Char('/');
    const QString suffix = copy.sealed ? QStringLiteral(".vault") : QStringLiteral(".ene");
    // One stamp for the list and its password file.
    const QStringList names = backupPaths({dir + QStringLiteral("kxplst-conflict-"), suffix,
                                           dir + QStringLiteral("kxpwfl-conflict-"), QStringLiteral(".ene")},
                                          m_env.now());
    QStringList written;
    if (copy.list) {
        if (!SafeWrite::replaceFile(m_env, names.value(0), *copy.list).inPlace)
            return {};
        written.append(names.value(0));
    }
    if (copy.passwordFile) {
        if (!SafeWrite::replaceFile(m_env, names.value(1), *copy.passwordFile).inPlace) {
            // Half a pair would be offered for merging without the file
            // that tells its password: the version stays where it was.
            for (const QString& path : written)
                SafeWrite::removeFile(m_env, path);
            return {};
        }
        written.append(names.value(1));
        // A copy of the same list kept earlier without its password file
        // (the list came first) says nothing more than this pair.
        if (copy.list && !copy.sealed)
            dropCopiesWithoutPasswordFile(*copy.list, written);
    }
    return written;
}

void VersionMerge::dropCopiesWithoutPasswordFile(const QByteArray& list, const QStringList& kept)
{
    const QDir dir(m_folder.list.folder());
    for (const QString& name : dir.entryList({QStringLiteral("kxplst-conflict-*.ene")}, QDir::Files)) {
        const QString path = dir.filePath(name);
        if (kept.contains(path) || QFileInfo::exists(dir.filePath(QStringLiteral("kxpwfl") + name.mid(6))))
            continue;
        QByteArray bytes;
        if (SafeWrite::readFile(path, &bytes, ReadBounds::kList) && bytes == list)
            SafeWrite::removeFile(m_env, path);
    }
}

VersionMerge::Merged VersionMerge::takeInOtherVersion(Attendance attendance)
{
    Merged adopted;
    if (attendance == Attendance::Attended && m_otherPasswordPrompt) {
        // A password that opens it fills adopted.
        if (const OtherKind kind = otherVersionOnDisk(); kind != OtherKind::None)
            m_otherPasswordPrompt(
                kind, [this, &adopted](const QString& typed) { return adoptOtherVersion(typed, &adopted); });
    }
    // What is left (or all of it, when nobody gave the password).
    Merged merged = mergeFromDisk(attendance);
    if (merged.note.isEmpty())
        merged.note = adopted.note;
    else if (!adopted.note.isEmpty())
        merged.note = adopted.note + QStringLiteral("\r\r") + merged.note;
    merged.counts.added += adopted.counts.added;
    merged.counts.changed += adopted.counts.changed;
    merged.counts.removed += adopted.counts.removed;
    merged.counts.keptBoth += adopted.counts.keptBoth;
    return merged;
}

VersionMerge::Merged VersionMerge::mergeFromDisk(Attendance attendance)
{
    if (!watchesTheListFile())
        return {};
    if (vaultAppeared())
        return mergeAppearedVault();
    return m_key.isStrong() ? mergeVaultFromDisk(attendance) : mergeListFileFromDisk();
}

VersionMerge::Merged VersionMerge::mergeAppearedVault()
{
    Merged merged;
    FileIdentity vault;
    QByteArray file;
    if (!FileIdentity::read(m_folder.vaultPath, ReadBounds::kList, &vault, &file))
        return merged;
    if (const OtherVersion::Opened& opened = appearedVaultWithKey(vault, file); opened.ok && opened.key)
        return switchToVault(std::move(m_appearedVault.opened), vault);
    // Its password was not given: this list stays in the earlier format,
    // written whole with its password file, and the next start opens
    // whichever of the two the master password opens.
    m_rewritePair = m_rewritePair || !m_store.passwordFileHoldsKey();
    if (appearedVaultTold())
        return merged;
    m_appearedVault.told = true;
    merged.note = QStringLiteral("\"%1\" appeared, sealed on another computer under another master password. Your "
                                 "list was kept as it is, beside it; at the next start your master password opens "
                                 "one of the two, and the other is kept as a backup.")
                      .arg(nameOf(m_folder.vaultPath));
    return merged;
}

VersionMerge::Merged VersionMerge::mergeVaultFromDisk(Attendance attendance)
{
    Merged merged;
    const QString path = m_folder.vaultPath;
    FileIdentity now;
    QByteArray file;
    if (const StorageResult read = FileIdentity::read(path, ReadBounds::kList, &now, &file); !read)
        return read.isTooLarge() ? moveTooLargeAside(path, read) : merged;
    if (now.sameVersion(m_seen))
        return merged;
    if (!now.present) {
        // Gone: the next save puts the list back.
        m_seen = now;
        return merged;
    }
    OtherVersion::Opened theirs = OtherVersion::openVault(file, m_key.vault());
    switch (theirs.refusal) {
    case OtherVersion::Refusal::None:
        merged = takeIn(std::move(theirs), nameOf(path));
        // What is on disk now is what both sides share from here on.
        m_seen = now;
        return merged;
    case OtherVersion::Refusal::Damaged:
        return keepDamagedAside(file, now, theirs.why);
    case OtherVersion::Refusal::Newer:
        // Never written over nor moved: this list goes beside it.
        return writeOursBeside(QStringLiteral("\"%1\" was replaced by a version saved by a newer release of "
                                              "Vellamar, which this one cannot open or write over.")
                                   .arg(nameOf(path)));
    case OtherVersion::Refusal::OtherKey:
        break;
    }
    // Never written over unmerged. With nobody to ask, this list goes beside
    // the other version, which stays; otherwise the other version goes
    // beside it.
    if (attendance == Attendance::Unattended)
        return writeOursBeside(QStringLiteral("\"%1\" was replaced by another version that does not open with your "
                                              "master password.")
                                   .arg(nameOf(path)));
    const QStringList kept = keepConflictCopy({file, std::nullopt, true});
    if (kept.isEmpty()) {
        merged.fault = couldNotKeep(path);
        return merged;
    }
    merged.keptAs = kept.value(0);
    merged.note = QStringLiteral("\"%1\" was replaced by another version, which does not open with your master "
                                 "password (it may have been changed on another computer). That version was "
                                 "kept as \"%2\"; your list stays as it is.")
                      .arg(nameOf(path), nameOf(merged.keptAs));
    m_seen = now;
    return merged;
}

VersionMerge::Merged VersionMerge::keepDamagedAside(QByteArrayView file, const FileIdentity& now, const QString& why)
{
    Merged merged;
    const QString path = m_store.path();
    // A damaged version is no other machine's list: it is kept as found,
    // and the list is written in its place.
    const QString aside = SyncConflicts::damagedPath(path, m_env.now());
    if (!SafeWrite::replaceFile(m_env, aside, file).inPlace) {
        merged.fault = couldNotKeep(path);
        return merged;
    }
    merged.keptAs = aside;
    merged.note = QStringLiteral("\"%1\" was replaced by a damaged version (%2). It was kept as \"%3\", and your list "
                                 "was saved in its place.")
                      .arg(nameOf(path), why, nameOf(aside));
    m_seen = now;
    return merged;
}

VersionMerge::Merged VersionMerge::moveTooLargeAside(const QString& path, const StorageResult& read)
{
    Merged merged;
    // Never read, never written over: moved as it is, and the list is
    // written in its place.
    const QString aside = SyncConflicts::damagedPath(path, m_env.now());
    if (!SafeWrite::renameNoOverwrite(m_env, path, aside).inPlace) {
        merged.fault = couldNotKeep(path);
        return merged;
    }
    merged.keptAs = aside;
    merged.note =
        QStringLiteral("\"%1\" was replaced by a file that %2. It was kept as \"%3\", and your list was "
                       "saved in its place.")
            .arg(nameOf(path),
                 read.reason.isEmpty() ? QStringLiteral("cannot be read") : QStringLiteral("is ") + read.reason,
                 nameOf(aside));
    FileIdentity::read(path, ReadBounds::kList, &m_seen);
    return merged;
}

VersionMerge::Merged VersionMerge::writeOursBeside(const QString& what)
{
    Merged merged;
    QByteArray ours;
    if (const StorageResult sealed = m_store.seal(m_document.listings(), m_document.removals(), &ours); !sealed) {
        merged.fault = sealed;
        return merged;
    }
    const QStringList copy = keepConflictCopy({ours, std::nullopt, true});
    if (copy.isEmpty()) {
        merged.fault = StorageResult::failure(
            QStringLiteral("%1 Your list could not be saved beside it; it stays open with your changes.").arg(what));
        return merged;
    }
    merged.oursKeptAs = copy.value(0);
    merged.note = QStringLiteral("%1 Your list was saved beside it as \"%2\".").arg(what, nameOf(merged.oursKeptAs));
    return merged;
}

VersionMerge::Merged VersionMerge::mergeListFileFromDisk()
{
    Merged merged;
    const QString path = m_folder.list.path;
    FileIdentity now;
    QByteArray file;
    if (const StorageResult read = FileIdentity::read(path, ReadBounds::kList, &now, &file); !read)
        return read.isTooLarge() ? moveTooLargeAside(path, read) : merged;
    if (now.sameVersion(m_seen) && !passwordFileChanged())
        return merged;
    // The list file and its password file arrive one after the other.
    if (!readOnceThePairIsQuiet(&now, &file))
        return merged;
    const bool listChanged = now.present && !now.sameVersion(m_seen);
    QString stored;
    const bool storedRead = bool(DataFiles::readStoredPassword(m_folder, &stored));
    const bool noPasswordFile = !storedRead || stored.isEmpty();
    const bool sameKey = !noPasswordFile && passwordMatches(stored, m_key.password());
    // The list read at unlock may have been the other machine's, come
    // before the password file it was written under: then it goes aside
    // with that file, never written over as if it were this one's.
    const bool listUnderStored = !sameKey && !noPasswordFile && !listChanged && now.present
                                 && OtherVersion::listFileFitsBetter(file, stored, m_key.password());
    wipeText(stored);
    // From here on the password file as it is now has been dealt with,
    // unless what it belongs with could not be kept: the next try must
    // see it as changed again, or the pair would be written over it.
    const FileIdentity passwordSeenBefore = m_passwordSeen;
    FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &m_passwordSeen);
    const auto notKept = [&](const QString& what) {
        m_passwordSeen = passwordSeenBefore;
        Merged failed;
        failed.fault = couldNotKeep(what);
        return failed;
    };
    if (sameKey) {
        if (!listChanged) {
            m_seen = now;
            return merged;
        }
        OtherVersion::Opened theirs = OtherVersion::openListFile(file, m_key.password());
        if (theirs.ok && keepsAListingOf(m_base, theirs.listings)) {
            merged = takeIn(std::move(theirs), nameOf(path));
            m_seen = now;
            return merged;
        }
        if (theirs.refusal == OtherVersion::Refusal::Damaged)
            return keepDamagedAside(file, now, theirs.why);
    }
    if (!listChanged && !listUnderStored) {
        // Only the password file changed: the list on disk is the version
        // this one grew from. The password file goes aside, should its
        // password be wanted; the pair is written again under this one.
        m_seen = now;
        m_rewritePair = true;
        if (noPasswordFile)
            return merged;
        QByteArray theirPasswordFile;
        const QStringList kept = SafeWrite::readFile(m_folder.password.path, &theirPasswordFile, ReadBounds::kSmallFile)
                                     ? keepConflictCopy({std::nullopt, theirPasswordFile, false})
                                     : QStringList();
        if (kept.isEmpty())
            return notKept(m_folder.password.path);
        merged.keptAs = kept.value(0);
        merged.note = QStringLiteral("\"%1\" holds another master password (it may have been changed on another "
                                     "computer). It was kept as \"%2\", and your list is saved under your master "
                                     "password.")
                          .arg(nameOf(m_folder.password.path), nameOf(merged.keptAs));
        return merged;
    }
    // Another password's version, or one whose password nothing here
    // tells: kept whole, with its password file when that is another one,
    // and this list written whole under the password in memory.
    const bool withPasswordFile = !sameKey && !noPasswordFile;
    QByteArray theirPasswordFile;
    if (withPasswordFile && !SafeWrite::readFile(m_folder.password.path, &theirPasswordFile, ReadBounds::kSmallFile))
        return notKept(path);
    const QStringList kept =
        keepConflictCopy({file, withPasswordFile ? std::optional<QByteArray>(theirPasswordFile) : std::nullopt, false});
    if (kept.isEmpty())
        return notKept(path);
    merged.keptAs = kept.value(0);
    m_rewritePair = m_rewritePair || !sameKey;
    merged.note = QStringLiteral("\"%1\" was replaced by another version, which does not open with your master "
                                 "password (it may have been changed on another computer). That version was "
                                 "kept as \"%2\"; your list stays as it is.")
                      .arg(nameOf(path), nameOf(merged.keptAs));
    m_seen = now;
    return merged;
}

VersionMerge::Merged VersionMerge::mergeFile(const QString& path, const std::optional<QString>& password, bool* opened)
{
    *opened = false;
    if (!m_key.has())
        return {};
    Merged unread;
    QByteArray file;
    if (unread.read = SafeWrite::readFile(path, &file, ReadBounds::kList); !unread.read)
        return unread;
    OtherVersion::Opened theirs;
    const bool sealed = path.endsWith(QStringLiteral(".vault"), Qt::CaseInsensitive);
    if (!password) {
        // The key in memory opens a copy of this list kept under it: a
        // sealed one tells by itself, a list file only by the password file
        // it belongs with.
        if (sealed && m_key.isStrong()) {
            theirs = OtherVersion::openVault(file, m_key.vault());
        } else if (!sealed && !m_key.isStrong()) {
            const std::optional<QString> belongsWith = SyncConflicts::passwordOf(m_folder, path);
            if (belongsWith && passwordMatches(*belongsWith, m_key.password()))
                theirs = OtherVersion::openListFile(file, m_key.password());
            // Without a companion only the time tells that the password
            // file in use is the copy's, and its own may not have come yet:
            // one that keeps none of this list's listings is asked about.
            if (theirs.ok && SyncConflicts::companionOf(path).isEmpty()
                && !keepsAListingOf(m_document.listings(), theirs.listings)
                && !keepsAListingOf(m_base, theirs.listings))
                theirs = {};
        }
    } else if (sealed) {
        m_slow.run([&] { theirs = OtherVersion::openVault(file, *password); });
    } else {
        // A password file beside it has the last word.
        const std::optional<QString> companion = SyncConflicts::companionPassword(m_folder, path);
        if (!companion || passwordMatches(*companion, *password))
            theirs = OtherVersion::openListFile(file, *password);
    }
    if (!theirs.ok) {
        if (theirs.outOfMemory)
            unread.read = StorageResult::noMemoryFor(path, file.size());
        if (theirs.refusal == OtherVersion::Refusal::Damaged)
            unread.damage = theirs.why;
        return unread;
    }
    *opened = true;
    // The base stays the version on disk: a copy is merged, not adopted.
    QList<Listing> base = m_base;
    Merged merged = takeIn(std::move(theirs), nameOf(path));
    m_base = std::move(base);
    return merged;
}

QStringList VersionMerge::mergeOwnCopies(Merged* into)
{
    QStringList merged;
    for (const OwnCopies::Copy& copy : OwnCopies::find(m_folder)) {
        // Only copies of the format in force open with its key.
        if (copy.sealed != m_key.isStrong())
            continue;
        bool opened = false;
        const Merged one = mergeFile(copy.path, std::nullopt, &opened);
        if (!opened)
            continue;
        merged.append(copy.path);
        into->addNote(one.note);
    }
    return merged;
}
