/*
 * write() turns listings into CSV bytes and hands them to SafeWrite for an owner-only replace of
 * path. ownFolderHolding() tests the folder of path, and that of its target when path is a link,
 * against the program's folder and each data file's folder.
 */
#include "core/transfer/csvexport.h"

#include "core/filesystem/folderplatform.h"
#include "core/filesystem/safewrite.h"
#include "core/transfer/csvwriter.h"
#include "core/transfer/folderidentity.h"

#include <QDir>
#include <QFileInfo>

namespace CsvExport {

StorageResult write(const Env& env, const QString& path, const QList<Listing>& listings)
{
    const SecretBytes csv = CsvWriter::write(listings);
    return SafeWrite::replaceFileOwnerOnly(env, path, csv);
}

QString ownFolderHolding(const DataFolder& folder, const QString& path)
{
    // The data files' paths have their links resolved already.
    QStringList own {folder.appDir};
    // An unset data file has an empty path and adds no folder.
    for (const QString& file : {folder.startup.path, folder.password.path, folder.list.path, folder.vaultPath}) {
        if (!file.isEmpty())
            own.append(QFileInfo(file).absolutePath());
    }
    QStringList targets {QFileInfo(path).absolutePath()};
    if (QFileInfo(path).isSymLink())
        targets.append(QFileInfo(FolderPlatform::resolveLinks(path)).absolutePath());
    // appDir is tried first, so it is the one named when it and a data file's folder both match.
    for (const QString& ownFolder : own) {
        if (ownFolder.isEmpty())
            continue;
        for (const QString& target : targets) {
            if (FolderIdentity::isWithin(target, ownFolder))
                return QDir::toNativeSeparators(QDir::cleanPath(ownFolder));
        }
    }
    return {};
}

} // namespace CsvExport
