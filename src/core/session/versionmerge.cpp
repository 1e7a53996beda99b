// The open list's side of several machines sharing one list through a
// synced folder: telling another version on disk, and taking it in.
#include "core/session/versionmerge.h"

#include "core/formats/datafiles.h"
#include "core/filesystem/readbounds.h"
#include "core/masterpassword/strongprotection.h"
#include "core/session/listdocument.h"
#include "core/session/listkey.h"
#include "core/session/liststore.h"
#include "core/session/slowwork.h"
#include "core/startup/startup.h"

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
