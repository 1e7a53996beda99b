/*
 * Tests the vault payload: the byte layout that encode writes for a list of listings and removals
 * and that decode reads back, and how that layout goes through Vault sealing and opening. Helpers
 * in the first namespace build payload bytes by hand, so the layout is checked against something
 * other than encode itself. Round trips use up to 100,000 generated listings. Tables check that
 * decode refuses damaged bytes with a reason, a number and a field, and that encode refuses bad
 * contents without touching its output. Further tests cover the password bytes that feed the key,
 * a fixed sealed file given as hex, fresh ids, and pruning of old removals.
 */
#include "core/crypto/vault.h"
#include "core/crypto/vault_test_seam.h"
#include "core/formats/vaultpayload.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <limits>
#include <string>

using VaultPayload::Contents;
using VaultPayload::Damage;
using VaultPayload::Entry;
using VaultPayload::Field;
using VaultPayload::Id;
using VaultPayload::Removal;

namespace {

// ---- payload bytes made by hand, independently of encode() -----------------

QByteArray u32Bytes(quint32 value)
{
    // Counts and text lengths are four bytes, little-endian, written here directly rather than
    // through encode.
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(value, out.data());
    return out;
}

QByteArray i64Bytes(qint64 value)
{
    // Times are eight-byte signed little-endian values.
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(value, out.data());
    return out;
}

QByteArray idBytes(uchar fill)
{
    // Sixteen bytes of one value. idOf with the same fill must give what these bytes decode to, or
    // goodPayload and goodContents would disagree.
    return QByteArray(16, char(fill));
}

Id idOf(uchar fill)
{
    Id id;
    id.fill(fill);
    return id;
}

QByteArray textBytes(const QByteArray& utf8)
{
    // No terminator follows the text: textBytes("abc") is 4 + 3 = 7 bytes.
    return u32Bytes(quint32(utf8.size())) + utf8;
}

QByteArray listingBytes(uchar id, const QByteArray& site, const QByteArray& user, const QByteArray& password)
{
    // A listing is an id, created and modified times, then site, user and password, which makes 44
    // bytes plus the three texts. The times 1000 + id and 2000 + id let each listing's times be
    // told apart.
    return idBytes(id) + i64Bytes(1000 + id) + i64Bytes(2000 + id) + textBytes(site) + textBytes(user)
           + textBytes(password);
}

QByteArray removalBytes(uchar id)
{
    // 24 bytes: the id, then the removal time 3000 + id.
    return idBytes(id) + i64Bytes(3000 + id);
}

QByteArray payloadBytes(const QList<QByteArray>& listings, const QList<QByteArray>& removals)
{
    // The listing count, the listings, the removal count and the removals, with nothing before or
    // after.
    QByteArray out = u32Bytes(quint32(listings.size()));
    for (const QByteArray& listing : listings)
        out += listing;
    out += u32Bytes(quint32(removals.size()));
    for (const QByteArray& removal : removals)
        out += removal;
    return out;
}

QByteArray goodPayload()
{
    // Listing 1 has ASCII fields. Listing 2 has a multi-byte site and user and an empty password,
    // so a zero-length text is covered. One removal follows.
    return payloadBytes({listingBytes(1, "mail.example.org", "jane.doe.1987@gmail.com", "Lumi-Kide-42"),
                         listingBytes(2, "\xe4\xbe\x8b.jp", "\xc5\x81ukasz", "")},
                        {removalBytes(3)});
}

Contents goodContents()
{
    // The decoded form of goodPayload. Times 1001/2001 and 1002/2002 and the removal at 3003
    // follow from the offsets in listingBytes and removalBytes, and an empty QString stands for
    // the zero-length password.
    Contents contents;
    contents.entries = {
        {idOf(1), 1001, 2001, QStringLiteral("mail.example.org"), QStringLiteral("jane.doe.1987@gmail.com"),
         QStringLiteral("Lumi-Kide-42")},
        {idOf(2), 1002, 2002, QString::fromUtf8("\xe4\xbe\x8b.jp"), QString::fromUtf8("\xc5\x81ukasz"), QString()},
    };
    contents.removals = {{idOf(3), 3003}};
    return contents;
}

std::string hexOf(const Id& id)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), qsizetype(id.size())).toHex().toStdString();
}

// The first difference, rather than a dump of a hundred thousand listings.
::testing::AssertionResult sameContents(const Contents& actual, const Contents& expected)
{
    // Compares the counts first, then reports the first listing or removal that differs, numbered
    // from 1 as damage reports are.
    if (actual.entries.size() != expected.entries.size())
        return ::testing::AssertionFailure()
               << actual.entries.size() << " listings, expected " << expected.entries.size();
    for (qsizetype i = 0; i < expected.entries.size(); ++i) {
        const Entry& a = actual.entries[i];
        const Entry& e = expected.entries[i];
        if (!(a == e))
            return ::testing::AssertionFailure()
                   << "listing " << i + 1 << ": id " << hexOf(a.id) << " / " << hexOf(e.id) << ", times " << a.created
                   << "," << a.modified << " / " << e.created << "," << e.modified << ", site \""
                   << a.site.toStdString() << "\" / \"" << e.site.toStdString() << "\", user \"" << a.user.toStdString()
                   << "\" / \"" << e.user.toStdString() << "\", password \"" << a.password.toStdString() << "\" / \""
                   << e.password.toStdString() << "\"";
    }
    if (actual.removals.size() != expected.removals.size())
        return ::testing::AssertionFailure()
               << actual.removals.size() << " removals, expected " << expected.removals.size();
    for (qsizetype i = 0; i < expected.removals.size(); ++i) {
        if (!(actual.removals[i] == expected.removals[i]))
            return ::testing::AssertionFailure()
                   << "removal " << i + 1 << ": " << hexOf(actual.removals[i].id) << "@" << actual.removals[i].removed;
    }
    return ::testing::AssertionSuccess();
}

