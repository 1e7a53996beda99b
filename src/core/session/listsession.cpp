/*
 * Coordinates the open list. Most calls first run settleWrite(), then work through ListStore and
 * VersionMerge, which are built over the session's own env, folder, key and document. Slow work
 * runs through m_slow in lambdas that fill local results; where a lambda needs listings it
 * captures copies. The key is set only from those results, once they show the disk holds the new
 * state. forget() wipes the key, any list read at unlock, and the document.
 */
#include "core/session/listsession.h"

#include "core/formats/datafiles.h"
#include "core/masterpassword/passwordchange.h"
#include "core/session/liststore.h"
#include "core/session/versionmerge.h"
#include "core/text/textutil.h"

#include <utility>

// The members passed here (m_env, m_folder, m_key, m_document, m_slow) are declared before m_store
// and m_versions, so they exist when the two parts take references to them.
ListSession::ListSession(DataFolder folder, Runner runner, Env env, SessionLock* lock)
    : m_folder(std::move(folder))
    , m_env(std::move(env))
    , m_lock(lock)
    , m_slow(std::move(runner))
    , m_store(std::make_unique<ListStore>(m_env, m_folder, m_key))
    , m_versions(std::make_unique<VersionMerge>(m_env, m_folder, m_key, m_document, m_slow, *m_store))
{
}

ListSession::~ListSession()
{
    // Settles any write and wipes the key and listings before the members go.
    forget();
}

void ListSession::setFolder(DataFolder folder)
{
    // Forgotten first, so a pending write ends, and values are wiped, under the old folder.
    forget();
    m_folder = std::move(folder);
}

bool ListSession::unlockTakesSealedPasswords() const
{
    // True when a vault, or something standing at its place, is found.
    return Startup::inspectVault(m_folder).state != Startup::VaultState::Absent;
}

OwnCopies::Made ListSession::makeCopyTheList(const OwnCopies::Copy& copy)
{
    settleWrite();
    return OwnCopies::makeItTheList(m_env, m_folder, copy);
}

StrongProtection::Unlocked ListSession::unlockVault(const QString& entry)
{
    settleWrite();
    StrongProtection::Unlocked unlocked;
    Vault::Session opened;
    // opened is filled on the runner; the key changes here, afterwards, and only when unlock
    // reports it opened.
    m_slow.run([&] { unlocked = StrongProtection::unlock(m_env, m_folder, entry, &opened); });
    if (unlocked.opened)
        m_key.set(std::move(opened));
    // Any list kept from an earlier unlock is wiped before the new one is taken; std::exchange
    // leaves the returned Unlocked without its listings.
    forgetOpenedAtUnlock();
    m_openedAtUnlock = std::exchange(unlocked.list, std::nullopt);
    return unlocked;
}

ListSession::PairUnlocked ListSession::unlockPair(const QString& entry)
{
    settleWrite();
    PairUnlocked outcome;
    QString stored;
    // A read fault is returned with opened still false.
    if (outcome.result = DataFiles::readStoredPassword(m_folder, &stored); !outcome.result)
        return outcome;
    SecretText candidate(stored);
    // The plain QString is overwritten once SecretText holds the stored password.
    wipeText(stored);
    outcome.opened = passwordMatches(candidate.view(), entry);
    if (outcome.opened)
        m_key.set(std::move(candidate));
    return outcome;
}

SetupStore::Outcome ListSession::setUp(const QString& password)
{
    settleWrite();
    SetupStore::Outcome stored = SetupStore::commit(m_env, m_folder, password);
    // The key changes only when the new password is in force on disk.
    if (stored.passwordInForce)
        m_key.set(SecretText(password));
    return stored;
}

StrongSetup::Outcome ListSession::setUpStrong(const QString& password)
{
    settleWrite();
    StrongSetup::Outcome outcome;
    Vault::Session fresh;
    m_slow.run([&] { outcome = StrongSetup::commit(m_env, m_folder, password, &fresh); });
    if (outcome.on) {
        m_key.set(std::move(fresh));
        // The sealed list replaces the document with no removals, and the vault on disk counts as
        // seen.
        m_document.replace(std::move(outcome.listings), {});
        m_versions->noteSeenOnDisk();
    }
    return outcome;
}

