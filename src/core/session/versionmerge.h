#pragma once

#include "core/filesystem/datafolder.h"
#include "core/filesystem/env.h"
#include "core/filesystem/fileidentity.h"
#include "core/listings/listing.h"
#include "core/session/mergereport.h"
#include "core/session/otherversion.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ListDocument;
class ListKey;
class ListStore;
class SlowWork;

// The open list among the other versions of itself that a synced folder
// brings: which version on disk it grew from, whether another one came,
// and the merge of that one into it. A version the key in memory does not
// open is never written over unmerged: its password is asked for, or it is
// kept aside. It changes the open list only through its document, and the
// key only when another one's password is given.
class VersionMerge {
public:
    using Merged = Merging::Report;
    using Attendance = Merging::Attendance;
    using OtherKind = Merging::OtherKind;

    VersionMerge(const Env& env, const DataFolder& folder, ListKey& key, ListDocument& document, SlowWork& slow,
                 const ListStore& store);

    // The version now written or read becomes the base of the next merge.
    void noteSeen(const FileIdentity& identity);
    // Whatever wrote the list where it is (a setup, a change of password)
    // wrote the pair whole: what is on disk is seen.
    void noteSeenOnDisk();

    bool listChangedOnDisk() const;
    // Nothing on disk to take in: the list file (and a list file's password
    // file) as last seen, no vault beside it, or no version known to tell
    // another by. It only reads, so it may run on another thread while this
    // one changes nothing here.
    bool diskHoldsSeenVersion() const;
    // Waits until the list file and its password file are quiet, and may
    // derive a key.
    OtherKind otherVersionOnDisk();
    // Opens what otherVersionOnDisk() found with password and takes it in
    // (merged says what came); false when password does not open it.
    bool adoptOtherVersion(const QString& password, Merged* merged);
    using OtherPasswordPrompt =
        std::function<bool(OtherKind kind, const std::function<bool(const QString&)>& tryPassword)>;
    void setOtherPasswordPrompt(OtherPasswordPrompt prompt) { m_otherPasswordPrompt = std::move(prompt); }
    Merged takeInOtherVersion(Attendance attendance);
    Merged mergeFromDisk(Attendance attendance = Attendance::Attended);
    Merged mergeFile(const QString& path, const std::optional<QString>& password, bool* opened);
    // The conflict copies this program wrote under the key in force, merged
    // in (their notes added to into); their paths.
    QStringList mergeOwnCopies(Merged* into);

    // Before a write: whether the list file must go with its password file
    // as one change (never a list file beside a password file that holds
    // another password, or none).
    bool pairMustBeRewritten();
    // After the list was written: a pair the list moved out of (into a
    // vault that appeared) goes aside as a backup; what the user is told.
    QString keepMovedPairAside();

    // What a batch goes back to when its save writes nothing.
    struct Checkpoint {
        QList<Listing> base;
        FileIdentity seen;
        FileIdentity passwordSeen;
        bool rewritePair = false;
    };
    Checkpoint checkpoint() const { return {m_base, m_seen, m_passwordSeen, m_rewritePair}; }
    void restore(Checkpoint checkpoint);

    // All it knows let go, with the key's listings.
    void forget();

private:
    static QString nameOf(const QString& path);
    static bool keepsAListingOf(const QList<Listing>& base, const QList<Listing>& theirs);
    static StorageResult couldNotKeep(const QString& path);

    struct ConflictCopy {
        std::optional<QByteArray> list;
        std::optional<QByteArray> passwordFile;
        bool sealed = false;
    };
    // Reads list (and bytes) again once the list file and the password file
    // have both stayed unchanged for a moment; false on a read fault.
    bool readOnceThePairIsQuiet(FileIdentity* list, QByteArray* bytes);
    // An open list whose file's version is known: other versions can be told.
    bool watchesTheListFile() const;
    // A list file's password file is not the version last seen.
    bool passwordFileChanged() const;
    // A sealed vault stands beside an open list file.
    bool vaultAppeared() const;
    // That vault, its password not given, was told of already.
    bool appearedVaultTold() const;
    // That vault opened with the password in memory, derived once for each
    // version of it.
    const OtherVersion::Opened& appearedVaultWithKey(const FileIdentity& identity, QByteArrayView file);
    bool adoptAppearedVault(const QString& typed, Merged* merged);
    // The list file's listings merged into the vault that appeared, whose
    // key becomes the session's.
    Merged switchToVault(OtherVersion::Opened theirs, const FileIdentity& vault);
    // Merges an opened version into the list; fromName names it to the user.
    Merged takeIn(OtherVersion::Opened theirs, const QString& fromName);
    // Keeps the list's bytes and a password file that belongs with them as
    // a conflict pair of one stamp; the paths written, none on a failure.
    QStringList keepConflictCopy(const ConflictCopy& copy);
    // Removes this program's conflict copies of exactly list that have no
    // password file, once a pair in kept holds the same list.
    void dropCopiesWithoutPasswordFile(const QByteArray& list, const QStringList& kept);
    Merged mergeAppearedVault();
    Merged mergeVaultFromDisk(Attendance attendance);
    Merged mergeListFileFromDisk();
    // A version that no password opens goes aside; the list is written in
    // its place.
    Merged keepDamagedAside(QByteArrayView file, const FileIdentity& now, const QString& why);
    // A file at the list's place too large to read is moved aside unread.
    Merged moveTooLargeAside(const QString& path, const StorageResult& read);
    // This list sealed as a conflict copy beside the version on disk.
    Merged writeOursBeside(const QString& what);

    const Env& m_env;
    const DataFolder& m_folder;
    ListKey& m_key;
    ListDocument& m_document;
    SlowWork& m_slow;
    const ListStore& m_store;

    // The list file's version last read or written, and its listings: the
    // common base of a merge with a version another machine wrote.
    FileIdentity m_seen;
    QList<Listing> m_base;
    // With a list file: its password file's version last read, written or
    // dealt with.
    FileIdentity m_passwordSeen;
    // The list file and its password file as last found quiet.
    FileIdentity m_quietList;
    FileIdentity m_quietPassword;
    struct AppearedVault {
        FileIdentity identity;
        OtherVersion::Opened opened;
        bool told = false; // it did not open, and the user was told
    };
    AppearedVault m_appearedVault;
    // The list moved into a vault that appeared: the pair goes aside once
    // the vault is written.
    bool m_keepPairAsideAtSave = false;
    // The password file was changed elsewhere and kept aside: the next
    // write puts the pair back under the password in memory.
    bool m_rewritePair = false;
    OtherPasswordPrompt m_otherPasswordPrompt;
};
