#include "core/session/syncconflicts.h"

#include "core/formats/datafiles.h"
#include "core/filesystem/readbounds.h"
#include "core/crypto/secretbytes.h"
#include "core/text/textutil.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace SyncConflicts {

bool isConflictCopy(const QString& fileName)
{
    const QString name = fileName.toLower();
    if (!name.startsWith(QLatin1String("kxplst")))
        return false;
    if (!name.endsWith(QLatin1String(".vault")) && !name.endsWith(QLatin1String(".ene")))
        return false;
    if (name == QLatin1String("kxplst.vault") || name == QLatin1String("kxplst.ene"))
        return false;
    // The program's own copies: backups are offered by Restore From Backup,
    // a pending copy finishes a change of password, and a damaged version
    // kept aside cannot be merged.
    return !name.startsWith(QLatin1String("kxplst-backup-")) && !name.startsWith(QLatin1String("kxplst-pending"))
           && !name.startsWith(QLatin1String("kxplst-damaged-"));
}

QStringList find(const DataFolder& folder)
{
    // A sync tool leaves its copies beside the file it syncs, wherever the
    // list's links lead.
    QStringList found;
    for (const QString& path : folder.listFolders()) {
        const QDir dir(path);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            if (isConflictCopy(name))
                found.append(dir.filePath(name));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return QFileInfo(a).fileName() < QFileInfo(b).fileName(); });
    return found;
}

namespace {

QString withoutDigits(QString name)
{
    name.removeIf([](QChar c) { return c.isDigit(); });
    return name.toLower();
}

} // namespace

QString companionOf(const QString& listPath)
{
    const QFileInfo list(listPath);
    if (!list.fileName().startsWith(QLatin1String("kxplst"), Qt::CaseInsensitive))
        return {};
    const QString named = QStringLiteral("kxpwfl") + list.fileName().mid(6);
    const QDir dir = list.dir();
    if (QFileInfo(dir.filePath(named)).isFile())
        return dir.filePath(named);
    // The list's own password file is no conflict copy's companion.
    const QString shape = withoutDigits(named);
    if (shape == withoutDigits(QStringLiteral("kxpwfl.ene")))
        return {};
    const QDateTime listTime = list.lastModified();
    QString closest;
    qint64 closestGap = 120 * 1000 + 1;
    for (const QFileInfo& candidate : dir.entryInfoList({QStringLiteral("kxpwfl*")}, QDir::Files)) {
        if (withoutDigits(candidate.fileName()) != shape)
            continue;
        // One named for another list is that list's.
        if (QFileInfo(dir.filePath(QStringLiteral("kxplst") + candidate.fileName().mid(6))).isFile())
            continue;
        const qint64 gap = qAbs(candidate.lastModified().msecsTo(listTime));
        if (gap < closestGap) {
            closestGap = gap;
            closest = candidate.filePath();
        }
    }
    return closest;
}

QString passwordFileOf(const QString& listPath)
{
    if (QString companion = companionOf(listPath); !companion.isEmpty())
        return companion;
    // A copy of the list alone (both machines changed only the list): the
    // password file in use is its own, unless it changed after the copy's
    // moment. Not for one this program kept aside: it was kept because the
    // password file in use did not open it (its own had not come yet).
    const QFileInfo list(listPath);
    if (list.fileName().startsWith(QLatin1String("kxplst-conflict-"), Qt::CaseInsensitive))
        return {};
    const QFileInfo live(list.dir().filePath(QStringLiteral("kxpwfl.ene")));
    if (live.isFile() && live.lastModified() <= list.lastModified().addSecs(2))
        return live.filePath();
    return {};
}

namespace {

std::optional<QString> storedPasswordOf(const DataFolder& folder, const QString& passwordPath)
{
    if (passwordPath.isEmpty())
        return std::nullopt;
    SecretBytes plain;
    if (!DataFiles::readPlainAt(passwordPath, folder.passwordFileKey, &plain, ReadBounds::kSmallFile))
        return std::nullopt;
    QString password = TrimSpaces(StripNul(DataFiles::fieldOf(plain.bytes())));
    if (password.isEmpty())
        return std::nullopt;
    return password;
}

} // namespace

std::optional<QString> companionPassword(const DataFolder& folder, const QString& listPath)
{
    return storedPasswordOf(folder, companionOf(listPath));
}

std::optional<QString> passwordOf(const DataFolder& folder, const QString& listPath)
{
    return storedPasswordOf(folder, passwordFileOf(listPath));
}

QString damagedPath(const QString& listPath, const QDateTime& when)
{
    const QFileInfo list(listPath);
    return backupPaths({list.dir().filePath(QStringLiteral("kxplst-damaged-")), QLatin1Char('.') + list.suffix()}, when)
        .value(0);
}

} // namespace SyncConflicts
