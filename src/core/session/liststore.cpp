#include "core/session/liststore.h"

#include "core/formats/datafiles.h"
#include "core/listings/vaultlist.h"
#include "core/masterpassword/passwordchange.h"
#include "core/session/listkey.h"
#include "core/text/textutil.h"

QString ListStore::path() const
{
    return m_key.isStrong() ? m_folder.vaultPath : m_folder.list.path;
}

StorageResult ListStore::load(QList<Listing>* listings, QList<ListingRemoval>* removals, FileIdentity* seen,
                              ListFile::LoadReport* report) const
{
    *seen = {};
    if (m_key.isStrong())
        return VaultList::load(m_folder, m_key.vault(), listings, removals, seen);
    return ListFile::load(m_env, m_folder, m_key.password(), listings, report, seen);
}

StorageResult ListStore::write(const QList<Listing>& listings, const QList<ListingRemoval>& removals,
                               FileIdentity* written) const
{
    return m_key.isStrong() ? VaultList::save(m_env, m_folder, m_key.vault(), listings, removals, written)
                            : ListFile::save(m_env, m_folder, listings, m_key.password(), written);
}

PairedCommit::Outcome ListStore::writePair(const QList<Listing>& listings) const
{
    QString current = m_key.password().toString();
    PairedCommit::Outcome rewritten = PasswordChange::commit(m_env, m_folder, current, listings);
    wipeText(current);
    return rewritten;
}

StorageResult ListStore::seal(const QList<Listing>& listings, const QList<ListingRemoval>& removals,
                              QByteArray* file) const
{
    return VaultList::seal(m_env, listings, m_key.vault(), file, removals);
}

bool ListStore::passwordFileHoldsKey() const
{
    return !m_key.isStrong() && DataFiles::storedPasswordIs(m_folder, m_key.password());
}

bool ListStore::listIsPending() const
{
    return !m_key.isStrong() && PairedCommit::listIsPending(m_folder);
}

ListBackups::Kept ListStore::keepAsBackup(const QList<Listing>& listings, const QDateTime& when) const
{
    return ListBackups::keep(m_env, m_folder, listings, m_key.password(), m_key.vault(), when);
}
