/*
 * Tests the list file format and its load and save. ListFile::parse reads fixed 110-byte records
 * (site 75, user 20, password 15 bytes, Windows-1252), cutting each field at a NUL and dropping a
 * partial tail. serialize writes values back padded or cut to their fields and fails on characters
 * outside the code page. damageOf describes what a save would lose. load and save go through the
 * cipher under a key; load copies a damaged file as found, and save leaves the last good file in
 * place on any failure. fits, and reading and writing a list in pieces, are also tested.
 */
#include "core/listings/listfile.h"
#include "core/crypto/filecipher.h"
#include "core/filesystem/fileidentity.h"
#include "core/filesystem/safewrite.h"

#include <QFileInfo>
#include "support/faultinjection.h"
#include "support/listrecords.h"
#include "support/tempappdir.h"

namespace {

TEST(ListFormat, EmptyFileIsAnEmptyList)
{
    EXPECT_TRUE(ListFile::parse({}).isEmpty());
    // serialize must clear what the output held, so a stale value cannot survive an empty list.
    SecretBytes plain = SecretBytes::adopt(QByteArray("not empty"));
    ASSERT_TRUE(ListFile::serialize({}, &plain));
    EXPECT_TRUE(plain.isEmpty());
}

TEST(ListFormat, OnlyWholeRecordsAreListings)
{
    // The 30-byte tail is shorter than a record, so only the first 2 × 110 = 220 bytes yield
    // listings, and a save writes back just those.
    const QByteArray plain = record("a", "b", "c") + record("d", "e", "f") + QByteArray(30, 'z');
    const QList<Listing> listings = ListFile::parse(plain);
    ASSERT_EQ(listings.size(), 2);
    // Parsed fields keep their padding: "d" comes back as 75 characters.
    EXPECT_EQ(listings[1].site, QString("d").leftJustified(75));
    SecretBytes saved;
    ASSERT_TRUE(ListFile::serialize(listings, &saved));
    EXPECT_EQ(saved.bytes(), plain.left(220));
}

// How values become records, and back.
TEST(ListFormat, RecordSerialisations)
{
    // Each case pairs a listing with the exact record bytes it must serialise to.
    const struct {
        Listing listing;
        QByteArray record;
    } cases[] = {
        {{"www.x.com", "me", "pass5"}, record("www.x.com", "me", "pass5")},
        // Long values are cut to their fields.
        {{QString(80, 's'), QString(25, 'u'), QString(16, 'p')},
         QByteArray(75, 's') + QByteArray(20, 'u') + QByteArray(15, 'p')},
        // An empty listing is kept, as spaces.
        {{"", "", ""}, QByteArray(110, ' ')},
        // Windows-1252 on every platform.
        {{QString::fromUtf16(u"caf\u00e9 \u20ac"), "\tuser", "pw"}, record("caf\xe9 \x80", "\tuser", "pw")},
    };
    for (const auto& c : cases) {
        SecretBytes plain;
        ASSERT_TRUE(ListFile::serialize({c.listing}, &plain));
        EXPECT_EQ(plain.bytes(), c.record) << qPrintable(c.listing.site);
        const QList<Listing> reloaded = ListFile::parse(plain.bytes());
        ASSERT_EQ(reloaded.size(), 1);
        // A reloaded value is the original cut to its field width, then padded with spaces to it.
        EXPECT_EQ(reloaded[0].site, c.listing.site.left(75).leftJustified(75));
        EXPECT_EQ(reloaded[0].user, c.listing.user.left(20).leftJustified(20));
        EXPECT_EQ(reloaded[0].password, c.listing.password.left(15).leftJustified(15));
    }
}

TEST(ListFormat, ValuesKeepThePaddingOnReload)
{
    const Listing reloaded = ListFile::parse(record("www.x.com", "me", "pass5")).at(0);
    EXPECT_EQ(reloaded.password, QStringLiteral("pass5          "));
    EXPECT_EQ(reloaded.site.size(), 75);
    EXPECT_EQ(reloaded.user.size(), 20);
}

TEST(ListFormat, FieldsAreCutAtNul)
{
    QByteArray plain = record("www.site.org", "user", "pw");
    // Byte 3 cuts the site to "www". Byte 77 is the third byte of the user field, cutting it to
    // "us". The password field, untouched, keeps its padding.
    plain[3] = '\0';
    plain[75 + 2] = '\0';
    const Listing listing = ListFile::parse(plain).at(0);
    EXPECT_EQ(listing.site, QStringLiteral("www"));
    EXPECT_EQ(listing.user, QStringLiteral("us"));
    EXPECT_EQ(listing.password, QString("pw").leftJustified(15));
}

TEST(ListFormat, UnchangedListRoundTripsByteForByte)
{
    // Every byte but NUL, tabs and high bytes included.
    QByteArray plain;
    // Cycles bytes 1 to 255 across 7 records, 770 bytes, skipping only 0. A save of the parsed
    // list must write back the identical bytes.
    for (int i = 0; plain.size() < 110 * 7; ++i)
        plain.append(char(1 + i % 255));
    SecretBytes saved;
    ASSERT_TRUE(ListFile::serialize(ListFile::parse(plain), &saved));
    EXPECT_EQ(saved.bytes(), plain);
}

TEST(ListFormat, UnstorableCharacterFailsNamingTheListing)
{
    SecretBytes plain;
    // ł is outside Windows-1252. The error counts listings from 1, so the second listing is
    // "Listing 2".
    const StorageResult result =
        ListFile::serialize({{"a", "b", "c"}, {"www.x", QString::fromUtf16(u"\u0142ukasz"), "p"}}, &plain);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("Listing 2")) << qPrintable(result.error);
}

