/*
 * Tests the sealed-vault format end to end: a fixed vector of header, ciphertext and tag; header
 * parsing and its damage verdicts; key derivation; sealing and opening, both to a separate buffer
 * and in place. Most tests derive one key from the vector's password and salt and check open or
 * seal results against it. Vault::TestSeam supplies a fixed-nonce sealer and a derivation counter.
 * The counter is read before and after a refusal to prove that a bad header or wrong version is
 * turned away without running the costly derivation. Library setup runs once, through a global
 * test environment, before any test.
 */
#include "core/crypto/vault.h"
#include "core/crypto/vault_test_seam.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

// Readable failure output; the default would dump the object's raw bytes.
void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << bytes.size() << " bytes: " << bytes.left(48).toHex().toStdString() << (bytes.size() > 48 ? "..." : "");
}

namespace Vault {
// GoogleTest finds PrintTo by argument-dependent lookup, so this overload has to sit in namespace
// Vault beside Params to be used for failure output.
void PrintTo(const Params& params, std::ostream* os)
{
    *os << "{ops " << params.opsLimit << ", mem " << params.memLimit << "}";
}
} // namespace Vault

using Vault::Damage;
using Vault::OpenResult;
using Vault::Params;

namespace {

// Produced by gen_vector.py with PyNaCl, not by this module: Argon2id with
// minimum params (1, 8192), XChaCha20-Poly1305 with the header as AD.
constexpr char kPasswordVector[] = "correct horse";
// Plain text of the fixed vector; opening kVaultHex with the vector password must give exactly
// these bytes.
constexpr char kPlainHex[] = "6d61696c2e6578616d706c652e6f7267094ae4727669094c756d692d4b696465"
                             "2d34320a62616e6b2e6578616d706c652e636f6d096a617276692e6b09387821"
                             "52712d30700a";
// The complete sealed file for kPlainHex under kPasswordVector, minimum params, vectorSalt() and
// vectorNonce().
constexpr char kVaultHex[] = "56454c4c414d41522d5641554c54010100000000000000002000000000000000"
                             "0102030405060708090a0b0c0d0e0f202122232425262728292a2b2c2d2e2f30"
                             "313233343536378a230945d65b16de41b76bcec5a08ea436fefc8b9ddd579e24"
                             "289dd4b99a21fed3f581899aaf0c2ae708fda057d1814e6c8249d0fdabd40c38"
                             "fb87f406200ca198db3e8851d388a0a249ecbfe316f774f604e25a84d1";

// Record width used by records(); 100000 records make an 11,000,000-byte plain text.
constexpr qsizetype kRecordSize = 110;
// Fixed bytes every sealed file adds to its plain text, checked as the exact size difference after
// sealing.
constexpr qsizetype kOverhead = qsizetype(Vault::kHeaderSize + Vault::kTagSize);
constexpr quint64 kMaxU64 = std::numeric_limits<quint64>::max();

// Decoded afresh on each call, so a test that edits its copy leaves other tests' copies untouched.
QByteArray vectorPlain()
{
    return QByteArray::fromHex(kPlainHex);
}
QByteArray vectorVault()
{
    return QByteArray::fromHex(kVaultHex);
}

// Salt bytes 0, 1, 2, … in order, matching the salt the vector was computed with.
Vault::Salt vectorSalt()
{
    Vault::Salt salt;
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = uchar(i);
    return salt;
}

// Nonce bytes start at 0x20 and count up, so byte i is 0x20 + i.
Vault::Nonce vectorNonce()
{
    Vault::Nonce nonce;
    for (std::size_t i = 0; i < nonce.size(); ++i)
        nonce[i] = uchar(0x20 + i);
    return nonce;
}

// Fixed-width records with distinct contents, so a swapped or dropped
// record would show up in the comparison.
QByteArray records(int count)
{
    // Left uninitialized because the loops below write every byte of every record.
    QByteArray all(qsizetype(count) * kRecordSize, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        char* rec = all.data() + qsizetype(i) * kRecordSize;
        for (qsizetype j = 0; j < kRecordSize; ++j)
            rec[j] = char('a' + (i * 7 + j) % 26);
        const std::string tag = std::to_string(i);
        // Filler repeats every 26 records (i and i + 26 give the same letters), so the decimal
        // index written at the start keeps every record distinct.
        std::memcpy(rec, tag.data(), tag.size());
        // The last byte ends each record with a newline, overwriting the filler letter there.
        rec[kRecordSize - 1] = '\n';
    }
    return all;
}

// Rewrites the params of an otherwise well-formed file, independently of the
// module's own header writer.
QByteArray withParams(QByteArray file, quint64 ops, quint64 mem)
{
    // Ops go to bytes 15..22 and mem to 23..30, least significant byte first; ops 6 gives 0x06 at
    // byte 15 and zeros in 16..22. The tag is not recomputed.
    for (int i = 0; i < 8; ++i) {
        file[15 + i] = char((ops >> (8 * i)) & 0xff);
        file[23 + i] = char((mem >> (8 * i)) & 0xff);
    }
    return file;
}

// Uses EXPECT rather than ASSERT because GoogleTest's ASSERT macros only work in functions
// returning void.
Vault::VaultKey mustDerive(QByteArrayView password, const Params& params, const Vault::Salt& salt)
{
    auto key = Vault::deriveKey(password, params, salt);
    EXPECT_TRUE(key.has_value());
    // On failure, returns a default-constructed key so the test goes on and reports its later
    // checks.
    return key ? std::move(*key) : Vault::VaultKey {};
}

// Minimum params match those recorded in the vector's header, so this key opens kVaultHex.
Vault::VaultKey vectorKey()
{
    return mustDerive(kPasswordVector, Vault::minimumParams(), vectorSalt());
}

// Vault::init() must succeed before any test; if it fails, the ASSERT here marks the run failed.
class VaultEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(Vault::init()); }
};
// Registered during static initialization; GoogleTest owns the environment and runs its SetUp
// before the first test.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new VaultEnvironment);

} // namespace

