#pragma once

#include "core/crypto/secrettext.h"
#include "core/crypto/vault.h"
#include "core/filesystem/datafolder.h"
#include "core/filesystem/env.h"
#include "core/filesystem/pairedcommit.h"
#include "core/filesystem/storageresult.h"
#include "core/listings/listbackups.h"
#include "core/listings/listfile.h"
#include "core/masterpassword/setupstore.h"
#include "core/masterpassword/strongprotection.h"
#include "core/masterpassword/strongsetup.h"
#include "core/masterpassword/weakbackups.h"
#include "core/session/copyinspection.h"
#include "core/session/listdocument.h"
#include "core/session/listkey.h"
#include "core/session/mergereport.h"
#include "core/session/owncopies.h"
#include "core/session/slowwork.h"
#include "core/startup/startup.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class ListStore;
class SessionLock;
class VersionMerge;

// The open list from unlock to goodbye, the one face the windows see: its
// data folder, the key it is kept under (ListKey), its listings (the
// document), the list on disk in its format (ListStore) and the versions of
// it a synced folder brings (VersionMerge). Every operation that writes
// changes the key only once the disk holds the result.
class ListSession {
public:
    // Runs slow work (a key derivation, sealing the whole list) and returns
    // once it is done. The program runs it off the GUI thread; the work
    // never touches the session, whose state changes only afterwards.
    using Runner = SlowWork::Runner;

    // env: the disk, clock and settings the session works with (the
    // program's by default; a test hands in its own). lock, when given, is
    // the lock of the listing window over this session; whoever owns the
    // window's lifetime owns it too.
    explicit ListSession(DataFolder folder = {}, Runner runner = {}, Env env = {}, SessionLock* lock = nullptr);
    ~ListSession();
    ListSession(const ListSession&) = delete;
    ListSession& operator=(const ListSession&) = delete;

    const DataFolder& folder() const { return m_folder; }
    const Env& env() const { return m_env; }
    // A new start in another folder: what was open is forgotten.
    void setFolder(DataFolder folder);

    bool hasKey() const { return m_key.has(); }
    // Strong protection: the list is the vault and the key is its key.
    bool isStrong() const { return m_key.isStrong(); }
    // The list is sealed in a vault of version 2, which holds listings of
    // any script and length up to its bounds.
    bool holdsAnyText() const { return m_key.holdsAnyText(); }
    // Slow work of this session is running: presses wait, nothing closes.
    bool working() const { return m_slow.working(); }
    // Runs slow work through the runner, working() meanwhile. The work gets
    // copies of what it reads, never references into the session.
    void runSlow(const std::function<void()>& work) { m_slow.run(work); }
    // The lock of the window over this session; none in a session of its own.
    SessionLock* lock() const { return m_lock; }

    // What an unlock found.
    struct Unlock {
        enum class Outcome {
            Opened, // the key is the session's; load() reads the list
            Wrong, // entry opens nothing: a wrong entry
            CopyOpens, // entry opens none of the list but copy
            NoListToOpen, // a vault no password can open, with no pair beside it: vault says why
        };
        Outcome outcome = Outcome::Wrong;
        StorageResult fault; // the files could not be read at all
        QStringList notes; // for the user once the list is open: what the unlock changed or kept
        // Weak copies of the list were kept beside the vault: their
        // removal may be offered.
        bool weakCopiesKept = false;
        std::optional<OwnCopies::Copy> copy;
        Startup::VaultFound vault;
    };
    // The unlock dialog's entry, as typed: the vault is tried first (spaces
    // at its ends are no part of its password), then the described pair
    // beside it, which compares it exactly. Whichever opens is the list;
    // the other is kept aside (a pair the same entry opens is merged in at
    // the load). When neither opens, a conflict copy this program wrote
    // that entry opens is found, unless the vault in place may not be
    // moved.
    Unlock unlock(const QString& entry);
    // Whether the unlock may take a sealed list's password (up to 1,024
    // characters of any script): a vault, or what stands at its place, is
    // tried first.
    bool unlockTakesSealedPasswords() const;
    // Makes copy (found by unlock()) the list, what stood there kept aside.
    OwnCopies::Made makeCopyTheList(const OwnCopies::Copy& copy);