TEST(ListFormat, DamageThatASaveWouldLoseIsNamed)
{
    const QByteArray one = record("www.a.com", "ann", "pw");
    QByteArray withNul = one;
    // Byte 80 lies in the user field.
    withNul[80] = '\0';
    const struct {
        QByteArray plain;
        QStringList mentions;
    } cases[] = {
        {one + one, {}},
        {{}, {}},
        {one + QByteArray(50, 'x'), {"160 bytes", "last 50 bytes"}},
        {QByteArray(1, 'x'), {"1 bytes", "last 1 bytes"}},
        {withNul, {"NUL"}},
        {withNul + QByteArray(3, ' '), {"last 3 bytes", "NUL"}},
        // A NUL in the tail is part of what the tail report says.
        {one + QByteArray(3, '\0'), {"last 3 bytes"}},
    };
    for (const auto& c : cases) {
        const QString damage = ListFile::damageOf(c.plain);
        EXPECT_EQ(damage.isEmpty(), c.mentions.isEmpty()) << qPrintable(damage);
        for (const QString& word : c.mentions)
            EXPECT_TRUE(damage.contains(word)) << qPrintable(damage);
        // Three NULs past the last whole record belong to the tail, so they must not also be
        // reported as a NUL inside a field.
        if (c.plain.endsWith(QByteArray(3, '\0'))) {
            EXPECT_FALSE(damage.contains("NUL")) << qPrintable(damage);
        }
    }
}

class ListFileTest : public TempAppDirTest {
protected:
    // Wraps ListFile::load and fails the test on any error, returning whatever listings were
    // filled.
    QList<Listing> load(const QString& key, ListFile::LoadReport* report = nullptr)
    {
        QList<Listing> listings;
        const StorageResult result = ListFile::load(env, folder(), key, &listings, report);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        return listings;
    }
    void save(const QList<Listing>& listings, const QString& key)
    {
        const StorageResult result = ListFile::save(env, folder(), listings, key);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
    }
};

TEST_F(ListFileTest, MissingListLoadsEmptyAndWritesNothing)
{
    EXPECT_TRUE(load("key").isEmpty());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ListFileTest, LoadOnlyReads)
{
    const QByteArray ciphered = CipherBytes(record("www.a.com", "ann", "pw1") + record("prog", "bob", "pw2"), "Mk1");
    writeFile("kxplst.ene", ciphered);
    QList<Listing> listings;
    // An empty list of steps from FaultInjection::stepsOf, together with the unchanged file list
    // and bytes below, shows the load changed nothing on disk.
    EXPECT_TRUE(FaultInjection::stepsOf(env, [&] { listings = load("Mk1"); }).isEmpty());
    ASSERT_EQ(listings.size(), 2);
    EXPECT_EQ(listings[1].user, QString("bob").leftJustified(20));
    EXPECT_EQ(files(), QStringList {"kxplst.ene"});
    EXPECT_EQ(readFile("kxplst.ene"), ciphered);
}

