/*
 * check() readies the bytes once: it drops a byte-order mark, refuses NUL and bad UTF-8, and picks
 * the separator. Walk then steps through the checked bytes record by record, keeping each field as
 * a byte span and decoding it into a shared, wiped buffer only when field() asks. read() runs both
 * and copies every record into a Table. Walk expects a Text that passed check(), as its decoder
 * assumes well-formed UTF-8.
 */
#include "core/transfer/csvreader.h"

#include "core/text/utf8.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace CsvReader {
namespace {

// The line (from 1) that holds the byte at offset.
int lineAt(QByteArrayView bytes, qsizetype offset)
{
    int line = 1;
    for (qsizetype at = 0; at < offset; ++at) {
        if (bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 >= bytes.size() || bytes[at + 1] != '\n')))
            ++line;
    }
    return line;
}

// The first line that is not UTF-8; a character never spans a line end,
// whichever of LF, CRLF or CR ends the lines.
int firstNonUtf8Line(QByteArrayView bytes)
{
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        qsizetype end = begin;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        // Each line is checked alone; the LF of a CRLF becomes an empty slice on the next round,
        // which is valid.
        if (!Utf8::isValid(bytes.sliced(begin, end - begin)))
            return lineAt(bytes, begin);
        begin = end + 1;
    }
    return lineAt(bytes, bytes.size());
}

// The header row decides: whichever of the two separators it holds more
// of outside quotes, a comma when even.
char separatorOf(QByteArrayView bytes)
{
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    // A doubled quote toggles twice and leaves the state as it was. For a;b;c,d there are 2
    // semicolons to 1 comma, giving ';'.
    for (const char c : bytes) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\n' || c == '\r')
            break;
    }
    return semicolons > commas ? ';' : ',';
}

// UTF-8 that was checked as UTF-16 at out; returns the end. Written here,
// into the walk's own buffer, so no converter leaves a copy behind.
char16_t* toUtf16(const uchar* p, const uchar* end, char16_t* out)
{
    while (p < end) {
        // Most text is ASCII: eight bytes at a time while it is.
        while (end - p >= 8) {
            quint64 eight;
            std::memcpy(&eight, p, 8);
            if (eight & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = p[k];
            p += 8;
            out += 8;
        }
        if (p >= end)
            break;
        const uchar lead = *p;
        if (lead < 0x80) {
            *out++ = lead;
            ++p;
            continue;
        }
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        if (end - p <= more)
            break; // cut short: checked text never is
        // 0x3F >> more keeps the lead's payload bits: for C3 A9 that is 3, then (3 << 6) | 0x29 =
        // 0xE9.
        char32_t c = lead & (0x3F >> more);
        for (int k = 1; k <= more; ++k)
            c = (c << 6) | (p[k] & 0x3F);
        p += more + 1;
        // Past the BMP a pair is written: 0x1F600 becomes 0xF600, then D800 + 0x3D and DC00 +
        // 0x200.
        if (c >= 0x10000) {
            c -= 0x10000;
            *out++ = char16_t(0xD800 + (c >> 10));
            *out++ = char16_t(0xDC00 + (c & 0x3FF));
        } else {
            *out++ = char16_t(c);
        }
    }
    return out;
}

} // namespace

Text check(QByteArrayView bytes)
{
    Text text;
    // Dropped first, so every offset, line number and the separator scan see the text after the
    // mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    text.bytes = bytes;
    // NUL comes first because it is well-formed UTF-8 and would pass isValid().
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        text.error = QStringLiteral("Line %1 holds a NUL character: this is no text file.").arg(lineAt(bytes, nul));
        return text;
    }
    if (!Utf8::isValid(bytes)) {
        text.error = QStringLiteral("Line %1 is not UTF-8 text.").arg(firstNonUtf8Line(bytes));
        return text;
    }
    text.separator = separatorOf(bytes);
    return text;
}

// maxFields of at least 1 keeps each record's first span, which next() reads from m_spans.front().
Walk::Walk(const Text& text, qsizetype maxFields)
    : m_bytes(text.bytes)
    , m_separator(text.separator)
    , m_maxFields(std::max<qsizetype>(1, maxFields))
{
}

Walk::~Walk()
{
    wipeBuffer();
}

void Walk::wipeBuffer()
{
    // Only the m_written units ever decoded are wiped: the rest of the buffer was never written.
    if (m_buffer)
        sodium_memzero(m_buffer.get(), size_t(m_written) * sizeof(char16_t));
    m_written = 0;
}

void Walk::makeRoom(qsizetype units)
{
    // The buffer only grows; a record shorter than an earlier one reuses it.
    if (units <= m_room)
        return;
    wipeBuffer();
    m_buffer.reset(); // the old one goes before the new one comes
    // Left as it comes: only what is decoded is ever touched.
    m_buffer.reset(new char16_t[size_t(units)]);
    m_room = units;
}

void Walk::seek(qsizetype offset)
{
    m_at = std::clamp<qsizetype>(offset, 0, m_bytes.size());
    m_line = 0;
}

bool Walk::next()
{
    if (!m_error.isEmpty())
        return false;
    while (m_at < m_bytes.size()) {
        m_recordBegin = m_at;
        m_recordLine = m_line;
        m_spans.clear();
        m_fieldsRead = 0;
        bool anyQuoted = false;
        for (;;) {
            Span span;
            // A field is quoted only when its first byte is a quote; a quote later in a field is
            // plain text.
            if (m_at < m_bytes.size() && m_bytes[m_at] == '"') {
                anyQuoted = true;
                if (!quotedField(span))
                    return false;
            } else {
                unquotedField(span);
            }
            keep(span);
            if (m_at >= m_bytes.size())
                break;
            if (m_bytes[m_at] == m_separator) {
                ++m_at;
                // A separator at the very end still opens a field: a,b, gives three fields, the
                // last empty.
                if (m_at >= m_bytes.size()) {
                    keep(Span {m_at, m_at, false});
                    break;
                }
                continue;
            }
            endOfLine();
            break;
        }
        // Only a line with one empty unquoted field is left out; a line holding just "" is a
        // record with one empty field.
        const bool blank = !anyQuoted && m_fieldsRead == 1 && m_spans.front().begin == m_spans.front().end;
        if (blank)
            continue;
        // Room for every byte the record spans, its line end included; decoding waits for field().
        makeRoom(m_at - m_recordBegin);
        return true;
    }
    return false;
}

