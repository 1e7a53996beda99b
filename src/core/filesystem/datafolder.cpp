/*
 * Builds the program's data-folder paths from one application folder: each data file's real path
 * (links resolved once), its leftover plain and shown paths, and pending and backup names beside
 * the resolved file. Backup names come from backupPaths(), which moves one shared stamp forward a
 * second at a time until every name in the set is free. reachOf() classifies a shown path that is
 * a symbolic link, and describeReach() words it for a message.
 */
#include "core/filesystem/datafolder.h"

#include "core/filesystem/folderplatform.h"
#include "core/filesystem/readbounds.h"

#include <QFileInfo>

namespace {

// appDir must end with a separator, as the constructor ensures; only path follows links, so
// shownPath and leftoverPlainPath stay in appDir.
DataFile dataFile(const QString& appDir, const QString& baseName, qint64 maxBytes)
{
    DataFile file;
    file.baseName = baseName;
    file.maxBytes = maxBytes;
    file.path = FolderPlatform::resolveLinks(appDir + baseName + QStringLiteral(".ene"));
    file.leftoverPlainPath = appDir + baseName + QStringLiteral(".end");
    file.shownPath = appDir + baseName + QStringLiteral(".ene");
    return file;
}

} // namespace

QString DataFile::folder() const
{
    return QFileInfo(path).absolutePath();
}

QString DataFile::pendingPath() const
{
    return folder() + QLatin1Char('/') + baseName + QStringLiteral("-pending.ene");
}

QString DataFile::backupPath(const QDateTime& when) const
{
    return backupPaths({backupStem(), QStringLiteral(".ene")}, when).value(0);
}

QString DataFile::backupStem() const
{
    return folder() + QLatin1Char('/') + baseName + QStringLiteral("-backup-");
}

QStringList backupPaths(const QStringList& stemsAndSuffixes, const QDateTime& when)
{
    QDateTime stamp = when;
    for (;;) {
        QStringList candidates;
        bool free = true;
        // Reads the list in stem/suffix pairs; an odd last entry is ignored, and an empty list
        // returns empty at once.
        for (qsizetype i = 0; i + 1 < stemsAndSuffixes.size(); i += 2) {
            const QString candidate =
                stemsAndSuffixes.at(i) + stamp.toString(QStringLiteral("yyyyMMdd-HHmmss")) + stemsAndSuffixes.at(i + 1);
            const QFileInfo info(candidate);
            // A dangling link counts as taken: exists() follows the link and would call the name
            // free.
            free = free && !info.exists() && !info.isSymLink();
            candidates.append(candidate);
        }
        if (free)
            return candidates;
        // The stamp has no milliseconds, so each pass tries new names, one second later, for the
        // whole set.
        stamp = stamp.addSecs(1);
    }
}

Reach reachOf(const QString& shownPath)
{
    if (!QFileInfo(shownPath).isSymLink())
        return Reach::Fine;
    const QFileInfo target(FolderPlatform::resolveLinks(shownPath));
    // Still a link after resolving means resolveLinks() stopped at its depth bound, taken here as
    // a loop.
    if (target.isSymLink())
        return Reach::Loop;
    if (target.exists())
        return Reach::Fine;
    // A missing target whose folder exists can still be created there; a missing folder cannot.
    return QFileInfo(target.absolutePath()).isDir() ? Reach::DanglingHere : Reach::DanglingNowhere;
}

QString describeReach(Reach reach)
{
    switch (reach) {
    case Reach::Fine:
        return {};
    case Reach::DanglingHere:
        return QStringLiteral("it is a symbolic link to a file that is not there");
    case Reach::DanglingNowhere:
        return QStringLiteral("it is a symbolic link into a folder that is not there (a drive not mounted?)");
    case Reach::Loop:
        return QStringLiteral("it is a symbolic link that leads round in a loop");
    }
    return {};
}

QStringList DataFolder::listFolders() const
{
    QStringList folders;
    const QString own = QFileInfo(vaultShownPath()).absolutePath();
    // The program's folder comes first; empty or repeated folders are skipped, so with no links
    // this yields one folder.
    for (const QString& folder : {own, list.folder(), QFileInfo(vaultPath).absolutePath()}) {
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

bool DataFolder::hasVault() const
{
    return QFileInfo(vaultPath).isFile();
}

bool DataFolder::vaultPresent() const
{
    const QFileInfo shown(vaultShownPath());
    // isSymLink() also catches a dangling link, which exists() reports as absent.
    return shown.exists() || shown.isSymLink();
}

QString DataFolder::vaultShownPath() const
{
    return appDir + QStringLiteral("kxplst.vault");
}

QStringList DataFolder::pairBackupPaths(const QDateTime& when) const
{
    return backupPaths({list.backupStem(), QStringLiteral(".ene"), password.backupStem(), QStringLiteral(".ene")},
                       when);
}

QString DataFolder::vaultBackupPath(const QDateTime& when) const
{
    return backupPaths(
               {QFileInfo(vaultPath).absolutePath() + QStringLiteral("/kxplst-backup-"), QStringLiteral(".vault")},
               when)
        .value(0);
}

DataFolder::DataFolder(const QString& directory)
{
    appDir = directory;
    // Either separator is accepted, so file names can be appended directly.
    if (!appDir.endsWith(QLatin1Char('/')) && !appDir.endsWith(QLatin1Char('\\')))
        appDir += QLatin1Char('/');
    startup = dataFile(appDir, QStringLiteral("kxinit"), ReadBounds::kSmallFile);
    password = dataFile(appDir, QStringLiteral("kxpwfl"), ReadBounds::kSmallFile);
    list = dataFile(appDir, QStringLiteral("kxplst"), ReadBounds::kList);
    vaultPath = FolderPlatform::resolveLinks(appDir + QStringLiteral("kxplst.vault"));
    helpFilePath = appDir + QStringLiteral("help.html");
    lockFilePath = appDir + QStringLiteral("vellamar.lock");
    startupKey = kStartupKey;
    passwordFileKey = kPasswordFileKey;
}
