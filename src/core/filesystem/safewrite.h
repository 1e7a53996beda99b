#pragma once

#include "core/filesystem/env.h"
#include "core/filesystem/storageresult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>

// Changes to files in the data folder, on the disk env stands for: a file
// is replaced whole and at once, or not at all; every rename and removal is
// made durable by syncing the folder (a result's inPlace says the change
// was made, even when that sync failed); a new file is readable by its
// owner only; and a file or folder whose owner-write bit is clear is never
// changed, whoever runs the program.
namespace SafeWrite {

// The steps of a change (see Env) by name: "write", "rename"...
const char* stepName(Step step);

// Writes all of data to device; false when any byte was not written.
bool writeAll(const Env& env, QIODevice& device, QByteArrayView data);

// Reads all of path into data, in one buffer sized once, so that no
// outgrown copy of a secret is left behind. A file larger than maxBytes
// (see ReadBounds), by its size when opened or by what it still holds
// after it, is never read into memory: it is named as too large to open,
// and so is one there is no memory for. Never more than maxBytes + 1
// bytes are read. A file that changed meanwhile reads as far as it went
// when it was opened.
StorageResult readFile(const QString& path, QByteArray* data, qint64 maxBytes);

// The same, handing the bytes over a piece of pieceSize at a time (the last
// one shorter) into one buffer that is wiped afterwards: take may change
// them where they are. What take was handed before a fault is the caller's
// to let go.
using TakePiece = std::function<void(char* piece, qsizetype size)>;
StorageResult readFileInPieces(const QString& path, qint64 maxBytes, qsizetype pieceSize, const TakePiece& take);

// Fine when path may be created or replaced: an existing file, and the
// folder it is in, must have their owner-write bits set.
StorageResult checkWritable(const QString& path);

// Replaces (or creates) path with exactly data, then syncs its folder.
StorageResult replaceFile(const Env& env, const QString& path, QByteArrayView data);

// The same with the data made a piece at a time as it is written, so that no
// buffer of the whole file is needed: next sets each piece in turn, then an
// empty one. A failure of next (its own reason) leaves path as it was.
using NextPiece = std::function<StorageResult(QByteArrayView* piece)>;
StorageResult replaceFileInPieces(const Env& env, const QString& path, const NextPiece& next);

// The same for a file that holds secrets in clear, outside the data folder:
// the new file is readable by its owner only from the moment it exists,
// whatever the file it replaces allowed, and a link at path is replaced
// itself, never followed to write elsewhere. On a fault nothing partial is
// left and an existing file at path stays as it was.
StorageResult replaceFileOwnerOnly(const Env& env, const QString& path, QByteArrayView data);

// Removes path (a path that does not exist is fine), then syncs its folder.
StorageResult removeFile(const Env& env, const QString& path);

// Renames from over to, replacing to, then syncs the folder.
StorageResult renameOver(const Env& env, const QString& from, const QString& to);

// Renames from to to, never overwriting an existing to; syncs the folder.
StorageResult renameNoOverwrite(const Env& env, const QString& from, const QString& to);

} // namespace SafeWrite
