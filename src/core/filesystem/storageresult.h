#pragma once

#include <QString>

// Outcome of a step that touches the disk: either fine, or a message that
// names the file and the fault, ready to show to the user.
struct StorageResult {
    // Why a file was not read: it is larger than a file of its kind may be,
    // or than the memory there was for it. It stays as found.
    enum class TooLarge { No, OverBound, NoMemory };

    bool ok = true;
    QString error;
    // For a change of the data folder: the file was replaced, renamed or
    // removed, even when the folder's sync after it failed (then ok is
    // false, yet the change holds).
    bool inPlace = false;
    TooLarge tooLarge = TooLarge::No;
    // For a file too large: the fault alone, to follow "it is" ("too large
    // to open (30 GB; at most 256 MB)").
    QString reason;

    static StorageResult success() { return {}; }
    static StorageResult failure(const QString& message) { return {false, message, false, TooLarge::No, {}}; }
    // A fault of the file at path, with the system's reason.
    static StorageResult fileFault(const QString& action, const QString& path, const QString& reason);
    // The file at path holds size bytes, more than the maxBytes a file of
    // its kind may.
    static StorageResult fileTooLarge(const QString& path, qint64 size, qint64 maxBytes);
    // There was no memory to read or decode the file at path, of size
    // bytes (negative: unknown).
    static StorageResult noMemoryFor(const QString& path, qint64 size);
    // A size for the user: "512 bytes", "1.5 MB", "30 GB" (1 KB is 1,024
    // bytes), rounded up, so a size over a bound never shows as the bound.
    static QString sizeText(qint64 bytes);

    bool isTooLarge() const { return tooLarge != TooLarge::No; }
    explicit operator bool() const { return ok; }
};