ListSession::Check ListSession::checkPassword(const QString& typedInBox)
{
    settleWrite();
    Check check;
    // Spaces at the ends are dropped. typed is wiped at the end, and stored is wiped even when the
    // read failed.
    QString typed = TrimSpaces(typedInBox);
    if (isStrong()) {
        m_slow.run([&] { check.matches = StrongProtection::checkPassword(vault(), typed); });
    } else {
        QString stored;
        if (check.result = DataFiles::readStoredPassword(m_folder, &stored); check.result)
            check.matches = passwordMatches(stored, typed);
        wipeText(stored);
    }
    wipeText(typed);
    return check;
}

bool ListSession::isEntry(const QString& entry)
{
    settleWrite();
    bool right = false;
    // The entry is compared as given, not trimmed.
    if (isStrong())
        m_slow.run([&] { right = StrongProtection::checkPassword(vault(), entry); });
    else
        right = passwordMatches(password(), entry);
    return right;
}

std::optional<OwnCopies::Copy> ListSession::ownCopyOpenedBy(const QString& entry)
{
    settleWrite();
    std::optional<OwnCopies::Copy> found;
    m_slow.run([&] {
        // The first copy, in find()'s order, that entry opens; the return leaves only the lambda.
        for (const OwnCopies::Copy& copy : OwnCopies::find(m_folder)) {
            if (OwnCopies::opens(m_folder, copy, entry)) {
                found = copy;
                return;
            }
        }
    });
    return found;
}

void ListSession::mergeAtNextLoad(const QString& path, const QString& password)
{
    m_mergeAtLoadPath = path;
    // Kept until the next load(), which clears both whatever that load's outcome.
    m_mergeAtLoadPassword = SecretText(password);
}

StorageResult ListSession::load(ListFile::LoadReport* report)
{
    settleWrite();
    QList<Listing> loaded;
    QList<ListingRemoval> removals;
    FileIdentity seen;
    StorageResult result;
    // The list read at unlock is used only while the key is still the vault's; otherwise it is
    // wiped and the store reads the list again.
    if (m_openedAtUnlock && m_key.isStrong()) {
        loaded = std::move(m_openedAtUnlock->listings);
        removals = std::move(m_openedAtUnlock->removals);
        seen = m_openedAtUnlock->seen;
        m_openedAtUnlock.reset();
    } else {
        forgetOpenedAtUnlock();
        result = m_store->load(&loaded, &removals, &seen, report);
    }
    if (result) {
        m_document.replace(std::move(loaded), std::move(removals));
        m_versions->noteSeen(seen);
        m_lastMerge = {};
        if (!m_mergeAtLoadPath.isEmpty()) {
            bool opened = false;
            // The password is copied out for mergeFile and overwritten right after; whether the
            // file opened is not used.
            std::optional<QString> password = m_mergeAtLoadPassword.view().toString();
            m_lastMerge = m_versions->mergeFile(m_mergeAtLoadPath, password, &opened);
            wipeText(*password);
        }
    }
    // Cleared on a failed load too, so a merge request lasts for one load only.
    m_mergeAtLoadPath.clear();
    m_mergeAtLoadPassword = SecretText();
    return result;
}

void ListSession::stampListings()
{
    m_document.stampNew(m_env.nowMs());
}

