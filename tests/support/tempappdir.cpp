/*
 * Gives each test a QTemporaryDir as its program folder. Helpers resolve names inside that folder
 * to read, write, cipher, list, snapshot or lock files. m_folder is mutable, so const methods such
 * as restartFolder can rebuild the DataFolder over dir. TearDown makes the folder writable again
 * so the temporary folder can be removed.
 */
#include "support/tempappdir.h"

#include "core/crypto/filecipher.h"

#include <QDir>
#include <QFile>

void TempAppDirTest::SetUp()
{
    // ASSERT_TRUE returns from SetUp, so no DataFolder is built over an invalid directory.
    ASSERT_TRUE(dir.isValid());
    restartFolder();
}

void TempAppDirTest::TearDown()
{
    // A read-only folder would outlive the test.
    setWritable({}, true);
}

const DataFolder& TempAppDirTest::folder() const
{
    return m_folder;
}

void TempAppDirTest::restartFolder() const
{
    m_folder = DataFolder(dir.path());
}

QString TempAppDirTest::path(const QString& name) const
{
    return dir.filePath(name);
}

bool TempAppDirTest::exists(const QString& name) const
{
    return QFile::exists(path(name));
}

QByteArray TempAppDirTest::readFile(const QString& name) const
{
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    return file.readAll();
}

void TempAppDirTest::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(name);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void TempAppDirTest::writeCiphered(const QString& name, const QByteArray& plain, const QByteArray& key) const
{
    // CipherBytes serves both directions, and readDeciphered uses the same call on the file's
    // bytes.
    writeFile(name, CipherBytes(plain, key));
}

QByteArray TempAppDirTest::readDeciphered(const QString& name, const QByteArray& key) const
{
    return CipherBytes(readFile(name), key);
}

QStringList TempAppDirTest::files() const
{
    // Hidden and system files are included and folders are not, sorted by name.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void TempAppDirTest::clearFolder() const
{
    for (const QString& name : files())
        QFile::remove(path(name));
}

QMap<QString, QByteArray> TempAppDirTest::snapshot() const
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : files()) {
        QFile file(path(name));
        // A placeholder keeps an unreadable file in the snapshot, so it can still be compared with
        // another snapshot.
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return contents;
}

void TempAppDirTest::setWritable(const QString& name, bool writable) const
{
    const QString target = name.isEmpty() ? dir.path() : path(name);
    QFile::Permissions permissions = QFile::ReadOwner;
    // The folder also needs ExeOwner to be entered. These permissions replace all others, so group
    // and other bits are cleared.
    if (name.isEmpty())
        permissions |= QFile::ExeOwner;
    if (writable)
        permissions |= QFile::WriteOwner;
    QFile::setPermissions(target, permissions);
}
