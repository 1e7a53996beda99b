#include "core/crypto/secrettext.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretText, HoldsItsOwnCopyUntilWiped)
{
    QString typed = QStringLiteral("pa\u00e9ss word");
    SecretText secret(typed);
    typed[0] = QLatin1Char('X');
    EXPECT_EQ(secret.view(), QStringLiteral("pa\u00e9ss word"));
    secret.wipe();
    EXPECT_TRUE(secret.isEmpty());
}

// Exactly as typed: case, spaces and length count, and an empty stored
// password lets nothing in, not even an empty entry.
TEST(PasswordMatches, ComparesExactlyAndNeverAnEmptyStoredPassword)
{
    const struct {
        const char16_t* stored;
        const char16_t* typed;
        bool matches;
    } cases[] = {
        {u"pa\u00e9ss word", u"pa\u00e9ss word", true},
        {u"pa\u00e9ss word", u"Pa\u00e9ss word", false},
        {u"pa\u00e9ss word", u"pa\u00e9ss word ", false},
        {u"pa\u00e9ss word", u"pa\u00e9ss wor", false},
        {u"pa\u00e9ss word", u"pa\u00e9ss word and more", false},
        {u"pa\u00e9ss word", u"", false},
        {u"", u"", false},
        {u"", u"anything", false},
        {u"x", u"x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.stored).toStdString() + " / " + QString::fromUtf16(c.typed).toStdString());
        EXPECT_EQ(passwordMatches(c.stored, c.typed), c.matches);
    }
}

// A string shared by two holders: wipeText leaves the other one's copy,
// overwriteCharacters overwrites it for both. Literals are never written.
TEST(WipeText, OverwritesOnlyWhatItMay)
{
    QString sharedWith = QString::fromLatin1("secret2");
    QString other = sharedWith;

    wipeText(sharedWith);
    EXPECT_TRUE(sharedWith.isEmpty());
    EXPECT_EQ(other, QStringLiteral("secret2")) << "another holder keeps its copy";

    const QString again = other;
    overwriteCharacters(again);
    EXPECT_EQ(again, QString(7, QChar(0)));
    EXPECT_EQ(other, QString(7, QChar(0))) << "every holder's copy is overwritten";

    const QString literal = QStringLiteral("in read-only memory");
    overwriteCharacters(literal);
    EXPECT_EQ(literal, QStringLiteral("in read-only memory"));
}

} // namespace