TEST_F(ListFileTest, DamagedListIsCopiedAsFoundBeforeItOpens)
{
    QByteArray withNul = record("www.a.com", "ann", "pw1");
    withNul[76] = '\0';
    // One case has a 50-byte tail, the other a NUL at byte 76 in the user field. Either way one
    // listing loads and the damage is reported.
    for (const QByteArray& plain : {record("www.a.com", "ann", "pw1") + QByteArray(50, 'x'), withNul}) {
        clearFolder();
        const QByteArray ciphered = CipherBytes(plain, "Mk1");
        writeFile("kxplst.ene", ciphered);
        ListFile::LoadReport report;
        EXPECT_EQ(load("Mk1", &report).size(), 1);
        EXPECT_FALSE(report.damage.isEmpty());
        ASSERT_TRUE(report.backup.ok) << qPrintable(report.backup.error);
        const QString backup = QFileInfo(report.backupPath).fileName();
        EXPECT_TRUE(backup.startsWith("kxplst-backup-")) << qPrintable(backup);
        // The backup name is taken from the report's path, since its timestamp is not known in
        // advance.
        EXPECT_EQ(readFile(backup), ciphered) << "the copy is the file as found";
        EXPECT_EQ(readFile("kxplst.ene"), ciphered) << "the list itself is not touched";
    }
}

TEST_F(ListFileTest, DamagedListInAReadOnlyFolderSaysNoCopyWasKept)
{
    // 111 bytes are one record and a 1-byte tail, so the load still succeeds with one listing.
    writeFile("kxplst.ene", CipherBytes(QByteArray(111, 'x'), "Mk1"));
    setWritable({}, false);
    ListFile::LoadReport report;
    EXPECT_EQ(load("Mk1", &report).size(), 1);
    setWritable({}, true);
    EXPECT_FALSE(report.damage.isEmpty());
    EXPECT_FALSE(report.backup.ok);
    // When the copy cannot be written, backup.ok is false, no backupPath is given, and no file is
    // added.
    EXPECT_TRUE(report.backupPath.isEmpty());
    EXPECT_EQ(files(), QStringList {"kxplst.ene"});
}

TEST_F(ListFileTest, SaveThenLoadUnderAnotherKey)
{
    // The file starts ciphered under "first". A save under "second" must replace it whole, as one
    // file with no leftovers.
    writeFile("kxplst.ene", CipherBytes(record("old", "old", "old"), "first"));
    save({{"www.new.com", "me", "pw"}}, "second");
    EXPECT_EQ(files(), QStringList {"kxplst.ene"});
    EXPECT_EQ(readDeciphered("kxplst.ene", "second"), record("www.new.com", "me", "pw"));
    const QList<Listing> listings = load("second");
    ASSERT_EQ(listings.size(), 1);
    EXPECT_EQ(listings[0].site, QString("www.new.com").leftJustified(75));
}

TEST_F(ListFileTest, ListsOfAnyLengthAreSaved)
{
    for (const int count : {297, 1000}) {
        QList<Listing> listings;
        for (int i = 0; i < count; ++i)
            listings.append({QStringLiteral("www.site%1.com").arg(i), "user", "pw"});
        save(listings, "key");
        // The ciphered file is exactly as long as the plain records: 297 listings give 32670
        // bytes.
        EXPECT_EQ(readFile("kxplst.ene").size(), count * 110);
        EXPECT_EQ(load("key").size(), count);
    }
}