    // Tries entry on the vault (spaces at its ends are no part of a vault
    // password); a right one makes its key the session's.
    StrongProtection::Unlocked unlockVault(const QString& entry);
    struct PairUnlocked {
        StorageResult result; // a fault reading the master-password file
        bool opened = false;
    };
    // Compares entry, exactly as typed, with the master-password file read
    // afresh; an empty stored password never unlocks.
    PairUnlocked unlockPair(const QString& entry);
    // The first run: writes the master-password file and a new list.
    SetupStore::Outcome setUp(const QString& password);
    // The first run with strong protection: seals a new list (with what a
    // plain list an earlier version left holds) under password; the vault's
    // key and that list become the session's once the vault is in place.
    StrongSetup::Outcome setUpStrong(const QString& password);

    struct Check {
        StorageResult result; // the master-password file could not be read
        bool matches = false;
    };
    // The old password of a change of the master password, as its box
    // holds it (spaces at its ends are no part of it): whether it is the
    // master password in force, the one in the file (not the one in
    // memory), or the one that derives the vault's key.
    Check checkPassword(const QString& typed);
    // The master password typed again to confirm who is there (Show
    // Passwords, Export), compared as the unlock compares it: whether it is
    // the password the list was opened with (derived again with strong
    // protection).
    bool isEntry(const QString& entry);

    // When entry does not open the list: the newest conflict copy this
    // program wrote that it opens (it was written beside a version this
    // computer could not write over), if any.
    std::optional<OwnCopies::Copy> ownCopyOpenedBy(const QString& entry);

    // The open list: its listings in row order and, with a sealed list,
    // the removals it keeps so that another copy of it can tell what went.
    // Every change of it goes through the document, which tells its views
    // (the listing window's grid) before and after.
    ListDocument& document() { return m_document; }
    const QList<Listing>& listings() const { return m_document.listings(); }
    const QList<ListingRemoval>& removals() const { return m_document.removals(); }
    // Appends listings to the open list (nothing is written until a save).
    void add(const QList<Listing>& listings) { m_document.append(listings); }

    // Makes change (an import, a merge, a restore) and writes it with save;
    // when the save writes nothing, the list, and what it knows of the
    // version on disk, go back to what they were before the change, all of
    // it. save's result.
    StorageResult changeAndSave(const std::function<void()>& change, const std::function<StorageResult()>& save);

    // What a load found odd about the list file, and the copy kept of it.
    using LoadReport = ListFile::LoadReport;
    // Reads the list under the key into listings().
    StorageResult load(LoadReport* report = nullptr);
    // The next load() also merges in the list kept in path under password
    // (the described pair that opened with the same entry as the vault);
    // lastMerge() says what came in. Nothing is written until a save.
    void mergeAtNextLoad(const QString& path, const QString& password);
    using Attendance = Merging::Attendance;
    // Writes listings() under the key; on a failure the file on disk stays
    // the last good one. A version on disk this session has not seen (a
    // sync tool put another machine's there) is merged in first. One that
    // does not open with the key is never written over: attended, it is
    // kept as a conflict copy and the list written; unattended, the list is
    // written as a conflict copy beside it. lastMerge() says which.
    StorageResult save(Attendance attendance = Attendance::Attended);

    // A save whose writing runs on a thread of its own, so that the
    // caller's thread goes on: it writes listings() and removals() as they
    // are now. done is called on that thread once the writing has ended;
    // finishSave() then ends the save on this one. False, nothing started,
    // when no list is open or the save must run here whole (save() does
    // it): the list file to be written again with its password file.
    // Every other call that reads or writes the list on disk, or changes
    // the key, first waits for the writing and takes in what it did.
    bool saveInBackground(std::function<void()> done);
    // A save begun by saveInBackground() is still to be finished.
    bool writing() const { return m_write.valid(); }
    struct Finished {
        StorageResult result;
        // Another version was on disk: nothing was written, and save()
        // must take it in first, here.
        bool otherVersion = false;
    };
    // Ends the save saveInBackground() began, waiting for its writing if it
    // still runs (lastMerge() says what it noted); nothing when no save was
    // begun since the last call, or a call since has let the list go.
    std::optional<Finished> finishSave();

