#pragma once

#include "core/listings/listing.h"
#include "core/crypto/vault.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// Another version of the list, as bytes another machine (or a sync tool's
// conflict copy) left: opened with the key in memory or with a password
// the user gives for it.
namespace OtherVersion {

// Why a version did not open: only a password of its own may open it, or
// nothing this release has can.
enum class Refusal {
    None,
    OtherKey, // sealed or ciphered under another password (or changed)
    Damaged, // its header, length or contents show damage
    Newer, // saved by a newer release of Vellamar
};

struct Opened {
    bool ok = false;
    Refusal refusal = Refusal::OtherKey;
    QString why; // Damaged, Newer: for the user
    QList<Listing> listings;
    QList<ListingRemoval> removals;
    // Its listings carry ids: merged by id rather than by content.
    bool sealed = false;
    // The key it opened with, when it was derived from a password.
    std::optional<Vault::Session> key;
    // There was no memory to open it.
    bool outOfMemory = false;
};

// A vault sealed under the same key (the same salt, version and password).
Opened openVault(QByteArrayView file, const Vault::Session& key);
// A vault, with a key derived from password for its own header (slow).
Opened openVault(QByteArrayView file, const QString& password);
// A list file under password: only when it deciphers to whole listings
// that look like text. Its cipher cannot tell a wrong password, so the
// caller must know password to be the one the list belongs with (its
// password file holds it, or the user says so).
Opened openListFile(QByteArrayView file, QStringView password);
// Whether a list file was written under candidate rather than under
// current: a password a character off deciphers it to printable text too,
// but only the right one leaves the pad spaces of its fields whole.
bool listFileFitsBetter(QByteArrayView file, QStringView candidate, QStringView current);

} // namespace OtherVersion
