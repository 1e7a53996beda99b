/*
 * Checks the path from CSV bytes to an import plan. ImportSource::examine decodes the bytes,
 * recognises the kind of file and proposes a column mapping. ImportPlan::make takes that text and
 * mapping, the listings already in the list and a target format, and returns counts of rows it
 * skips, refused rows with reasons, and columns it leaves out. ImportPlan::listingsToAdd then
 * rebuilds the listings from the same source.text and that plan, so the two calls must be given
 * matching inputs. The helpers below turn results into string lists, so a failing comparison
 * prints readable rows.
 */
#include "core/transfer/importplan.h"
#include "core/transfer/importsource.h"
#include "core/transfer/csvwriter.h"
#include "core/crypto/secretbytes.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using ImportFormats::Kind;
using Format = ListingRules::Format;

// Renders each listing as "site|user|password". The fourth member is never shown, so the
// comparisons ignore it.
QStringList shownListings(const QList<Listing>& listings)
{
    QStringList shown;
    for (const Listing& l : listings)
        shown.append(l.site + u'|' + l.user + u'|' + l.password);
    return shown;
}

// The first arg fills %1 with the line, and the two-string arg fills %2 and %3 with site and
// reason. The result matches the "line:site:reason" form used in the tables.
QStringList shownRefused(const QList<ImportPlan::Refused>& refused)
{
    QStringList shown;
    for (const ImportPlan::Refused& r : refused)
        shown.append(QStringLiteral("%1:%2:%3").arg(r.line).arg(r.site, r.reason));
    return shown;
}

// Renders "column=rows", the column's name and the number of rows that had something in it that
// the import did not take.
QStringList shownNotTaken(const QList<ImportPlan::NotTaken>& columns)
{
    QStringList shown;
    for (const ImportPlan::NotTaken& c : columns)
        shown.append(QStringLiteral("%1=%2").arg(c.column).arg(c.rows));
    return shown;
}

// Gathers the plan's four skip counts so that one EXPECT_EQ compares them all. The defaulted ==
// compares the fields in declaration order.
struct Counts {
    int alreadyInList = 0;
    int repeatedInFile = 0;
    int notLogins = 0;
    int empty = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};

// Found by googletest through argument-dependent lookup, so a failing Counts comparison prints its
// fields instead of raw bytes.
void PrintTo(const Counts& c, std::ostream* out)
{
    *out << "inList " << c.alreadyInList << ", repeated " << c.repeatedInFile << ", notLogins " << c.notLogins
         << ", empty " << c.empty;
}

// 76 characters, one over the 75 that the list-file format refuses in the "long fields" cases,
// while the sealed format takes it.
const QString kLongSite = QString(76, u's');

