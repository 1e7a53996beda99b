#pragma once

#include "core/transfer/importsource.h"

#include <QByteArray>

// CSV files of the shapes that cost an import the most for their size.
namespace CsvWorkloads {

// header, then row rows times.
inline QByteArray repeated(const QByteArray& header, const QByteArray& row, qsizetype rows)
{
    QByteArray bytes = header;
    bytes.reserve(header.size() + row.size() * rows);
    for (qsizetype k = 0; k < rows; ++k)
        bytes += row;
    return bytes;
}

// rows distinct sites of four characters: the most rows to add for the
// fewest bytes.
inline QByteArray shortSites(qsizetype rows)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QByteArray bytes = "site,username,password\n";
    bytes.reserve(bytes.size() + 5 * rows);
    for (qsizetype n = 0; n < rows; ++n) {
        const char row[] = {kDigits[(n >> 18) & 63], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63],
                            '\n'};
        bytes.append(row, sizeof row);
    }
    return bytes;
}

// The widest header taken, then rows of that many fields, most of them
// empty, to about bytes in all.
inline QByteArray thousandColumns(qsizetype bytes)
{
    QByteArray header = "site,username,password";
    for (qsizetype column = 3; column < ImportSource::kMaxColumns; ++column)
        header += ",c" + QByteArray::number(column);
    const QByteArray row = "s,u,p" + QByteArray(ImportSource::kMaxColumns - 3, ',') + "\n";
    return repeated(header + '\n', row, qMax<qsizetype>(1, bytes / row.size()));
}

} // namespace CsvWorkloads
