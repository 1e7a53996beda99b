/*
 * Keeps password text in memory that is wiped, and compares passwords: assign copies the UTF-16
 * code units into SecretBytes and view reads them back in place, passwordMatches hashes both sides
 * before a constant-time compare, and the two wipe helpers overwrite a QString's buffer before it
 * is let go.
 */
#include "core/crypto/secrettext.h"

#include <sodium.h>

#include <array>
#include <cstring>

void SecretText::assign(QStringView text)
{
    // Two bytes per code unit: a 5-character password takes 10 bytes.
    SecretBytes utf16(text.size() * qsizetype(sizeof(char16_t)));
    if (!text.isEmpty())
        std::memcpy(utf16.bytes().data(), text.utf16(), size_t(utf16.size()));
    m_utf16 = std::move(utf16);
}

QStringView SecretText::view() const
{
    const QByteArray& bytes = m_utf16.bytes();
    return QStringView(reinterpret_cast<const char16_t*>(bytes.constData()),
                       bytes.size() / qsizetype(sizeof(char16_t)));
}

namespace {

using PasswordDigest = std::array<unsigned char, crypto_generichash_BYTES>;

PasswordDigest digestOf(QStringView text)
{
    PasswordDigest digest {};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.utf16()),
                       size_t(text.size()) * sizeof(char16_t), nullptr, 0);
    return digest;
}

} // namespace

bool passwordMatches(QStringView stored, QStringView typed)
{
    // Readies libsodium before the hashing; calling it again once it is ready does no harm.
    [[maybe_unused]] const int ready = sodium_init();
    PasswordDigest storedDigest = digestOf(stored);
    PasswordDigest typedDigest = digestOf(typed);
    const bool same = sodium_memcmp(storedDigest.data(), typedDigest.data(), storedDigest.size()) == 0;
    sodium_memzero(storedDigest.data(), storedDigest.size());
    sodium_memzero(typedDigest.data(), typedDigest.size());
    // Checked only after both hashes are made and wiped, so an empty stored password takes the
    // same time and still matches nothing, not even an empty typed one.
    return same && !stored.isEmpty();
}

void overwriteCharacters(const QString& text)
{
    // Only memory the string allocated: a literal or raw data has none
    // (capacity 0) and may lie in read-only memory.
    if (text.capacity() > 0)
        sodium_memzero(const_cast<QChar*>(text.constData()), size_t(text.capacity()) * sizeof(QChar));
}

void wipeText(QString& text)
{
    // The whole allocation: a string that shrank keeps its earlier
    // characters beyond its size.
    if (text.isDetached())
        overwriteCharacters(text);
    text = QString();
}