TEST(ImportPlanTest, TakesEachKindOfFile)
{
    // Each row gives the bytes, the target format, the current list and the expected kind,
    // additions, counts, refusals and columns not taken. In the typed-items row, the note and the
    // card count as notLogins (2), and the login with every field blank counts as empty (1).
    const struct {
        const char* name;
        QByteArray bytes;
        // ListFile refuses sites over 75 characters, user names over 20 and passwords over 15, and
        // any text outside Windows-1252. Sealed takes a 76-character site but refuses a password
        // over 1024 bytes.
        Format format;
        // In the duplicates row, the listed "site1    " still matches the file's "site1" once pad
        // spaces are dropped, which gives alreadyInList 1.
        QList<Listing> current;
        Kind kind;
        QStringList added;
        // The order is alreadyInList, repeatedInFile, notLogins, empty. For example, in the
        // duplicates row " x , y , z " and "x,y,z" are one listing (repeated 1), while "x,y,Z"
        // differs in the password's case and is added.
        Counts counts;
        QStringList refused; // "line:site:reason"
        QStringList notTaken; // "column=rows"
    } cases[] = {
        {"group and title entries",
         "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last Modified\","
         "\"Created\"\n"
         "\"Root\",\"Bank\",\"alice\",\"pw1\",\"https://bank.example\",\"two\nlines\",\"\",\"0\",\"2024\",\"2023\"\n"
         "\"Root/Mail\",\"Mail\",\"bob\",\"pw2\",\"\",\"\",\"otpauth://totp/x\",\"0\",\"2024\",\"2023\"\n",
         Format::ListFile,
         {},
         Kind::TitledEntries,
         {"https://bank.example|alice|pw1", "Mail|bob|pw2"},
         {},
         {},
         {"Group=2", "Notes=1", "TOTP=1", "Title=1"}},
        {"typed items: other types skipped, the first of several addresses",
         "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\n"
         "Mail,1,login,Mail,,,0,\"https://mail.example\nhttps://old.example\",carol,pw3,\n"
         ",,note,Secret note,text,,0,,,,\n"
         ",,card,Visa,,,0,,,,\n"
         ",,login,Shop,,\"pin: 1234\",0,\" https://shop.example , https://b.example\",dan,pw4,JBSWY3DP\n"
         ",,login,,,,0,,,,\n"
         ",,login,Router,,,0,,admin,pw5,\n",
         Format::ListFile,
         {},
         Kind::TypedItems,
         {"https://mail.example|carol|pw3", "https://shop.example|dan|pw4", "Router|admin|pw5"},
         {0, 0, 2, 1},
         {},
         {"folder=1", "notes=0", "fields=1", "login_totp=1", "name=2"}},
        {"named logins, byte-order mark and CRLF",
         "\xEF\xBB\xBFname,url,username,password,note\r\n"
         "example.com,https://example.com/,erin,pw6,\r\n"
         "Forum,,frank,\"p,w\"\"7\",my forum\r\n",
         Format::ListFile,
         {},
         Kind::NamedLogins,
         {"https://example.com/|erin|pw6", "Forum|frank|p,w\"7"},
         {},
         {},
         {"note=1", "name=1"}},
        {"realm logins: bookkeeping columns not named",
         "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\",\"timeCreated\","
         "\"timeLastUsed\",\"timePasswordChanged\"\n"
         "\"https://a.example\",\"gina\",\"pw8\",,\"https://a.example\",\"{1}\",\"1\",\"2\",\"3\"\n",
         Format::ListFile,
         {},
         Kind::RealmLogins,
         {"https://a.example|gina|pw8"},
         {},
         {},
         {}},
        {"a spreadsheet with semicolons, columns guessed by name",
         "Site;Login;Passwort;Kommentar\nwww.b.example;hans;pw9;old\n  ;  ;  \n",
         Format::ListFile,
         {},
         Kind::Generic,
         {"www.b.example|hans|pw9"},
         {0, 0, 0, 1},
         {},
         {"Kommentar=1"}},
        {"long fields, described format",
         "url,username,password,httpRealm\n" + kLongSite.toLatin1() + ",u,p,\nsite2," + QByteArray(21, 'u')
             + ",p,\nsite3,u," + QByteArray(16, 'p') + ",\nsite4,\xC5\x82ukasz,p,\n" + "site5," + QByteArray(20, 'u')
             + "," + QByteArray(15, 'p') + ",\n",
         Format::ListFile,
         {},
         Kind::RealmLogins,
         {"site5|" + QString(20, u'u') + u'|' + QString(15, u'p')},
         {},
         {"2:" + kLongSite + ":site longer than 75 characters", "3:site2:user name longer than 20 characters",
          "4:site3:password longer than 15 characters",
          QString::fromUtf8("5:site4:user name holds \"\xC5\x82\", which is not in Windows-1252")},
         {}},
        {"long fields, strong protection",
         "url,username,password,httpRealm\n" + kLongSite.toLatin1() + ",u,p,\nsite3,u," + QByteArray(1025, 'p') + ",\n",
         Format::Sealed,
         {},
         Kind::RealmLogins,
         {kLongSite + "|u|p"},
         {},
         {"3:site3:password longer than 1024 bytes"},
         {}},
        {"non-Latin text, strong protection",
         "name,url,username,password\n\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80,,\xE6\x97\xA5\xE6\x9C\xAC,"
         "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C\n",
         Format::Sealed,
         {},
         Kind::NamedLogins,
         {QString::fromUtf8("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80|\xE6\x97\xA5\xE6\x9C\xAC|"
                            "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C")},
         {},
         {},
         {}},
        {"non-Latin text, described format",
         "name,url,username,password\n\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80,,u,p\n",
         Format::ListFile,
         {},
         Kind::NamedLogins,
         {},
         {},
         {QString::fromUtf8("2:\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80:site holds \"\xD0\xBF\", which is "
                            "not in Windows-1252")},
         {}},
        {"duplicates in the list (pad spaces aside) and in the file",
         "url,username,password,httpRealm\nsite1,user1,pw1,\n x , y , z ,\nx,y,z,\nx,y,Z,\n",
         Format::ListFile,
         {{QStringLiteral("site1    "), QStringLiteral("user1 "), QStringLiteral("pw1"), {}}},
         Kind::RealmLogins,
         {"x|y|z", "x|y|Z"},
         {1, 1, 0, 0},
         {},
         {}},
    };
    // The ASSERT returns from the whole test, so a file that examine refuses stops the later rows
    // from being checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportSource::Source source = ImportSource::examine(c.bytes);
        ASSERT_TRUE(source.ok()) << source.error.toStdString();
        EXPECT_EQ(source.recognised.kind, c.kind);
        // c.current is the list the plan compares against, and it is the source of alreadyInList.
        const ImportPlan::Plan plan = ImportPlan::make(source.text, source.recognised.mapping, c.current, c.format);
        EXPECT_EQ(shownListings(ImportPlan::listingsToAdd(source.text, plan)), c.added);
        EXPECT_EQ((Counts {plan.alreadyInList, plan.repeatedInFile, plan.notLogins, plan.empty}), c.counts);
        EXPECT_EQ(shownRefused(plan.refused), c.refused);
        EXPECT_EQ(shownNotTaken(plan.notTaken), c.notTaken);
    }
}

