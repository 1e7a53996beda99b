/*
 * Finds the list backups in every folder the data folder lists, reads one back in either format,
 * and writes a new backup of the open list before it is replaced. find() keeps only files whose
 * names parseName accepts, and pairs each described backup with a password file carrying the same
 * stamp. read() and readWithKeptPassword() pass to readVault or readDescribed by kind, and each
 * reports failure through a Contents whose status says why. keep() checks the target names before
 * writing anything, and in the described format it writes the password file before the list.
 */
#include "core/listings/listbackups.h"

#include "core/text/ansi.h"
#include "core/formats/datafiles.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"
#include "core/crypto/secretbytes.h"
#include "core/text/textutil.h"
#include "core/listings/vaultlist.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <new>

namespace ListBackups {
namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

QString passwordName(const QString& stamp)
{
    // The password backup shares the list backup's stamp, so stamp s gives "kxpwfl-backup-s.ene".
    return QStringLiteral("kxpwfl-backup-") + stamp + QStringLiteral(".ene");
}

// The listings stay empty; only the status and the reason tell the caller what went wrong.
Contents failed(Status status, const QString& reason)
{
    Contents contents;
    contents.status = status;
    contents.reason = reason;
    return contents;
}

// A read that failed, for "cannot be read: ...".
Contents unreadable(const StorageResult& read)
{
    // A read refused for size gets "it is " before its reason, so the message reads "cannot be
    // read: it is ...". Any other failure passes its error unchanged.
    return failed(Status::Unreadable, read.isTooLarge() ? QStringLiteral("it is ") + read.reason : read.error);
}

Contents readDescribed(const Backup& backup, const QString& password)
{
    // A password that yields no key cannot be the right one, so it counts as a wrong password
    // rather than a fault.
    const auto key = CipherKeyOf(password);
    if (!key)
        return failed(Status::WrongPassword, {});
    SecretBytes plain;
    if (auto read = DataFiles::readPlainAt(backup.path, *key, &plain, ReadBounds::kList); !read)
        return unreadable(read);
    // Deciphering under a wrong key still succeeds, so only this byte check can tell a wrong
    // password from a right one.
    if (!looksDeciphered(plain.bytes()))
        return failed(Status::WrongPassword, {});
    Contents contents;
    try {
        contents.listings = ListFile::parse(plain.bytes());
    } catch (const std::bad_alloc&) {
        // Parsing a large list can run out of memory; that is reported as unreadable, naming the
        // path and the size of the plain list.
        return unreadable(StorageResult::noMemoryFor(backup.path, plain.size()));
    }
    contents.status = Status::Opened;
    return contents;
}

Contents readVault(const Backup& backup, const QString& password)
{
    QByteArray bytes;
    if (auto read = SafeWrite::readFile(backup.path, &bytes, ReadBounds::kList); !read)
        return unreadable(read);
    // The size is taken before bytes is moved away, because the out-of-memory reports below still
    // need it.
    const qint64 size = bytes.size();
    // The file's bytes are adopted into SecretBytes because they are opened in place below and
    // will then hold the plain records.
    SecretBytes file = SecretBytes::adopt(std::move(bytes));
    const Vault::HeaderCheck header = Vault::readHeader(file.bytes());
    // A damaged header is reported with its own description before any key is derived.
    if (!header.ok())
        return failed(Status::Damaged, QString::fromLatin1(Vault::describe(header.damage)));
    const quint8 version = header.header.version;
    // Derived from the key input made once: no input, no key of this version.
    const std::optional<SecretBytes> input = Vault::keyInput(password, version);
    if (!input)
        return failed(Status::WrongPassword, {});
    const auto key = Vault::deriveKey(input->bytes(), header.header.params, header.header.salt);
    if (!key)
        return failed(Status::Unreadable, QStringLiteral("no key could be made (not enough memory?)"));
    QByteArrayView records;
    // All four outcomes are handled. WrongKeyOrChanged is shown as a wrong password, since the two
    // cases cannot be told apart.
    switch (Vault::openInPlace(file.bytes(), *key, &records, version)) {
    case Vault::OpenResult::Ok:
        break;
    case Vault::OpenResult::Damaged:
        return failed(Status::Damaged, QStringLiteral("it is damaged"));
    case Vault::OpenResult::WrongKeyOrChanged:
        return failed(Status::WrongPassword, {});
    case Vault::OpenResult::OutOfMemory:
        return unreadable(StorageResult::noMemoryFor(backup.path, size));
    }
    Contents contents;
    try {
        // When the opened records cannot be read as listings, the backup counts as damaged and the
        // reason is the error listingsOf gives.
        if (auto read = VaultList::listingsOf(records, version, &contents.listings); !read)
            return failed(Status::Damaged, read.error);
    } catch (const std::bad_alloc&) {
        return unreadable(StorageResult::noMemoryFor(backup.path, size));
    }
    contents.status = Status::Opened;
    return contents;
}

} // namespace

