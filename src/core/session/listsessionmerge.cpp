// The list session's side of several machines sharing one list through a
// synced folder: telling another version on disk, and merging it in.
#include "core/session/listsession.h"

#include "core/listings/vaultlist.h"
#include "core/session/syncconflicts.h"
#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/startup/startup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

StorageResult couldNotKeep(const QString& path)
{
    return StorageResult::failure(QStringLiteral("Another version of your list, \"%1\", could not be kept aside, so "
                                                 "nothing was written over it. Your list stays open with your changes.")
                                      .arg(nameOf(path)));
}

// The list file's cipher cannot tell a wrong password: under one a
// character off, every listing deciphers to printable text, each a little
// changed, and a password file may arrive well after its list. A version
// another machine wrote under the password in force keeps listings of the
// version both last shared; one that keeps none of them is taken to be
// under another password and kept aside whole, never merged as garbage.
bool keepsAListingOf(const QList<Listing>& base, const QList<Listing>& theirs)
{
    if (base.isEmpty() || theirs.isEmpty())
        return true;
    return ListMerge::mergeByContent(base, theirs).counts.added < theirs.size();
}

} // namespace

bool ListSession::readOnceThePairIsQuiet(FileIdentity* list, QByteArray* bytes)
{
    FileIdentity passwordBefore;
    if (!FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &passwordBefore))
        return false;
    // Both were found quiet as they are now: no second wait.
    if (list->sameVersion(m_quietList) && passwordBefore.sameVersion(m_quietPassword))
        return true;
    // A sync tool may have put one of the two in place and not yet the
    // other: read them once neither has changed for a moment (a few tries).
    for (int round = 0; round < 5; ++round) {
        const FileIdentity listBefore = *list;
        const auto quiet = m_env.quietInterval();
        run([quiet] { QThread::msleep(static_cast<unsigned long>(quiet.count())); });
        FileIdentity passwordNow;
        if (!FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &passwordNow)
            || !FileIdentity::read(m_folder.list.path, ReadBounds::kList, list, bytes))
            return false;
        if (passwordNow.sameVersion(passwordBefore) && list->sameVersion(listBefore)) {
            m_quietList = *list;
            m_quietPassword = passwordNow;
            return true;
        }
        passwordBefore = passwordNow;
    }
    // Still changing: what is there now is taken, and nothing is written
    // over it unmerged all the same.
    return true;
}

bool ListSession::watchesTheListFile() const
{
    // A change of password still to finish is no other machine's version.
    return m_seen.known && hasKey() && (isStrong() || !PairedCommit::listIsPending(m_folder));
}

bool ListSession::passwordFileHoldsKey() const
{
    return !isStrong() && DataFiles::storedPasswordIs(m_folder, password());
}

bool ListSession::vaultAppeared() const
{
    return !isStrong() && Startup::inspectVault(m_folder).state == Startup::VaultState::Sealed;
}

bool ListSession::passwordFileChanged() const
{
    FileIdentity now;
    return !isStrong() && FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &now)
           && !now.sameVersion(m_passwordSeen);
}

bool ListSession::appearedVaultTold() const
{
    FileIdentity now;
    return m_appearedVault.told && FileIdentity::read(m_folder.vaultPath, ReadBounds::kList, &now)
           && now.sameVersion(m_appearedVault.identity);
}

bool ListSession::listChangedOnDisk() const
{
    if (!watchesTheListFile())
        return false;
    // Strong protection turned on elsewhere, or the password changed there.
    if (vaultAppeared())
        return !appearedVaultTold();
    if (passwordFileChanged())
        return true;
    FileIdentity now;
    return FileIdentity::read(listPath(), ReadBounds::kList, &now) && !now.sameVersion(m_seen);
}

const OtherVersion::Opened& ListSession::appearedVaultWithKey(const FileIdentity& identity, QByteArrayView file)
{
    // One derivation for each version that appears, however often asked.
    if (!m_appearedVault.identity.sameVersion(identity)) {
        m_appearedVault = {};
        run([&] { m_appearedVault.opened = OtherVersion::openVault(file, password().toString()); });
        m_appearedVault.identity = identity;
    }
    return m_appearedVault.opened;
}