// ---- format ----------------------------------------------------------------

TEST(VaultFormat, SealWithFixedNonceGivesIndependentlyComputedBytes)
{
    const auto key = vectorKey();
    const QByteArray file =
        Vault::TestSeam::sealWithNonce(vectorPlain(), key, Vault::minimumParams(), vectorSalt(), vectorNonce());
    // Compared as hex strings so a mismatch prints readable, diffable text.
    EXPECT_EQ(file.toHex().toStdString(), vectorVault().toHex().toStdString());
}

TEST(VaultFormat, FixedVectorHeaderReadsBack)
{
    // The header is read without any key; these are the params and salt an unlock would derive
    // from.
    const auto check = Vault::readHeader(vectorVault());
    ASSERT_TRUE(check.ok()) << Vault::describe(check.damage);
    EXPECT_EQ(check.header.params, (Params {1, 8192}));
    EXPECT_EQ(check.header.salt, vectorSalt());
    EXPECT_EQ(check.header.nonce, vectorNonce());
}

TEST(VaultFormat, FixedVectorOpensToItsPlainText)
{
    const auto check = Vault::readHeader(vectorVault());
    ASSERT_TRUE(check.ok());
    // Derives exactly as a fresh unlock would, from the values the header itself gives.
    const auto key = mustDerive(kPasswordVector, check.header.params, check.header.salt);
    QByteArray plain;
    ASSERT_EQ(Vault::open(vectorVault(), key, plain), OpenResult::Ok);
    EXPECT_EQ(plain, vectorPlain());
}

// ---- parameters ------------------------------------------------------------

TEST(VaultParams, WrittenParamsArePinned)
{
    // Changing these changes every new file and the unlock time; do it on
    // purpose and re-measure with vault_bench.
    EXPECT_EQ(Vault::writtenParams(), (Params {6, 134217728}));
}

TEST(VaultParams, MinimumParamsAreLibsodiumMinimums)
{
    EXPECT_EQ(Vault::minimumParams(), (Params {1, 8192}));
}

// The name becomes the test-name suffix through the lambdas passed to INSTANTIATE_TEST_SUITE_P.
struct ParamsCase {
    const char* name;
    Params params;
};

class VaultParamsOutOfRange : public ::testing::TestWithParam<ParamsCase> { };

