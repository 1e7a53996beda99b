#include "core/session/copyinspection.h"

#include "core/listings/listfile.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/crypto/vault.h"

namespace CopyInspection {

Found inspect(const QString& path)
{
    QByteArray bytes;
    // One that cannot be read is told when it is merged.
    if (!SafeWrite::readFile(path, &bytes, ReadBounds::kList))
        return {};
    if (path.endsWith(QLatin1String(".vault"), Qt::CaseInsensitive)) {
        const Vault::HeaderCheck header = Vault::readHeader(bytes);
        if (header.damage == Vault::Damage::NewerVersion)
            return {State::Newer, QString::fromLatin1(Vault::describe(header.damage))};
        if (!header.ok())
            return {State::Damaged, QString::fromLatin1(Vault::describe(header.damage))};
        return {};
    }
    // Whole listings whatever the key, so a cut one shows by its length.
    if (bytes.size() % ListFile::kRecordLength != 0)
        return {State::Damaged, QStringLiteral("its length (%1 bytes) is not a whole number of %2-byte listings")
                                    .arg(bytes.size())
                                    .arg(ListFile::kRecordLength)};
    return {};
}

} // namespace CopyInspection