TEST_F(ListFileTest, FailedSaveKeepsTheLastGoodFile)
{
    const QByteArray good = CipherBytes(record("www.keep.me", "u", "p"), "key");
    writeFile("kxplst.ene", good);
    QList<Listing> many(100, Listing {"www.lost.com", "u", "p"});
    // 100 listings make 11000 bytes. Budgets of 0, 5000 and 10999 bytes stop the write at the
    // start, the middle and one byte short. Each failure must name the file and leave the old one
    // unchanged, with no stray file.
    for (const qint64 budget : {qint64(0), qint64(5000), qint64(11000 - 1)}) {
        env.faults().writeBudget = budget;
        const StorageResult result = ListFile::save(env, folder(), many, u"key");
        // Resetting the budget to -1 right after the save keeps the checks and later saves
        // unrestricted.
        env.faults().writeBudget = -1;
        EXPECT_FALSE(result.ok) << budget;
        EXPECT_TRUE(result.error.contains("kxplst")) << qPrintable(result.error);
        EXPECT_EQ(files(), QStringList {"kxplst.ene"}) << budget;
        EXPECT_EQ(readFile("kxplst.ene"), good) << budget;
    }
}

TEST_F(ListFileTest, ReadOnlyListIsNeverReplaced)
{
    const QByteArray good = CipherBytes(record("www.keep.me", "u", "p"), "key");
    writeFile("kxplst.ene", good);
    setWritable("kxplst.ene", false);
    const StorageResult result = ListFile::save(env, folder(), {{"www.new.com", "u", "p"}}, u"key");
    EXPECT_FALSE(result.ok);
    // The error must name the file and say it is read-only. The protected file stays as it was.
    EXPECT_TRUE(result.error.contains("kxplst.ene") && result.error.contains("read-only")) << qPrintable(result.error);
    EXPECT_EQ(files(), QStringList {"kxplst.ene"});
    EXPECT_EQ(readFile("kxplst.ene"), good);
}

TEST_F(ListFileTest, SaveRemovesAPlainListOfAnEarlierVersion)
{
    // Left where the folder could not be written at load; it would win over
    // this save at the next start.
    writeFile("kxplst.end", record("www.old.com", "u", "p"));
    save({{"www.new.com", "u", "p"}}, "key");
    EXPECT_EQ(files(), QStringList {"kxplst.ene"});
    EXPECT_EQ(load("key").at(0).site, QString("www.new.com").leftJustified(75));
}

// What the list file can hold whole: each value within its field, in
// Windows-1252; a loaded listing, padded to its fields, always fits.
TEST(ListFileFits, EachValueWithinItsFieldAndCodePage)
{
    const struct {
        const char* name;
        Listing listing;
        bool fits;
    } cases[] = {
        {"short", {"www.a.com", "ann", "pw"}, true},
        {"at the limits", {QString(75, 's'), QString(20, 'u'), QString(15, 'p')}, true},
        {"site too long", {QString(76, 's'), "u", "p"}, false},
        {"user too long", {"s", QString(21, 'u'), "p"}, false},
        {"password too long", {"s", "u", QString(16, 'p')}, false},
        {"Western European letters", {QStringLiteral("Café"), QStringLiteral("Jürgen"), QStringLiteral("€uro")}, true},
        {"outside the code page", {QStringLiteral("Łódź"), "u", "p"}, false},
        {"emoji", {"s", "u", QStringLiteral("pw\U0001F511")}, false},
    };
    // 75, 20 and 15 characters fit their fields; one more in any field does not. A character
    // outside Windows-1252, such as Ł or an emoji, fails too.
    for (const auto& c : cases)
        EXPECT_EQ(ListFile::fits(c.listing), c.fits) << c.name;
    // Parsed listings come back padded to full width, and must still fit.
    for (const Listing& loaded : ListFile::parse(record("www.a.com", "ann", "pw")))
        EXPECT_TRUE(ListFile::fits(loaded));
}