StorageResult ListSession::save(Attendance attendance)
{
    settleWrite();
    // A list let go (locked, closed) is never written: with no key it would
    // go to disk under none.
    if (!hasKey())
        return StorageResult::failure(QStringLiteral("The password list is locked: nothing was saved."));
    m_lastMerge = m_versions->takeInOtherVersion(attendance);
    // A take-in that failed stops the save with its fault.
    if (!m_lastMerge.fault)
        return m_lastMerge.fault;
    // Only a version 2 vault gets ids stamped before writing.
    if (holdsAnyText())
        stampListings();
    if (!m_lastMerge.oursKeptAs.isEmpty())
        return StorageResult::success(); // written beside the other version, which stays
    if (m_versions->pairMustBeRewritten()) {
        // The list is written again together with its password file; what is on disk counts as
        // seen only when the new password is in force.
        const PairedCommit::Outcome rewritten = m_store->writePair(listings());
        if (rewritten.newPasswordInForce)
            m_versions->noteSeenOnDisk();
        return rewritten.result;
    }
    FileIdentity written;
    const StorageResult saved = m_store->write(listings(), removals(), &written);
    // Set once the file holds what was written, also when a later step
    // (the folder's sync) failed.
    if (written.known) {
        m_versions->noteSeen(written);
        // Once the write is known, a pair moved aside is kept aside and its note joins lastMerge.
        m_lastMerge.addNote(m_versions->keepMovedPairAside());
    }
    return saved;
}

StorageResult ListSession::changeAndSave(const std::function<void()>& change,
                                         const std::function<StorageResult()>& save)
{
    settleWrite();
    // Snapshots for the rollback, taken before change() runs.
    QList<Listing> listingsBefore = listings();
    QList<ListingRemoval> removalsBefore = removals();
    VersionMerge::Checkpoint versionsBefore = m_versions->checkpoint();
    change();
    StorageResult saved = save();
    // A file replaced holds the change (only its folder's sync failed).
    if (saved || saved.inPlace || !hasKey())
        return saved;
    // Reached only when the save failed, nothing was replaced in place and a key is still held:
    // the document and version state return to the snapshots.
    m_document.replace(std::move(listingsBefore), std::move(removalsBefore));
    m_versions->restore(std::move(versionsBefore));
    return saved;
}

ListBackups::Kept ListSession::keepAsBackup(const QList<Listing>& listings, const QDateTime& when) const
{
    return m_store->keepAsBackup(listings, when);
}

StorageResult ListSession::mergeBeforeNewKey(QStringList* ownCopies)
{
    // A failed merge returns its fault before any own copies are merged.
    m_lastMerge = m_versions->mergeFromDisk();
    if (!m_lastMerge.fault)
        return m_lastMerge.fault;
    *ownCopies = m_versions->mergeOwnCopies(&m_lastMerge);
    return StorageResult::success();
}

PairedCommit::Outcome ListSession::changePassword(const QString& newPassword)
{
    settleWrite();
    PairedCommit::Outcome changed = writeUnderNewPassword(newPassword);
    // What is on disk counts as seen once the new password is in force, even if a last step
    // failed.
    if (changed.newPasswordInForce)
        m_versions->noteSeenOnDisk();
    return changed;
}

PairedCommit::Outcome ListSession::writeUnderNewPassword(const QString& newPassword)
{
    QStringList copies;
    // A merge fault returns with newPasswordInForce false.
    if (const StorageResult merged = mergeBeforeNewKey(&copies); !merged)
        return {merged, false};
    PairedCommit::Outcome changed = writeUnderNewKey(newPassword);
    // Merged copies go aside only when the list stands under the new password.
    if (changed.newPasswordInForce)
        keepMergedCopiesAside(copies);
    return changed;
}

PairedCommit::Outcome ListSession::writeUnderNewKey(const QString& newPassword)
{
    PairedCommit::Outcome changed;
    if (isStrong()) {
        // The vault is sealed again under the new password, in one step.
        stampListings();
        Vault::Session fresh;
        // The lambda captures copies of listings and removals; fresh is filled on the runner.
        m_slow.run([&, listings = listings(), removals = removals()] {
            changed.result = StrongProtection::changePassword(m_env, m_folder, &fresh, newPassword, listings, removals);
        });
        // The new password counts as in force exactly when the worker left fresh open.
        changed.newPasswordInForce = fresh.isOpen();
        if (changed.newPasswordInForce)
            m_key.set(std::move(fresh));
        return changed;
    }
    // The pair path writes the listings under the new password; the key becomes that password once
    // it is in force.
    changed = PasswordChange::commit(m_env, m_folder, newPassword, listings());
    if (changed.newPasswordInForce)
        m_key.set(SecretText(newPassword));
    return changed;
}