// ---- long Unicode fields ------------------------------------------------------

// CJK, an emoji (a surrogate pair), a combining sequence, Latin letters of
// two bytes, Hangul and plain ASCII, cycled from seed until exactly bytes
// UTF-8 bytes are reached.
QString unicodeText(qsizetype seed, qsizetype bytes)
{
    // In order, the pieces are 3, 4, 3, 2, 2, 3 and 1 bytes of UTF-8.
    static const QString pieces[] = {QString::fromUtf8("\xe6\x9d\xb1"),
                                     QString::fromUtf8("\xf0\x9f\x94\x91"),
                                     QString::fromUtf8("e\xcc\x81"),
                                     QString::fromUtf8("\xc5\x81"),
                                     QString::fromUtf8("\xc3\x9f"),
                                     QString::fromUtf8("\xed\x95\x9c"),
                                     QStringLiteral("x")};
    constexpr qsizetype kPieces = sizeof(pieces) / sizeof(pieces[0]);
    QString text;
    qsizetype size = 0;
    // Adds pieces until the next one would pass the target, then pads with 'a'. With seed 0 and 10
    // bytes, 3 + 4 + 3 = 10 and the following 2-byte piece does not fit, so there is no padding.
    // With 5 bytes, 3 is taken, 4 more would make 7, so two 'a's follow.
    for (qsizetype k = seed;; ++k) {
        const QString& piece = pieces[k % kPieces];
        const qsizetype pieceSize = piece.toUtf8().size();
        if (size + pieceSize > bytes)
            break;
        text += piece;
        size += pieceSize;
    }
    while (size < bytes) {
        text += u'a';
        ++size;
    }
    return text;
}

// Every 997th listing has each field at exactly its bound; the others are
// of varied, ordinary lengths, some empty.
Contents manyListings(qsizetype count)
{
    Contents contents;
    contents.entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // True for i = 0, 997, 1994 and so on: 101 listings out of 100,000.
        const bool atBounds = i % 997 == 0;
        Entry entry;
        entry.id = VaultPayload::newId();
        entry.created = 1700000000000 + i;
        entry.modified = entry.created + i * 1000;
        entry.site = unicodeText(i, atBounds ? VaultPayload::kMaxSiteBytes : 10 + i % 90);
        entry.user = unicodeText(i + 1, atBounds ? VaultPayload::kMaxUserBytes : i % 40);
        // Every seventh ordinary listing has an empty password.
        entry.password = unicodeText(i + 2, atBounds ? VaultPayload::kMaxPasswordBytes : i % 7 == 0 ? 0 : 8 + i % 30);
        contents.entries.append(std::move(entry));
    }
    // One removal for every ten listings, with times counting down.
    for (qsizetype i = 0; i < count / 10; ++i)
        contents.removals.append({VaultPayload::newId(), 1700000000000 - i});
    return contents;
}

// What the payload's size must be, counted from the table's layout.
qsizetype expectedSize(const Contents& contents)
{
    // Two counts of 4 bytes, 24 bytes per removal, and 44 bytes per listing plus its UTF-8 text
    // sizes. One listing with site "ab", empty user and password, and no removals gives 8 + 44 + 2
    // = 54.
    qsizetype size = 4 + 4 + contents.removals.size() * (16 + 8);
    for (const Entry& entry : contents.entries)
        size += 16 + 8 + 8 + 3 * 4 + entry.site.toUtf8().size() + entry.user.toUtf8().size()
                + entry.password.toUtf8().size();
    return size;
}

} // namespace

// ---- round trips ----------------------------------------------------------------

class VaultPayloadRoundTrip : public ::testing::TestWithParam<int> { };

TEST_P(VaultPayloadRoundTrip, EncodeSealOpenDecodeGivesTheListBack)
{
    const Contents contents = manyListings(GetParam());
    SecretBytes plain;
    // encode writes into a SecretBytes whose size must match the layout count exactly.
    const StorageResult encoded = VaultPayload::encode(contents, &plain);
    ASSERT_TRUE(encoded.ok) << encoded.error.toStdString();
    ASSERT_EQ(plain.size(), expectedSize(contents));
    EXPECT_EQ(plain.bytes().capacity(), plain.size()) << "one buffer of the final size, so wiping reaches it all";

    // A fresh salt and the minimum parameters; the key derived from them seals the payload as
    // version 2.
    const Vault::Salt salt = Vault::newSalt();
    const auto key = Vault::deriveKey(Vault::passwordBytesV2(u"p\u00e4ss"), Vault::minimumParams(), salt);
    ASSERT_TRUE(key.has_value());
    const QByteArray file = Vault::seal(plain, *key, Vault::minimumParams(), salt, Vault::kVersion2);
    // Sealing adds exactly a header and a tag, and nothing that depends on the payload.
    ASSERT_EQ(file.size(), plain.size() + qsizetype(Vault::kHeaderSize + Vault::kTagSize));

    // The header read back must carry the version and salt used to seal, so the key can be derived
    // again from the file alone.
    const Vault::HeaderCheck check = Vault::readHeader(file);
    ASSERT_TRUE(check.ok()) << Vault::describe(check.damage);
    EXPECT_EQ(check.header.version, Vault::kVersion2);
    EXPECT_EQ(check.header.salt, salt);
    QByteArray opened;
    ASSERT_EQ(Vault::open(file, *key, opened, Vault::kVersion2), Vault::OpenResult::Ok);
    EXPECT_TRUE(opened == plain.bytes());

    Contents decoded;
    // Decoding the opened bytes must give every listing and removal back, in order.
    const VaultPayload::Decoded result = VaultPayload::decode(opened, &decoded);
    ASSERT_TRUE(result.ok()) << result.describe().toStdString();
    EXPECT_TRUE(sameContents(decoded, contents));
    // The opened plaintext is wiped once it has been checked.
    Vault::wipe(opened);
}

