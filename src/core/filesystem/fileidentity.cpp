#include "core/filesystem/fileidentity.h"

#include "core/filesystem/safewrite.h"

#include <QFileInfo>

#include <xxhash.h>

#include <cstring>

FileIdentity FileIdentity::ofBytes(QByteArrayView bytes)
{
    FileIdentity identity;
    identity.known = true;
    identity.present = true;
    identity.size = bytes.size();
    // XXH3 at 128 bits: no two versions a sync tool or an editor writes
    // share it by chance, and it keeps pace with the disk, so that telling
    // a version costs little beside reading it. A collision made on purpose
    // would take someone who can write the folder, who could as well
    // replace the list.
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), size_t(bytes.size()));
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    static_assert(sizeof(canonical.digest) == sizeof(identity.hash));
    std::memcpy(identity.hash.data(), canonical.digest, sizeof(canonical.digest));
    return identity;
}

StorageResult FileIdentity::read(const QString& path, qint64 maxBytes, FileIdentity* identity, QByteArray* bytes)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        *identity = FileIdentity();
        identity->known = true;
        return StorageResult::success();
    }
    QByteArray read;
    if (auto step = SafeWrite::readFile(path, &read, maxBytes); !step)
        return step;
    *identity = ofBytes(read);
    if (bytes)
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