StrongProtection::TurnedOn ListSession::turnOn(const QString& newPassword)
{
    settleWrite();
    StrongProtection::TurnedOn turned;
    QStringList copies;
    // A merge fault is returned in turned with on left as it was.
    if (turned.result = mergeBeforeNewKey(&copies); !turned.result)
        return turned;
    stampListings();
    Vault::Session fresh;
    // fresh is filled on the runner; the key is set only if turned.on.
    m_slow.run([&, listings = listings()] {
        turned = StrongProtection::turnOn(m_env, m_folder, newPassword, listings, &fresh);
    });
    // From now on the key stands in for the password, which is not kept.
    if (turned.on) {
        m_key.set(std::move(fresh));
        m_versions->noteSeenOnDisk();
        keepMergedCopiesAside(copies);
    }
    return turned;
}

StorageResult ListSession::turnOff(const QString& password)
{
    settleWrite();
    QStringList copies;
    if (const StorageResult merged = mergeBeforeNewKey(&copies); !merged)
        return merged;
    StorageResult turned;
    // The lambda works on a copy of the listings. On success the key becomes password and the
    // vault's session is let go.
    m_slow.run([&, listings = listings()] { turned = StrongProtection::turnOff(m_env, m_folder, password, listings); });
    if (turned) {
        m_key.set(SecretText(password));
        m_versions->noteSeenOnDisk();
        keepMergedCopiesAside(copies);
    }
    return turned;
}

void ListSession::forgetOpenedAtUnlock()
{
    // Nothing to do when no list is pending.
    if (!m_openedAtUnlock)
        return;
    wipeListings(m_openedAtUnlock->listings);
    m_openedAtUnlock.reset();
}

void ListSession::forget()
{
    settleWrite();
    // Clearing m_finished makes finishSave() return nothing after the list is let go.
    m_finished.reset();
    m_key.forget();
    forgetOpenedAtUnlock();
    // Every copy of a value still held anywhere is overwritten with it.
    m_document.wipe();
    // The version state is reset so a later unlock starts from what it reads.
    m_versions->forget();
    m_lastMerge = {};
}

void ListSession::useKeyForTesting(const QString& password)
{
    settleWrite();
    m_key.set(SecretText(password));
}

// No settleWrite here, so a background write may still be running.
bool ListSession::listChangedOnDisk() const
{
    return m_versions->listChangedOnDisk();
}

ListSession::OtherVersionKind ListSession::otherVersionOnDisk()
{
    settleWrite();
    return m_versions->otherVersionOnDisk();
}

bool ListSession::adoptOtherVersion(const QString& password)
{
    settleWrite();
    Merged adopted;
    // lastMerge keeps its last value unless the other version is adopted.
    if (!m_versions->adoptOtherVersion(password, &adopted))
        return false;
    m_lastMerge = std::move(adopted);
    return true;
}

void ListSession::setOtherPasswordPrompt(OtherPasswordPrompt prompt)
{
    m_versions->setOtherPasswordPrompt(std::move(prompt));
}

ListSession::Merged ListSession::takeInOtherVersion(Attendance attendance)
{
    settleWrite();
    return m_versions->takeInOtherVersion(attendance);
}

ListSession::Merged ListSession::mergeFromDisk(Attendance attendance)
{
    settleWrite();
    return m_versions->mergeFromDisk(attendance);
}

// password absent means the key in memory is tried.
ListSession::Merged ListSession::mergeFile(const QString& path, const std::optional<QString>& password, bool* opened)
{
    settleWrite();
    return m_versions->mergeFile(path, password, opened);
}