// Zero listings, one listing, and 100,000 listings with 10,000 removals and 101 listings at the
// field bounds.
INSTANTIATE_TEST_SUITE_P(Listings, VaultPayloadRoundTrip, ::testing::Values(0, 1, 100000));

TEST(VaultPayloadLayout, HandMadeBytesDecodeAndEncodeBackExactly)
{
    Contents decoded;
    // Bytes built by hand decode to goodContents, and encode turns goodContents back into the same
    // bytes. They are compared as hex, so a failure shows where they part.
    const VaultPayload::Decoded result = VaultPayload::decode(goodPayload(), &decoded);
    ASSERT_TRUE(result.ok()) << result.describe().toStdString();
    EXPECT_TRUE(sameContents(decoded, goodContents()));

    SecretBytes plain;
    ASSERT_TRUE(VaultPayload::encode(goodContents(), &plain).ok);
    EXPECT_EQ(plain.bytes().toHex().toStdString(), goodPayload().toHex().toStdString());
}

TEST(VaultPayloadLayout, AnIdBothListedAndRemovedIsNoDamage)
{
    // Another machine may have kept a listing this one removed; merging
    // decides, so one file may hold both.
    Contents contents = goodContents();
    // Adds a removal with the first listing's id. Repeated ids are checked within listings and
    // within removals, not across the two.
    contents.removals.append({contents.entries[0].id, 5000});
    SecretBytes plain;
    ASSERT_TRUE(VaultPayload::encode(contents, &plain).ok);
    Contents decoded;
    ASSERT_TRUE(VaultPayload::decode(plain.bytes(), &decoded).ok());
    EXPECT_TRUE(sameContents(decoded, contents));
}

// ---- damage ----------------------------------------------------------------------

struct PayloadDamageCase {
    const char* name;
    QByteArray (*make)();
    Damage damage;
    // Which listing or removal, counted from 1; 0 when the damage concerns a count or the payload
    // as a whole.
    qsizetype number;
    // Which text field of that listing, or None.
    Field field;
};

class VaultPayloadDamage : public ::testing::TestWithParam<PayloadDamageCase> { };

// Each field is checked on its own: a character split between site and user, valid if joined, is
// refused at the site. A NUL anywhere in a field is refused, even at its end.
TEST_P(VaultPayloadDamage, IsRefusedWithItsReason)
{
    const PayloadDamageCase& c = GetParam();
    Contents out = goodContents(); // what a caller held before is let go
    // The output already holds goodContents before decode runs.
    const VaultPayload::Decoded result = VaultPayload::decode(c.make(), &out);
    EXPECT_EQ(result.damage, c.damage) << result.describe().toStdString();
    EXPECT_EQ(result.number, c.number) << result.describe().toStdString();
    EXPECT_EQ(result.field, c.field) << result.describe().toStdString();
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(out.entries.isEmpty());
    EXPECT_TRUE(out.removals.isEmpty());
}

