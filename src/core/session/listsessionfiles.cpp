// The files beside the list that the user is asked about: conflict copies
// another machine left, backups of the list, copies kept under an old
// password. The dialogs ask; what becomes of the files is decided here.
#include "core/session/listsession.h"

#include "core/filesystem/safewrite.h"
#include "core/masterpassword/weakbackups.h"
#include "core/session/copyinspection.h"
#include "core/session/syncconflicts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// The secret's characters as a string that shares them: no copy is left
// behind unwiped.
QString sharing(const SecretText& secret)
{
    const QStringView view = secret.view();
    return QString::fromRawData(view.data(), view.size());
}

} // namespace

QStringList ListSession::conflictCopies() const
{
    return SyncConflicts::find(m_folder);
}

CopyInspection::Found ListSession::inspectCopy(const QString& path)
{
    return CopyInspection::inspect(path);
}

ListSession::Merged ListSession::mergeCopy(const QString& path, bool* opened)
{
    Merged merged = mergeFile(path, std::nullopt, opened);
    if (!merged.read || !merged.damage.isEmpty() || *opened)
        return merged;
    if (std::optional<QString> beside = SyncConflicts::companionPassword(m_folder, path)) {
        merged = mergeFile(path, beside, opened);
        wipeText(*beside);
    }
    return merged;
}

StorageResult ListSession::keepDamagedCopyAside(const QString& path, QString* aside) const
{
    *aside = SyncConflicts::damagedPath(path, m_env.now());
    return SafeWrite::renameNoOverwrite(m_env, path, *aside);
}

StorageResult ListSession::keepMergedCopyAside(const QString& path) const
{
    const bool listFile = path.endsWith(QLatin1String(".ene"), Qt::CaseInsensitive);
    return keepUnderBackupName(path, listFile ? SyncConflicts::companionOf(path) : QString());
}

void ListSession::keepMergedCopiesAside(const QStringList& merged) const
{
    // This program's own copies: a list file's password file has its name.
    for (const QString& path : merged) {
        const QFileInfo copy(path);
        const QString password = copy.dir().filePath(QStringLiteral("kxpwfl") + copy.fileName().mid(6));
        const bool withPassword =
            path.endsWith(QLatin1String(".ene"), Qt::CaseInsensitive) && QFileInfo(password).isFile();
        keepUnderBackupName(path, withPassword ? password : QString());
    }
}

StorageResult ListSession::keepUnderBackupName(const QString& path, const QString& passwordFile) const
{
    // Kept under a backup name, never deleted; a password file that came
    // with it goes with it, under the same stamp.
    const QFileInfo copy(path);
    const QStringList backup =
        backupPaths({copy.dir().filePath(QStringLiteral("kxplst-backup-")), QLatin1Char('.') + copy.suffix().toLower(),
                     copy.dir().filePath(QStringLiteral("kxpwfl-backup-")), QStringLiteral(".ene")},
                    m_env.now());
    StorageResult moved = SafeWrite::renameNoOverwrite(m_env, path, backup.value(0));
    if (moved.inPlace && !passwordFile.isEmpty())
        SafeWrite::renameNoOverwrite(m_env, passwordFile, backup.value(1));
    return moved;
}

QList<ListBackups::Backup> ListSession::backups() const
{
    return ListBackups::find(m_folder);
}

ListBackups::Contents ListSession::readBackup(const ListBackups::Backup& backup, const std::optional<QString>& password)
{
    settleWrite();
    if (!password)
        return ListBackups::readWithKeptPassword(backup);
    const ListBackups::Backup chosen = backup;
    const SecretText typed(*password);
    ListBackups::Contents contents;
    m_slow.run([&contents, &chosen, &typed] { contents = ListBackups::read(chosen, sharing(typed)); });
    return contents;
}

QStringList ListSession::removeBackups(const QStringList& paths) const
{
    QStringList failed;
    for (const QString& path : paths) {
        if (auto removed = SafeWrite::removeFile(m_env, path); !removed)
            failed.append(removed.error);
    }
    return failed;
}

bool ListSession::listFileHolds(const Listing& listing)
{
    return ListFile::fits(listing);
}

bool ListSession::storedAlike(const QList<Listing>& a, const QList<Listing>& b)
{
    SecretBytes first;
    SecretBytes second;
    return ListFile::serialize(a, &first) && ListFile::serialize(b, &second) && first.bytes() == second.bytes();
}

StorageResult ListSession::refusalToTurnOn() const
{
    return StrongProtection::refusalToTurnOn(m_folder);
}

WeakBackups::Backups ListSession::surveyWeakBackups(const QString& oldPassword, bool sealedToo)
{
    settleWrite();
    // The work reads copies of its own: a lock that forgets the list
    // meanwhile cannot reach them.
    const DataFolder folder = m_folder;
    const ListingsCopy listings(this->listings());
    const SecretText password(oldPassword);
    WeakBackups::Backups checked;
    m_slow.run([&checked, &folder, &listings, &password, sealedToo] {
        checked = WeakBackups::survey(folder, listings.listings(), sharing(password), sealedToo);
    });
    return checked;
}

WeakBackups::Settled ListSession::settleWeakBackups(WeakBackups::Backups& backups,
                                                    const WeakBackups::Reseal& reseal) const
{
    return WeakBackups::settle(m_env, m_folder, backups, reseal);
}

std::optional<Vault::Session> ListSession::newVaultKey(const QString& password)
{
    const Env env = m_env;
    const SecretText copy(password);
    std::optional<Vault::Session> key;
    m_slow.run([&key, &env, &copy] { key = StrongProtection::newSession(env, sharing(copy)); });
    return key;
}