ListSession::OtherVersionKind ListSession::otherVersionOnDisk()
{
    if (!watchesTheListFile())
        return OtherVersionKind::None;
    if (vaultAppeared()) {
        FileIdentity vault;
        QByteArray file;
        if (appearedVaultTold() || !FileIdentity::read(m_folder.vaultPath, ReadBounds::kList, &vault, &file))
            return OtherVersionKind::None;
        return appearedVaultWithKey(vault, file).refusal == OtherVersion::Refusal::OtherKey ? OtherVersionKind::Vault
                                                                                            : OtherVersionKind::None;
    }
    FileIdentity now;
    QByteArray file;
    if (!FileIdentity::read(listPath(), ReadBounds::kList, &now, &file))
        return OtherVersionKind::None;
    if (isStrong()) {
        if (!now.present || now.sameVersion(m_seen))
            return OtherVersionKind::None;
        return OtherVersion::openVault(file, vault()).refusal == OtherVersion::Refusal::OtherKey
                   ? OtherVersionKind::List
                   : OtherVersionKind::None;
    }
    if (now.sameVersion(m_seen) && !passwordFileChanged())
        return OtherVersionKind::None;
    if (!readOnceThePairIsQuiet(&now, &file))
        return OtherVersionKind::None;
    // No password file at all is no other password: the save puts it back.
    QString stored;
    const bool another =
        DataFiles::readStoredPassword(m_folder, &stored) && !stored.isEmpty() && !passwordMatches(stored, password());
    wipeText(stored);
    if (!another)
        return OtherVersionKind::None;
    return now.present && !now.sameVersion(m_seen) ? OtherVersionKind::List : OtherVersionKind::PasswordFile;
}

bool ListSession::adoptOtherVersion(const QString& typed)
{
    if (!hasKey())
        return false;
    if (vaultAppeared())
        return adoptAppearedVault(typed);
    FileIdentity now;
    QByteArray file;
    if (!FileIdentity::read(listPath(), ReadBounds::kList, &now, &file))
        return false;
    OtherVersion::Opened theirs;
    if (isStrong()) {
        if (!now.present)
            return false;
        run([&] { theirs = OtherVersion::openVault(file, typed); });
    } else {
        // The password file, read once the pair is quiet, says which
        // password is in force: the list file's cipher cannot tell.
        if (!readOnceThePairIsQuiet(&now, &file) || !DataFiles::storedPasswordIs(m_folder, typed))
            return false;
        // The version read at unlock may be under typed (see
        // mergeListFileFromDisk): then it is taken in under it.
        const bool readUnderTyped =
            now.present && now.sameVersion(m_seen) && OtherVersion::listFileFitsBetter(file, typed, password());
        if (!now.present || (now.sameVersion(m_seen) && !readUnderTyped)) {
            // Only the password changed here yet: the list goes on under it,
            // and the next save writes it so.
            setKey(SecretText(typed));
            m_rewritePair = false;
            FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &m_passwordSeen);
            m_lastMerge = {};
            return true;
        }
        theirs = OtherVersion::openListFile(file, typed);
        if (!theirs.ok || (!readUnderTyped && !keepsAListingOf(m_base, theirs.listings))) {
            // The password is proven by its file; the list beside it is
            // not whole, or is an earlier one still under the password it
            // replaced, and goes aside at the merge.
            setKey(SecretText(typed));
            m_rewritePair = false;
            m_lastMerge = mergeFromDisk();
            return true;
        }
    }
    if (!theirs.ok)
        return false;
    std::optional<Vault::Session> key = std::move(theirs.key);
    m_lastMerge = takeIn(std::move(theirs), nameOf(listPath()));
    if (key)
        setKey(std::move(*key));
    else
        setKey(SecretText(typed));
    m_seen = now;
    // The pair on disk is whole under the password now in memory.
    m_rewritePair = false;
    if (!isStrong())
        FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &m_passwordSeen);
    return true;
}

bool ListSession::adoptAppearedVault(const QString& typed)
{
    FileIdentity vault;
    QByteArray file;
    if (!FileIdentity::read(m_folder.vaultPath, ReadBounds::kList, &vault, &file))
        return false;
    OtherVersion::Opened theirs;
    run([&] { theirs = OtherVersion::openVault(file, typed); });
    if (!theirs.ok)
        return false;
    m_lastMerge = switchToVault(std::move(theirs), vault);
    return true;
}

ListSession::Merged ListSession::switchToVault(OtherVersion::Opened theirs, const FileIdentity& vault)
{
    Vault::Session key = std::move(*theirs.key);
    // Matched by content: this list's listings have no ids yet.
    Merged merged = takeIn(std::move(theirs), nameOf(m_folder.vaultPath));
    setKey(std::move(key));
    m_seen = vault;
    m_appearedVault = {};
    m_rewritePair = false;
    // The pair goes aside as a backup once the vault holds this list too.
    m_keepPairAsideAtSave = true;
    const QString switched = QStringLiteral("Strong protection was turned on on another computer: your list is now "
                                            "sealed in \"%1\" under the master password it was sealed with there.")
                                 .arg(nameOf(m_folder.vaultPath));
    merged.note = merged.note.isEmpty() ? switched : switched + QStringLiteral("\r\r") + merged.note;
    return merged;
}

