#pragma once

#include "core/crypto/secrettext.h"
#include "core/crypto/vault.h"

#include <QStringView>

#include <variant>

// The key the open list is kept under, one value: the master password of
// the described files (in memory that is wiped), or, with strong
// protection, the vault's key (in libsodium's guarded memory), never both.
// A key let go is wiped as it goes.
class ListKey {
public:
    bool has() const { return !std::holds_alternative<std::monostate>(m_key); }
    // Strong protection: the list is the vault and the key is its key.
    bool isStrong() const { return std::holds_alternative<Vault::Session>(m_key); }
    // The list is sealed in a vault of version 2, which holds listings of
    // any script and length up to its bounds.
    bool holdsAnyText() const { return isStrong() && vault().version == Vault::kVersion2; }

    // The master password of the described files; empty with a vault.
    QStringView password() const;
    // The vault's key; a closed one with the described files.
    const Vault::Session& vault() const;

    void set(SecretText password) { m_key = std::move(password); }
    void set(Vault::Session vault) { m_key = std::move(vault); }
    void forget() { m_key = std::monostate(); }

private:
    std::variant<std::monostate, SecretText, Vault::Session> m_key;
};