    using Merged = Merging::Report;
    // Whether the disk holds what this session has not taken in: another
    // version of the list, another password file, or a vault that appeared
    // beside a list file.
    bool listChangedOnDisk() const;
    // What on disk the key in memory does not open, so that only another
    // password can. Waits until the list file and its password file are
    // quiet, and may derive a key.
    using OtherVersionKind = Merging::OtherKind;
    OtherVersionKind otherVersionOnDisk();
    // Opens what otherVersionOnDisk() found with password, the one set
    // elsewhere, and merges it in; the list goes on under that password
    // (nothing is written). False when password does not open it; a list
    // file's password must be the one its password file holds.
    bool adoptOtherVersion(const QString& password);
    // Asks someone for the password what otherVersionOnDisk() found was
    // saved under, offering each one typed to tryPassword until it takes
    // one; false when they give up. The program's asks in a dialog.
    using OtherPasswordPrompt =
        std::function<bool(OtherVersionKind kind, const std::function<bool(const QString&)>& tryPassword)>;
    void setOtherPasswordPrompt(OtherPasswordPrompt prompt);
    // Takes in what another machine left on disk: attended, its password is
    // asked for where the key in memory does not open it (then the two are
    // merged and the list goes on under that password); otherwise, or when
    // the user gives up, it is merged or kept aside as mergeFromDisk() does.
    // Nothing is written but what is kept aside. What came in.
    Merged takeInOtherVersion(Attendance attendance = Attendance::Attended);
    // Merges the version on disk into listings(), when it is another one;
    // nothing is written but a conflict copy of a version that cannot be
    // opened with the key.
    Merged mergeFromDisk(Attendance attendance = Attendance::Attended);
    // Merges the list kept in file (a vault or a list file, a sync tool's
    // conflict copy or one the user picked) opened with password (none: the
    // key in memory) into listings(); nothing is written. opened says
    // whether it opened; a file that cannot be read says so in read.
    Merged mergeFile(const QString& path, const std::optional<QString>& password, bool* opened);
    // What the last save() merged.
    const Merged& lastMerge() const { return m_lastMerge; }

    // The conflict copies sync tools left in the folder (and those this
    // program kept aside), sorted by name.
    QStringList conflictCopies() const;
    // What the copy at path is before any password is tried.
    static CopyInspection::Found inspectCopy(const QString& path);
    // mergeFile() with the key in memory, then with the password in the
    // password file that was copied with it; a file that cannot be read or
    // is damaged is left at the first try.
    Merged mergeCopy(const QString& path, bool* opened);
    // A copy no password opens goes aside under a name never offered for
    // merging again (aside gets it); on a failure it stays where it is.
    StorageResult keepDamagedCopyAside(const QString& path, QString* aside) const;
    // A merged copy goes under a backup name, never deleted; a password
    // file that came with it goes with it, under the same stamp. The
    // result is the copy's own move.
    StorageResult keepMergedCopyAside(const QString& path) const;

    // The list's backups, newest first.
    QList<ListBackups::Backup> backups() const;
    // A backup read under password, or, with none, with the master password
    // kept beside it. A vault derives a key first (about half a second): a
    // password typed for it is slow work, run through the runner on copies.
    ListBackups::Contents readBackup(const ListBackups::Backup& backup,
                                     const std::optional<QString>& password = std::nullopt);
    // Removes the files of backups() the user let go (a backup's path, or
    // the password file kept with it); the errors of those that could not
    // be removed.
    QStringList removeBackups(const QStringList& paths) const;
    // Whether the list file can hold listing whole.
    static bool listFileHolds(const Listing& listing);
    // Whether two lists would be stored as the same bytes of a list file.
    static bool storedAlike(const QList<Listing>& a, const QList<Listing>& b);
    // Why strong protection cannot be turned on in the folder as it stands;
    // success when it can.
    StorageResult refusalToTurnOn() const;