std::optional<NameParts> parseName(const QString& fileName)
{
    // The pattern is anchored, so only the exact form "kxplst-backup-" plus 8 digits, a dash, 6
    // digits and then ".ene" or ".vault" matches.
    static const QRegularExpression pattern(QStringLiteral("^kxplst-backup-(\\d{8}-\\d{6})\\.(ene|vault)$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // Digits alone do not make a moment: a month field of 13 gives an invalid QDateTime, and that
    // name is refused.
    const QDateTime when = QDateTime::fromString(match.captured(1), kStampFormat);
    if (!when.isValid())
        return std::nullopt;
    return NameParts {when, match.captured(2) == QLatin1String("vault") ? Kind::Vault : Kind::Described};
}

QList<Backup> find(const DataFolder& folder)
{
    QList<Backup> found;
    // Canonical paths are remembered so that a file reached through two listed folders appears
    // only once.
    QStringList seen;
    for (const QString& path : folder.listFolders()) {
        const QDir dir(path);
        // The wildcard also admits names such as "kxplst-backup-x"; parseName below filters those
        // out.
        const QFileInfoList entries =
            dir.entryInfoList({QStringLiteral("kxplst-backup-*")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& info : entries) {
            const auto parts = parseName(info.fileName());
            const QString canonical = info.canonicalFilePath();
            if (!parts || !info.isFile() || seen.contains(canonical))
                continue;
            seen.append(canonical);
            Backup backup;
            backup.path = info.absoluteFilePath();
            backup.when = parts->when;
            backup.kind = parts->kind;
            backup.size = info.size();
            // Only described backups look for a password file. The backup's own folder is tried
            // first, then the password file's folder, and the first match wins.
            if (backup.kind == Kind::Described) {
                // The stamp is rebuilt from the parsed moment in the same format, so it gives back
                // the digits of the name.
                const QString stamp = parts->when.toString(kStampFormat);
                for (const QString& beside : {path, folder.password.folder()}) {
                    const QString candidate = QDir(beside).filePath(passwordName(stamp));
                    if (QFileInfo(candidate).isFile()) {
                        backup.passwordPath = candidate;
                        break;
                    }
                }
            }
            found.append(backup);
        }
    }
    // Backups are sorted newest first. Equal moments fall back to the path, so a ".ene" and a
    // ".vault" with the same stamp come out in a fixed order, ".ene" first.
    std::stable_sort(found.begin(), found.end(), [](const Backup& a, const Backup& b) {
        return a.when != b.when ? a.when > b.when : a.path < b.path;
    });
    return found;
}

bool looksDeciphered(QByteArrayView plain)
{
    // Only whole records are checked: with 110-byte records, a 230-byte plain list has its first
    // 220 bytes checked and its last 10 bytes skipped.
    const qsizetype whole = plain.size() - plain.size() % ListFile::kRecordLength;
    for (qsizetype i = 0; i < whole; ++i) {
        const auto byte = uchar(plain[i]);
        // NUL is allowed, while every other byte below 0x20 and also 0x7f is refused. Bytes from
        // 0x80 up pass.
        if ((byte != 0 && byte < 0x20) || byte == 0x7f)
            return false;
    }
    return true;
}

Contents readWithKeptPassword(const Backup& backup)
{
    if (backup.kind != Kind::Described || backup.passwordPath.isEmpty())
        return failed(Status::WrongPassword, {});
    SecretBytes plain;
    // Any failure to read the password file, whatever its reason, is reported as a wrong password.
    if (!DataFiles::readPlainAt(backup.passwordPath, kPasswordFileKey, &plain, ReadBounds::kSmallFile))
        return failed(Status::WrongPassword, {});
    // The kept password is cleaned of NULs and end spaces, the same trimmed form that read() falls
    // back to.
    QString password = TrimSpaces(StripNul(DataFiles::fieldOf(plain.bytes())));
    Contents contents = password.isEmpty() ? failed(Status::WrongPassword, {}) : readDescribed(backup, password);
    // The recovered password's characters are overwritten before this returns.
    password.fill(QChar(0));
    return contents;
}

Contents read(const Backup& backup, const QString& password)
{
    if (backup.kind == Kind::Vault)
        return readVault(backup, password);
    // The password file keeps it trimmed; the typed form may carry spaces.
    Contents contents = readDescribed(backup, password);
    // The retry happens only when trimming changes something: " secret " is tried as typed, then
    // as "secret". Vault backups get no retry here.
    if (contents.status == Status::WrongPassword && TrimSpaces(password) != password)
        contents = readDescribed(backup, TrimSpaces(password));
    return contents;
}

Kept keep(const Env& env, const DataFolder& folder, const QList<Listing>& listings, QStringView password,
          const Vault::Session& session, const QDateTime& when)
{
    // An open session decides both the format and the folder: the vault's folder when sealed,
    // otherwise the list's folder.
    const bool sealed = session.isOpen();
    const QString dir = sealed ? QFileInfo(folder.vaultPath).absolutePath() : folder.list.folder();
    // One moment free for every name of the set.
    const QString listStem = dir + QStringLiteral("/kxplst-backup-");
    // All three names come from one moment: names[0] is the described list, names[1] the vault
    // list and names[2] the password file.
    const QStringList names = backupPaths({listStem, QStringLiteral(".ene"), listStem, QStringLiteral(".vault"),
                                           folder.password.backupStem(), QStringLiteral(".ene")},
                                          when);

    Kept kept;
    // Nothing at all is written where the list may not be kept.
    for (const QString& name : {sealed ? names[1] : names[0], names[2]}) {
        if (kept.result = SafeWrite::checkWritable(name); !kept.result)
            return kept;
    }
    if (sealed) {
        QByteArray file;
        // If sealing fails, nothing has been written yet.
        if (kept.result = VaultList::seal(env, listings, session, &file); !kept.result)
            return kept;
        // path is set only when the write succeeds; otherwise result carries the failure.
        if (kept.result = SafeWrite::replaceFile(env, names[1], file); kept.result)
            kept.path = names[1];
        return kept;
    }
    const auto key = CipherKeyOf(password);
    if (!key) {
        kept.result = StorageResult::failure(QStringLiteral("The master password cannot be a key."));
        return kept;
    }
    // The password file first: a list backup is only of use with it.
    QByteArray passwordFile;
    // The master-password file is copied byte for byte, read whole within its own size bound.
    if (kept.result = SafeWrite::readFile(folder.password.path, &passwordFile, folder.password.maxBytes); !kept.result)
        return kept;
    if (kept.result = SafeWrite::replaceFile(env, names[2], passwordFile); !kept.result)
        return kept;
    // From here on passwordPath is set, even if writing the list fails later, so the caller can
    // see a password backup that has no list beside it.
    kept.passwordPath = names[2];
    SecretBytes plain;
    if (kept.result = ListFile::serialize(listings, &plain); !kept.result)
        return kept;
    if (kept.result = SafeWrite::replaceFile(env, names[0], EncipherInPlace(plain, *key)); kept.result)
        kept.path = names[0];
    return kept;
}

} // namespace ListBackups