// Each layer is tried in turn: the range check, header reading, derivation, open and seal all
// refuse these params.
TEST_P(VaultParamsOutOfRange, RefusedAsDamageWithoutDeriving)
{
    const Params bad = GetParam().params;
    const QByteArray file = withParams(vectorVault(), bad.opsLimit, bad.memLimit);
    const auto key = vectorKey();
    // The counter is global and only grows, so the test compares it with a snapshot taken here.
    const auto attemptsBefore = Vault::TestSeam::derivationAttempts();

    EXPECT_FALSE(Vault::acceptableParams(bad));
    const auto check = Vault::readHeader(file);
    EXPECT_EQ(check.damage, Damage::ParamsOutOfRange);
    EXPECT_FALSE(Vault::deriveKey(kPasswordVector, bad, vectorSalt()).has_value());
    // Seeded with content so the check below proves that a refused open clears its output.
    QByteArray plain = "left over";
    EXPECT_EQ(Vault::open(file, key, plain), OpenResult::Damaged);
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_TRUE(Vault::seal(vectorPlain(), key, bad, vectorSalt()).isEmpty());

    // Several of these would take minutes or exhaust memory if derived.
    EXPECT_EQ(Vault::TestSeam::derivationAttempts(), attemptsBefore);
}

// With written params {6, 134217728}, the upper bounds below are ops 24 and mem 536870912; one
// more is refused.
static const Params kW = Vault::writtenParams();

// The zero and 8191 cases sit just below the minimum; the kMaxU64 cases are far above any accepted
// value.
INSTANTIATE_TEST_SUITE_P(Table, VaultParamsOutOfRange,
                         ::testing::Values(ParamsCase {"OpsZero", {0, 8192}}, ParamsCase {"MemZero", {1, 0}},
                                           ParamsCase {"MemOneBelowMin", {1, 8191}},
                                           ParamsCase {"OpsOneAboveFourTimes", {4 * kW.opsLimit + 1, kW.memLimit}},
                                           ParamsCase {"MemOneAboveFourTimes", {kW.opsLimit, 4 * kW.memLimit + 1}},
                                           ParamsCase {"OpsHuge", {kMaxU64, kW.memLimit}},
                                           ParamsCase {"MemHuge", {kW.opsLimit, kMaxU64}},
                                           ParamsCase {"BothHuge", {kMaxU64, kMaxU64}}),
                         [](const auto& info) { return std::string(info.param.name); });

class VaultParamsInRange : public ::testing::TestWithParam<ParamsCase> { };

// A header in range is returned with its params unchanged; reading it alone must not start a
// derivation.
TEST_P(VaultParamsInRange, HeaderAcceptedAsIs)
{
    const Params good = GetParam().params;
    const auto attemptsBefore = Vault::TestSeam::derivationAttempts();
    const auto check = Vault::readHeader(withParams(vectorVault(), good.opsLimit, good.memLimit));
    ASSERT_TRUE(check.ok()) << Vault::describe(check.damage);
    EXPECT_EQ(check.header.params, good);
    EXPECT_EQ(Vault::TestSeam::derivationAttempts(), attemptsBefore);
}

