#include "core/session/listsession.h"

#include "core/listings/vaultlist.h"
#include "core/masterpassword/passwordchange.h"
#include "core/listings/listbackups.h"
#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/text/textutil.h"

#include <QDateTime>
#include <QFileInfo>

#include <QDir>

#include <utility>

ListSession::ListSession(DataFolder folder, Runner runner, Env env, SessionLock* lock)
    : m_folder(std::move(folder))
    , m_runner(std::move(runner))
    , m_env(std::move(env))
    , m_lock(lock)
{
}

ListSession::~ListSession()
{
    forget();
}

void ListSession::setFolder(DataFolder folder)
{
    forget();
    m_folder = std::move(folder);
}

void ListSession::run(const std::function<void()>& work)
{
    // Work run from within work keeps the outer one's state.
    const bool outer = std::exchange(m_working, true);
    if (m_runner)
        m_runner(work);
    else
        work();
    m_working = outer;
}

void ListSession::setKey(std::variant<std::monostate, SecretText, Vault::Session> key)
{
    // The old key's memory is wiped as it is let go (SecretText and
    // VaultKey wipe themselves).
    m_key = std::move(key);
}

QStringView ListSession::password() const
{
    const auto* text = std::get_if<SecretText>(&m_key);
    return text ? text->view() : QStringView();
}

const Vault::Session& ListSession::vault() const
{
    static const Vault::Session none;
    const auto* session = std::get_if<Vault::Session>(&m_key);
    return session ? *session : none;
}

StrongProtection::Unlocked ListSession::unlockVault(const QString& entry)
{
    StrongProtection::Unlocked unlocked;
    Vault::Session opened;
    run([&] { unlocked = StrongProtection::unlock(m_env, m_folder, entry, &opened); });
    if (unlocked.opened)
        setKey(std::move(opened));
    return unlocked;
}

ListSession::PairUnlocked ListSession::unlockPair(const QString& entry)
{
    PairUnlocked outcome;
    QString stored;
    if (outcome.result = DataFiles::readStoredPassword(m_folder, &stored); !outcome.result)
        return outcome;
    SecretText candidate(stored);
    wipeText(stored);
    outcome.opened = passwordMatches(candidate.view(), entry);
    if (outcome.opened)
        setKey(std::move(candidate));
    return outcome;
}

SetupStore::Outcome ListSession::setUp(const QString& password)
{
    SetupStore::Outcome stored = SetupStore::commit(m_env, m_folder, password);
    if (stored.passwordInForce)
        setKey(SecretText(password));
    return stored;
}

StrongSetup::Outcome ListSession::setUpStrong(const QString& password)
{
    StrongSetup::Outcome outcome;
    Vault::Session fresh;
    run([&] { outcome = StrongSetup::commit(m_env, m_folder, password, &fresh); });
    if (outcome.on) {
        setKey(std::move(fresh));
        m_document.replace(std::move(outcome.listings), {});
        noteSeenOnDisk();
    }
    return outcome;
}

