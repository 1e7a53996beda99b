#include "core/filesystem/fileidentity.h"

#include "core/filesystem/safewrite.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>
#include <xxhash.h>

#include <array>
#include <cstring>

namespace {

// XXH3 at 128 bits: no two versions a sync tool or an editor writes share
// it by chance, and it keeps pace with the disk, so that telling a version
// costs little beside reading it. A collision made on purpose would take
// someone who can write the folder, who could as well replace the list.
FileIdentity identityOf(qint64 size, const XXH128_hash_t& hash)
{
    FileIdentity identity;
    identity.known = true;
    identity.present = true;
    identity.size = size;
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    static_assert(sizeof(canonical.digest) == sizeof(identity.hash));
    std::memcpy(identity.hash.data(), canonical.digest, sizeof(canonical.digest));
    return identity;
}

// The file hashed as it is read, a piece at a time: telling its version
// needs no buffer of its size (nor the pages and the wiping one costs).
StorageResult hashFile(const QString& path, qint64 maxBytes, FileIdentity* identity)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return StorageResult::fileFault(QStringLiteral("read"), path, file.errorString());
    // The size of the file opened, not of whatever had the name before.
    if (const qint64 size = file.size(); size > maxBytes)
        return StorageResult::fileTooLarge(path, size, maxBytes);
    FileIdentity::Hasher hasher;
    if (!hasher.isValid())
        return StorageResult::noMemoryFor(path, 0);
    std::array<char, 256 * 1024> piece;
    qint64 total = 0;
    // Read on to the end, as far as the bound: a file growing meanwhile
    // is too large once it passes it.
    while (total <= maxBytes) {
        const qint64 got = file.read(piece.data(), std::min<qint64>(qint64(piece.size()), maxBytes + 1 - total));
        if (got <= 0)
            break;
        hasher.add(QByteArrayView(piece.data(), got));
        total += got;
    }
    sodium_memzero(piece.data(), piece.size());
    if (file.error() != QFileDevice::NoError)
        return StorageResult::fileFault(QStringLiteral("read"), path, file.errorString());
    if (total > maxBytes)
        return StorageResult::fileTooLarge(path, std::max(file.size(), total), maxBytes);
    *identity = hasher.identity();
    return StorageResult::success();
}

} // namespace

FileIdentity::Hasher::Hasher()
    : m_state(XXH3_createState())
{
    if (m_state && XXH3_128bits_reset(static_cast<XXH3_state_t*>(m_state)) != XXH_OK) {
        XXH3_freeState(static_cast<XXH3_state_t*>(m_state));
        m_state = nullptr;
    }
}

FileIdentity::Hasher::~Hasher()
{
    XXH3_freeState(static_cast<XXH3_state_t*>(m_state));
}

void FileIdentity::Hasher::add(QByteArrayView piece)
{
    if (!m_state)
        return;
    XXH3_128bits_update(static_cast<XXH3_state_t*>(m_state), piece.data(), size_t(piece.size()));
    m_size += piece.size();
}

FileIdentity FileIdentity::Hasher::identity() const
{
    if (!m_state)
        return {};
    return identityOf(m_size, XXH3_128bits_digest(static_cast<XXH3_state_t*>(m_state)));
}

FileIdentity FileIdentity::ofBytes(QByteArrayView bytes)
{
    return identityOf(bytes.size(), XXH3_128bits(bytes.data(), size_t(bytes.size())));
}

StorageResult FileIdentity::read(const QString& path, qint64 maxBytes, FileIdentity* identity, QByteArray* bytes)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        *identity = FileIdentity();
        identity->known = true;
        return StorageResult::success();
    }
    if (!bytes)
        return hashFile(path, maxBytes, identity);
    QByteArray read;
    if (auto step = SafeWrite::readFile(path, &read, maxBytes); !step)
        return step;
    *identity = ofBytes(read);
    *bytes = std::move(read);
    return StorageResult::success();
}

bool FileIdentity::sameVersion(const FileIdentity& other) const
{
    if (!known || !other.known)
        return false;
    if (present != other.present)
        return false;
    if (!present)
        return true;
    return size == other.size && hash == other.hash;
}
