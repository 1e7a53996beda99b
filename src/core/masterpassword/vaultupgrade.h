#pragma once

#include "core/filesystem/env.h"
#include "core/filesystem/datafolder.h"
#include "core/filesystem/storageresult.h"
#include "core/crypto/vault.h"

#include <QByteArrayView>
#include <QString>

// A vault sealed with weaker Argon2id settings than this version writes is
// sealed again, when it is opened, with today's settings and a fresh salt.
namespace VaultUpgrade {

// Whether params ask less work or memory than a new vault of env gets.
bool isWeak(const Env& env, const Vault::Params& params);

// Once the entry opened the vault (records: what it holds, in clear): when
// session's parameters are weak and the records read whole, seals the same
// records under entry with today's parameters and a fresh salt and
// replaces the vault with them in one step; session then holds the new
// key. A damaged vault is left as found (the result names the damage). Nothing is written where the
// vault cannot be (a read-only file or folder): that is no failure, and the
// session stays as it was, as it does after any failure.
StorageResult strengthen(const Env& env, const DataFolder& folder, QByteArrayView records, const QString& entry,
                         Vault::Session* session);

} // namespace VaultUpgrade
