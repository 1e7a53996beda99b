#include "core/masterpassword/vaultupgrade.h"

#include "core/masterpassword/strongprotection.h"
#include "core/filesystem/safewrite.h"
#include "core/formats/vaultpayload.h"

#include <new>

namespace VaultUpgrade {
namespace {

// Whether the records opened read whole: a damaged vault is kept as found,
// never sealed again, so that the load names its damage.
StorageResult readWhole(const DataFolder& folder, QByteArrayView records, quint8 version)
{
    // Version 1 holds whole records, of a length checked before.
    if (version != Vault::kVersion2)
        return StorageResult::success();
    VaultPayload::Contents contents;
    StorageResult whole;
    try {
        if (const VaultPayload::Decoded decoded = VaultPayload::decode(records, &contents); !decoded.ok())
            whole = StorageResult::fileFault(QStringLiteral("open"), folder.vaultPath,
                                             QStringLiteral("it is damaged: %1").arg(decoded.describe()));
    } catch (const std::bad_alloc&) {
        whole = StorageResult::noMemoryFor(folder.vaultPath, records.size());
    }
    VaultPayload::wipe(contents);
    return whole;
}

} // namespace

bool isWeak(const Env& env, const Vault::Params& params)
{
    const Vault::Params today = StrongProtection::paramsForNewVaults(env);
    return params.opsLimit < today.opsLimit || params.memLimit < today.memLimit;
}

StorageResult strengthen(const Env& env, const DataFolder& folder, QByteArrayView records, const QString& entry,
                         Vault::Session* session)
{
    if (!isWeak(env, session->params))
        return StorageResult::success();
    // Unlocking only reads where nothing may be written.
    if (!SafeWrite::checkWritable(folder.vaultPath))
        return StorageResult::success();
    if (auto whole = readWhole(folder, records, session->version); !whole)
        return whole;
    // The same version: only the settings get stronger.
    auto fresh = StrongProtection::newSession(env, entry, session->version);
    if (!fresh)
        return StrongProtection::noKey();
    const QByteArray file = Vault::seal(records, fresh->key, fresh->params, fresh->salt, fresh->version);
    if (file.isEmpty())
        return StorageResult::failure(QStringLiteral("The list could not be sealed again."));
    // The listings are the same: the weak vault needs no backup.
    const StorageResult replaced = SafeWrite::replaceFile(env, folder.vaultPath, file);
    if (replaced.inPlace)
        *session = std::move(*fresh);
    return replaced;
}

} // namespace VaultUpgrade
