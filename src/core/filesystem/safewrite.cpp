#include "core/filesystem/safewrite.h"

#include "core/filesystem/folderplatform.h"
#include "core/crypto/secretbytes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

#include <algorithm>
#include <new>

namespace SafeWrite {
namespace {

const QString kRefused = QStringLiteral("refused for a test");

bool failsNow(const Env& env)
{
    return env.faults().failsNow();
}

void reached(const Env& env, Step step, const QString& path)
{
    if (const auto& hook = env.faults().stepHook)
        hook(step, path);
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

bool ownerMayWrite(const QFileInfo& info)
{
    return info.permissions().testFlag(QFileDevice::WriteOwner);
}

// The step before it put the change in place; the sync only makes it last.
StorageResult syncFolderOf(const Env& env, const QString& path)
{
    const QString folder = folderOf(path);
    QString reason;
    if (failsNow(env))
        reason = kRefused;
    else if (FolderPlatform::syncFolder(folder, &reason))
        reason.clear();
    StorageResult result = reason.isEmpty()
                               ? StorageResult::success()
                               : StorageResult::fileFault(QStringLiteral("sync the folder"), folder, reason);
    result.inPlace = true;
    if (result)
        reached(env, Step::SyncFolder, folder);
    return result;
}

// A name beside path that is not taken yet, for the file that becomes path.
QString besideName(const QString& path)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    [[maybe_unused]] const int ready = sodium_init();
    QString name = path + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(kLetters[randombytes_uniform(sizeof kLetters - 1)]);
    return name;
}

// Reads into buffer until size bytes are there or the file ends; how many
// came.
qint64 readUpTo(QFile& file, char* buffer, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 read = file.read(buffer + got, size - got);
        if (read <= 0)
            break;
        got += read;
    }
    return got;
}

// Removes beside, the file that was to become path; the fault's reason
// says when it could not be, as it holds what was written.
QString discardBeside(QFile& file, const QString& beside, const QString& reason)
{
    file.close();
    if (QFile::remove(beside))
        return reason;
    return QStringLiteral("%1; the unfinished copy \"%2\" could not be removed").arg(reason, beside);
}

} // namespace

const char* stepName(Step step)
{
    switch (step) {
    case Step::Write:
        return "write";
    case Step::Rename:
        return "rename";
    case Step::Remove:
        return "remove";
    case Step::SyncFolder:
        return "sync";
    }
    return "?";
}

bool writeAll(const Env& env, QIODevice& device, QByteArrayView data)
{
    qint64& writeBudget = env.faults().writeBudget;
    qint64 done = 0;
    while (done < data.size()) {
        qint64 chunk = data.size() - done;
        if (writeBudget >= 0)
            chunk = std::min(chunk, writeBudget);
        if (chunk <= 0)
            return false;
        const qint64 written = device.write(data.data() + done, chunk);
        if (written <= 0)
            return false;
        if (writeBudget >= 0)
            writeBudget -= written;
        done += written;
    }
    return true;
}

namespace {

// A file opened to read within maxBytes by its size when opened (not that
// of whatever had the name before). Unbuffered: no copy of what is read
// waits in a buffer of the file's.
StorageResult openWithin(QFile& file, qint64 maxBytes, qint64* size)
{
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return StorageResult::fileFault(QStringLiteral("read"), file.fileName(), file.errorString());
    *size = file.size();
    if (*size > maxBytes)
        return StorageResult::fileTooLarge(file.fileName(), *size, maxBytes);
    return StorageResult::success();
}

// Once the size when opened was read (got of it): more than it (a file
// growing meanwhile, a device) is read on only as far as the bound, into
// scrap, which the caller wipes.
StorageResult finishWithin(QFile& file, qint64 size, qint64 got, qint64 maxBytes, char* scrap, qsizetype scrapSize)
{
    qint64 beyond = 0;
    if (got == size && file.error() == QFileDevice::NoError) {
        while (size + beyond <= maxBytes) {
            const qint64 read = file.read(scrap, std::min<qint64>(scrapSize, maxBytes + 1 - size - beyond));
            if (read <= 0)
                break;
            beyond += read;
        }
    }
    if (file.error() != QFileDevice::NoError)
        return StorageResult::fileFault(QStringLiteral("read"), file.fileName(), file.errorString());
    if (size + beyond > maxBytes)
        return StorageResult::fileTooLarge(file.fileName(), std::max(file.size(), size + beyond), maxBytes);
    return StorageResult::success();
}

// A buffer of bytes for reading path (of size): too large for memory is
// told as such.
StorageResult bufferFor(const QString& path, qint64 size, qint64 bytes, SecretBytes* buffer)
{
    try {
        *buffer = SecretBytes(bytes);
    } catch (const std::bad_alloc&) {
        return StorageResult::noMemoryFor(path, size);
    }
    return StorageResult::success();
}

} // namespace