// A save makes and writes the file a piece at a time, and a load reads it
// so: whatever the list's length and the key's, the file holds the bytes
// the whole list ciphered at once would, reads back as those, and the
// version either reports is the file's.
TEST_F(ListFileTest, AListInPiecesIsWrittenAndReadAsOne)
{
    const qsizetype piece = 2400; // about what one piece holds
    for (const QString key : {QStringLiteral("k"), QStringLiteral("Seven77"), QString(25, QLatin1Char('z'))}) {
        // Counts around a piece size (0, 1, 2399, 2401 and 7217 listings) and keys of 1, 7 and 25
        // characters cover empty, single, boundary and multi-piece lists.
        for (const qsizetype count : {qsizetype(0), qsizetype(1), piece - 1, piece + 1, 3 * piece + 17}) {
            SCOPED_TRACE(QStringLiteral("%1 listings, key of %2").arg(count).arg(key.size()).toStdString());
            clearFolder();
            QList<Listing> listings;
            // Values vary from listing to listing so that misordered or repeated pieces would show
            // in the bytes.
            for (qsizetype i = 0; i < count; ++i)
                listings.append({QStringLiteral("www.site%1.example").arg(i), QStringLiteral("user%1").arg(i % 97),
                                 QStringLiteral("pw%1").arg(i * 7919 % 100003)});
            FileIdentity written;
            ASSERT_TRUE(ListFile::save(env, folder(), listings, key, &written));
            SecretBytes plain;
            ASSERT_TRUE(ListFile::serialize(listings, &plain));
            const QByteArray onDisk = readFile("kxplst.ene");
            // The file must equal the whole plain text ciphered in one go under the key's Latin-1
            // bytes.
            EXPECT_EQ(onDisk, CipherBytes(plain.bytes(), key.toLatin1()));
            // The identity save reports must match one computed from the bytes on disk.
            EXPECT_TRUE(written.sameVersion(FileIdentity::ofBytes(onDisk)));
            // Read back a piece at a time as well.
            QList<Listing> loaded;
            FileIdentity seen;
            ASSERT_TRUE(ListFile::load(env, folder(), key, &loaded, nullptr, &seen));
            EXPECT_EQ(loaded, ListFile::parse(plain.bytes()));
            // The identity load reports must match the one save reported.
            EXPECT_TRUE(seen.sameVersion(written));
        }
    }
}

// Damage found pieces into the read is told, and the file copied as found,
// as in a small file.
TEST_F(ListFileTest, DamageFarIntoALargeListIsCopiedAsFound)
{
    QByteArray plain;
    for (int i = 0; i < 6000; ++i)
        plain += record(QStringLiteral("www.site%1.example").arg(i).toLatin1(), "u", "p");
    QByteArray withNul = plain;
    // 6000 records make 660000 bytes. The NUL at 5500 × 110 + 3 cuts the site of listing 5501, far
    // past the first pieces. The second case adds a 4-byte tail.
    withNul[5500 * 110 + 3] = '\0';
    for (const QByteArray& damaged : {withNul, plain + "tail"}) {
        clearFolder();
        const QByteArray ciphered = CipherBytes(damaged, "Mk1");
        writeFile("kxplst.ene", ciphered);
        ListFile::LoadReport report;
        // Damage leaves every whole record loadable, so all 6000 listings come back.
        EXPECT_EQ(load("Mk1", &report).size(), 6000);
        EXPECT_FALSE(report.damage.isEmpty());
        ASSERT_TRUE(report.backup.ok) << qPrintable(report.backup.error);
        EXPECT_EQ(readFile(QFileInfo(report.backupPath).fileName()), ciphered);
    }
}

// A listing the file cannot store, found pieces into the save, stops it
// with the list on disk as it was.
TEST_F(ListFileTest, AnUnstorableListingInALaterPieceLeavesTheFileAsItWas)
{
    QList<Listing> listings;
    for (int i = 0; i < 6000; ++i)
        listings.append({QStringLiteral("www.site%1.example").arg(i), QStringLiteral("u"), QStringLiteral("p")});
    save(listings, "Mk1");
    const QByteArray before = readFile("kxplst.ene");
    // Index 5500 is reported as "Listing 5501". Pieces before it are valid, yet the save must fail
    // without changing the file or leaving a partial file.
    listings[5500].user = QString::fromUtf16(u"\u0142ukasz");
    const StorageResult result = ListFile::save(env, folder(), listings, QStringLiteral("Mk1"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("Listing 5501")) << qPrintable(result.error);
    EXPECT_EQ(readFile("kxplst.ene"), before);
    EXPECT_EQ(files(), QStringList {"kxplst.ene"});
}

} // namespace
