#include "core/filesystem/fileidentity.h"

#include "core/filesystem/safewrite.h"

#include <QFileInfo>

#include <xxhash.h>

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
    FileIdentity::Hasher hasher;
    if (!hasher.isValid())
        return StorageResult::noMemoryFor(path, 0);
    const StorageResult read =
        SafeWrite::readFileInPieces(path, maxBytes, 256 * 1024, [&hasher](char* piece, qsizetype size) {
            hasher.add(QByteArrayView(piece, size));
        });
    if (read)
        *identity = hasher.identity();
    return read;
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