ListSession::Merged ListSession::takeIn(OtherVersion::Opened theirs, const QString& fromName)
{
    Merged merged;
    const qint64 nowMs = m_env.nowMs();
    // Ids match listings only when both sides have them.
    ListMerge::Result result =
        holdsAnyText() && theirs.sealed
            ? ListMerge::mergeSealed(m_base, listings(), removals(), theirs.listings, theirs.removals, nowMs)
            : ListMerge::mergeByContent(listings(), theirs.listings);
    if (!theirs.sealed)
        result.removals = removals();
    m_document.replace(std::move(result.listings), std::move(result.removals));
    m_base = std::move(theirs.listings);
    merged.counts = result.counts;
    if (merged.counts.any())
        merged.note = QStringLiteral("Another version of your list was merged in from \"%1\": %2 listings came in, "
                                     "%3 changed and %4 went; %5 changed on both sides were kept twice.")
                          .arg(fromName)
                          .arg(merged.counts.added)
                          .arg(merged.counts.changed)
                          .arg(merged.counts.removed)
                          .arg(merged.counts.keptBoth);
    return merged;
}

QStringList ListSession::keepConflictCopy(const ConflictCopy& copy)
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

void ListSession::dropCopiesWithoutPasswordFile(const QByteArray& list, const QStringList& kept)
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

ListSession::Merged ListSession::takeInOtherVersion(Attendance attendance)
{
    Merged adopted;
    if (attendance == Attendance::Attended && m_otherPasswordPrompt) {
        if (const OtherVersionKind kind = otherVersionOnDisk();
            kind != OtherVersionKind::None
            && m_otherPasswordPrompt(kind, [this](const QString& typed) { return adoptOtherVersion(typed); }))
            adopted = m_lastMerge;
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

ListSession::Merged ListSession::mergeFromDisk(Attendance attendance)
{
    if (!watchesTheListFile())
        return {};
    if (vaultAppeared())
        return mergeAppearedVault();
    return isStrong() ? mergeVaultFromDisk(attendance) : mergeListFileFromDisk();
}

ListSession::Merged ListSession::mergeAppearedVault()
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
    m_rewritePair = m_rewritePair || !passwordFileHoldsKey();
    if (appearedVaultTold())
        return merged;
    m_appearedVault.told = true;
    merged.note = QStringLiteral("\"%1\" appeared, sealed on another computer under another master password. Your "
                                 "list was kept as it is, beside it; at the next start your master password opens "
                                 "one of the two, and the other is kept as a backup.")
                      .arg(nameOf(m_folder.vaultPath));
    return merged;
}

ListSession::Merged ListSession::mergeVaultFromDisk(Attendance attendance)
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
    OtherVersion::Opened theirs = OtherVersion::openVault(file, vault());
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

ListSession::Merged ListSession::keepDamagedAside(QByteArrayView file, const FileIdentity& now, const QString& why)
{
    Merged merged;
    const QString path = listPath();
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

ListSession::Merged ListSession::moveTooLargeAside(const QString& path, const StorageResult& read)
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

ListSession::Merged ListSession::writeOursBeside(const QString& what)
{
    Merged merged;
    QByteArray ours;
    if (const StorageResult sealed = VaultList::seal(m_env, listings(), vault(), &ours, removals()); !sealed) {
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

ListSession::Merged ListSession::mergeListFileFromDisk()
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
    const bool sameKey = !noPasswordFile && passwordMatches(stored, password());
    // The list read at unlock may have been the other machine's, come
    // before the password file it was written under: then it goes aside
    // with that file, never written over as if it were this one's.
    const bool listUnderStored = !sameKey && !noPasswordFile && !listChanged && now.present
                                 && OtherVersion::listFileFitsBetter(file, stored, password());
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
        OtherVersion::Opened theirs = OtherVersion::openListFile(file, password());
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

ListSession::Merged ListSession::mergeFile(const QString& path, const std::optional<QString>& password, bool* opened)
{
    *opened = false;
    if (!hasKey())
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
        if (sealed && isStrong()) {
            theirs = OtherVersion::openVault(file, vault());
        } else if (!sealed && !isStrong()) {
            const std::optional<QString> belongsWith = SyncConflicts::passwordOf(m_folder, path);
            if (belongsWith && passwordMatches(*belongsWith, this->password()))
                theirs = OtherVersion::openListFile(file, this->password());
            // Without a companion only the time tells that the password
            // file in use is the copy's, and its own may not have come yet:
            // one that keeps none of this list's listings is asked about.
            if (theirs.ok && SyncConflicts::companionOf(path).isEmpty() && !keepsAListingOf(listings(), theirs.listings)
                && !keepsAListingOf(m_base, theirs.listings))
                theirs = {};
        }
    } else if (sealed) {
        run([&] { theirs = OtherVersion::openVault(file, *password); });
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
