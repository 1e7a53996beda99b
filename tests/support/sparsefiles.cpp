#include "support/sparsefiles.h"

#include <QFile>

#ifdef Q_OS_UNIX
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define SPARSE_FILES_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPARSE_FILES_UNDER_ASAN 1
#endif
#endif

namespace SparseFiles {

bool make(const QString& path, qint64 size, const QByteArray& head)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size()
           && file.resize(size);
}

bool canCapMemory()
{
#if defined(Q_OS_LINUX) && !defined(SPARSE_FILES_UNDER_ASAN)
    return true;
#else
    return false;
#endif
}

#ifdef Q_OS_UNIX
namespace {

// Caps this process's address space at what it holds now plus margin.
// Memory the heap already holds free (earlier tests of the same process
// let it go) is reused without growing the address space, so it counts
// against the margin.
void capGrowth(qint64 margin)
{
    // The first field of statm: the address space in use, in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!canCapMemory() || !statm.open(QIODevice::ReadOnly))
        return;
    const qint64 pages = statm.readLine().split(' ').value(0).toLongLong();
    statm.close();
    qint64 heldFree = 0;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    heldFree = qint64(mallinfo2().fordblks);
#endif
    const auto cap = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + qMax<qint64>(0, margin - heldFree));
    const rlimit limit {cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
}

} // namespace

std::optional<QString> runCapped(qint64 margin, const std::function<QString()>& action)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        capGrowth(margin);
        QByteArray said;
        // An exception must end the child here, never run on in the test.
        try {
            said = action().toUtf8();
        } catch (...) {
            ::_exit(3);
        }
        qsizetype written = 0;
        while (written < said.size()) {
            const ssize_t step = ::write(channel[1], said.constData() + written, size_t(said.size() - written));
            if (step <= 0)
                ::_exit(2);
            written += step;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray heard;
    char chunk[4096];
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) > 0;)
        heard.append(chunk, got);
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(heard);
}
#endif

} // namespace SparseFiles
