#include "core/transfer/importsource.h"

#include "core/crypto/secrettext.h"
#include "core/filesystem/safewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace ImportSource {
namespace {

// 2,000,000 as the other messages write numbers.
QString grouped(qsizetype n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qint64(n));
}

// The file's bytes into memory of just their size (a block as large as
// the limit would be all touched when it is let go, zeroed); a file that
// grows meanwhile is read again into more. False on a fault, or past
// kMaxBytes.
bool readWhole(QFile& file, SecretBytes* bytes)
{
    // One byte more than the file holds: a file that grew shows it.
    qint64 room = file.size() + 1;
    for (;;) {
        SecretBytes read {qsizetype(room)};
        qint64 filled = 0;
        while (filled < room) {
            const qint64 n = file.read(read.bytes().data() + filled, room - filled);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            filled += n;
        }
        if (filled < room) {
            read.bytes().truncate(qsizetype(filled));
            *bytes = std::move(read);
            return true;
        }
        if (room > kMaxBytes || !file.seek(0))
            return false;
        room = std::min(kMaxBytes + 1, room * 2);
    }
}

} // namespace

void Source::wipe()
{
    for (CsvReader::Record& record : records) {
        for (QString& field : record.fields)
            wipeText(field);
    }
    records.clear();
    text.bytes = {};
    bytes.wipe();
}

Source examine(QByteArrayView bytes)
{
    Source source;
    if (bytes.isEmpty()) {
        source.error = QStringLiteral("it is empty.");
        return source;
    }
    source.text = CsvReader::check(bytes);
    if (!source.text.ok()) {
        source.error = QStringLiteral("it is not a CSV file. %1").arg(source.text.error);
        return source;
    }
    // Each row is walked over once here, to be counted and checked; the
    // first ones are kept.
    CsvReader::Walk walk(source.text, kMaxColumns + 1);
    if (walk.next()) {
        if (walk.fieldsRead() < 2) {
            source.error = QStringLiteral("it is not a CSV file: its first line is not a header row of several "
                                          "columns separated by commas or semicolons.");
            return source;
        }
        if (walk.fieldsRead() > kMaxColumns) {
            source.error = QStringLiteral("its header row has more than %1 columns, too many for a list of log-ins.")
                               .arg(grouped(kMaxColumns));
            return source;
        }
        source.records.append({walk.line(), walk.fields(kShownLength)});
    }
    while (walk.next()) {
        if (++source.rows > kMaxRows) {
            source.error =
                QStringLiteral("it holds more than %1 rows, too many for a list of log-ins.").arg(grouped(kMaxRows));
            source.wipe();
            return source;
        }
        if (source.rows <= kRowsKept)
            source.records.append({walk.line(), walk.fields(kShownLength)});
    }
    if (!walk.error().isEmpty()) {
        source.error = QStringLiteral("it is not a CSV file. %1").arg(walk.error());
        source.wipe();
        return source;
    }
    if (source.records.isEmpty()) {
        source.error = QStringLiteral("it holds no header row, only empty lines.");
        return source;
    }
    source.recognised = ImportFormats::recognise(source.records.front().fields);
    return source;
}

Source readFile(const QString& path)
{
    Source source;
    // A device or a pipe has no size to check and may never end.
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        source.error = QStringLiteral("it is not a file.");
        return source;
    }
    // Unbuffered: no copy of the passwords waits in a buffer of the file's.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        source.error = QStringLiteral("it cannot be read (%1).").arg(file.errorString());
        return source;
    }
    const QString tooLarge =
        QStringLiteral("it is larger than %1 MB, too large for a list of log-ins.").arg(kMaxBytes / (1024 * 1024));
    if (file.size() > kMaxBytes) {
        source.error = tooLarge;
        return source;
    }
    // Read whole into memory that is wiped: it holds every password.
    SecretBytes bytes;
    if (!readWhole(file, &bytes)) {
        source.error = file.error() != QFileDevice::NoError
                           ? QStringLiteral("it cannot be read (%1).").arg(file.errorString())
                           : tooLarge;
        return source;
    }
    // The text looks into the bytes, which stay where they are when moved.
    source = examine(bytes);
    source.bytes = std::move(bytes);
    return source;
}

StorageResult remove(const Env& env, const QString& path, QString* failed)
{
    QStringList paths;
    if (const QFileInfo info(path); info.isSymLink() && !info.canonicalFilePath().isEmpty())
        paths.append(info.canonicalFilePath());
    paths.append(path);
    for (const QString& each : paths) {
        if (StorageResult removed = SafeWrite::removeFile(env, each); !removed) {
            *failed = each;
            return removed;
        }
    }
    return StorageResult::success();
}

} // namespace ImportSource