StorageResult readFile(const QString& path, QByteArray* data, qint64 maxBytes)
{
    QFile file(path);
    qint64 size = 0;
    if (auto opened = openWithin(file, maxBytes, &size); !opened)
        return opened;
    SecretBytes buffer;
    if (auto allocated = bufferFor(path, size, size, &buffer); !allocated)
        return allocated;
    const qint64 got = readUpTo(file, buffer.bytes().data(), size);
    char scrap[4096];
    const StorageResult finished = finishWithin(file, size, got, maxBytes, scrap, sizeof scrap);
    sodium_memzero(scrap, sizeof scrap);
    if (!finished)
        return finished;
    // A file cut short meanwhile reads as what was there.
    buffer.bytes().truncate(got);
    *data = buffer.release();
    return StorageResult::success();
}

StorageResult readFileInPieces(const QString& path, qint64 maxBytes, qsizetype pieceSize, const TakePiece& take)
{
    QFile file(path);
    qint64 size = 0;
    if (auto opened = openWithin(file, maxBytes, &size); !opened)
        return opened;
    SecretBytes buffer;
    if (auto allocated =
            bufferFor(path, size, qsizetype(std::min<qint64>(pieceSize, std::max<qint64>(size, 1))), &buffer);
        !allocated)
        return allocated;
    // As far as the size when opened: a file cut short meanwhile reads as
    // what was there.
    qint64 got = 0;
    while (got < size) {
        const qint64 read = readUpTo(file, buffer.bytes().data(), std::min<qint64>(buffer.size(), size - got));
        if (read <= 0)
            break;
        take(buffer.bytes().data(), qsizetype(read));
        got += read;
    }
    // The buffer serves as the scrap, wiped with it.
    return finishWithin(file, size, got, maxBytes, buffer.bytes().data(), buffer.size());
}

StorageResult checkWritable(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists() && !ownerMayWrite(file))
        return StorageResult::fileFault(QStringLiteral("write"), path, QStringLiteral("the file is read-only"));
    const QFileInfo folder(file.absolutePath());
    if (folder.exists() && !ownerMayWrite(folder))
        return StorageResult::fileFault(QStringLiteral("write"), path, QStringLiteral("its folder is read-only"));
    return StorageResult::success();
}

StorageResult replaceFile(const Env& env, const QString& path, QByteArrayView data)
{
    bool handedOver = false;
    return replaceFileInPieces(env, path, [&](QByteArrayView* piece) {
        *piece = handedOver ? QByteArrayView() : data;
        handedOver = true;
        return StorageResult::success();
    });
}