void Walk::keep(const Span& span)
{
    ++m_fieldsRead;
    if (qsizetype(m_spans.size()) < m_maxFields)
        m_spans.push_back(span);
}

void Walk::endOfLine()
{
    if (m_bytes[m_at] == '\r') {
        ++m_at;
        if (m_at < m_bytes.size() && m_bytes[m_at] == '\n')
            ++m_at;
    } else {
        ++m_at; // '\n'
    }
    ++m_line;
}

void Walk::unquotedField(Span& span)
{
    span.begin = m_at;
    const char* p = m_bytes.data() + m_at;
    const char* const end = m_bytes.data() + m_bytes.size();
    const char separator = m_separator;
    while (p < end && *p != separator && *p != '\n' && *p != '\r')
        ++p;
    m_at = p - m_bytes.data();
    span.end = m_at;
}

bool Walk::quotedField(Span& span)
{
    const int opened = m_line;
    ++m_at; // the opening quote
    span.begin = m_at;
    span.quoted = true;
    for (;;) {
        const char* from = m_bytes.data() + m_at;
        // Jumps from quote to quote; the bytes between hold no quote, only text and perhaps line
        // breaks.
        const char* quote = static_cast<const char*>(std::memchr(from, '"', size_t(m_bytes.size() - m_at)));
        if (!quote) {
            m_error = QStringLiteral("The quoted field that begins on line %1 has no closing quote.").arg(opened);
            return false;
        }
        const qsizetype at = quote - m_bytes.data();
        // Line breaks inside the quotes still count, so the lines of later records stay right.
        countLines(m_at, at);
        m_at = at + 1;
        if (m_at < m_bytes.size() && m_bytes[m_at] == '"') {
            ++m_at; // a doubled quote, part of the field
            continue;
        }
        // The span stops before the closing quote: "a""b" keeps a""b, which field() later turns
        // into a"b.
        span.end = at;
        break;
    }
    if (m_at < m_bytes.size()) {
        const char after = m_bytes[m_at];
        if (after != m_separator && after != '\n' && after != '\r') {
            m_error =
                QStringLiteral("The quoted field that begins on line %1 has text after its closing quote.").arg(opened);
            return false;
        }
    }
    return true;
}

void Walk::countLines(qsizetype begin, qsizetype end)
{
    for (qsizetype at = begin; at < end; ++at) {
        const char c = m_bytes[at];
        if (c == '\n' || (c == '\r' && (at + 1 >= end || m_bytes[at + 1] != '\n')))
            ++m_line;
    }
}

QStringView Walk::field(qsizetype column) const
{
    if (column < 0 || column >= size())
        return {};
    const Span& span = m_spans[size_t(column)];
    // Each field decodes at its own offset in the record; as its UTF-16 never outgrows its bytes,
    // fields cannot overlap.
    char16_t* const out = m_buffer.get() + (span.begin - m_recordBegin);
    // Decoded on first request only; decoded is mutable, so it caches the length for const calls.
    if (span.decoded < 0) {
        const auto* p = reinterpret_cast<const uchar*>(m_bytes.data() + span.begin);
        const auto* const end = reinterpret_cast<const uchar*>(m_bytes.data() + span.end);
        char16_t* written = out;
        if (!span.quoted) {
            written = toUtf16(p, end, written);
        } else {
            // Each doubled quote becomes one.
            for (;;) {
                const auto* quote = static_cast<const uchar*>(std::memchr(p, '"', size_t(end - p)));
                written = toUtf16(p, quote ? quote : end, written);
                if (!quote)
                    break;
                *written++ = u'"';
                // Inside the span every quote is the first of a pair, so both are stepped over.
                p = quote + 2;
            }
        }
        span.decoded = written - out;
        m_written = std::max(m_written, qsizetype(written - m_buffer.get()));
    }
    return QStringView(out, span.decoded);
}

bool Walk::isBlank(qsizetype column) const
{
    if (column < 0 || column >= size())
        return true;
    const Span& span = m_spans[size_t(column)];
    for (qsizetype at = span.begin; at < span.end; ++at) {
        const uchar c = uchar(m_bytes[at]);
        // Below 0x80 only space and tab through CR count as white space; a higher byte falls back
        // to decoding.
        if (c >= 0x80)
            return field(column).trimmed().isEmpty(); // white space of other scripts
        if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return true;
}

QStringList Walk::fields(qsizetype maxLength) const
{
    QStringList fields;
    for (qsizetype column = 0; column < size(); ++column)
        fields.append(field(column).left(maxLength).toString());
    return fields;
}

Table read(QByteArrayView bytes)
{
    Table table;
    const Text text = check(bytes);
    table.separator = text.separator;
    if (!text.ok()) {
        table.error = text.error;
        return table;
    }
    Walk walk(text);
    while (walk.next())
        table.records.append({walk.line(), walk.fields()});
    // A malformed field drops every record read so far: a Table is either whole or empty with its
    // error.
    if (!walk.error().isEmpty()) {
        table.error = walk.error();
        table.records.clear();
    }
    return table;
}

} // namespace CsvReader
