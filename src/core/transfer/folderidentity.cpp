#include "core/transfer/folderidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace FolderIdentity {
namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr Qt::CaseSensitivity kFolderNames = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFolderNames = Qt::CaseSensitive;
#endif

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// path with every link on the way followed, or as written when it is not
// there.
QString realOrWritten(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : real;
}

// path with every link on the way followed; where it is not there (yet),
// the nearest folder above it that is.
QString nearestReal(const QString& path)
{
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        if (const QString real = QFileInfo(at).canonicalFilePath(); !real.isEmpty())
            return real;
        const QString parent = parentOf(at);
        if (parent == at)
            return at;
        at = parent;
    }
}

bool isWithinByName(const QString& folder, const QString& outer)
{
    return folder.compare(outer, kFolderNames) == 0 || folder.startsWith(outer + QLatin1Char('/'), kFolderNames)
           || (outer.endsWith(QLatin1Char('/')) && folder.startsWith(outer, kFolderNames));
}

} // namespace

std::optional<Id> of(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Id {quint64(info.st_dev), quint64(info.st_ino)};
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

bool isWithin(const QString& folder, const QString& outer)
{
    const QString realOuter = realOrWritten(outer);
    if (isWithinByName(realOrWritten(folder), realOuter))
        return true;
    // The folder or one above it may be outer under another name: a bind
    // mount has no link to follow.
    const std::optional<Id> outerId = of(realOuter);
    if (!outerId)
        return false;
    for (QString at = nearestReal(folder);; at = parentOf(at)) {
        if (of(at) == outerId)
            return true;
        if (parentOf(at) == at)
            return false;
    }
}

} // namespace FolderIdentity
