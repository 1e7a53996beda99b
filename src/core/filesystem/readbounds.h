#pragma once

#include <QtGlobal>

// How large a file of each kind may be for the program to read it: a
// practical bound far above any real file, so that a huge one (a damaged
// disk, a sparse file, a device behind a link) is named as too large to
// open and kept as found instead of filling the memory. Each read checks
// its bound on the open file before it reads a byte. A CSV picked for
// import has its own bound (ImportSource::kMaxBytes).
namespace ReadBounds {

inline constexpr qint64 kMB = 1024 * 1024;

// A list: the vault, the list file, their pending copies, backups and
// conflict copies, and the plain list an earlier version left. A million
// typical listings take about 100 MB.
inline constexpr qint64 kList = 256 * kMB;
// The master-password file and the start-up record: 25 bytes when real.
inline constexpr qint64 kSmallFile = 512;
// "vellamar.ini": a few hundred bytes when real.
inline constexpr qint64 kOptions = kMB;
// "vellamar.lock": a process id, a program and a host name and two ids.
inline constexpr qint64 kLock = 4096;

} // namespace ReadBounds
