#pragma once

#include "core/filesystem/datafolder.h"
#include "core/filesystem/env.h"
#include "core/filesystem/fileidentity.h"
#include "core/filesystem/pairedcommit.h"
#include "core/filesystem/storageresult.h"
#include "core/listings/listbackups.h"
#include "core/listings/listfile.h"
#include "core/listings/listing.h"

#include <QDateTime>
#include <QList>

class ListKey;

// The open list on disk in the format its key is for: the vault under the
// vault's key, or the described list file under the master password (with
// the password file it belongs with). Reads and writes, nothing more: what
// a version on disk means to the session is the merge's to tell.
class ListStore {
public:
    ListStore(const Env& env, const DataFolder& folder, const ListKey& key)
        : m_env(env)
        , m_folder(folder)
        , m_key(key)
    {
    }

    // The file the list is kept in.
    QString path() const;

    // Reads the list under the key. seen: the file as it is right after the
    // read, unknown for a list file read from a pending or plain copy (not
    // the one a sync tool replaces).
    StorageResult load(QList<Listing>* listings, QList<ListingRemoval>* removals, FileIdentity* seen,
                       ListFile::LoadReport* report) const;
    // Writes the list under the key; written: the file's version once it
    // holds what was written, also when a later step (the folder's sync)
    // failed.
    StorageResult write(const QList<Listing>& listings, const QList<ListingRemoval>& removals,
                        FileIdentity* written) const;
    // The list file and its password file written as one change under the
    // master password in memory, so that the two always belong together.
    PairedCommit::Outcome writePair(const QList<Listing>& listings) const;
    // The list sealed under the vault's key, as the vault's bytes.
    StorageResult seal(const QList<Listing>& listings, const QList<ListingRemoval>& removals, QByteArray* file) const;

    // A list file's password file holds the password in memory.
    bool passwordFileHoldsKey() const;
    // A list file under change of password still to finish.
    bool listIsPending() const;

    // Keeps listings (the open list about to be replaced) as a backup in the
    // format in force.
    ListBackups::Kept keepAsBackup(const QList<Listing>& listings, const QDateTime& when) const;

private:
    const Env& m_env;
    const DataFolder& m_folder;
    const ListKey& m_key;
};
