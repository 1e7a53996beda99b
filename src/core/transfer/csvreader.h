#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <limits>
#include <memory>
#include <vector>

// Comma-separated values as password programs, browsers and spreadsheets
// write them: fields in double quotes may hold separators, line breaks and
// doubled quotes; UTF-8 with or without a byte-order mark; lines end in
// CRLF, LF or CR, the last one may have no end. The separator is a comma,
// or a semicolon when the header row holds more semicolons than commas
// (outside quotes). Lines that hold nothing are left out. A closing quote
// is followed by the separator, a line end or the end of the text; any
// other text after it makes the text no table.
namespace CsvReader {

struct Record {
    int line = 0; // the line of the file it starts on, from 1
    QStringList fields;
};

struct Table {
    QList<Record> records; // the header row first
    char separator = ',';
    // Why the bytes are not a table (naming the line); empty when read.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Every record at once, for texts of a few rows.
Table read(QByteArrayView bytes);

// Bytes that can be walked as CSV: no NUL, all UTF-8, the separator known.
struct Text {
    QByteArrayView bytes; // without the byte-order mark
    char separator = ',';
    // Why the bytes are not CSV text (naming the line); empty when they are.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

Text check(QByteArrayView bytes);

// The records of a checked text one at a time. A record's fields are views
// into a buffer the walk reuses, valid until it moves on: a file of
// millions of rows costs no more memory than its longest row, and no object
// for any field. The buffer holds what the fields hold (passwords): it is
// wiped when the walk ends.
class Walk {
public:
    // Fields past the first maxFields of a record are read over, not kept.
    explicit Walk(const Text& text, qsizetype maxFields = std::numeric_limits<qsizetype>::max());
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // On to the next record that holds anything; false at the end of the
    // text, or at a malformed field, which error() then names.
    bool next();
    // Back or on to a record that begins at offset, a begin() seen before:
    // next() reads it again (its line() is then unknown, 0).
    void seek(qsizetype offset);

    int line() const { return m_recordLine; }
    qsizetype begin() const { return m_recordBegin; }
    // The fields kept, and all the record has.
    qsizetype size() const { return qsizetype(m_spans.size()); }
    qsizetype fieldsRead() const { return m_fieldsRead; }
    // Empty past the last field kept.
    QStringView field(qsizetype column) const;
    // Whether the field holds nothing but white space (as
    // QString::trimmed() sees it), mostly told without decoding it.
    bool isBlank(qsizetype column) const;
    // Copies of the fields kept, each cut to its first maxLength
    // characters: for the few records that are kept.
    QStringList fields(qsizetype maxLength = std::numeric_limits<qsizetype>::max()) const;
    const QString& error() const { return m_error; }

private:
    struct Span {
        qsizetype begin = 0; // the field's bytes, quotes left out
        qsizetype end = 0;
        bool quoted = false;
        mutable qsizetype decoded = -1; // its length in the buffer, once decoded
    };
    void keep(const Span& span);
    bool quotedField(Span& span);
    void unquotedField(Span& span);
    void endOfLine();
    void countLines(qsizetype begin, qsizetype end);
    void makeRoom(qsizetype units);
    void wipeBuffer();

    QByteArrayView m_bytes;
    char m_separator;
    qsizetype m_maxFields;
    qsizetype m_at = 0;
    int m_line = 1;
    int m_recordLine = 0;
    qsizetype m_recordBegin = 0;
    qsizetype m_fieldsRead = 0;
    std::vector<Span> m_spans;
    // The fields decoded, each where its bytes lie in the record (UTF-16
    // never takes more units than UTF-8 takes bytes).
    std::unique_ptr<char16_t[]> m_buffer;
    qsizetype m_room = 0;
    mutable qsizetype m_written = 0; // how much of the buffer was ever written
    QString m_error;
};

} // namespace CsvReader