TEST(ImportPlanTest, RefusesWhatIsNoCsvFile)
{
    // The binary row is given an explicit length of 16 because it holds NUL bytes; building it
    // from a plain C string would stop at the first one.
    const struct {
        const char* name;
        QByteArray bytes;
        // Only a substring of the error is matched, so the wording around it may change.
        const char* error; // a part of it
    } cases[] = {
        {"empty", "", "it is empty"},
        {"empty lines only", "\n\r\n\n", "no header row"},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Line 3 holds a NUL"},
        {"not UTF-8", "a,b\n\xFF\xFE,x\n", "Line 2 is not UTF-8"},
        {"a single column", "Dear diary\nToday I\n", "not a header row of several columns"},
        {"a quote left open", "a,b\n\"x,y\n", "begins on line 2 has no closing quote"},
        {"more than 1,000 columns", "a" + QByteArray(",b").repeated(1'000) + "\nx,y\n",
         "its header row has more than 1,000 columns, too many for a list of log-ins."},
        {"text after a closing quote", "site,username,password\n\"openq.example,u,\"pw\n",
         "it is not a CSV file. The quoted field that begins on line 2 has text after its closing quote."},
    };
    // Each refusal must also leave no parsed records behind, not only set the error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportSource::Source source = ImportSource::examine(c.bytes);
        EXPECT_TRUE(source.error.contains(QLatin1String(c.error))) << source.error.toStdString();
        EXPECT_TRUE(source.records.isEmpty());
    }
}

#ifdef Q_OS_LINUX
// A file the system tells no size of ahead (0) is read for as long as it
// goes on.
TEST(ImportPlanTest, AFileIsReadWholeWhateverSizeItClaims)
{
    // Precondition: the system claims size 0 for this file. A read that trusted that size would
    // report an empty file instead of the header error expected below.
    ASSERT_EQ(QFileInfo(QStringLiteral("/proc/self/status")).size(), 0);
    const ImportSource::Source source = ImportSource::readFile(QStringLiteral("/proc/self/status"));
    // The error is about the header, so the content past the claimed size was read. The file's
    // lines hold no commas, so the first line is not a header of several columns.
    EXPECT_TRUE(source.error.contains("not a header row of several columns")) << source.error.toStdString();
}
#endif

// The summary names the first refused rows and counts the rest: the plan
// keeps no more, and of a long site only its start.
TEST(ImportPlanTest, KeepsTheFirstRefusedRowsAndCountsThemAll)
{
    QByteArray bytes = "site,username,password\n";
    // Rows 2 to 26 make 25 rows, each with a 21-character user name, so all are refused. Row 2
    // also has a 300-character site.
    for (int row = 2; row <= 26; ++row)
        bytes += (row == 2 ? QByteArray(300, 's') : "s" + QByteArray::number(row)) + "," + QByteArray(21, 'u') + ",p\n";
    bytes += "ok,u,p\n";
    const ImportSource::Source source = ImportSource::examine(bytes);
    ASSERT_TRUE(source.ok()) << source.error.toStdString();
    const ImportPlan::Plan plan = ImportPlan::make(source.text, source.recognised.mapping, {}, Format::ListFile);
    EXPECT_EQ(plan.refusedRows, 25);
    ASSERT_EQ(plan.refused.size(), ImportPlan::kRefusedKept);
    EXPECT_EQ(plan.refused.front().site, QString(ImportPlan::kRefusedSiteKept, u's'));
    EXPECT_EQ(shownRefused({plan.refused.back()}), QStringList {"21:s21:user name longer than 20 characters"});
    EXPECT_EQ(shownListings(ImportPlan::listingsToAdd(source.text, plan)), QStringList {"ok|u|p"});
}

