/*
 * Stores the list sealed under a session's key and reads it back. load reads the vault's bytes,
 * opens them in place and hands the payload to listingsOf. save checks that the vault can be
 * replaced, has seal build and seal the payload, then replaces the file. The session's version
 * picks the payload: version 2 goes through VaultPayload with ids, times and removals, built by
 * contentsOf; any other version goes through ListFile, with no removals.
 */
#include "core/listings/vaultlist.h"

#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/formats/vaultpayload.h"

#include <QDateTime>
#include <QDir>
#include <QSet>

#include <new>

namespace VaultList {
namespace {

StorageResult refused(const QString& path, const QString& reason)
{
    return StorageResult::fileFault(QStringLiteral("open"), path, reason);
}

// The id's bytes as a QByteArray, so that ids can be kept in a QSet.
QByteArray idKey(const ListingStamp::Id& id)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), qsizetype(id.size()));
}

// Version 2's payload: listings without an id get one, and times they lack
// are now; removals older than kept are dropped, and so are those of ids
// the list holds again.
VaultPayload::Contents contentsOf(const QList<Listing>& listings, const QList<ListingRemoval>& removals, qint64 now)
{
    VaultPayload::Contents contents;
    contents.entries.reserve(listings.size());
    QSet<QByteArray> listed;
    // Taken by value: stamping the listing and moving its fields out change only this copy, never
    // the caller's list.
    for (Listing listing : listings) {
        StampIfNew(listing, now);
        ListingStamp& stamp = listing.stamp;
        // A listing that already had an id keeps its times, and only zero ones are filled:
        // {created 0, modified 0} at now 5000 becomes 5000 and 5000; {created 3000, modified 0}
        // becomes 3000 and 3000.
        if (stamp.created == 0)
            stamp.created = now;
        if (stamp.modified == 0)
            stamp.modified = stamp.created;
        // Only needed to drop the removals of ids listed again.
        if (!removals.isEmpty())
            listed.insert(idKey(stamp.id));
        contents.entries.append({stamp.id, stamp.created, stamp.modified, std::move(listing.site),
                                 std::move(listing.user), std::move(listing.password)});
    }
    for (const ListingRemoval& removal : removals) {
        if (!listed.contains(idKey(removal.id)))
            contents.removals.append({removal.id, removal.removed});
    }
    VaultPayload::pruneRemovals(contents, now);
    return contents;
}

} // namespace

StorageResult listingsOf(QByteArrayView plain, quint8 version, QList<Listing>* listings,
                         QList<ListingRemoval>* removals)
{
    // Any version but 2 holds list-file records, which are parsed as they are, with no removals to
    // give.
    if (version != Vault::kVersion2) {
        *listings = ListFile::parse(plain);
        if (removals)
            removals->clear();
        return StorageResult::success();
    }
    // On a damaged payload nothing is written to listings or removals; each is set only after
    // every entry has been read.
    VaultPayload::Contents contents;
    if (const VaultPayload::Decoded decoded = VaultPayload::decode(plain, &contents); !decoded.ok())
        return StorageResult::failure(QStringLiteral("it is damaged: %1").arg(decoded.describe()));
    QList<Listing> read;
    read.reserve(contents.entries.size());
    for (VaultPayload::Entry& entry : contents.entries)
        read.append({std::move(entry.site), std::move(entry.user), std::move(entry.password),
                     ListingStamp {entry.id, entry.created, entry.modified}});
    *listings = std::move(read);
    if (removals) {
        removals->clear();
        for (const VaultPayload::Removal& removal : contents.removals)
            removals->append({removal.id, removal.removed});
    }
    return StorageResult::success();
}

StorageResult load(const DataFolder& folder, const Vault::Session& session, QList<Listing>* listings,
                   QList<ListingRemoval>* removals, FileIdentity* seen)
{
    QByteArray bytes;
    if (auto read = SafeWrite::readFile(folder.vaultPath, &bytes, ReadBounds::kList); !read)
        return read;
    // Kept because bytes is moved away below; noMemoryFor is given this size.
    const qint64 size = bytes.size();
    // Before the bytes are opened in place.
    const FileIdentity identity = FileIdentity::ofBytes(bytes);
    // Opened where it was read: the buffer holds the payload in clear
    // afterwards, and is wiped with it.
    SecretBytes file = SecretBytes::adopt(std::move(bytes));
    QByteArrayView plain;
    // plain points into file's buffer, so it is good only while file lives: listingsOf has to read
    // it before this function returns.
    switch (Vault::openInPlace(file.bytes(), session.key, &plain, session.version)) {
    case Vault::OpenResult::Ok:
        break;
    case Vault::OpenResult::Damaged:
        return refused(folder.vaultPath, QStringLiteral("it is damaged"));
    case Vault::OpenResult::WrongKeyOrChanged:
        return refused(folder.vaultPath, QStringLiteral("it does not open with this password, or it was changed"));
    case Vault::OpenResult::OutOfMemory:
        return StorageResult::noMemoryFor(folder.vaultPath, size);
    }
    // Running out of memory while building the listings is reported like an out-of-memory open,
    // and a parse refusal as a fault of opening the vault.
    try {
        if (auto read = listingsOf(plain, session.version, listings, removals); !read)
            return refused(folder.vaultPath, read.error);
    } catch (const std::bad_alloc&) {
        return StorageResult::noMemoryFor(folder.vaultPath, size);
    }
    // Set only on success, so a failed load leaves *seen as it was.
    if (seen)
        *seen = identity;
    return StorageResult::success();
}

StorageResult seal(const Env& env, const QList<Listing>& listings, const Vault::Session& session, QByteArray* file,
                   const QList<ListingRemoval>& removals)
{
    SecretBytes plain;
    if (session.version == Vault::kVersion2) {
        VaultPayload::Contents contents = contentsOf(listings, removals, env.nowMs());
        const StorageResult encoded = VaultPayload::encode(contents, &plain);
        // The contents are wiped whether encoding worked or not, before any failure is returned.
        VaultPayload::wipe(contents);
        if (!encoded)
            return encoded;
    } else if (auto step = ListFile::serialize(listings, &plain); !step) {
        return step;
    }
    *file = Vault::seal(plain.bytes(), session.key, session.params, session.salt, session.version);
    // Vault::seal gives no status of its own: empty bytes mean it failed.
    if (file->isEmpty())
        return StorageResult::failure(QStringLiteral("The list could not be sealed (no key, or not enough memory)."));
    return StorageResult::success();
}

StorageResult save(const Env& env, const DataFolder& folder, const Vault::Session& session,
                   const QList<Listing>& listings, const QList<ListingRemoval>& removals, FileIdentity* written)
{
    // Nothing is sealed when the vault may not be replaced.
    if (auto writable = SafeWrite::checkWritable(folder.vaultPath); !writable)
        return writable;
    QByteArray file;
    if (auto step = seal(env, listings, session, &file, removals); !step)
        return step;
    const StorageResult replaced = SafeWrite::replaceFile(env, folder.vaultPath, file);
    // Taken with FileIdentity::ofBytes on the sealed file bytes, as load does on the bytes it
    // reads, and only when the replace reports inPlace; otherwise *written is not set.
    if (written && replaced.inPlace)
        *written = FileIdentity::ofBytes(file);
    return replaced;
}

} // namespace VaultList