// A listing is at least 44 bytes and a removal 24. ListingCountPastEnd gives a count of 2 with
// only 51 bytes after it, and the refusal is numbered 0. SecondListingCutInItsId is numbered 2
// because room for two minimal listings exists and the cut is met inside listing 2. A count of
// 1,000,000 is allowed and then found short, while 1,000,001 is too many even with only 100 bytes.
// For removals, an all-ones count with one removal's bytes is Truncated, and too many is reported
// only when all 1,000,001 removals are present.
INSTANTIATE_TEST_SUITE_P(
    Table, VaultPayloadDamage,
    ::testing::Values(
        PayloadDamageCase {"Empty", [] { return QByteArray(); }, Damage::Truncated, 0, Field::None},
        PayloadDamageCase {"CountCutShort", [] { return QByteArray("\x01\x00\x00", 3); }, Damage::Truncated, 0,
                           Field::None},
        PayloadDamageCase {"ListingCountPastEnd",
                           [] { return u32Bytes(2) + listingBytes(1, "a", "b", "c") + u32Bytes(0); }, Damage::Truncated,
                           0, Field::None},
        PayloadDamageCase {"MillionListingsInAFewBytes", [] { return u32Bytes(1000000) + QByteArray(100, '\0'); },
                           Damage::Truncated, 0, Field::None},
        PayloadDamageCase {"OneListingOverAMillion", [] { return u32Bytes(1000001) + QByteArray(100, '\0'); },
                           Damage::TooManyListings, 0, Field::None},
        PayloadDamageCase {"ListingCountAllOnes", [] { return u32Bytes(0xffffffff) + QByteArray(100, '\0'); },
                           Damage::TooManyListings, 0, Field::None},
        PayloadDamageCase {
            "SecondListingCutInItsId",
            [] { return u32Bytes(2) + listingBytes(1, QByteArray(200, 's'), "u", "p") + idBytes(2).left(10); },
            Damage::Truncated, 2, Field::None},
        PayloadDamageCase {
            "SiteLengthPastEnd",
            [] { return u32Bytes(1) + idBytes(1) + i64Bytes(1) + i64Bytes(2) + u32Bytes(100) + "0123456789"; },
            Damage::Truncated, 1, Field::Site},
        PayloadDamageCase {"PasswordLengthPastEnd",
                           [] {
                               // Site and user are read whole, then a password length of 5 meets
                               // only 3 bytes, so the password of listing 1 is named.
                               return u32Bytes(1) + idBytes(1) + i64Bytes(1) + i64Bytes(2) + textBytes("s")
                                      + textBytes("u") + u32Bytes(5) + "abc";
                           },
                           Damage::Truncated, 1, Field::Password},
        PayloadDamageCase {"RemovalCountMissing", [] { return u32Bytes(1) + listingBytes(1, "a", "b", "c"); },
                           Damage::Truncated, 0, Field::None},
        PayloadDamageCase {"RemovalCountPastEnd", [] { return u32Bytes(0) + u32Bytes(2) + removalBytes(1); },
                           Damage::Truncated, 0, Field::None},
        PayloadDamageCase {"RemovalCutShort", [] { return u32Bytes(0) + u32Bytes(1) + removalBytes(1).left(20); },
                           Damage::Truncated, 0, Field::None},
        PayloadDamageCase {"RemovalCountAllOnes", [] { return u32Bytes(0) + u32Bytes(0xffffffff) + removalBytes(1); },
                           Damage::Truncated, 0, Field::None},
        PayloadDamageCase {"OneRemovalOverAMillion",
                           [] { return u32Bytes(0) + u32Bytes(1000001) + QByteArray(1000001 * 24, '\0'); },
                           Damage::TooManyRemovals, 0, Field::None},
        PayloadDamageCase {"OneByteLeftOver", [] { return goodPayload() + '\0'; }, Damage::LeftOver, 0, Field::None},
        PayloadDamageCase {"UncountedRemovalLeftOver", [] { return goodPayload() + removalBytes(9); }, Damage::LeftOver,
                           0, Field::None},
        PayloadDamageCase {"SiteOneOverItsBound",
                           [] { return payloadBytes({listingBytes(1, QByteArray(2049, 's'), "u", "p")}, {}); },
                           Damage::FieldTooLong, 1, Field::Site},
        PayloadDamageCase {"UserOneOverItsBound",
                           [] {
                               // Listing 1 is valid, and listing 2's 1,025-byte user is one past
                               // its 1,024-byte bound, so the number is 2.
                               return payloadBytes(
                                   {listingBytes(1, "s", "u", "p"), listingBytes(2, "s", QByteArray(1025, 'u'), "p")},
                                   {});
                           },
                           Damage::FieldTooLong, 2, Field::User},
        PayloadDamageCase {"PasswordOneOverItsBound",
                           [] { return payloadBytes({listingBytes(1, "s", "u", QByteArray(1025, 'p'))}, {}); },
                           Damage::FieldTooLong, 1, Field::Password},
        PayloadDamageCase {"LengthAllOnes",
                           [] {
                               // A length of 0xffffffff with only 40 bytes after it is reported as
                               // too long, not as truncated: the bound wins over the missing
                               // bytes.
                               return u32Bytes(1) + idBytes(1) + i64Bytes(1) + i64Bytes(2) + u32Bytes(0xffffffff)
                                      + QByteArray(40, 's');
                           },
                           Damage::FieldTooLong, 1, Field::Site},
        PayloadDamageCase {"StrayContinuationInSite",
                           [] { return payloadBytes({listingBytes(1, "ab\x80", "u", "p")}, {}); }, Damage::InvalidUtf8,
                           1, Field::Site},
        PayloadDamageCase {"OverlongInUser", [] { return payloadBytes({listingBytes(1, "s", "\xc0\xaf", "p")}, {}); },
                           Damage::InvalidUtf8, 1, Field::User},
        PayloadDamageCase {"SurrogateInPassword",
                           [] { return payloadBytes({listingBytes(1, "s", "u", "\xed\xa0\x80")}, {}); },
                           Damage::InvalidUtf8, 1, Field::Password},
        PayloadDamageCase {"PastLastCodePoint",
                           [] {
                               // Listing 1 is valid; listing 2's password is a four-byte sequence
                               // past the last Unicode code point.
                               return payloadBytes(
                                   {listingBytes(1, "s", "u", "p"), listingBytes(2, "s", "u", "\xf4\x90\x80\x80")}, {});
                           },
                           Damage::InvalidUtf8, 2, Field::Password},
        PayloadDamageCase {"CharacterSplitAcrossFields",
                           [] { return payloadBytes({listingBytes(1, "\xe6\x9d", "\xb1", "p")}, {}); },
                           Damage::InvalidUtf8, 1, Field::Site},
        PayloadDamageCase {"OverlongNul", [] { return payloadBytes({listingBytes(1, "\xc0\x80", "u", "p")}, {}); },
                           Damage::InvalidUtf8, 1, Field::Site},
        PayloadDamageCase {"NulInUser",
                           [] { return payloadBytes({listingBytes(1, "s", QByteArray("a\0b", 3), "p")}, {}); },
                           Damage::NulInField, 1, Field::User},
        PayloadDamageCase {"NulEndingPassword",
                           [] { return payloadBytes({listingBytes(1, "s", "u", QByteArray("pw\0", 3))}, {}); },
                           Damage::NulInField, 1, Field::Password},
        PayloadDamageCase {"ThirdListingRepeatsTheFirstId",
                           [] {
                               // Ids 1, 2, 1: the repeat is reported at the later listing, number
                               // 3.
                               return payloadBytes({listingBytes(1, "s", "u", "p"), listingBytes(2, "s", "u", "p"),
                                                    listingBytes(1, "t", "v", "q")},
                                                   {});
                           },
                           Damage::RepeatedId, 3, Field::None},
        PayloadDamageCase {"FirstRepeatInOrderIsNamed",
                           [] {
                               // Ids 5, 6, 6, 5: listing 3 repeats listing 2 before listing 4
                               // repeats listing 1, so 3 is named.
                               return payloadBytes({listingBytes(5, "s", "u", "p"), listingBytes(6, "s", "u", "p"),
                                                    listingBytes(6, "s", "u", "p"), listingBytes(5, "s", "u", "p")},
                                                   {});
                           },
                           Damage::RepeatedId, 3, Field::None},
        PayloadDamageCase {"RepeatedRemovalId",
                           [] {
                               // Removals 9, 8, 9: the third removal is named, since this number
                               // counts removals, not listings.
                               return payloadBytes({}, {removalBytes(9), removalBytes(8), removalBytes(9)});
                           },
                           Damage::RepeatedRemovalId, 3, Field::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VaultPayloadDamage, EveryShorterPrefixIsRefused)
{
    const QByteArray good = goodPayload();
    // Every length from 0 up to one byte short cuts the layout at a different place. Each must be
    // refused with no listings left in the output.
    for (qsizetype size = 0; size < good.size(); ++size) {
        Contents out;
        const VaultPayload::Decoded result = VaultPayload::decode(good.left(size), &out);
        EXPECT_FALSE(result.ok()) << size << " bytes";
        EXPECT_TRUE(out.entries.isEmpty()) << size << " bytes";
    }
}

// Whatever a changed byte does, decode either refuses it (leaving nothing)
// or accepts a payload that encode writes back byte for byte.
TEST(VaultPayloadDamage, EveryValueOfEveryByteIsRefusedOrReadExactly)
{
    const QByteArray good = goodPayload();
    qsizetype refused = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        // All 256 values at every offset, the unchanged value included.
        for (int value = 0; value < 256; ++value) {
            QByteArray changed = good;
            changed[at] = char(value);
            Contents out;
            if (!VaultPayload::decode(changed, &out).ok()) {
                ++refused;
                ASSERT_TRUE(out.entries.isEmpty() && out.removals.isEmpty()) << at << "=" << value;
                continue;
            }
            SecretBytes again;
            ASSERT_TRUE(VaultPayload::encode(out, &again).ok) << at << "=" << value;
            // An accepted change must encode back to exactly the changed bytes, so no two
            // different byte strings are accepted as the same contents.
            ASSERT_EQ(again.bytes(), changed) << at << "=" << value;
        }
    }
    // At least one change must be refused, so the loop does reach the refusal path.
    EXPECT_GT(refused, 0);
}

TEST(VaultPayloadDamage, DescriptionsNameTheListingAndField)
{
    Contents out;
    const QByteArray bytes = payloadBytes({listingBytes(1, "s", "u", "p"), listingBytes(2, "s", "\xff", "p")}, {});
    // Descriptions start in lowercase with the listing number and have no full stop, unlike
    // encode's messages below, which are whole sentences.
    EXPECT_EQ(VaultPayload::decode(bytes, &out).describe().toStdString(),
              "listing 2: the user name is not valid UTF-8");
    const QByteArray longSite = payloadBytes({listingBytes(1, QByteArray(2049, 's'), "u", "p")}, {});
    EXPECT_EQ(VaultPayload::decode(longSite, &out).describe().toStdString(),
              "listing 1: the site is longer than 2,048 bytes");
    // Builds 24,000,024 bytes so that the count, not a short buffer, is what gets refused.
    const QByteArray manyRemovals = u32Bytes(0) + u32Bytes(1000001) + QByteArray(1000001 * 24, '\0');
    EXPECT_EQ(VaultPayload::decode(manyRemovals, &out).describe().toStdString(),
              "it holds more than 1,000,000 removals");
}

// ---- what encode refuses ------------------------------------------------------------

struct EncodeRefusalCase {
    const char* name;
    // Changes valid contents so that exactly one rule breaks; the message must then match exactly.
    void (*spoil)(Contents&);
    const char* message;
};

class VaultPayloadEncodeRefusal : public ::testing::TestWithParam<EncodeRefusalCase> { };

TEST_P(VaultPayloadEncodeRefusal, NamesTheListingAndLeavesTheBufferAlone)
{
    Contents contents = goodContents();
    // A third listing gives the cases a listing 3 to spoil.
    contents.entries.append({idOf(4), 1, 2, QStringLiteral("third"), QStringLiteral("u3"), QStringLiteral("p3")});
    {
        SecretBytes unspoilt;
        // The contents must encode before spoiling, so the refusal comes from the change alone.
        ASSERT_TRUE(VaultPayload::encode(contents, &unspoilt).ok) << "the case must be what fails";
    }
    GetParam().spoil(contents);
    // Prefilled so the test can see that a refused encode leaves its output untouched.
    SecretBytes out = SecretBytes::adopt(QByteArray("before"));
    const StorageResult result = VaultPayload::encode(contents, &out);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.toStdString(), GetParam().message);
    EXPECT_EQ(out.bytes(), QByteArray("before"));
}

