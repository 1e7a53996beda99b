#include "core/listings/listfile.h"

#include "core/text/ansi.h"
#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/pairedcommit.h"
#include "core/filesystem/safewrite.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace ListFile {
namespace {

// A field's value: its characters up to the first NUL, pad spaces kept.
QString field(QByteArrayView record, int offset, int length)
{
    QByteArrayView bytes = record.sliced(offset, length);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    return Ansi::decode(bytes);
}

bool appendField(char*& out, const QString& value, int length)
{
    const QStringView kept = QStringView(value).left(length);
    if (!Ansi::encodeInto(kept, out))
        return false;
    std::memset(out + kept.size(), ' ', size_t(length - kept.size()));
    out += length;
    return true;
}

// The records of count listings from first on, at out.
StorageResult serializeInto(const QList<Listing>& listings, qsizetype first, qsizetype count, char* out)
{
    for (qsizetype i = first; i < first + count; ++i) {
        const Listing& listing = listings.at(i);
        if (!appendField(out, listing.site, kSiteLength) || !appendField(out, listing.user, kUserLength)
            || !appendField(out, listing.password, kPasswordLength)) {
            return StorageResult::failure(
                QStringLiteral("Listing %1 holds a character that the list file cannot store.").arg(i + 1));
        }
    }
    return StorageResult::success();
}

// About 256 KiB of records, in whole key lengths, so that each piece is
// ciphered from the key's first character as the file is.
qsizetype recordsPerPiece(qsizetype keyLength)
{
    const qsizetype records = 2400;
    return (records + keyLength - 1) / keyLength * keyLength;
}

StorageResult keyFault(const QString& path)
{
    return StorageResult::failure(QStringLiteral("Could not use \"%1\": the master password cannot be a key.")
                                      .arg(QDir::toNativeSeparators(path)));
}

// The list file as nearly always found, read, deciphered and parsed a piece
// at a time, with no buffer of the whole file. Nothing when it is damaged
// or absent: the whole-file read then copies it as found and says what is
// odd, or reads the list as empty.
std::optional<StorageResult> loadInPieces(const DataFile& list, QByteArrayView key, QList<Listing>* listings,
                                          FileIdentity* seen)
{
    const QFileInfo file(list.path);
    if (!file.exists())
        return std::nullopt;
    QList<Listing> read;
    FileIdentity::Hasher hasher;
    qint64 total = 0;
    bool holdsNul = false;
    StorageResult result;
    try {
        // Room for the listings of a file within bounds; one beyond them is
        // refused by the read before anything is parsed.
        read.reserve(qsizetype(std::min(file.size(), list.maxBytes) / kRecordLength));
        result = SafeWrite::readFileInPieces(
            list.path, list.maxBytes, recordsPerPiece(key.size()) * kRecordLength, [&](char* piece, qsizetype size) {
                hasher.add(QByteArrayView(piece, size));
                CipherPieceInPlace(piece, size, key);
                // Only the last piece may end in part of a record.
                const QByteArrayView records(piece, size / kRecordLength * kRecordLength);
                holdsNul = holdsNul || records.contains('\0');
                read.append(parse(records));
                total += size;
            });
    } catch (const std::bad_alloc&) {
        wipeListings(read);
        return StorageResult::noMemoryFor(list.path, file.size());
    }
    if (!result || total % kRecordLength != 0 || holdsNul) {
        wipeListings(read);
        return result ? std::nullopt : std::optional<StorageResult>(result);
    }
    *listings = std::move(read);
    if (seen)
        *seen = hasher.identity();
    return StorageResult::success();
}

} // namespace

bool fits(const Listing& listing)
{
    const auto fitsField = [](const QString& value, int length) {
        return value.size() <= length && !Ansi::firstUnencodable(value);
    };
    return fitsField(listing.site, kSiteLength) && fitsField(listing.user, kUserLength)
           && fitsField(listing.password, kPasswordLength);
}

QList<Listing> parse(QByteArrayView plain)
{
    const qsizetype count = plain.size() / kRecordLength;
    QList<Listing> listings;
    listings.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView record = plain.sliced(i * kRecordLength, kRecordLength);
        listings.append({field(record, 0, kSiteLength), field(record, kSiteLength, kUserLength),
                         field(record, kSiteLength + kUserLength, kPasswordLength)});
    }
    return listings;
}

QString damageOf(QByteArrayView plain)
{
    QStringList found;
    const qsizetype tail = plain.size() % kRecordLength;
    if (tail != 0) {
        found.append(QStringLiteral("its length (%1 bytes) is not a whole number of %2-byte listings, "
                                    "so its last %3 bytes are no listing")
                         .arg(plain.size())
                         .arg(kRecordLength)
                         .arg(tail));
    }
    const qsizetype whole = plain.size() - tail;
    if (plain.first(whole).contains('\0'))
        found.append(QStringLiteral("a field holds a NUL character, and what follows it in that field is not shown"));
    return found.join(QStringLiteral("; and "));
}

