/*
 * Maps between Windows-1252 bytes and UTF-16 through one table built on first use. The table turns
 * each of the 256 bytes into one code unit for decode(), and its reverse map serves encodeInto(),
 * encode() and firstUnencodable(); characters below 0x80 pass straight through.
 */
#include "core/text/ansi.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace {

struct Codepage {
    std::array<char16_t, 256> toUnicode {};
    QHash<char16_t, uchar> fromUnicode; // only the characters at or above 0x80

    // Decodes each byte alone through Qt's codec to fill both directions. A byte the codec leaves
    // undefined maps to the code unit of its own value, and that unit maps back to it, so decoding
    // and then encoding returns the same bytes.
    Codepage()
    {
        for (int byte = 0; byte < 256; ++byte) {
            // A fresh decoder per byte: the decoder keeps its error state.
            QStringDecoder decoder("windows-1252");
            const char raw = char(byte);
            const QString decoded = decoder(QByteArrayView(&raw, 1));
            const char16_t unit = (decoded.size() == 1 && !decoder.hasError())
                                      ? decoded.at(0).unicode()
                                      : char16_t(byte); // undefined bytes keep their value
            toUnicode[byte] = unit;
            if (unit >= 0x80)
                fromUnicode.insert(unit, uchar(byte));
        }
    }

    std::optional<uchar> byteFor(QChar c) const
    {
        const char16_t unit = c.unicode();
        // Below 0x80 Windows-1252 and UTF-16 agree, which is why fromUnicode leaves these
        // characters out.
        if (unit < 0x80)
            return uchar(unit);
        const auto it = fromUnicode.constFind(unit);
        if (it == fromUnicode.constEnd())
            return std::nullopt;
        return *it;
    }
};

const Codepage& codepage()
{
    // Built once, on the first call; C++ makes that first initialization safe when two threads
    // call at the same time.
    static const Codepage table;
    return table;
}

} // namespace

namespace Ansi {

QString decode(QByteArrayView bytes)
{
    const auto& table = codepage().toUnicode;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(table[uchar(bytes[i])]);
    return text;
}

bool encodeInto(QStringView text, char* out)
{
    // Most text is ASCII: one pass finds out, one narrows it, and neither
    // branches per character.
    const char16_t* units = text.utf16();
    char16_t all = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        all |= units[i];
    // The OR of all units stays under 0x80 only when each unit does: for "ab" it is 0x63.
    if (all < 0x80) {
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = char(units[i]);
        return true;
    }
    const Codepage& table = codepage();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = table.byteFor(text[i]);
        // On false, out already holds the bytes of the characters before this one.
        if (!byte)
            return false;
        out[i] = char(*byte);
    }
    return true;
}

std::optional<QByteArray> encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    if (!encodeInto(text, bytes.data()))
        return std::nullopt;
    return bytes;
}

std::optional<QChar> firstUnencodable(QStringView text)
{
    const Codepage& table = codepage();
    for (const QChar c : text) {
        if (!table.byteFor(c))
            return c;
    }
    return std::nullopt;
}

} // namespace Ansi