ListSession::Check ListSession::checkPassword(const QString& typedInBox)
{
    Check check;
    QString typed = TrimSpaces(typedInBox);
    if (isStrong()) {
        run([&] { check.matches = StrongProtection::checkPassword(vault(), typed); });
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
    bool right = false;
    if (isStrong())
        run([&] { right = StrongProtection::checkPassword(vault(), entry); });
    else
        right = passwordMatches(password(), entry);
    return right;
}

std::optional<OwnCopies::Copy> ListSession::ownCopyOpenedBy(const QString& entry)
{
    std::optional<OwnCopies::Copy> found;
    run([&] {
        for (const OwnCopies::Copy& copy : OwnCopies::find(m_folder)) {
            if (OwnCopies::opens(m_folder, copy, entry)) {
                found = copy;
                return;
            }
        }
    });
    return found;
}

QStringList ListSession::mergeOwnCopies()
{
    QStringList merged;
    QStringList notes;
    for (const OwnCopies::Copy& copy : OwnCopies::find(m_folder)) {
        // Only copies of the format in force open with its key.
        if (copy.sealed != isStrong())
            continue;
        bool opened = false;
        Merged one = mergeFile(copy.path, std::nullopt, &opened);
        if (!opened)
            continue;
        merged.append(copy.path);
        if (!one.note.isEmpty())
            notes.append(one.note);
    }
    if (!notes.isEmpty())
        m_lastMerge.note +=
            (m_lastMerge.note.isEmpty() ? QString() : QStringLiteral("\r\r")) + notes.join(QStringLiteral("\r\r"));
    return merged;
}

void ListSession::keepMergedCopiesAside(const QStringList& merged)
{
    for (const QString& path : merged) {
        const QFileInfo copy(path);
        const QString suffix = QLatin1Char('.') + copy.suffix();
        const QStringList kept =
            backupPaths({copy.dir().filePath(QStringLiteral("kxplst-backup-")), suffix,
                         copy.dir().filePath(QStringLiteral("kxpwfl-backup-")), QStringLiteral(".ene")},
                        m_env.now());
        SafeWrite::renameNoOverwrite(m_env, path, kept.value(0));
        // A list file's password file goes with it, under the same stamp.
        if (const QString password = copy.dir().filePath(QStringLiteral("kxpwfl") + copy.fileName().mid(6));
            suffix == QLatin1String(".ene") && QFileInfo(password).isFile())
            SafeWrite::renameNoOverwrite(m_env, password, kept.value(1));
    }
}

void ListSession::mergeAtNextLoad(const QString& path, const QString& password)
{
    m_mergeAtLoadPath = path;
    m_mergeAtLoadPassword = SecretText(password);
}

StorageResult ListSession::load(ListFile::LoadReport* report)
{
    QList<Listing> loaded;
    QList<ListingRemoval> removals;
    FileIdentity seen;
    StorageResult result;
    if (isStrong()) {
        result = VaultList::load(m_folder, vault(), &loaded, &removals, &seen);
    } else {
        result = ListFile::load(m_env, m_folder, password(), &loaded, report);
        // The file as it is right after the read. A list file read from a
        // pending or plain copy is not the one a sync tool replaces.
        if (result && !PairedCommit::listIsPending(m_folder))
            FileIdentity::read(m_folder.list.path, m_folder.list.maxBytes, &seen);
    }
    if (result) {
        m_document.replace(std::move(loaded), std::move(removals));
        noteSeen(seen);
        m_lastMerge = {};
        if (!m_mergeAtLoadPath.isEmpty()) {
            bool opened = false;
            std::optional<QString> password = m_mergeAtLoadPassword.view().toString();
            m_lastMerge = mergeFile(m_mergeAtLoadPath, password, &opened);
            wipeText(*password);
        }
    }
    m_mergeAtLoadPath.clear();
    m_mergeAtLoadPassword = SecretText();
    return result;
}

QString ListSession::listPath() const
{
    return isStrong() ? m_folder.vaultPath : m_folder.list.path;
}

void ListSession::noteSeen(const FileIdentity& identity)
{
    m_seen = identity;
    m_base = listings();
    m_passwordSeen = {};
    if (!isStrong())
        FileIdentity::read(m_folder.password.path, ReadBounds::kSmallFile, &m_passwordSeen);
}

void ListSession::stampListings()
{
    m_document.stampNew(m_env.nowMs());
}

StorageResult ListSession::save(Attendance attendance)
{
    // A list let go (locked, closed) is never written: with no key it would
    // go to disk under none.
    if (!hasKey())
        return StorageResult::failure(QStringLiteral("The password list is locked: nothing was saved."));
    m_lastMerge = takeInOtherVersion(attendance);
    if (!m_lastMerge.fault)
        return m_lastMerge.fault;
    if (isStrong() && vault().version == Vault::kVersion2)
        stampListings();
    if (!m_lastMerge.oursKeptAs.isEmpty())
        return StorageResult::success(); // written beside the other version, which stays
    // Never a list file beside a password file that holds another password
    // (or none): both are written as one change.
    if (!isStrong() && !m_rewritePair && !passwordFileHoldsKey())
        m_rewritePair = true;
    if (m_rewritePair) {
        // Both files as one change, so that the list and its password
        // always belong together.
        QString current = password().toString();
        const PairedCommit::Outcome rewritten = PasswordChange::commit(m_env, m_folder, current, listings());
        wipeText(current);
        if (rewritten.newPasswordInForce)
            noteSeenOnDisk();
        return rewritten.result;
    }
    FileIdentity written;
    const StorageResult saved = isStrong() ? VaultList::save(m_env, m_folder, vault(), listings(), removals(), &written)
                                           : ListFile::save(m_env, m_folder, listings(), password(), &written);
    // Set once the file holds what was written, also when a later step
    // (the folder's sync) failed.
    if (written.known)
        noteSeen(written);
    if (written.known && m_keepPairAsideAtSave) {
        // The list moved into a vault that appeared: the pair it was kept
        // in goes aside as a backup, as at unlock.
        m_keepPairAsideAtSave = false;
        if (const StrongProtection::KeptAside kept = StrongProtection::keepPairAside(m_env, m_folder);
            !kept.note.isEmpty())
            m_lastMerge.note += (m_lastMerge.note.isEmpty() ? QString() : QStringLiteral("\r\r")) + kept.note;
    }
    return saved;
}

StorageResult ListSession::changeAndSave(const std::function<void()>& change,
                                         const std::function<StorageResult()>& save)
{
    Checkpoint before {listings(), removals(), m_base, m_seen, m_passwordSeen, m_rewritePair};
    change();
    StorageResult saved = save();
    // A file replaced holds the change (only its folder's sync failed).
    if (saved || saved.inPlace || !hasKey())
        return saved;
    m_document.replace(std::move(before.listings), std::move(before.removals));
    m_base = std::move(before.base);
    // A version on disk merged in by the save is seen again, and merged
    // again by the next one.
    m_seen = before.seen;
    m_passwordSeen = before.passwordSeen;
    m_rewritePair = before.rewritePair;
    return saved;
}

ListBackups::Kept ListSession::keepAsBackup(const QList<Listing>& listings, const QDateTime& when) const
{
    return ListBackups::keep(m_env, m_folder, listings, password(), vault(), when);
}

void ListSession::noteSeenOnDisk()
{
    // Whatever wrote the list here wrote the pair whole.
    m_rewritePair = false;
    FileIdentity now;
    if (!isStrong() && PairedCommit::listIsPending(m_folder))
        now = {}; // a change still to finish: no claim on the list file
    else
        FileIdentity::read(listPath(), ReadBounds::kList, &now);
    noteSeen(now);
}

PairedCommit::Outcome ListSession::changePassword(const QString& newPassword)
{
    PairedCommit::Outcome changed = writeUnderNewPassword(newPassword);
    if (changed.newPasswordInForce)
        noteSeenOnDisk();
    return changed;
}

PairedCommit::Outcome ListSession::writeUnderNewPassword(const QString& newPassword)
{
    // Another machine's version is merged in before the list is written
    // under the new password.
    m_lastMerge = mergeFromDisk();
    if (!m_lastMerge.fault)
        return {m_lastMerge.fault, false};
    const QStringList copies = mergeOwnCopies();
    PairedCommit::Outcome changed = writeUnderNewKey(newPassword);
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
        run([&, listings = listings(), removals = removals()] {
            changed.result = StrongProtection::changePassword(m_env, m_folder, &fresh, newPassword, listings, removals);
        });
        changed.newPasswordInForce = fresh.isOpen();
        if (changed.newPasswordInForce)
            setKey(std::move(fresh));
        return changed;
    }
    changed = PasswordChange::commit(m_env, m_folder, newPassword, listings());
    if (changed.newPasswordInForce)
        setKey(SecretText(newPassword));
    return changed;
}

