#pragma once

#include "core/crypto/secretbytes.h"
#include "core/filesystem/storageresult.h"
#include "core/transfer/csvreader.h"
#include "core/transfer/importformats.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class Env;

// A file picked for import, read and known by its header row; it is only
// ever read. Its rows stay as the bytes read, walked again by the plan:
// no row takes memory of its own.
namespace ImportSource {

// Bigger than any list of log-ins: refused before it is read.
inline constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
// Twice the listings a list can hold: more rows than that are no export of
// one list (and each row costs a walk).
inline constexpr qsizetype kMaxRows = 2'000'000;
// No list of log-ins has more columns; the column dialog offers each.
inline constexpr qsizetype kMaxColumns = 1'000;
// The rows after the header that the column dialog shows.
inline constexpr int kRowsKept = 5;
// The characters of a field kept to be shown (in the column dialog, or as
// a column's name): more than a cell or a message shows.
inline constexpr qsizetype kShownLength = 1'000;

struct Source {
    Source() = default;
    Source(Source&&) = default;
    Source& operator=(Source&&) = default;
    ~Source() { wipe(); }

    // The rows, as a view of the bytes read (or of those examined).
    CsvReader::Text text;
    // The header row, then up to kRowsKept rows, each field cut to
    // kShownLength characters.
    QList<CsvReader::Record> records;
    qsizetype rows = 0; // after the header
    ImportFormats::Recognised recognised;
    // Why the file cannot be imported, to follow its name; empty when it
    // can.
    QString error;
    bool ok() const { return error.isEmpty(); }

    // What was read is overwritten and let go: the bytes and the rows kept.
    // The text cannot be walked any more.
    void wipe();

    // The file's bytes, when read from a file: text looks into them.
    SecretBytes bytes;
};

// bytes must outlive the source.
Source examine(QByteArrayView bytes);
Source readFile(const QString& path);

// Removes the file imported, which holds every password in clear. Through
// a link, the file it leads to holds them: it goes first, then the link.
// On a failure *failed names the file that stayed (and nothing after it
// is removed).
StorageResult remove(const Env& env, const QString& path, QString* failed);

} // namespace ImportSource
