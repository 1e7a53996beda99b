#include "core/session/otherversion.h"

#include "core/listings/listbackups.h"
#include "core/listings/listfile.h"
#include "core/listings/vaultlist.h"
#include "core/crypto/filecipher.h"
#include "core/crypto/secretbytes.h"

#include <algorithm>
#include <functional>
#include <new>

namespace OtherVersion {
namespace {

Opened refused(Refusal refusal, const QString& why = {})
{
    Opened opened;
    opened.refusal = refusal;
    opened.why = why;
    return opened;
}

// A header that shows what the file is before any key is tried.
std::optional<Opened> refusalOfHeader(const Vault::HeaderCheck& header)
{
    if (header.damage == Vault::Damage::NewerVersion)
        return refused(Refusal::Newer, QString::fromLatin1(Vault::describe(header.damage)));
    if (!header.ok())
        return refused(Refusal::Damaged, QString::fromLatin1(Vault::describe(header.damage)));
    return std::nullopt;
}

// What open gives, or nothing but the note that there was no memory for it.
Opened unlessOutOfMemory(const std::function<Opened()>& open)
{
    try {
        return open();
    } catch (const std::bad_alloc&) {
        Opened none;
        none.outOfMemory = true;
        return none;
    }
}

Opened openWith(QByteArrayView file, const Vault::VaultKey& key, quint8 version)
{
    return unlessOutOfMemory([&] {
        // Opened in a copy of its own, wiped with it.
        SecretBytes bytes = SecretBytes::adopt(QByteArray(file.data(), file.size()));
        QByteArrayView plain;
        const Vault::OpenResult result = Vault::openInPlace(bytes.bytes(), key, &plain, version);
        if (result != Vault::OpenResult::Ok) {
            Opened opened = refused(Refusal::OtherKey);
            opened.outOfMemory = result == Vault::OpenResult::OutOfMemory;
            return opened;
        }
        Opened opened;
        // Authentic yet not a list this release reads: damage, whatever the key.
        if (const StorageResult read = VaultList::listingsOf(plain, version, &opened.listings, &opened.removals); !read)
            return refused(Refusal::Damaged, read.error);
        opened.ok = true;
        opened.refusal = Refusal::None;
        opened.sealed = version == Vault::kVersion2;
        return opened;
    });
}

} // namespace

Opened openVault(QByteArrayView file, const Vault::Session& key)
{
    const Vault::HeaderCheck header = Vault::readHeader(file);
    if (auto refusal = refusalOfHeader(header))
        return std::move(*refusal);
    // Another salt or version: sealed under a password set elsewhere.
    if (header.header.version != key.version || header.header.salt != key.salt || header.header.params != key.params)
        return {};
    Opened opened = openWith(file, key.key, key.version);
    // A salt is drawn afresh with each new password, so the same salt and
    // parameters mean the same key: what does not open was cut short or
    // changed, and no password opens it.
    if (!opened.ok && opened.refusal == Refusal::OtherKey && !opened.outOfMemory)
        return refused(Refusal::Damaged, QStringLiteral("it was cut short or changed after it was sealed"));
    return opened;
}

Opened openVault(QByteArrayView file, const QString& password)
{
    const Vault::HeaderCheck header = Vault::readHeader(file);
    if (auto refusal = refusalOfHeader(header))
        return std::move(*refusal);
    auto derived = Vault::deriveFromPassword(password, header.header.params, header.header.salt, header.header.version);
    if (!derived)
        return {};
    Opened opened = openWith(file, *derived, header.header.version);
    if (opened.ok) {
        Vault::Session session;
        session.key = std::move(*derived);
        session.params = header.header.params;
        session.salt = header.header.salt;
        session.version = header.header.version;
        opened.key = std::move(session);
    }
    return opened;
}

Opened openListFile(QByteArrayView file, QStringView password)
{
    Opened opened;
    const auto key = CipherKeyOf(password);
    if (!key)
        return opened;
    // Its length tells damage whatever the key; a NUL or a control
    // character may be a wrong key's doing as well.
    if (file.size() % ListFile::kRecordLength != 0)
        return refused(Refusal::Damaged,
                       QStringLiteral("its length (%1 bytes) is not a whole number of %2-byte listings")
                           .arg(file.size())
                           .arg(ListFile::kRecordLength));
    return unlessOutOfMemory([&] {
        Opened deciphered;
        const SecretBytes plain = Decipher(file, *key);
        if (!ListFile::damageOf(plain.bytes()).isEmpty() || !ListBackups::looksDeciphered(plain.bytes()))
            return deciphered;
        deciphered.listings = ListFile::parse(plain.bytes());
        deciphered.ok = true;
        deciphered.refusal = Refusal::None;
        return deciphered;
    });
}

bool listFileFitsBetter(QByteArrayView file, QStringView candidate, QStringView current)
{
    if (!openListFile(file, candidate).ok)
        return false;
    const auto spacesUnder = [&](QStringView password) -> qsizetype {
        const auto key = CipherKeyOf(password);
        if (!key)
            return -1;
        const SecretBytes plain = Decipher(file, *key);
        return std::count(plain.bytes().cbegin(), plain.bytes().cend(), ' ');
    };
    try {
        return spacesUnder(candidate) > spacesUnder(current);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace OtherVersion