// Both corners of the accepted range are covered, including each limit combined with the other's
// minimum.
INSTANTIATE_TEST_SUITE_P(Table, VaultParamsInRange,
                         ::testing::Values(ParamsCase {"Minimum", {1, 8192}}, ParamsCase {"Written", kW},
                                           ParamsCase {"FourTimesWritten", {4 * kW.opsLimit, 4 * kW.memLimit}},
                                           ParamsCase {"MinOpsMaxMem", {1, 4 * kW.memLimit}},
                                           ParamsCase {"MaxOpsMinMem", {4 * kW.opsLimit, 8192}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- damage ----------------------------------------------------------------

struct DamageCase {
    const char* name;
    // A captureless lambda converts to this plain function pointer, so each case builds a fresh
    // file.
    QByteArray (*make)();
    Damage expected;
};

class VaultDamage : public ::testing::TestWithParam<DamageCase> { };

// Damage is judged from the bytes alone, so open must return Damaged before it reaches the key.
TEST_P(VaultDamage, RefusedBeforeDeriving)
{
    const QByteArray file = GetParam().make();
    const auto key = vectorKey();
    const auto attemptsBefore = Vault::TestSeam::derivationAttempts();

    EXPECT_EQ(Vault::readHeader(file).damage, GetParam().expected);
    QByteArray plain;
    EXPECT_EQ(Vault::open(file, key, plain), OpenResult::Damaged);
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_EQ(Vault::TestSeam::derivationAttempts(), attemptsBefore);
}

// Magic fills bytes 0..13 and the version sits at byte 14. The explicit length 1 in each replace
// keeps "\x00" from being read as an empty C string. The plain list text is repeated until it is
// long enough that only the magic can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Table, VaultDamage,
    ::testing::Values(
        DamageCase {"Empty", [] { return QByteArray(); }, Damage::TooShort},
        DamageCase {"OneByte", [] { return QByteArray("V"); }, Damage::TooShort},
        DamageCase {"HeaderOnly", [] { return vectorVault().left(71); }, Damage::TooShort},
        DamageCase {"OneShortOfHeaderAndTag", [] { return vectorVault().left(86); }, Damage::TooShort},
        DamageCase {"OtherMagic", [] { return vectorVault().replace(0, 14, "VELLAMAR-VAULX"); }, Damage::BadMagic},
        DamageCase {"PlainListFile", [] { return QByteArray("mail.example.org\tuser\tsecret\n").repeated(4); },
                    Damage::BadMagic},
        DamageCase {"VersionZero", [] { return vectorVault().replace(14, 1, "\x00", 1); }, Damage::BadVersion},
        DamageCase {"VersionThree", [] { return vectorVault().replace(14, 1, "\x03", 1); }, Damage::NewerVersion},
        DamageCase {"VersionFF", [] { return vectorVault().replace(14, 1, "\xff", 1); }, Damage::NewerVersion}),
    [](const auto& info) { return std::string(info.param.name); });

// A reader of one version never takes the other's payload for its own: the
// header is fine, and the file is refused as damaged before any derivation.
TEST(VaultVersions, EachOpensOnlyAsTheVersionItCarries)
{
    // Each of the two known versions is sealed, then opened as the wrong version and as its own.
    const auto key = vectorKey();
    for (const quint8 version : {Vault::kVersion1, Vault::kVersion2}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const QByteArray file = Vault::TestSeam::sealWithNonce(vectorPlain(), key, Vault::minimumParams(), vectorSalt(),
                                                               vectorNonce(), version);
        ASSERT_EQ(file.size(), vectorPlain().size() + kOverhead);
        // Byte 14 carries the version, the same offset the damage cases overwrite.
        EXPECT_EQ(file[14], char(version));
        const auto check = Vault::readHeader(file);
        ASSERT_TRUE(check.ok()) << Vault::describe(check.damage);
        EXPECT_EQ(check.header.version, version);

        // The other known version, passed to open as the only version it will accept.
        const quint8 other = version == Vault::kVersion1 ? Vault::kVersion2 : Vault::kVersion1;
        const auto attemptsBefore = Vault::TestSeam::derivationAttempts();
        QByteArray plain = "left over";
        EXPECT_EQ(Vault::open(file, key, plain, other), OpenResult::Damaged);
        EXPECT_TRUE(plain.isEmpty());
        QByteArray inPlace = file;
        // Starts non-empty so the refused call is seen to clear the view.
        QByteArrayView view("stale");
        EXPECT_EQ(Vault::openInPlace(inPlace, key, &view, other), OpenResult::Damaged);
        // A refused in-place open must leave the buffer byte for byte as it was.
        EXPECT_EQ(inPlace, file);
        EXPECT_EQ(Vault::TestSeam::derivationAttempts(), attemptsBefore);

        // The same file and key succeed once the expected version matches, so the refusal above
        // came from the version alone.
        ASSERT_EQ(Vault::open(file, key, plain, version), OpenResult::Ok);
        EXPECT_EQ(plain, vectorPlain());
    }
}

// Without a version argument, seal writes version 1 and open accepts only version 1, so a version
// 2 file is refused.
TEST(VaultVersions, TodaysCallersKeepWritingAndReadingVersionOne)
{
    const auto key = vectorKey();
    const QByteArray file = Vault::seal(vectorPlain(), key, Vault::minimumParams(), vectorSalt());
    EXPECT_EQ(Vault::readHeader(file).header.version, Vault::kVersion1);
    QByteArray plain;
    EXPECT_EQ(Vault::open(file, key, plain), OpenResult::Ok);
    const QByteArray second = Vault::seal(vectorPlain(), key, Vault::minimumParams(), vectorSalt(), Vault::kVersion2);
    EXPECT_EQ(Vault::open(second, key, plain), OpenResult::Damaged);
}

TEST(VaultVersions, AnUnknownVersionIsNeverSealed)
{
    const auto key = vectorKey();
    // The cast prints the version as a number; a quint8 would otherwise print as a character.
    for (const quint8 version : {0, 3, 255})
        EXPECT_TRUE(Vault::seal(vectorPlain(), key, Vault::minimumParams(), vectorSalt(), version).isEmpty())
            << int(version);
}

// Both the independent vector and a file this module sealed itself, so a
// reader and writer that agree on a mistake cannot hide it.
enum class FlipSource { FixedVector, FreshlySealed };

// Run over both sources listed in FlipSource.
class VaultEveryFlippedByte : public ::testing::TestWithParam<FlipSource> { };

TEST_P(VaultEveryFlippedByte, IsRefused)
{
    const auto key = vectorKey();
    const QByteArray original = GetParam() == FlipSource::FixedVector
                                    ? vectorVault()
                                    : Vault::seal(vectorPlain(), key, Vault::minimumParams(), vectorSalt());
    {
        QByteArray plain;
        ASSERT_EQ(Vault::open(original, key, plain), OpenResult::Ok);
        ASSERT_EQ(plain, vectorPlain());
    }
    int refusedAsDamage = 0;
    int refusedByAuthentication = 0;

    for (qsizetype i = 0; i < original.size(); ++i) {
        SCOPED_TRACE("byte " + std::to_string(i));
        QByteArray file = original;
        // Flips one bit per byte, rotating through bits 0..7: byte 0 gets bit 0, byte 9 gets bit
        // 1.
        file[i] = char(file[i] ^ (1 << (i % 8)));

        // An application that still holds the key, e.g. reloading after save.
        QByteArray plain;
        // The held key keeps its old params and salt, so a changed header cannot change the key.
        EXPECT_NE(Vault::open(file, key, plain), OpenResult::Ok);
        EXPECT_TRUE(plain.isEmpty());

        // A fresh unlock, deriving from whatever the changed header says.
        const auto check = Vault::readHeader(file);
        // Bytes whose change makes the header invalid never reach derivation; they are counted
        // here.
        if (!check.ok()) {
            ++refusedAsDamage;
            continue;
        }
        // The changed byte may be in the salt or a still-valid param, giving a different key, or
        // elsewhere, giving the same one. Either way the tag must fail.
        const auto fresh = mustDerive(kPasswordVector, check.header.params, check.header.salt);
        EXPECT_EQ(Vault::open(file, fresh, plain), OpenResult::WrongKeyOrChanged);
        EXPECT_TRUE(plain.isEmpty());
        ++refusedByAuthentication;
    }
    // Magic, version and most params bytes are caught by the header check;
    // the rest only by the tag.
    EXPECT_GT(refusedAsDamage, 0);
    EXPECT_GT(refusedByAuthentication, 0);
    // Every byte lands in exactly one of the two counts.
    EXPECT_EQ(refusedAsDamage + refusedByAuthentication, original.size());
}

INSTANTIATE_TEST_SUITE_P(Sources, VaultEveryFlippedByte,
                         ::testing::Values(FlipSource::FixedVector, FlipSource::FreshlySealed), [](const auto& info) {
                             return std::string(info.param == FlipSource::FixedVector ? "FixedVector"
                                                                                      : "FreshlySealed");
                         });

// Each length passes the header check, so these are refused by the tag as WrongKeyOrChanged, not
// as Damaged.
TEST(VaultDamage, TruncatedOrExtendedBodyIsRefused)
{
    const auto key = vectorKey();
    const QByteArray original = vectorVault();
    for (const QByteArray& file : {original.chopped(1), original + '\0', original.left(kOverhead)}) {
        QByteArray plain;
        EXPECT_EQ(Vault::open(file, key, plain), OpenResult::WrongKeyOrChanged) << file.size() << " bytes";
    }
}

// ---- keys ------------------------------------------------------------------

class VaultWrongPassword : public ::testing::TestWithParam<const char*> { };

// Each password in the table is a near miss of the vector password, and each must derive a
// different key that the tag rejects.
TEST_P(VaultWrongPassword, IsRefused)
{
    const auto check = Vault::readHeader(vectorVault());
    ASSERT_TRUE(check.ok());
    const auto key = mustDerive(GetParam(), check.header.params, check.header.salt);
    // Guards the case: a password that derived the same key would make the open below pass.
    EXPECT_FALSE(Vault::sameKey(key, vectorKey()));
    QByteArray plain = "left over";
    EXPECT_EQ(Vault::open(vectorVault(), key, plain), OpenResult::WrongKeyOrChanged);
    EXPECT_TRUE(plain.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, VaultWrongPassword,
                         ::testing::Values("", "correct hors", "correct horse ", "Correct horse", "correct horse\x80",
                                           "correct\xa0horse"));

TEST(VaultKeys, SamePasswordAndSaltGiveTheSameKey)
{
    EXPECT_TRUE(Vault::sameKey(vectorKey(), vectorKey()));
}

TEST(VaultKeys, OtherSaltGivesAnotherKeyThatCannotOpen)
{
    Vault::Salt other = vectorSalt();
    other[0] ^= 1;
    const auto key = mustDerive(kPasswordVector, Vault::minimumParams(), other);
    EXPECT_FALSE(Vault::sameKey(key, vectorKey()));
    QByteArray plain;
    EXPECT_EQ(Vault::open(vectorVault(), key, plain), OpenResult::WrongKeyOrChanged);
}

// After the move, only the moved-to key remains valid. The emptied source is refused by
// comparison, even with itself, by seal and by open.
TEST(VaultKeys, EmptyKeyIsRefusedEverywhere)
{
    auto key = vectorKey();
    ASSERT_TRUE(key.isValid());
    Vault::VaultKey moved = std::move(key);
    EXPECT_TRUE(moved.isValid());
    EXPECT_FALSE(key.isValid()); // NOLINT(bugprone-use-after-move): checking exactly that

    EXPECT_FALSE(Vault::sameKey(key, moved));
    EXPECT_FALSE(Vault::sameKey(key, key));
    EXPECT_TRUE(Vault::seal("x", key, Vault::minimumParams(), vectorSalt()).isEmpty());
    QByteArray plain;
    EXPECT_EQ(Vault::open(vectorVault(), key, plain), OpenResult::WrongKeyOrChanged);
    EXPECT_EQ(Vault::open(vectorVault(), moved, plain), OpenResult::Ok);
}

TEST(VaultKeys, EmptyPasswordStillDerives)
{
    // Refusing empty master passwords is the caller's policy, not the format's.
    EXPECT_TRUE(Vault::deriveKey({}, Vault::minimumParams(), vectorSalt()).has_value());
}

// One deriveKey call raises the counter by exactly one, which the no-derivation checks rely on.
TEST(VaultKeys, DerivationIsCounted)
{
    const auto before = Vault::TestSeam::derivationAttempts();
    const auto key = vectorKey();
    EXPECT_EQ(Vault::TestSeam::derivationAttempts(), before + 1);
}

// Two fresh salts must differ; equal ones would point to a fixed or unseeded source.
TEST(VaultKeys, FreshSaltsDiffer)
{
    EXPECT_NE(Vault::newSalt(), Vault::newSalt());
}

// ---- round trips -----------------------------------------------------------

class VaultRoundTrip : public ::testing::TestWithParam<int> { };

// Record counts 0, 1, 297 and 100000 cover an empty plain text, one record and large bodies.
TEST_P(VaultRoundTrip, SealThenOpenGivesTheRecordsBack)
{
    const QByteArray plainIn = records(GetParam());
    const Vault::Salt salt = Vault::newSalt();
    const auto key = mustDerive("correct horse", Vault::minimumParams(), salt);

    const QByteArray file = Vault::seal(plainIn, key, Vault::minimumParams(), salt);
    ASSERT_EQ(file.size(), plainIn.size() + kOverhead);

    const auto check = Vault::readHeader(file);
    ASSERT_TRUE(check.ok()) << Vault::describe(check.damage);
    EXPECT_EQ(check.header.params, Vault::minimumParams());
    EXPECT_EQ(check.header.salt, salt);

    QByteArray plainOut;
    ASSERT_EQ(Vault::open(file, key, plainOut), OpenResult::Ok);
    EXPECT_EQ(plainOut.size(), plainIn.size());
    EXPECT_TRUE(plainOut == plainIn);
    // Capacity equal to size means no spare tail could hold plain text that wipe misses.
    if (!plainOut.isEmpty()) { // one exact allocation, so wiping reaches it all
        EXPECT_EQ(plainOut.capacity(), plainOut.size());
    }

    Vault::wipe(plainOut);
    EXPECT_TRUE(plainOut.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Records, VaultRoundTrip, ::testing::Values(0, 1, 297, 100000));

// Same key, salt and plain text: the two files can differ only through the nonce.
TEST(VaultSeal, EverySaveTakesAFreshNonce)
{
    const auto key = vectorKey();
    const QByteArray a = Vault::seal(vectorPlain(), key, Vault::minimumParams(), vectorSalt());
    const QByteArray b = Vault::seal(vectorPlain(), key, Vault::minimumParams(), vectorSalt());
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(Vault::readHeader(a).header.nonce, Vault::readHeader(b).header.nonce);
    EXPECT_NE(a, b);
    for (const QByteArray& file : {a, b}) {
        QByteArray plain;
        EXPECT_EQ(Vault::open(file, key, plain), OpenResult::Ok);
        EXPECT_EQ(plain, vectorPlain());
    }
}

// ---- opening in place --------------------------------------------------------

struct InPlaceCase {
    const char* name;
    const char* password;
    // An index into the vector to flip with XOR 0x01, or -1 to leave the file intact.
    qsizetype flippedByte; // -1: none
    OpenResult expected;
};

class VaultOpenInPlace : public ::testing::TestWithParam<InPlaceCase> { };

TEST_P(VaultOpenInPlace, ARefusedFileIsLeftAsItWas)
{
    const InPlaceCase& c = GetParam();
    QByteArray original = vectorVault();
    if (c.flippedByte >= 0)
        original[c.flippedByte] = char(original[c.flippedByte] ^ 0x01);
    // Reads the intact vector so the key comes from valid params even when the magic is changed
    // below.
    const auto check = Vault::readHeader(vectorVault());
    ASSERT_TRUE(check.ok());
    const auto key = mustDerive(c.password, check.header.params, check.header.salt);

    // Built from a pointer and size, so the bytes are copied into a buffer of its own, not shared
    // with original, which stays the reference for the check below.
    QByteArray file(original.constData(), original.size()); // an owner of its own, as read from disk
    QByteArrayView plain("stale");
    EXPECT_EQ(Vault::openInPlace(file, key, &plain), c.expected);
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_EQ(file, original);
}

// The flips fall in the body, the tag, the last header byte (the nonce's) and the magic. sizeof
// counts the NUL, so 2N hex digits give N from sizeof / 2, and N - 2 is the next-to-last byte.
INSTANTIATE_TEST_SUITE_P(
    Table, VaultOpenInPlace,
    ::testing::Values(InPlaceCase {"WrongPassword", "wrong horse", -1, OpenResult::WrongKeyOrChanged},
                      InPlaceCase {"ChangedRecord", kPasswordVector, qsizetype(Vault::kHeaderSize) + 3,
                                   OpenResult::WrongKeyOrChanged},
                      InPlaceCase {"ChangedTag", kPasswordVector, qsizetype(sizeof(kVaultHex) / 2 - 2),
                                   OpenResult::WrongKeyOrChanged},
                      InPlaceCase {"ChangedNonce", kPasswordVector, qsizetype(Vault::kHeaderSize) - 1,
                                   OpenResult::WrongKeyOrChanged},
                      InPlaceCase {"DamagedMagic", kPasswordVector, 0, OpenResult::Damaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VaultOpenInPlace, AnOpenedFileViewsItsRecordsInClear)
{
    QByteArray file = vectorVault();
    QByteArrayView plain;
    ASSERT_EQ(Vault::openInPlace(file, vectorKey(), &plain), OpenResult::Ok);
    EXPECT_EQ(plain.toByteArray(), vectorPlain());
    // Decryption happens inside file: the view starts right after the header, so wiping file wipes
    // the records.
    EXPECT_EQ(plain.data(), file.constData() + Vault::kHeaderSize) << "the records live in file, wiped with it";
    // Only the body is turned to plain text; the header bytes are left as they were.
    EXPECT_EQ(file.left(qsizetype(Vault::kHeaderSize)), vectorVault().left(qsizetype(Vault::kHeaderSize)));
}
