// The steps the merge of another version is made of: what this list knows
// of the version on disk, an opened version taken in, and a version kept
// aside as a conflict copy or as damage.
#include "core/session/versionmerge.h"

#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/masterpassword/strongprotection.h"
#include "core/session/listdocument.h"
#include "core/session/listkey.h"
#include "core/session/liststore.h"
#include "core/session/slowwork.h"
#include "core/session/syncconflicts.h"
#include "core/startup/startup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <utility>

VersionMerge::VersionMerge(const Env& env, const DataFolder& folder, ListKey& key, ListDocument& document,
                           SlowWork& slow, const ListStore& store)
    : m_env(env)
    , m_folder(folder)
    , m_key(key)
    , m_document(document)
    , m_slow(slow)
    , m_store(store)
{
}

QString VersionMerge::nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The list file's cipher cannot tell a wrong password: under one a
// character off, every listing deciphers to printable text, each a little
// changed, and a password file may arrive well after its list. A version
// another machine wrote under the password in force keeps listings of the
// version both last shared; one that keeps none of them is taken to be
// under another password and kept aside whole, never merged as garbage.
bool VersionMerge::keepsAListingOf(const QList<Listing>& base, const QList<Listing>& theirs)
{
    if (base.isEmpty() || theirs.isEmpty())
        return true;
    return ListMerge::mergeByContent(base, theirs).counts.added < theirs.size();
}

void VersionMerge::noteSeen(const FileIdentity& identity)
{
    m_seen = identity;
    m_base = m_document.listings();
    m_passwordSeen = {};
    if (!m_key.isStrong())
        FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &m_passwordSeen);
}

void VersionMerge::noteSeenOnDisk()
{
    // Whatever wrote the list here wrote the pair whole.
    m_rewritePair = false;
    FileIdentity now;
    if (!m_store.listIsPending()) // a change still to finish: no claim on the list file
        FileIdentity::read(m_store.path(), ReadBounds::kList, &now);
    noteSeen(now);
}

bool VersionMerge::pairMustBeRewritten()
{
    if (!m_key.isStrong() && !m_rewritePair && !m_store.passwordFileHoldsKey())
        m_rewritePair = true;
    return m_rewritePair;
}

QString VersionMerge::keepMovedPairAside()
{
    if (!std::exchange(m_keepPairAsideAtSave, false))
        return {};
    return StrongProtection::keepPairAside(m_env, m_folder).note;
}

void VersionMerge::restore(Checkpoint checkpoint)
{
    m_base = std::move(checkpoint.base);
    // A version on disk merged in by the save is seen again, and merged
    // again by the next one.
    m_seen = checkpoint.seen;
    m_passwordSeen = checkpoint.passwordSeen;
    m_rewritePair = checkpoint.rewritePair;
}

void VersionMerge::forget()
{
    m_base.clear();
    m_seen = {};
    m_passwordSeen = {};
    m_quietList = {};
    m_quietPassword = {};
    m_appearedVault = {};
    m_keepPairAsideAtSave = false;
    m_rewritePair = false;
}

bool VersionMerge::readOnceThePairIsQuiet(FileIdentity* list, QByteArray* bytes)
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
        m_slow.run([quiet] { QThread::msleep(static_cast<unsigned long>(quiet.count())); });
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

bool VersionMerge::watchesTheListFile() const
{
    // A change of password still to finish is no other machine's version.
    return m_seen.known && m_key.has() && !m_store.listIsPending();
}

bool VersionMerge::diskHoldsSeenVersion() const
{
    if (!watchesTheListFile())
        return true;
    if (vaultAppeared() || passwordFileChanged())
        return false;
    // A file that cannot be read is left to the merge, which says why.
    FileIdentity now;
    return FileIdentity::read(m_store.path(), ReadBounds::kList, &now) && now.sameVersion(m_seen);
}

bool VersionMerge::vaultAppeared() const
{
    return !m_key.isStrong() && Startup::inspectVault(m_folder).state == Startup::VaultState::Sealed;
}

bool VersionMerge::passwordFileChanged() const
{
    FileIdentity now;
    return !m_key.isStrong() && FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &now)
           && !now.sameVersion(m_passwordSeen);
}

bool VersionMerge::appearedVaultTold() const
{
    FileIdentity now;
    return m_appearedVault.told && FileIdentity::read(m_folder.vaultPath, ReadBounds::kList, &now)
           && now.sameVersion(m_appearedVault.identity);
}

const OtherVersion::Opened& VersionMerge::appearedVaultWithKey(const FileIdentity& identity, QByteArrayView file)
{
    // One derivation for each version that appears, however often asked.
    if (!m_appearedVault.identity.sameVersion(identity)) {
        m_appearedVault = {};
        m_slow.run([&] { m_appearedVault.opened = OtherVersion::openVault(file, m_key.password().toString()); });
        m_appearedVault.identity = identity;
    }
    return m_appearedVault.opened;
}

VersionMerge::Merged VersionMerge::switchToVault(OtherVersion::Opened theirs, const FileIdentity& vault)
{
    Vault::Session key = std::move(*theirs.key);
    // Matched by content: this list's listings have no ids yet.
    Merged merged = takeIn(std::move(theirs), nameOf(m_folder.vaultPath));
    m_key.set(std::move(key));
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

VersionMerge::Merged VersionMerge::takeIn(OtherVersion::Opened theirs, const QString& fromName)
{
    Merged merged;
    const qint64 nowMs = m_env.nowMs();
    // Ids match listings only when both sides have them.
    ListMerge::Result result = m_key.holdsAnyText() && theirs.sealed
                                   ? ListMerge::mergeSealed(m_base, m_document.listings(), m_document.removals(),
                                                            theirs.listings, theirs.removals, nowMs)
                                   : ListMerge::mergeByContent(m_document.listings(), theirs.listings);
    if (!theirs.sealed)
        result.removals = m_document.removals();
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
