// The open list among the other versions of itself a synced folder brings:
// telling another version on disk, and taking it in (merged, adopted under
// its own password, or kept aside): never written over unmerged.
#include "core/session/versionmerge.h"

#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/formats/datafiles.h"
#include "core/session/listdocument.h"
#include "core/session/listkey.h"
#include "core/session/liststore.h"
#include "core/session/owncopies.h"
#include "core/session/slowwork.h"
#include "core/session/syncconflicts.h"

#include <QFileInfo>

bool VersionMerge::listChangedOnDisk() const
{
    if (!watchesTheListFile())
        return false;
    // Strong protection turned on elsewhere, or the password changed there.
    if (vaultAppeared())
        return !appearedVaultTold();
    if (passwordFileChanged())
        return true;
    FileIdentity now;
    return FileIdentity::read(m_store.path(), ReadBounds::kList, &now) && !now.sameVersion(m_seen);
}

VersionMerge::OtherKind VersionMerge::otherVersionOnDisk()
{
    if (!watchesTheListFile())
        return OtherKind::None;
    if (vaultAppeared()) {
        FileIdentity vault;
        QByteArray file;
        if (appearedVaultTold() || !FileIdentity::read(m_folder.vaultPath, ReadBounds::kList, &vault, &file))
            return OtherKind::None;
        return appearedVaultWithKey(vault, file).refusal == OtherVersion::Refusal::OtherKey ? OtherKind::Vault
                                                                                            : OtherKind::None;
    }
    FileIdentity now;
    QByteArray file;
    if (!FileIdentity::read(m_store.path(), ReadBounds::kList, &now, &file))
        return OtherKind::None;
    if (m_key.isStrong()) {
        if (!now.present || now.sameVersion(m_seen))
            return OtherKind::None;
        return OtherVersion::openVault(file, m_key.vault()).refusal == OtherVersion::Refusal::OtherKey
                   ? OtherKind::List
                   : OtherKind::None;
    }
    if (now.sameVersion(m_seen) && !passwordFileChanged())
        return OtherKind::None;
    if (!readOnceThePairIsQuiet(&now, &file))
        return OtherKind::None;
    // No password file at all is no other password: the save puts it back.
    QString stored;
    const bool another = DataFiles::readStoredPassword(m_folder, &stored) && !stored.isEmpty()
                         && !passwordMatches(stored, m_key.password());
    wipeText(stored);
    if (!another)
        return OtherKind::None;
    return now.present && !now.sameVersion(m_seen) ? OtherKind::List : OtherKind::PasswordFile;
}

bool VersionMerge::adoptOtherVersion(const QString& typed, Merged* merged)
{
    if (!m_key.has())
        return false;
    if (vaultAppeared())
        return adoptAppearedVault(typed, merged);
    FileIdentity now;
    QByteArray file;
    if (!FileIdentity::read(m_store.path(), ReadBounds::kList, &now, &file))
        return false;
    OtherVersion::Opened theirs;
    if (m_key.isStrong()) {
        if (!now.present)
            return false;
        m_slow.run([&] { theirs = OtherVersion::openVault(file, typed); });
    } else {
        // The password file, read once the pair is quiet, says which
        // password is in force: the list file's cipher cannot tell.
        if (!readOnceThePairIsQuiet(&now, &file) || !DataFiles::storedPasswordIs(m_folder, typed))
            return false;
        // The version read at unlock may be under typed (see
        // mergeListFileFromDisk): then it is taken in under it.
        const bool readUnderTyped =
            now.present && now.sameVersion(m_seen) && OtherVersion::listFileFitsBetter(file, typed, m_key.password());
        if (!now.present || (now.sameVersion(m_seen) && !readUnderTyped)) {
            // Only the password changed here yet: the list goes on under it,
            // and the next save writes it so.
            m_key.set(SecretText(typed));
            m_rewritePair = false;
            FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &m_passwordSeen);
            *merged = {};
            return true;
        }
        theirs = OtherVersion::openListFile(file, typed);
        if (!theirs.ok || (!readUnderTyped && !keepsAListingOf(m_base, theirs.listings))) {
            // The password is proven by its file; the list beside it is
            // not whole, or is an earlier one still under the password it
            // replaced, and goes aside at the merge.
            m_key.set(SecretText(typed));
            m_rewritePair = false;
            *merged = mergeFromDisk();
            return true;
        }
    }
    if (!theirs.ok)
        return false;
    std::optional<Vault::Session> key = std::move(theirs.key);
    *merged = takeIn(std::move(theirs), nameOf(m_store.path()));
    if (key)
        m_key.set(std::move(*key));
    else
        m_key.set(SecretText(typed));
    m_seen = now;
    // The pair on disk is whole under the password now in memory.
    m_rewritePair = false;
    if (!m_key.isStrong())
        FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &m_passwordSeen);
    return true;
}

bool VersionMerge::adoptAppearedVault(const QString& typed, Merged* merged)
{
    FileIdentity vault;
    QByteArray file;
    if (!FileIdentity::read(m_folder.vaultPath, ReadBounds::kList, &vault, &file))
        return false;
    OtherVersion::Opened theirs;
    m_slow.run([&] { theirs = OtherVersion::openVault(file, typed); });
    if (!theirs.ok)
        return false;
    *merged = switchToVault(std::move(theirs), vault);
    return true;
}

VersionMerge::Merged VersionMerge::takeInOtherVersion(Attendance attendance)
{
    // Nearly always: the file read once, and nothing to take in.
    if (diskHoldsSeenVersion())
        return {};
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
    merged.counts.stayRemoved += adopted.counts.stayRemoved;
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
