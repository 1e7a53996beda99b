#pragma once

#include "core/filesystem/storageresult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// Which version of a data file this program last read or wrote: its size
// and a hash of its bytes. Sync tools replace a file by renaming a new one
// over it, and may keep the other machine's time, so only the bytes tell
// whether it is still the version seen.
struct FileIdentity {
    bool known = false; // nothing was read or written yet: no claim
    bool present = false; // the file was there
    qint64 size = 0;
    std::array<uchar, 16> hash {};

    // The identity of bytes read from, or just written to, a file.
    static FileIdentity ofBytes(QByteArrayView bytes);
    // Reads path as it is now (absent is an identity too), when it holds at
    // most maxBytes; bytes, when given, gets what was read.
    static StorageResult read(const QString& path, qint64 maxBytes, FileIdentity* identity,
                              QByteArray* bytes = nullptr);

    // The same version: both absent, or the same bytes.
    bool sameVersion(const FileIdentity& other) const;

    // The identity of bytes taken a piece at a time, as they are written.
    class Hasher {
    public:
        Hasher();
        ~Hasher();
        Hasher(const Hasher&) = delete;
        Hasher& operator=(const Hasher&) = delete;
        // False when no state could be made (no memory): no identity then.
        bool isValid() const { return m_state != nullptr; }
        void add(QByteArrayView piece);
        FileIdentity identity() const;

    private:
        void* m_state = nullptr;
        qint64 m_size = 0;
    };
};
