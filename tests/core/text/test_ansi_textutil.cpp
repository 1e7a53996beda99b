/*
 * Checks the text helpers: StripNul and TrimSpaces on their edge cases, and the Ansi codec's
 * decoding, encoding and refusal of characters that Windows-1252 cannot hold.
 */
#include "core/text/ansi.h"
#include "core/text/textutil.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    QString input;
    QString expected;
};

TEST(StripNul, CutsAtTheFirstNul)
{
    // Text after the first NUL is dropped even when more NULs follow, and a NUL at the start
    // leaves an empty string.
    const TextCase cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abc")},
        {QString::fromUtf16(u"ab\0cd\0e", 7), QStringLiteral("ab")},
        {QString::fromUtf16(u"\0abc", 4), QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripNul(c.input), c.expected) << qPrintable(c.input);
}

TEST(TrimSpaces, RemovesOnlyTheSpaceCharacter)
{
    // Only U+0020 is trimmed; tabs, no-break spaces and line breaks at either end are kept.
    const TextCase cases[] = {
        {QStringLiteral("  a b  "), QStringLiteral("a b")},
        {QStringLiteral("     "), QString()},
        {QStringLiteral("\tword\t"), QStringLiteral("\tword\t")},
        {QString::fromUtf16(u"\u00a0word\u00a0"), QString::fromUtf16(u"\u00a0word\u00a0")},
        {QStringLiteral(" \n x \n "), QStringLiteral("\n x \n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimSpaces(c.input), c.expected) << qPrintable(c.input);
}

TEST(Ansi, EveryByteRoundTrips)
{
    QByteArray all;
    // Each of the 256 byte values decodes to exactly one character and encodes back to the same
    // byte.
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    const QString text = Ansi::decode(all);
    ASSERT_EQ(text.size(), 256);
    const auto back = Ansi::encode(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Ansi, UsesWindows1252)
{
    EXPECT_EQ(Ansi::decode("\x80\xe9\x9f"), QString::fromUtf16(u"\u20ac\u00e9\u0178"));
    EXPECT_EQ(Ansi::encode(QString::fromUtf16(u"\u20ac\u00fc")), QByteArray("\x80\xfc"));
}

TEST(Ansi, RefusesCharactersItCannotHold)
{
    const QString text = QString::fromUtf16(u"ab\u0142c\u4e2d");
    EXPECT_FALSE(Ansi::encode(text).has_value());
    ASSERT_TRUE(Ansi::firstUnencodable(text).has_value());
    // firstUnencodable reports the first refused character in order, U+0142, not the later CJK
    // one.
    EXPECT_EQ(*Ansi::firstUnencodable(text), QChar(0x0142));
    EXPECT_TRUE(Ansi::canEncode(QStringLiteral("plain text \t 123")));
}

} // namespace