StorageResult replaceFileInPieces(const Env& env, const QString& path, const NextPiece& next)
{
    if (auto writable = checkWritable(path); !writable)
        return writable;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return StorageResult::fileFault(QStringLiteral("write"), path, file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile would commit a short write (a full disk) as a success. The
    // size on disk is checked too: some file systems report a full disk only
    // there.
    const bool failOnPurpose = failsNow(env);
    qint64 total = 0;
    bool written = !failOnPurpose;
    for (QByteArrayView piece; written;) {
        if (StorageResult made = next(&piece); !made) {
            file.cancelWriting();
            return made;
        }
        if (piece.isEmpty())
            break;
        written = writeAll(env, file, piece);
        total += piece.size();
    }
    if (!written || !file.flush() || file.size() != total) {
        const QString reason = failOnPurpose ? kRefused
                               : file.error() != QFileDevice::NoError
                                   ? file.errorString()
                                   : QStringLiteral("not every byte could be written (is the disk full?)");
        file.cancelWriting();
        return StorageResult::fileFault(QStringLiteral("write"), path, reason);
    }
    reached(env, Step::Write, path);
    if (failsNow(env)) {
        file.cancelWriting();
        return StorageResult::fileFault(QStringLiteral("write"), path, kRefused);
    }
    if (!file.commit())
        return StorageResult::fileFault(QStringLiteral("write"), path, file.errorString());
    reached(env, Step::Rename, path);
    return syncFolderOf(env, path);
}

StorageResult replaceFileOwnerOnly(const Env& env, const QString& path, QByteArrayView data)
{
    if (auto writable = checkWritable(path); !writable)
        return writable;
    QFile file;
    QString beside;
    QString reason;
    bool created = false;
    // A taken name (a leftover, or a file made meanwhile) is never opened.
    for (int attempt = 0; attempt < 10 && !created; ++attempt) {
        beside = besideName(path);
        created = FolderPlatform::createOwnerOnly(beside, &file, &reason);
    }
    if (!created)
        return StorageResult::fileFault(QStringLiteral("write"), path, reason);
    reason.clear();
    // A short write is checked as replaceFile does; the size on disk too.
    const bool failOnPurpose = failsNow(env);
    if (failOnPurpose || !writeAll(env, file, data) || !FolderPlatform::syncFile(file, &reason)
        || file.size() != data.size()) {
        if (failOnPurpose)
            reason = kRefused;
        else if (reason.isEmpty())
            reason = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QStringLiteral("not every byte could be written (is the disk full?)");
        return StorageResult::fileFault(QStringLiteral("write"), path, discardBeside(file, beside, reason));
    }
    reached(env, Step::Write, path);
    file.close();
    // The rename replaces whatever is at path, a link included, in one step.
    if (failsNow(env))
        reason = kRefused;
    else if (FolderPlatform::renameReplacing(beside, path, &reason))
        reason.clear();
    if (!reason.isEmpty())
        return StorageResult::fileFault(QStringLiteral("write"), path, discardBeside(file, beside, reason));
    reached(env, Step::Rename, path);
    return syncFolderOf(env, path);
}

StorageResult removeFile(const Env& env, const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isSymLink() && !file.exists()) {
        // Already gone: as good as removed.
        StorageResult gone = StorageResult::success();
        gone.inPlace = true;
        return gone;
    }
    const QFileInfo folder(folderOf(path));
    if (!ownerMayWrite(folder))
        return StorageResult::fileFault(QStringLiteral("delete"), path, QStringLiteral("its folder is read-only"));
    if (failsNow(env))
        return StorageResult::fileFault(QStringLiteral("delete"), path, kRefused);
    if (!file.remove())
        return StorageResult::fileFault(QStringLiteral("delete"), path, file.errorString());
    reached(env, Step::Remove, path);
    return syncFolderOf(env, path);
}

StorageResult renameOver(const Env& env, const QString& from, const QString& to)
{
    if (auto writable = checkWritable(to); !writable)
        return writable;
    if (failsNow(env))
        return StorageResult::fileFault(QStringLiteral("rename"), from, kRefused);
    // A rename over the target is the one atomic step that swaps old for new.
    QString reason;
    if (!FolderPlatform::renameReplacing(from, to, &reason))
        return StorageResult::fileFault(QStringLiteral("rename"), from, reason);
    reached(env, Step::Rename, to);
    return syncFolderOf(env, to);
}

StorageResult renameNoOverwrite(const Env& env, const QString& from, const QString& to)
{
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink())
        return StorageResult::fileFault(QStringLiteral("rename to"), to, QStringLiteral("the file exists already"));
    if (auto writable = checkWritable(to); !writable)
        return writable;
    if (failsNow(env))
        return StorageResult::fileFault(QStringLiteral("rename"), from, kRefused);
    QFile file(from);
    if (!file.rename(to))
        return StorageResult::fileFault(QStringLiteral("rename"), from, file.errorString());
    reached(env, Step::Rename, to);
    return syncFolderOf(env, to);
}

} // namespace SafeWrite
