/*
 * Builds the bare master-password file and the list ciphered under the new password's key, then
 * writes both through PairedCommit as one change.
 */
#include "core/masterpassword/passwordchange.h"

#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"

namespace PasswordChange {

PairedCommit::Outcome commit(const Env& env, const DataFolder& folder, const QString& newPassword,
                             const QList<Listing>& listings)
{
    const auto key = CipherKeyOf(newPassword);
    // Every early return reports false: nothing has been written yet, so the old password stays in
    // force.
    if (!key)
        return {StorageResult::failure(QStringLiteral("The master password cannot be a key.")), false};
    SecretBytes passwordFile;
    if (auto step = DataFiles::passwordFileBytes(newPassword, DataFiles::PasswordLayout::Bare, &passwordFile); !step)
        return {step, false};
    SecretBytes plainList;
    if (auto step = ListFile::serialize(listings, &plainList); !step)
        return {step, false};
    const QByteArray cipheredList = EncipherInPlace(plainList, *key);
    // The password file is ciphered under the folder's passwordFileKey, not under the new
    // password's key.
    return PairedCommit::commit(env, folder, Encipher(passwordFile.bytes(), folder.passwordFileKey), cipheredList);
}

} // namespace PasswordChange