namespace {

QString repeatedText(const char* utf8, int times, const char* tail)
{
    return QString::fromUtf8(utf8).repeated(times) + QString::fromUtf8(tail);
}

} // namespace

// Bounds count the UTF-8 bytes of the text as it stands, without normalising. 683 three-byte
// characters make 2,049 bytes; 256 four-byte characters plus 'a' make 1,025; and 341 pairs of e
// plus a mark, 3 bytes each, plus a two-byte ß make 1,025. In the resized cases the count is what
// is reported, even though the added listings are default ones.
INSTANTIATE_TEST_SUITE_P(
    Table, VaultPayloadEncodeRefusal,
    ::testing::Values(
        EncodeRefusalCase {"SiteOneByteOver",
                           [](Contents& c) { c.entries[0].site = repeatedText("\xe6\x9d\xb1", 683, ""); },
                           "Listing 1: the site is longer than 2,048 bytes in UTF-8 (2,049 bytes)."},
        EncodeRefusalCase {"UserOneByteOver",
                           [](Contents& c) { c.entries[1].user = repeatedText("\xf0\x9f\x94\x91", 256, "a"); },
                           "Listing 2: the user name is longer than 1,024 bytes in UTF-8 (1,025 bytes)."},
        EncodeRefusalCase {"PasswordOfCombiningMarksOver",
                           [](Contents& c) { c.entries[2].password = repeatedText("e\xcc\x81", 341, "\xc3\x9f"); },
                           "Listing 3: the password is longer than 1,024 bytes in UTF-8 (1,025 bytes)."},
        EncodeRefusalCase {"NulInSite", [](Contents& c) { c.entries[0].site += QChar(u'\0'); },
                           "Listing 1: the site holds a NUL character."},
        EncodeRefusalCase {"NulInUser", [](Contents& c) { c.entries[2].user = QString(QChar(u'\0')); },
                           "Listing 3: the user name holds a NUL character."},
        EncodeRefusalCase {"NulInPassword", [](Contents& c) { c.entries[1].password.insert(0, QChar(u'\0')); },
                           "Listing 2: the password holds a NUL character."},
        EncodeRefusalCase {"LoneSurrogateInPassword", [](Contents& c) { c.entries[1].password += QChar(0xD83D); },
                           "Listing 2: the password is not valid Unicode text."},
        EncodeRefusalCase {"RepeatedListingId", [](Contents& c) { c.entries[2].id = c.entries[0].id; },
                           "Listing 3: its id is that of an earlier listing."},
        EncodeRefusalCase {"RepeatedRemovalId", [](Contents& c) { c.removals.append(c.removals[0]); },
                           "Removal 2: its id is that of an earlier removal."},
        EncodeRefusalCase {"OneListingOverAMillion",
                           [](Contents& c) { c.entries.resize(VaultPayload::kMaxListings + 1); },
                           "The list holds 1,000,001 listings, more than 1,000,000."},
        EncodeRefusalCase {"OneRemovalOverAMillion",
                           [](Contents& c) { c.removals.resize(VaultPayload::kMaxRemovals + 1); },
                           "The list holds 1,000,001 removals, more than 1,000,000."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the key input ------------------------------------------------------------------

struct NfcCase {
    const char* name;
    QString typed;
    // The expected bytes, in hex.
    const char* utf8Hex;
};

class VaultPasswordBytes : public ::testing::TestWithParam<NfcCase> { };

TEST_P(VaultPasswordBytes, AreTheNfcUtf8Bytes)
{
    // passwordBytesV2 alone, without the trimming that keyInput adds.
    const SecretBytes bytes = Vault::passwordBytesV2(GetParam().typed);
    EXPECT_EQ(bytes.bytes().toHex().toStdString(), GetParam().utf8Hex);
}

// Composed and decomposed spellings expect the same bytes, as do two orders of the same combining
// marks. The ligature keeps bytes of its own, spaces at the ends stay, an empty string gives no
// bytes, and a lone surrogate gives three bytes rather than a refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, VaultPasswordBytes,
    ::testing::Values(NfcCase {"EAcuteDecomposed", QString::fromUtf16(u"e\u0301"), "c3a9"},
                      NfcCase {"EAcuteComposed", QString::fromUtf16(u"\u00e9"), "c3a9"},
                      NfcCase {"AngstromSign", QString::fromUtf16(u"\u212b"), "c385"},
                      NfcCase {"ARingDecomposed", QString::fromUtf16(u"A\u030a"), "c385"},
                      NfcCase {"HangulJamo", QString::fromUtf16(u"\u1100\u1161"), "eab080"},
                      NfcCase {"MarksInEitherOrder", QString::fromUtf16(u"a\u0302\u0323"), "e1baad"},
                      NfcCase {"MarksInCanonicalOrder", QString::fromUtf16(u"a\u0323\u0302"), "e1baad"},
                      NfcCase {"LigatureNotFolded", QString::fromUtf16(u"\ufb01"), "efac81"},
                      NfcCase {"EmojiAsItIs", QString::fromUtf16(u"\U0001F511"), "f09f9491"},
                      NfcCase {"SpacesAtTheEndsKept", QStringLiteral(" pw "), "20707720"},
                      NfcCase {"Empty", QString(), ""}, NfcCase {"LoneSurrogate", QString(QChar(0xD83D)), "efbfbd"}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyInputCase {
    const char* name;
    QString typed;
    quint8 version;
    const char* bytesHex;
};

class VaultKeyInput : public ::testing::TestWithParam<KeyInputCase> { };

// Set-up, change and unlock all derive through this: a space typed at
// either end never makes a different key.
TEST_P(VaultKeyInput, DropsSpacesAtTheEndsOnly)
{
    // keyInput yields a value in every case here, even for input that trims to nothing.
    const std::optional<SecretBytes> input = Vault::keyInput(GetParam().typed, GetParam().version);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->bytes().toHex().toStdString(), GetParam().bytesHex);
}

// For both versions, only U+0020 is trimmed, and only at the ends: tabs and a leading no-break
// space stay. Version 1 writes that no-break space as one byte, where version 2 writes two.
INSTANTIATE_TEST_SUITE_P(
    Table, VaultKeyInput,
    ::testing::Values(KeyInputCase {"V2Ends", QStringLiteral("  pw "), Vault::kVersion2, "7077"},
                      KeyInputCase {"V2Inside", QStringLiteral(" p w "), Vault::kVersion2, "702077"},
                      KeyInputCase {"V2TabsKept", QStringLiteral("\tpw\t"), Vault::kVersion2, "09707709"},
                      KeyInputCase {"V2NoBreakSpaceKept", QString::fromUtf16(u"\u00a0pw"), Vault::kVersion2,
                                    "c2a07077"},
                      KeyInputCase {"V2OnlySpaces", QStringLiteral("   "), Vault::kVersion2, ""},
                      KeyInputCase {"V1Ends", QStringLiteral(" pw  "), Vault::kVersion1, "7077"},
                      KeyInputCase {"V1NoBreakSpaceKept", QString::fromUtf16(u"\u00a0pw"), Vault::kVersion1, "a07077"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VaultPasswordBytes, BothWaysOfTypingAnAccentGiveTheSameKey)
{
    // Same salt and same parameters, with only the spelling differing; sameKey must find the two
    // keys equal.
    const Vault::Salt salt = Vault::newSalt();
    const auto decomposed = Vault::deriveKey(Vault::passwordBytesV2(u"caf\u0065\u0301"), Vault::minimumParams(), salt);
    const auto composed = Vault::deriveKey(Vault::passwordBytesV2(u"caf\u00e9"), Vault::minimumParams(), salt);
    ASSERT_TRUE(decomposed && composed);
    EXPECT_TRUE(Vault::sameKey(*decomposed, *composed));
}

// ---- the fixed vector -------------------------------------------------------------------

namespace {

// Computed by vault_vector_v2.py with PyNaCl, not by this program.
constexpr char16_t kTypedV2[] = u"Za\u0301mek \u0141\u00f3d\u017a \u6771\u4eac";
// The NFC UTF-8 bytes that kTypedV2 must produce.
constexpr char kPasswordNfcHex[] = "5a71174f8bcb6dc40a976cb92f3d31bcf522ec22fd";
// The payload that encode must write for vectorV2Contents.
constexpr char kPlainV2Hex[] = "02000000404142434445464748494a4b4c4d4e4f0068e5cf8b0100002009edcf"
                               "8b0100001a000000d0bfd180d0b8d0bcd0b5d1802ed180d1842fd0b2d185d0be"
                               "d0b410000000d0afd180d0bed181d0bbd0b0d0b2d0b00f000000d09fd0b0d180"
                               "d0bed0bbd18c2d3432505152535455565758595a5b5c5d5e5f00a4d9faffffff"
                               "ff1b05f40b9b01000009000000e4be8be381882e6a700d000000e5b1b1e794b0"
                               "20e5a4aae9838e0d000000e7a798e5af86f09f949165cc810100000060616263"
                               "6465666768696a6b6c6d6e6f00b232f29a010000";
// The whole sealed file, header included, against which readHeader, open and sealWithNonce are all
// checked.
constexpr char kVaultV2Hex[] = "56454c4c414d41522d5641554c54020100000000000000002000000000000080"
                               "8182838485868788898a8b8c8d8e8fa0a1a2a3a4a5a6a7a8a9aaabacadaeafb0"
                               "b1b2b3b4b5b6b7e0a67444a875ae0ca39a4dffba61f1210ece4ac3bdf5ff66d7"
                               "893aa7df8bb18d4cabe66747e2096343143bd6fe501242e506f3b0e51e20bce6"
                               "38b55e7533fdf5acc5fa1758a846e8c82a4917dad2a48e2f02a21d3e8ebe2a8f"
                               "8c08a74fbda6dacea38e1b4d2e6df7af79193ad2bcc89a9530428dbfe54c93f1"
                               "f2720646614be3eec9eade783582d5ca8f0aff7c32fe84e022abdefe45723c42"
                               "7bb72af8e49e26ca6de667e0cc4d4befbb465370223209ed23e8b7bdd566dc5a"
                               "8d0d2fd730193527b39ffdcee46e07e6b0799139f3a593aad7900c021919806c"
                               "a681ae67cebd5807c3c103";

Id idFrom(int first)
{
    Id id;
    for (std::size_t i = 0; i < id.size(); ++i)
        id[i] = uchar(first + int(i));
    return id;
}

Contents vectorV2Contents()
{
    Contents contents;
    // A negative creation time checks that signed times survive both ways. The fields hold
    // multi-byte and four-byte characters.
    contents.entries = {
        {idFrom(0x40), 1700000000000, 1700000500000,
         QString::fromUtf16(u"\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/\u0432\u0445\u043e\u0434"),
         QString::fromUtf16(u"\u042f\u0440\u043e\u0441\u043b\u0430\u0432\u0430"),
         QString::fromUtf16(u"\u041f\u0430\u0440\u043e\u043b\u044c-42")},
        // Fields keep what was typed: this password's e + U+0301 stays.
        {idFrom(0x50), -86400000, 1765432100123, QString::fromUtf16(u"\u4f8b\u3048.jp"),
         QString::fromUtf16(u"\u5c71\u7530 \u592a\u90ce"), QString::fromUtf16(u"\u79d8\u5bc6\U0001F511e\u0301")},
    };
    contents.removals = {{idFrom(0x60), 1765000000000}};
    return contents;
}

} // namespace

TEST(VaultPayloadVector, IndependentlySealedFileOpensToItsExactContents)
{
    const QByteArray file = QByteArray::fromHex(kVaultV2Hex);
    const Vault::HeaderCheck check = Vault::readHeader(file);
    ASSERT_TRUE(check.ok()) << Vault::describe(check.damage);
    EXPECT_EQ(check.header.version, Vault::kVersion2);
    // The file's parameters are the minimum ones, the same as the round trip uses.
    EXPECT_EQ(check.header.params, Vault::minimumParams());

    const SecretBytes password = Vault::passwordBytesV2(kTypedV2);
    // Normalisation is checked on its own, before any key is derived.
    EXPECT_EQ(password.bytes().toHex().toStdString(), kPasswordNfcHex);
    const auto key = Vault::deriveKey(password, check.header.params, check.header.salt);
    ASSERT_TRUE(key.has_value());
    QByteArray plain;
    ASSERT_EQ(Vault::open(file, *key, plain, Vault::kVersion2), Vault::OpenResult::Ok);
    // Opening must give exactly the expected payload bytes before decoding is judged.
    EXPECT_EQ(plain.toHex().toStdString(), kPlainV2Hex);

    Contents decoded;
    const VaultPayload::Decoded result = VaultPayload::decode(plain, &decoded);
    ASSERT_TRUE(result.ok()) << result.describe().toStdString();
    EXPECT_TRUE(sameContents(decoded, vectorV2Contents()));
}

TEST(VaultPayloadVector, EncodeAndSealGiveTheSameBytes)
{
    const QByteArray file = QByteArray::fromHex(kVaultV2Hex);
    const Vault::Header header = Vault::readHeader(file).header;
    const auto key = Vault::deriveKey(Vault::passwordBytesV2(kTypedV2), header.params, header.salt);
    ASSERT_TRUE(key.has_value());
    SecretBytes plain;
    ASSERT_TRUE(VaultPayload::encode(vectorV2Contents(), &plain).ok);
    // encode must match the vector byte for byte.
    EXPECT_EQ(plain.bytes().toHex().toStdString(), kPlainV2Hex);
    // With the file's own nonce the seal is repeatable, so the sealed bytes must equal the vector
    // exactly.
    const QByteArray sealed =
        Vault::TestSeam::sealWithNonce(plain, *key, header.params, header.salt, header.nonce, Vault::kVersion2);
    EXPECT_EQ(sealed.toHex().toStdString(), QByteArray::fromHex(kVaultV2Hex).toHex().toStdString());
}

TEST(VaultPayloadVector, ThePasswordAsTypedWithoutNormalisingDoesNotOpen)
{
    const QByteArray file = QByteArray::fromHex(kVaultV2Hex);
    const Vault::Header header = Vault::readHeader(file).header;
    const QByteArray typedUtf8 = QString::fromUtf16(kTypedV2).toUtf8();
    // The raw UTF-8 must differ from the NFC bytes, or the test would prove nothing.
    ASSERT_NE(typedUtf8.toHex().toStdString(), kPasswordNfcHex);
    const auto key = Vault::deriveKey(typedUtf8, header.params, header.salt);
    ASSERT_TRUE(key.has_value());
    QByteArray plain;
    // The key from unnormalised bytes fails to open the file, reported as a wrong key or a changed
    // file.
    EXPECT_EQ(Vault::open(file, *key, plain, Vault::kVersion2), Vault::OpenResult::WrongKeyOrChanged);
}

// ---- ids and removals --------------------------------------------------------------------

TEST(VaultPayloadIds, AreRandom)
{
    const Id a = VaultPayload::newId();
    const Id b = VaultPayload::newId();
    // Two fresh ids differ, and neither equals a default Id.
    EXPECT_NE(hexOf(a), hexOf(b));
    EXPECT_NE(hexOf(a), hexOf(Id {}));
}

struct PruneCase {
    const char* name;
    qint64 now;
    int days;
    QList<qint64> removed;
    QList<qint64> kept;
};

class VaultPayloadPrune : public ::testing::TestWithParam<PruneCase> { };

TEST_P(VaultPayloadPrune, KeepsOnlyTheLastDays)
{
    const PruneCase& c = GetParam();
    Contents contents;
    // Removal ids are 1, 2, 3 and so on, in list order.
    for (qsizetype i = 0; i < c.removed.size(); ++i)
        contents.removals.append({idOf(uchar(i + 1)), c.removed[i]});
    // pruneRemovals returns how many removals it dropped and keeps the rest in their order.
    const qsizetype dropped = VaultPayload::pruneRemovals(contents, c.now, c.days);
    QList<qint64> kept;
    for (const Removal& removal : contents.removals)
        kept.append(removal.removed);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(dropped, c.removed.size() - c.kept.size());
}

constexpr qint64 kPruneNow = 1765432100000;
constexpr qint64 kPruneDay = 86400000;
constexpr qint64 kPruneMinMs = std::numeric_limits<qint64>::min();

// A removal is kept when it is no older than now minus the given days. In the first case the
// removal exactly 180 days old stays, one a unit older goes, future times stay, and 0 and the
// minimum go. Zero days keeps now and later. Near the minimum, now minus 180 days falls below the
// qint64 range, yet both removals are kept, so the cutoff does not wrap around to a large value.
INSTANTIATE_TEST_SUITE_P(
    Table, VaultPayloadPrune,
    ::testing::Values(PruneCase {"HundredEightyDays",
                                 kPruneNow,
                                 180,
                                 {kPruneNow, kPruneNow - 180 * kPruneDay, kPruneNow - 180 * kPruneDay - 1,
                                  kPruneNow + 5 * kPruneDay, 0, kPruneMinMs},
                                 {kPruneNow, kPruneNow - 180 * kPruneDay, kPruneNow + 5 * kPruneDay}},
                      PruneCase {"ZeroDaysKeepsNowAndLater",
                                 kPruneNow,
                                 0,
                                 {kPruneNow - 1, kPruneNow, kPruneNow + 1},
                                 {kPruneNow, kPruneNow + 1}},
                      PruneCase {"NowNearTheBeginningOfTime",
                                 kPruneMinMs + kPruneDay,
                                 180,
                                 {kPruneMinMs, kPruneMinMs + kPruneDay},
                                 {kPruneMinMs, kPruneMinMs + kPruneDay}},
                      PruneCase {"NothingToPrune", kPruneNow, 180, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
