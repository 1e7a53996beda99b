#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// Files far larger than any the program reads, which cost no disk: sparse
// files. And a forked child whose memory is capped, so that a test sees a
// file refused without it ever being read into memory.
namespace SparseFiles {

inline constexpr qint64 k30GB = qint64(30) << 30;

// Makes path a sparse file of size bytes that begins with head.
bool make(const QString& path, qint64 size, const QByteArray& head = {});

// Whether a child's memory can be capped here: a sanitizer build reserves
// terabytes of address space for itself.
bool canCapMemory();

#ifdef Q_OS_UNIX
// Runs action in a forked child whose address space may grow by at most
// margin bytes past what it holds when it starts (where it can be capped):
// what action returned, or nothing when the child ended otherwise (an
// abort, a signal).
std::optional<QString> runCapped(qint64 margin, const std::function<QString()>& action);
#endif

} // namespace SparseFiles
