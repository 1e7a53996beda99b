/*
 * Reads and writes the ciphered data files of a DataFolder and the two records kept in them. A
 * read goes through SafeWrite::readFile into one buffer, which is then deciphered in place and
 * owned by SecretBytes; a write enciphers in memory and hands the result to
 * SafeWrite::replaceFile. A plain file left beside a data file wins on reading until
 * adoptLeftoverPlain has enciphered it into the data file and removed it. The start-up record and
 * the master password are both read as the first kFieldLength bytes of their deciphered file.
 */
#include "core/formats/datafiles.h"

#include "core/text/ansi.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/safewrite.h"
#include "core/crypto/secrettext.h"
#include "core/text/textutil.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <new>

namespace DataFiles {

StorageResult readPlainAt(const QString& path, QByteArrayView key, SecretBytes* plain, qint64 maxBytes,
                          FileIdentity* read)
{
    // A missing file is not an error: the caller gets empty bytes and, when asked, an identity
    // built from true, false.
    if (!QFileInfo::exists(path)) {
        *plain = SecretBytes();
        if (read)
            *read = FileIdentity {true, false};
        return StorageResult::success();
    }
    QByteArray ciphered;
    if (auto step = SafeWrite::readFile(path, &ciphered, maxBytes); !step)
        return step;
    // The identity is of the ciphered bytes and is set before the key check, so it is filled even
    // when that check fails.
    if (read)
        *read = FileIdentity::ofBytes(ciphered);
    // An empty file with an empty key passes and deciphers to empty bytes.
    if (key.isEmpty() && !ciphered.isEmpty())
        return StorageResult::failure(QStringLiteral("Could not read \"%1\": the key is empty.").arg(path));
    // Deciphered where it was read: a large list needs no second buffer.
    *plain = SecretBytes::adopt(std::move(ciphered));
    DecipherInPlace(*plain, key);
    return StorageResult::success();
}

StorageResult readPlain(const DataFile& file, QByteArrayView key, SecretBytes* plain)
{
    // The leftover is taken as it is, with no key, under the same size bound as the ciphered file.
    if (QFileInfo(file.leftoverPlainPath).isFile()) {
        QByteArray bytes;
        if (auto read = SafeWrite::readFile(file.leftoverPlainPath, &bytes, file.maxBytes); !read)
            return read;
        *plain = SecretBytes::adopt(std::move(bytes));
        return StorageResult::success();
    }
    return readPlainAt(file.path, key, plain, file.maxBytes);
}

StorageResult writePlain(const Env& env, const DataFile& file, QByteArrayView plain, QByteArrayView key)
{
    // The same rule as on reading: only empty content may go with an empty key.
    if (key.isEmpty() && !plain.isEmpty())
        return StorageResult::failure(QStringLiteral("Could not write \"%1\": the key is empty.").arg(file.path));
    return SafeWrite::replaceFile(env, file.path, Encipher(plain, key));
}

StorageResult adoptLeftoverPlain(const Env& env, const DataFile& file, QByteArrayView key, QString* backupPath)
{
    if (backupPath)
        backupPath->clear();
    // A folder of that name is nobody's plain file.
    if (!QFileInfo(file.leftoverPlainPath).isFile())
        return StorageResult::success();
    QByteArray bytes;
    // Read first, so a leftover that is too large or unreadable stops the takeover before anything
    // is touched.
    if (auto read = SafeWrite::readFile(file.leftoverPlainPath, &bytes, file.maxBytes); !read)
        return read;
    const SecretBytes plain = SecretBytes::adopt(std::move(bytes));
    // Checked before the rename and the write: in a read-only folder both files stay, and
    // readPlain keeps reading the leftover.
    if (auto writable = SafeWrite::checkWritable(file.path); !writable)
        return writable;
    if (key.isEmpty() && !plain.isEmpty())
        return StorageResult::failure(QStringLiteral("Could not write \"%1\": the key is empty.").arg(file.path));
    // Ciphered before anything moves: there may be no memory for it.
    QByteArray ciphered;
    try {
        ciphered = Encipher(plain.bytes(), key);
    } catch (const std::bad_alloc&) {
        return StorageResult::noMemoryFor(file.leftoverPlainPath, plain.size());
    }
    if (QFileInfo::exists(file.path)) {
        const QString backup = file.backupPath(env.now());
        // renameNoOverwrite keeps any file already named like the backup; on failure the data file
        // has not moved.
        if (auto kept = SafeWrite::renameNoOverwrite(env, file.path, backup); !kept)
            return kept;
        if (backupPath)
            *backupPath = backup;
    }
    // The leftover is removed only after the new data file is written, so if the write fails the
    // leftover is still what readPlain returns.
    if (auto written = SafeWrite::replaceFile(env, file.path, ciphered); !written)
        return written;
    return SafeWrite::removeFile(env, file.leftoverPlainPath);
}

QString fieldOf(QByteArrayView plain)
{
    // The buffer is zero-filled first, so 3 bytes of plain give those bytes and 22 NULs, which
    // callers cut with StripNul; anything past 25 bytes is dropped.
    QByteArray field(kFieldLength, '\0');
    const qsizetype length = std::min<qsizetype>(plain.size(), kFieldLength);
    std::copy_n(plain.data(), length, field.data());
    QString text = Ansi::decode(field);
    // The copy held secret bytes, so it is wiped once decoded.
    SecretBytes::adopt(std::move(field)).wipe();
    return text;
}

StorageResult readStartupRecord(const DataFolder& folder, QString* record)
{
    SecretBytes plain;
    if (auto read = readPlain(folder.startup, folder.startupKey, &plain); !read)
        return read;
    *record = StripNul(fieldOf(plain.bytes()));
    return StorageResult::success();
}

bool hasFirstRunMarker(const QString& record)
{
    // mid(6, 3) counts from zero, so it looks at the 7th to 9th characters; a record shorter than
    // 9 has no marker.
    return record.size() >= 9 && record.mid(6, 3).toUpper() == QLatin1String("TKY");
}

QString withMarkerCleared(const QString& record)
{
    QString cleared = record;
    cleared.replace(6, 3, QStringLiteral("nty"));
    return cleared;
}

StorageResult writeStartupRecord(const Env& env, const DataFolder& folder, const QString& record)
{
    const auto bytes = Ansi::encode(record);
    if (!bytes)
        return StorageResult::failure(QStringLiteral("The start-up record holds a character that cannot be stored."));
    return writePlain(env, folder.startup, *bytes, folder.startupKey);
}

bool storedPasswordIs(const DataFolder& folder, QStringView candidate)
{
    QString stored;
    // A failed read converts to false, so an unreadable file never matches; stored is wiped either
    // way.
    const bool same = readStoredPassword(folder, &stored) && passwordMatches(stored, candidate);
    wipeText(stored);
    return same;
}

StorageResult readStoredPassword(const DataFolder& folder, QString* password)
{
    SecretBytes plain;
    if (auto read = readPlain(folder.password, folder.passwordFileKey, &plain); !read)
        return read;
    // Cut at the first NUL before trimming, so the spaces that pad a PaddedTo25 file are dropped.
    QString stored = TrimSpaces(StripNul(fieldOf(plain.bytes())));
    // No password the program stores holds a control character: the file
    // was changed, and a wrong-password message would mislead.
    if (std::any_of(stored.cbegin(), stored.cend(), [](QChar c) { return c.unicode() < 0x20; })) {
        stored.fill(QChar(0));
        return StorageResult::failure(
            QStringLiteral("The master-password file \"%1\" is damaged: the password it holds contains a control "
                           "character.\rNothing was changed.")
                .arg(QDir::toNativeSeparators(folder.password.shownPath)));
    }
    *password = stored;
    // The local copy is overwritten with zeros once handed over.
    stored.fill(QChar(0));
    return StorageResult::success();
}

StorageResult passwordFileBytes(const QString& password, PasswordLayout layout, SecretBytes* plain)
{
    // With truncate set, leftJustified both pads and cuts: "abc" becomes "abc" and 22 spaces, and
    // a 30-character password keeps its first 25.
    const QString text =
        layout == PasswordLayout::PaddedTo25 ? password.leftJustified(kFieldLength, QLatin1Char(' '), true) : password;
    auto bytes = Ansi::encode(text);
    if (!bytes)
        return StorageResult::failure(
            QStringLiteral("The master password cannot hold the character \"%1\".").arg(*Ansi::firstUnencodable(text)));
    *plain = SecretBytes::adopt(std::move(*bytes));
    return StorageResult::success();
}

} // namespace DataFiles