    // The copies kept under oldPassword (sealed ones too, when asked: each
    // derives a key), each checked against the open list.
    // Slow work, run through the runner on copies of what it reads.
    WeakBackups::Backups surveyWeakBackups(const QString& oldPassword, bool sealedToo);
    // Puts the copies not in the list under reseal, then removes the old files.
    WeakBackups::Settled settleWeakBackups(WeakBackups::Backups& backups, const WeakBackups::Reseal& reseal) const;
    // A vault key of its own salt derived from password (none: not enough
    // memory), to seal copies with.
    // Slow work, run through the runner on a copy of password.
    std::optional<Vault::Session> newVaultKey(const QString& password);

    // Keeps listings (the open list about to be replaced) as a backup in the
    // format in force.
    ListBackups::Kept keepAsBackup(const QList<Listing>& listings, const QDateTime& when) const;

    // A new master password for the list as it stands. The key changes
    // when the new password is in force on disk, also when a last step
    // failed (newPasswordInForce says so).
    PairedCommit::Outcome changePassword(const QString& newPassword);
    // Seals the list under newPassword into the vault; the vault's key
    // replaces the password once the vault is complete.
    StrongProtection::TurnedOn turnOn(const QString& newPassword);
    // Writes the list back in the described files under password and
    // removes the vault; the password replaces the vault's key only then.
    StorageResult turnOff(const QString& password);

    // The key and every listing wiped and let go.
    void forget();

    // Test seam: the list is opened under password without an unlock.
    void useKeyForTesting(const QString& password);

private:
    QStringView password() const { return m_key.password(); }
    const Vault::Session& vault() const { return m_key.vault(); }
    // Before a sealed list of version 2 is written: every listing without an
    // id gets one (and loses the list file's pad spaces), so that the ids
    // written are the ones the session goes on with.
    void stampListings();
    // The list read at the unlock, not loaded after all, wiped.
    void forgetOpenedAtUnlock();
    // Waits for a writing saveInBackground() began, and takes in what it
    // did, before anything else reads or changes the list's state.
    void settleWrite();
    PairedCommit::Outcome writeUnderNewPassword(const QString& newPassword);
    PairedCommit::Outcome writeUnderNewKey(const QString& newPassword);
    // Another machine's version, and the conflict copies this program wrote
    // under the key in force, merged in before the list goes under a new
    // key; the copies' paths, to keep aside once it is written. A fault
    // when the other version could not be kept.
    StorageResult mergeBeforeNewKey(QStringList* ownCopies);
    // After the list was written under a new key: merged copies are kept
    // as backups.
    void keepMergedCopiesAside(const QStringList& merged) const;
    // path moved to a backup name (passwordFile, when given, beside it
    // under the same stamp); the result is path's own move.
    StorageResult keepUnderBackupName(const QString& path, const QString& passwordFile) const;

    DataFolder m_folder;
    Env m_env;
    SessionLock* m_lock = nullptr;
    SlowWork m_slow;
    ListKey m_key;
    ListDocument m_document;
    // The parts the session is the face of: the list on disk in its format,
    // and the versions of it a synced folder brings.
    std::unique_ptr<ListStore> m_store;
    std::unique_ptr<VersionMerge> m_versions;
    Merged m_lastMerge;
    QString m_mergeAtLoadPath;
    SecretText m_mergeAtLoadPassword;
    // The list as the vault's unlock read it, taken by the load that follows
    // instead of reading the vault again.
    std::optional<StrongProtection::OpenedList> m_openedAtUnlock;
    // A save's writing under way on its own thread, and what it did once
    // taken in, until finishSave() hands it on.
    struct WriteOutcome {
        Finished finished;
        FileIdentity written;
    };
    std::future<WriteOutcome> m_write;
    std::optional<Finished> m_finished;
};
