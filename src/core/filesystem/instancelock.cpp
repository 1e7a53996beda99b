#include "core/filesystem/instancelock.h"

#include "core/filesystem/folderplatform.h"
#include "core/filesystem/readbounds.h"
#include "core/filesystem/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <optional>

namespace {

// The folder's mode decides, as for every file the program writes; an odd
// lock file, even a read-only one, is the user's to judge.
bool folderMayBeWritten(const QString& path)
{
    return SafeWrite::checkWritable(QFileInfo(path).absolutePath() + QStringLiteral("/.")).ok;
}

// A lock file as QLockFile writes it, one value a line: the process id,
// the program's name, the host name, the machine id and the boot id (Qt
// before 5.10 wrote the first three only).
struct LockContents {
    qint64 pid = 0;
    QString program;
    QString host;
    QByteArray machineId;
    QByteArray bootId;
};

std::optional<LockContents> lockContentsOf(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        start = end + 1;
    }
    const auto line = [&lines](qsizetype at) { return at < lines.size() ? lines.at(at) : QByteArrayView(); };
    LockContents lock;
    bool number = false;
    lock.pid = line(0).toByteArray().toLongLong(&number);
    if (!number || lock.pid <= 0)
        return std::nullopt;
    lock.program = QString::fromUtf8(line(1));
    lock.host = QString::fromUtf8(line(2));
    lock.machineId = line(3).toByteArray();
    lock.bootId = line(4).toByteArray();
    return lock;
}

enum class Machine { This, Another, Unnamed };

// Which machine a lock is of: its machine id decides where both are known,
// since cloned machines share host names ("localhost", "ubuntu"); a lock
// without one goes by its host name.
Machine machineOf(const LockContents& lock)
{
    const QByteArray here = QSysInfo::machineUniqueId();
    if (!lock.machineId.isEmpty() && !here.isEmpty())
        return lock.machineId == here ? Machine::This : Machine::Another;
    if (lock.host.isEmpty())
        return Machine::Unnamed;
    return lock.host == QSysInfo::machineHostName() ? Machine::This : Machine::Another;
}

// Whether the copy that wrote a lock of this machine still runs: not after
// a restart, nor once its process has ended or its id went to another
// program.
bool stillRuns(const LockContents& lock)
{
    const QByteArray boot = QSysInfo::bootUniqueId();
    if (!lock.bootId.isEmpty() && !boot.isEmpty() && lock.bootId != boot)
        return false;
    return FolderPlatform::processRuns(lock.pid, lock.program);
}

} // namespace

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

InstanceLock::Outcome InstanceLock::acquire(const QString& path)
{
    m_lock.reset();
    m_found = {};
    // A folder whose mode says read-only gets no lock file either, even
    // when the system would let the program write there.
    if (!folderMayBeWritten(path))
        return Outcome::Unavailable;
    switch (examine(path)) {
    case Standing::Odd:
        return Outcome::Odd;
    case Standing::LiveHere:
        return Outcome::HeldElsewhere;
    case Standing::StaleHere:
        // Removed as QLockFile removes a stale lock: never while a copy
        // that took it meanwhile holds it.
        QLockFile(path).removeStaleLockFile();
        break;
    case Standing::Nothing:
        break;
    }
    return lock(path);
}

InstanceLock::Outcome InstanceLock::takeOver(const QString& path)
{
    m_lock.reset();
    if (!folderMayBeWritten(path))
        return Outcome::Unavailable;
    const QFileInfo info(path);
    // The link itself goes, never the file it points to.
    const bool removed = info.isSymLink() || !info.isDir() ? QFile::remove(path) : QDir().rmdir(path);
    if (!removed && (info.exists() || info.isSymLink()))
        return Outcome::Unavailable;
    return lock(path);
}

InstanceLock::Outcome InstanceLock::lock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a lock whose owner is gone is stale, never one that is just old.
    lock->setStaleLockTime(0);
    // It names this machine and process, nothing more, yet it is nobody
    // else's business: its owner's alone from the moment it exists, as every
    // file the program makes.
    bool locked = false;
    FolderPlatform::withOwnerOnlyUmask([&] { locked = lock->tryLock(0); });
    if (locked) {
        // Exactly 0600 whatever the umask took; a file system without modes
        // keeps it as made.
        QString ignored;
        FolderPlatform::restrictToOwner(path, &ignored);
        m_lock = std::move(lock);
        return Outcome::Held;
    }
    return lock->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Unavailable;
}

InstanceLock::Standing InstanceLock::examine(const QString& path)
{
    const QFileInfo info(path);
    Found found;
    if (info.isSymLink()) {
        found.what = info.exists()
                         ? QStringLiteral("a link to \"%1\"").arg(QDir::toNativeSeparators(info.symLinkTarget()))
                         : QStringLiteral("a link to \"%1\", which cannot be reached")
                               .arg(QDir::toNativeSeparators(info.symLinkTarget()));
        m_found = found;
        return Standing::Odd;
    }
    if (!info.exists())
        return Standing::Nothing;
    if (info.lastModified().isValid())
        found.modified = info.lastModified();
    if (info.isDir()) {
        found.what = QStringLiteral("a folder");
    } else if (!info.isFile()) {
        found.what = QStringLiteral("something that is not a file");
    } else {
        QByteArray bytes;
        const StorageResult read = SafeWrite::readFile(path, &bytes, ReadBounds::kLock);
        const std::optional<LockContents> lock = read ? lockContentsOf(bytes) : std::nullopt;
        if (read.isTooLarge()) {
            found.what = QStringLiteral("a file ") + read.reason;
        } else if (!lock) {
            found.what = info.size() == 0 ? QStringLiteral("an empty file")
                         : !read          ? QStringLiteral("a file that cannot be read")
                                          : QStringLiteral("a file that is no lock Vellamar writes");
        } else {
            found.pid = lock->pid;
            found.host = lock->host;
            switch (machineOf(*lock)) {
            case Machine::This:
                return stillRuns(*lock) ? Standing::LiveHere : Standing::StaleHere;
            case Machine::Another:
                found.otherHost = true;
                found.what = QStringLiteral("the lock of a Vellamar window on another computer");
                break;
            case Machine::Unnamed:
                found.what = QStringLiteral("a lock that names no computer");
                break;
            }
        }
    }
    m_found = found;
    return Standing::Odd;
}

bool InstanceLock::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

void InstanceLock::release()
{
    m_lock.reset();
}
