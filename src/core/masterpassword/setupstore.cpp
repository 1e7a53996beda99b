/*
 * Writes the first master-password file and list for the set-up dialog. commit checks that both
 * targets are writable and adopts a leftover plain list if one exists. It then copies any
 * non-empty old list to a stamped backup. Last, it writes the padded password file and the
 * enciphered list through PairedCommit. The leftover is removed only after the new password is in
 * force.
 */
#include "core/masterpassword/setupstore.h"

#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/pairedcommit.h"
#include "core/filesystem/safewrite.h"

#include <QDateTime>
#include <QFileInfo>

namespace SetupStore {
namespace {

StorageResult backUpOldList(const Env& env, const DataFolder& folder, QString* backupPath)
{
    const QFileInfo old(folder.list.path);
    // A missing or empty list needs no backup, and backupPath stays empty.
    if (!old.exists() || old.size() == 0)
        return StorageResult::success();
    QByteArray bytes;
    if (auto step = SafeWrite::readFile(folder.list.path, &bytes, folder.list.maxBytes); !step)
        return step;
    // The backup name is stamped with env.now(), and backupPath is set only after the copy is
    // written.
    const QString target = folder.list.backupPath(env.now());
    if (auto step = SafeWrite::replaceFile(env, target, bytes); !step)
        return step;
    *backupPath = target;
    return StorageResult::success();
}

} // namespace

Outcome commit(const Env& env, const DataFolder& folder, const QString& password)
{
    Outcome outcome;
    const auto key = CipherKeyOf(password);
    if (!key) {
        outcome.result = StorageResult::failure(QStringLiteral("The master password cannot be a key."));
        return outcome;
    }
    SecretBytes passwordFile;
    if (outcome.result = DataFiles::passwordFileBytes(password, DataFiles::PasswordLayout::PaddedTo25, &passwordFile);
        !outcome.result)
        return outcome;
    // Both targets are checked before anything is read or backed up, so an unwritable folder fails
    // with nothing changed.
    for (const QString& target : {folder.password.path, folder.list.path}) {
        if (outcome.result = SafeWrite::checkWritable(target); !outcome.result)
            return outcome;
    }

    const bool adoptsLeftover = QFileInfo(folder.list.leftoverPlainPath).isFile();
    // Without a leftover, newList stays empty, so empty bytes are enciphered as the new list.
    SecretBytes newList;
    if (adoptsLeftover) {
        QByteArray bytes;
        if (outcome.result = SafeWrite::readFile(folder.list.leftoverPlainPath, &bytes, folder.list.maxBytes);
            !outcome.result)
            return outcome;
        newList = SecretBytes::adopt(std::move(bytes));
    }
    if (outcome.result = backUpOldList(env, folder, &outcome.backupPath); !outcome.result)
        return outcome;

    const PairedCommit::Outcome committed = PairedCommit::commit(
        env, folder, Encipher(passwordFile.bytes(), folder.passwordFileKey), Encipher(newList.bytes(), *key));
    outcome.result = committed.result;
    outcome.passwordInForce = committed.newPasswordInForce;
    // The plain list goes only once the change holds it; should this fail,
    // the next save removes it.
    if (adoptsLeftover && committed.newPasswordInForce)
        SafeWrite::removeFile(env, folder.list.leftoverPlainPath);
    return outcome;
}

} // namespace SetupStore