TEST(ImportPlanTest, AGenericMappingTakesTheChosenColumns)
{
    const QStringList header = {"Account", "Who", "Secret", "Memo"};
    // -1 means no site column. Going by describe below, 1 picks "Who" as the user name and 2 picks
    // "Secret" as the password.
    const ImportFormats::Mapping mapping = ImportFormats::chosen(header, -1, 1, 2);
    const ImportSource::Source source = ImportSource::examine("Account,Who,Secret,Memo\nbank,me,pw,x\n");
    ASSERT_EQ(source.records.value(0).fields, header);
    const ImportPlan::Plan plan = ImportPlan::make(source.text, mapping, {}, Format::ListFile);
    // With no site column the site is empty, hence the leading "|".
    EXPECT_EQ(shownListings(ImportPlan::listingsToAdd(source.text, plan)), QStringList {"|me|pw"});
    // Account and Memo are the unchosen columns, each holding a value in the one row.
    EXPECT_EQ(shownNotTaken(plan.notTaken), (QStringList {"Account=1", "Memo=1"}));
    EXPECT_EQ(ImportFormats::describe(header, mapping), "no site, user name from \"Who\", password from \"Secret\"");
}

// A large export: 50,000 rows, 10 MB, made here.
TEST(ImportPlanTest, TakesFiftyThousandRowsOfTenMegabytes)
{
    QByteArray bytes = "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
                       "login_totp\n";
    // The 140-byte notes pad each row to about 205 to 223 bytes, so 50,000 rows pass the
    // 10,000,000-byte check below.
    const QByteArray notes(140, 'n');
    for (int row = 0; row < 50'000; ++row) {
        const QByteArray n = QByteArray::number(row);
        // The password field is quoted with a doubled quote, so row N's password is read as pw"N.
        bytes += "Work,,login,Site " + n + "," + notes + ",,0,https://site" + n + ".example/login,user" + n
                 + ",\"pw\"\"" + n + "\",\n";
    }
    ASSERT_GE(bytes.size(), 10'000'000);
    const ImportSource::Source source = ImportSource::examine(bytes);
    ASSERT_TRUE(source.ok()) << source.error.toStdString();
    // The current list holds row 7's listing exactly, so it is counted as alreadyInList 1 and
    // 49,999 rows are left to add.
    const ImportPlan::Plan plan =
        ImportPlan::make(source.text, source.recognised.mapping,
                         {{"https://site7.example/login", "user7", "pw\"7", {}}}, Format::Sealed);
    const QList<Listing> toAdd = ImportPlan::listingsToAdd(source.text, plan);
    EXPECT_EQ(toAdd.size(), 49'999);
    EXPECT_EQ(plan.alreadyInList, 1);
    EXPECT_EQ(shownListings({toAdd.back()}), QStringList {"https://site49999.example/login|user49999|pw\"49999"});
    // folder, notes and name are filled in every row, while fields and login_totp are always
    // empty, so they count 0.
    EXPECT_EQ(shownNotTaken(plan.notTaken),
              (QStringList {"folder=50000", "notes=50000", "fields=0", "login_totp=0", "name=50000"}));
}

} // namespace

namespace {

// What Export writes comes back by Import into an empty list as the same
// listings, in both formats, whatever the values hold.
TEST(ImportPlanTest, AnExportImportsBackAsTheSameListings)
{
    // Values that test the CSV quoting: a comma, quotes, CRLF inside a field, a 300-character
    // password, an empty site, a semicolon and a tab.
    const QList<Listing> sealed = {
        {"www.example.com", "alice", "pw,1", {}},
        {"Mail \"home\"", "bob", "line\r\nbreak", {}},
        {QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC.example"),
         QString::fromUtf8("\xD0\xB8\xD0\xBC\xD1\x8F"),
         QString(300, u'p'),
         {}},
        {"", "only user", "", {}},
        {"semi;colon", "tab\tuser", "'quoted'", {}},
    };
    // Kept within what ListFile accepts: short fields and Windows-1252 text only.
    const QList<Listing> described = {
        {"www.example.com", "alice", "pw,1", {}},
        {"Caf\u00e9 \"menu\"", "bob", "x;y", {}},
    };
    for (const auto& [format, listings] :
         {std::pair {Format::Sealed, sealed}, std::pair {Format::ListFile, described}}) {
        SCOPED_TRACE(format == Format::Sealed ? "sealed" : "list file");
        const SecretBytes csv = CsvWriter::write(listings);
        const ImportSource::Source source = ImportSource::examine(csv.bytes());
        ASSERT_TRUE(source.ok()) << source.error.toStdString();
        // The writer's own header is recognised as OwnExport, whose mapping needs no choice of
        // columns.
        EXPECT_EQ(source.recognised.kind, Kind::OwnExport) << "no columns to choose";
        const ImportPlan::Plan plan = ImportPlan::make(source.text, source.recognised.mapping, {}, format);
        // The round trip must reproduce the listings exactly and in order, with nothing refused
        // and no column left untaken.
        EXPECT_EQ(shownListings(ImportPlan::listingsToAdd(source.text, plan)), shownListings(listings));
        EXPECT_TRUE(plan.refused.isEmpty());
        EXPECT_TRUE(plan.notTaken.isEmpty());
    }
}

} // namespace