StrongProtection::TurnedOn ListSession::turnOn(const QString& newPassword)
{
    StrongProtection::TurnedOn turned;
    Vault::Session fresh;
    m_lastMerge = mergeFromDisk();
    if (!m_lastMerge.fault) {
        turned.result = m_lastMerge.fault;
        return turned;
    }
    const QStringList copies = mergeOwnCopies();
    stampListings();
    run([&, listings = listings()] {
        turned = StrongProtection::turnOn(m_env, m_folder, newPassword, listings, &fresh);
    });
    // From now on the key stands in for the password, which is not kept.
    if (turned.on) {
        setKey(std::move(fresh));
        noteSeenOnDisk();
        keepMergedCopiesAside(copies);
    }
    return turned;
}

StorageResult ListSession::turnOff(const QString& password)
{
    m_lastMerge = mergeFromDisk();
    if (!m_lastMerge.fault)
        return m_lastMerge.fault;
    const QStringList copies = mergeOwnCopies();
    StorageResult turned;
    run([&, listings = listings()] { turned = StrongProtection::turnOff(m_env, m_folder, password, listings); });
    if (turned) {
        setKey(SecretText(password));
        noteSeenOnDisk();
        keepMergedCopiesAside(copies);
    }
    return turned;
}

void ListSession::forget()
{
    setKey(std::monostate());
    // Every copy of a value still held anywhere is overwritten with it.
    m_document.wipe();
    m_base.clear();
    m_seen = {};
    m_passwordSeen = {};
    m_quietList = {};
    m_quietPassword = {};
    m_appearedVault = {};
    m_keepPairAsideAtSave = false;
    m_rewritePair = false;
    m_lastMerge = {};
}

void ListSession::useKeyForTesting(const QString& password)
{
    setKey(SecretText(password));
}
