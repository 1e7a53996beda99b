/*
 * Checks CsvReader on raw bytes. read turns a whole file into records, each with the line it
 * begins on, plus the separator it chose, or into an error with no records. check and Walk step
 * through the same text one record at a time and keep only a set number of fields. One table
 * covers line ends, quoting, the separator, empty rows and the errors for bad quotes, bad UTF-8
 * and NUL bytes; the last test reads 10 MB in one call.
 */
#include "core/transfer/csvreader.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Each record as "line:field|field|...".
QStringList shownRecords(const CsvReader::Table& table)
{
    // Joins the fields with a bar so a whole record can be compared as one string.
    QStringList shown;
    for (const CsvReader::Record& record : table.records)
        shown.append(QStringLiteral("%1:%2").arg(record.line).arg(record.fields.join(u'|')));
    return shown;
}

TEST(CsvReaderTest, ReadsTheTrickyCases)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList records; // as shownRecords gives them
        // The header alone picks the separator: a;b;c chooses the semicolon, so 1,5 in the next
        // row stays one field, and semicolons inside quotes do not count.
        char separator;
        const char* error; // a part of the error; nullptr: read
    } cases[] = {
        {"plain, LF", "a,b,c\n1,2,3\n", {"1:a|b|c", "2:1|2|3"}, ',', nullptr},
        {"CRLF", "a,b\r\n1,2\r\n", {"1:a|b", "2:1|2"}, ',', nullptr},
        {"a last line without end", "a,b\n1,2", {"1:a|b", "2:1|2"}, ',', nullptr},
        {"lone CR ends lines", "a,b\r1,2\r", {"1:a|b", "2:1|2"}, ',', nullptr},
        {"quoted separator", "a,b\n\"x,y\",z\n", {"1:a|b", "2:x,y|z"}, ',', nullptr},
        {"doubled quotes", "a\n\"say \"\"hi\"\"\"\n", {"1:a", "2:say \"hi\""}, ',', nullptr},
        {"an empty quoted field", "a,b\n\"\",x\n", {"1:a|b", "2:|x"}, ',', nullptr},
        {"line breaks inside quotes count as lines",
         "a,b\n\"one\ntwo\",\"x\r\ny\"\nlast,row\n",
         {"1:a|b", "2:one\ntwo|x\r\ny", "5:last|row"},
         ',',
         nullptr},
        {"byte-order mark", "\xEF\xBB\xBFsite,user\nx,y\n", {"1:site|user", "2:x|y"}, ',', nullptr},
        {"semicolons from the header", "a;b;c\n1,5;2;3\n", {"1:a|b|c", "2:1,5|2|3"}, ';', nullptr},
        {"quoted semicolons do not decide", "\"a;b;c\",d\n1,2\n", {"1:a;b;c|d", "2:1|2"}, ',', nullptr},
        {"empty rows left out, lines still counted",
         "a,b\n\n1,2\n\r\n3,4\n",
         {"1:a|b", "3:1|2", "5:3|4"},
         ',',
         nullptr},
        {"empty fields kept", "a,b,c\n,,\n1,,\n", {"1:a|b|c", "2:||", "3:1||"}, ',', nullptr},
        {"a trailing separator at the end", "a,b\n1,", {"1:a|b", "2:1|"}, ',', nullptr},
        {"spaces kept as they are", "a,b\n  x , y \n", {"1:a|b", "2:  x | y "}, ',', nullptr},
        {"a closing quote before CR, and at the end",
         "a,b\r\"x\"\r\"y\",\"z\"",
         {"1:a|b", "2:x", "3:y|z"},
         ',',
         nullptr},
        {"non-Latin text",
         "site,user\n\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80,\xE6\x97\xA5\xE6\x9C\xAC\n",
         {"1:site|user",
          QString::fromUtf8("2:\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80|\xE6\x97\xA5\xE6\x9C\xAC")},
         ',',
         nullptr},
        {"nothing", "", {}, ',', nullptr},
        {"unterminated quote", "a,b\n1,2\n\"open,3\n4,5\n", {}, ',', "begins on line 3 has no closing quote"},
        {"text after a closing quote",
         "site,user,password\n\"openq.example,u,\"pw\n",
         {},
         ',',
         "The quoted field that begins on line 2 has text after its closing quote."},
        {"text after a closing quote on a later line",
         "a;b\n1;\"x\ny\" ;z\n",
         {},
         ';',
         "begins on line 2 has text after its closing quote"},
        {"invalid UTF-8", "a,b\n1,2\n\xC3\x28,x\n", {}, ',', "Line 3 is not UTF-8"},
        {"Latin-1 bytes", "a,b\ncaf\xE9,x\n", {}, ',', "Line 2 is not UTF-8"},
        {"invalid UTF-8, CR line ends", "a,b\r1,2\r\xC3\x28,x\r", {}, ',', "Line 3 is not UTF-8"},
        {"invalid UTF-8, CRLF line ends", "a,b\r\n1,2\r\n\xC3\x28,x\r\n", {}, ',', "Line 3 is not UTF-8"},
        {"NUL byte", QByteArray("a,b\n1,2\n3\0,4\n", 13), {}, ',', "Line 3 holds a NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvReader::Table table = CsvReader::read(c.bytes);
        if (c.error) {
            EXPECT_TRUE(table.error.contains(QLatin1String(c.error))) << table.error.toStdString();
            // On any error no records are returned, not even those before the faulty line.
            EXPECT_TRUE(table.records.isEmpty());
            continue;
        }
        EXPECT_TRUE(table.ok()) << table.error.toStdString();
        EXPECT_EQ(shownRecords(table), c.records);
        EXPECT_EQ(table.separator, c.separator);
    }
}

