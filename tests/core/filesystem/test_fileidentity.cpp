/*
 * Tests that FileIdentity tells a file's version from its size and content. The tests check that
 * reading piece by piece, reading the whole file into memory and hashing bytes already held all
 * agree. A change of one byte or one added byte gives another version. A file over the bound is
 * refused in both read forms, and a missing file has a known version of its own. Each test writes
 * into its own temporary folder through WriteBytes, using bytes from Patterned.
 */
#include "core/filesystem/fileidentity.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Truncate so a shorter write leaves no tail from an earlier one. The ASSERTs end only this helper
// on failure, not the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Byte i is (i*131 + i/7) & 0xff. For example, i=0 gives 0 but i=256 gives 0 + 36 = 36, so a piece
// read at the wrong offset hashes differently.
QByteArray Patterned(qsizetype size)
{
    // Left unfilled because the loop sets every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xff);
    return bytes;
}

// A version is told without the file's bytes (hashed as it is read, a piece
// at a time) exactly as from the bytes a load read: the two must agree
// whatever the size, around the pieces' edges too, or every save would take
// its own list for another machine's.
TEST(FileIdentityTest, ReadingPieceByPieceTellsTheVersionTheBytesTell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list"));
    // The sizes cover empty, one byte, one under, at and over a piece, and several pieces with a
    // tail. The bound of 4*piece (1 MiB) lies above the largest, 3*piece+17.
    const qsizetype piece = 256 * 1024;
    for (const qsizetype size : {qsizetype(0), qsizetype(1), piece - 1, piece, piece + 1, 3 * piece + 17}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = Patterned(size);
        WriteBytes(path, bytes);
        FileIdentity streamed;
        FileIdentity withBytes;
        QByteArray read;
        ASSERT_TRUE(FileIdentity::read(path, 4 * piece, &streamed));
        // The same read, this time also handing back the bytes it hashed.
        ASSERT_TRUE(FileIdentity::read(path, 4 * piece, &withBytes, &read));
        EXPECT_EQ(read, bytes);
        EXPECT_TRUE(streamed.sameVersion(withBytes));
        // A hash of bytes already in memory must match the streamed one too.
        EXPECT_TRUE(streamed.sameVersion(FileIdentity::ofBytes(bytes)));
        EXPECT_EQ(streamed.size, size);
    }
}

TEST(FileIdentityTest, OneByteChangedOrAddedIsAnotherVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list"));
    // 300000 bytes spans two 256 KiB pieces, so the flipped last byte lies in the second piece.
    QByteArray bytes = Patterned(300000);
    WriteBytes(path, bytes);
    FileIdentity before;
    ASSERT_TRUE(FileIdentity::read(path, 1 << 20, &before));
    // Flipping the lowest bit keeps the size, so only the content tells the versions apart.
    bytes[299999] = char(bytes[299999] ^ 1);
    WriteBytes(path, bytes);
    FileIdentity changed;
    ASSERT_TRUE(FileIdentity::read(path, 1 << 20, &changed));
    EXPECT_FALSE(changed.sameVersion(before));
    // 300001 bytes: the size alone differs from the one before.
    WriteBytes(path, bytes + 'x');
    FileIdentity longer;
    ASSERT_TRUE(FileIdentity::read(path, 1 << 20, &longer));
    EXPECT_FALSE(longer.sameVersion(changed));
}

TEST(FileIdentityTest, AFileBeyondTheBoundIsTooLargeEitherWay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list"));
    WriteBytes(path, Patterned(1001));
    FileIdentity identity;
    // 1001 bytes against a bound of 1000, and the StorageResult tests false.
    const StorageResult streamed = FileIdentity::read(path, 1000, &identity);
    EXPECT_FALSE(streamed);
    EXPECT_TRUE(streamed.isTooLarge());
    QByteArray bytes;
    const StorageResult whole = FileIdentity::read(path, 1000, &identity, &bytes);
    EXPECT_TRUE(whole.isTooLarge());
    // The bound is inclusive: a file exactly its size is read.
    EXPECT_TRUE(FileIdentity::read(path, 1001, &identity));
}

TEST(FileIdentityTest, AnAbsentFileIsAKnownVersionOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileIdentity absent;
    // A missing file is a successful read, not an error.
    ASSERT_TRUE(FileIdentity::read(dir.filePath(QStringLiteral("none")), 10, &absent));
    EXPECT_TRUE(absent.known);
    EXPECT_FALSE(absent.present);
    EXPECT_TRUE(absent.sameVersion(absent));
    // Absent is not the same version as a present empty file.
    EXPECT_FALSE(absent.sameVersion(FileIdentity::ofBytes(QByteArray())));
}

} // namespace