StorageResult serialize(const QList<Listing>& listings, SecretBytes* plain)
{
    // Sized once: the buffer never grows, so no outgrown copy is left.
    SecretBytes out(listings.size() * kRecordLength);
    if (auto step = serializeInto(listings, 0, listings.size(), out.bytes().data()); !step)
        return step;
    *plain = std::move(out);
    return StorageResult::success();
}

StorageResult load(const Env& env, const DataFolder& folder, QStringView key, QList<Listing>* listings,
                   LoadReport* report, FileIdentity* seen)
{
    if (seen)
        *seen = {};
    const auto keyBytes = CipherKeyOf(key);
    if (!keyBytes)
        return keyFault(folder.list.path);

    // A plain list from an earlier version wins. When it cannot be taken
    // over (a read-only folder) it is read as it is.
    DataFiles::adoptLeftoverPlain(env, folder.list, *keyBytes);
    SecretBytes plain;
    const bool leftoverStays = QFileInfo(folder.list.leftoverPlainPath).isFile();
    const bool fromPending = PairedCommit::listIsPending(folder) && !leftoverStays;
    if (!fromPending && !leftoverStays) {
        if (const std::optional<StorageResult> read = loadInPieces(folder.list, *keyBytes, listings, seen))
            return *read;
    }
    const StorageResult read =
        fromPending     ? DataFiles::readPlainAt(folder.list.pendingPath(), *keyBytes, &plain, folder.list.maxBytes)
        : leftoverStays ? DataFiles::readPlain(folder.list, *keyBytes, &plain)
                        : DataFiles::readPlainAt(folder.list.path, *keyBytes, &plain, folder.list.maxBytes, seen);
    if (!read)
        return read;

    try {
        const QString damage = damageOf(plain.bytes());
        if (!damage.isEmpty() && report) {
            report->damage = damage;
            // The copy is made before anything could write the list again,
            // so nothing of it is lost unseen. Ciphering again gives back
            // the bytes as they were found.
            report->backupPath = folder.list.backupPath(env.now());
            report->backup = SafeWrite::replaceFile(env, report->backupPath, Encipher(plain.bytes(), *keyBytes));
            if (!report->backup)
                report->backupPath.clear();
        }
        *listings = parse(plain.bytes());
    } catch (const std::bad_alloc&) {
        const QString path = fromPending     ? folder.list.pendingPath()
                             : leftoverStays ? folder.list.leftoverPlainPath
                                             : folder.list.path;
        return StorageResult::noMemoryFor(path, plain.size());
    }
    return StorageResult::success();
}

StorageResult save(const Env& env, const DataFolder& folder, const QList<Listing>& listings, QStringView key,
                   FileIdentity* written)
{
    const auto keyBytes = CipherKeyOf(key);
    if (!keyBytes)
        return keyFault(folder.list.path);
    const bool viaPending = PairedCommit::listIsPending(folder);
    // Nothing is written when the list may not be replaced.
    if (auto writable = SafeWrite::checkWritable(folder.list.path); !writable)
        return writable;
    if (viaPending) {
        if (auto writable = SafeWrite::checkWritable(folder.list.pendingPath()); !writable)
            return writable;
    }

    // Made and written a piece at a time: a large list needs no buffer of
    // the file's size, nor the fresh pages and the wiping one costs.
    FileIdentity::Hasher hasher;
    SecretBytes piece;
    qsizetype done = 0;
    const auto nextPiece = [&](QByteArrayView* out) {
        *out = {};
        const qsizetype count = std::min(recordsPerPiece(keyBytes->size()), listings.size() - done);
        if (count <= 0)
            return StorageResult::success();
        if (piece.size() < count * kRecordLength)
            piece = SecretBytes(count * kRecordLength);
        if (auto step = serializeInto(listings, done, count, piece.bytes().data()); !step)
            return step;
        CipherPieceInPlace(piece.bytes().data(), count * kRecordLength, *keyBytes);
        *out = QByteArrayView(piece.bytes().constData(), count * kRecordLength);
        hasher.add(*out);
        done += count;
        return StorageResult::success();
    };
    if (viaPending) {
        // Finishing the change later must never bring back an older list.
        if (auto step = SafeWrite::replaceFileInPieces(env, folder.list.pendingPath(), nextPiece); !step)
            return step;
        if (auto step = SafeWrite::renameOver(env, folder.list.pendingPath(), folder.list.path); !step)
            return step;
    } else if (auto step = SafeWrite::replaceFileInPieces(env, folder.list.path, nextPiece); !step) {
        return step;
    }
    if (written)
        *written = hasher.identity();
    // A plain list of an earlier version would win over this save at the
    // next start.
    if (QFileInfo(folder.list.leftoverPlainPath).isFile())
        return SafeWrite::removeFile(env, folder.list.leftoverPlainPath);
    return StorageResult::success();
}

} // namespace ListFile