// A walk over the records, one at a time: fields past its limit are
// counted, not kept; white space is told as trimming tells it; a record
// seen before is read again from where it begins.
TEST(CsvReaderTest, WalksTheRecordsOneAtATime)
{
    const QByteArray bytes = "a,b,c,d\n"
                             "  ,\t\"\"\"\" ,\"\xC2\xA0 \r\n\",\xC3\xA9,x\n"
                             "\n"
                             "\"1\n2\",\"\",3\n";
    const CsvReader::Text text = CsvReader::check(bytes);
    ASSERT_TRUE(text.ok()) << text.error.toStdString();
    // Keeps at most 4 fields per record; any further fields are only counted.
    CsvReader::Walk walk(text, 4);
    ASSERT_TRUE(walk.next());
    EXPECT_EQ(walk.fields(), (QStringList {"a", "b", "c", "d"}));
    ASSERT_TRUE(walk.next());
    EXPECT_EQ(walk.line(), 2);
    const qsizetype second = walk.begin();
    // Five fields were read but four are kept, so size is 4 and field(4) is empty.
    EXPECT_EQ(walk.fieldsRead(), 5);
    ASSERT_EQ(walk.size(), 4);
    EXPECT_EQ(walk.field(4), QStringView()) << "past the fields kept";
    const struct {
        int column;
        bool blank;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, true}};
    // isBlank agrees with QString::trimmed: the spaces, and the no-break space with a space and a
    // CRLF, are blank; the tab-and-quotes field is not, and a column past the kept ones reads as
    // blank.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(walk.isBlank(c.column), c.blank);
        EXPECT_EQ(walk.field(c.column).trimmed().isEmpty(), c.blank);
    }
    // fields(2) keeps the first two UTF-16 units of each field, so the unquoted field shows its
    // tab and one quote just as written.
    EXPECT_EQ(walk.fields(2),
              (QStringList {"  ", "\t\"", QString::fromUtf8("\xC2\xA0 "), QString::fromUtf8("\xC3\xA9")}))
        << "each cut to 2 characters";
    ASSERT_TRUE(walk.next());
    EXPECT_EQ(walk.line(), 5) << "the line break in quotes and the empty line are counted";
    EXPECT_EQ(walk.fields(), (QStringList {"1\n2", "", "3"}));
    EXPECT_FALSE(walk.next());
    // seek returns to the offset begin gave for the second record, so the next call to next reads
    // that record again with the same fields.
    walk.seek(second);
    ASSERT_TRUE(walk.next());
    EXPECT_EQ(walk.field(3), QString::fromUtf8("\xC3\xA9"));
    EXPECT_TRUE(walk.error().isEmpty());
}

// 50,000 rows of 200 bytes: 10 MB, as a large export would be (its speed
// is measured in the benchmarks).
TEST(CsvReaderTest, ReadsTenMegabytesWhole)
{
    QByteArray bytes = "url,username,password,notes\r\n";
    bytes.reserve(10'500'000);
    const QByteArray note(150, 'n');
    for (int row = 0; row < 50'000; ++row)
        bytes += "https://site" + QByteArray::number(row) + ".example,user" + QByteArray::number(row) + ",\"p,w\"\""
                 + QByteArray::number(row) + "\"," + note + "\r\n";
    ASSERT_GE(bytes.size(), 10'000'000);
    const CsvReader::Table table = CsvReader::read(bytes);
    ASSERT_TRUE(table.ok());
    ASSERT_EQ(table.records.size(), 50'001);
    // The third field of the last row is written with a doubled quote, and it reads back with one
    // quote and its comma kept.
    EXPECT_EQ(table.records.back().fields.value(2), "p,w\"49999");
    EXPECT_EQ(table.records.back().line, 50'001);
}

} // namespace
