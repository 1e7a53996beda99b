// Tools -> Import... on the real listing window.
#include "core/masterpassword/strongprotection.h"
#include "core/filesystem/safewrite.h"
#include "gui/listings/listfixture.h"
#include "gui/transfer/frm_importmap.h"
#include "gui/transfer/importsummary.h"
#include "gui/ui/msgbox.h"
#include "support/faultinjection.h"
#include "support/formchecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QByteArray kRealmHeader = "url,username,password,httpRealm\n";

// Drives the import through the real listing window; each message box is recorded and answered
// from these fields, which a test sets before it calls importFrom.
class ImportTest : public ListWindowTest {
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        ASSERT_TRUE(outside.isValid());
        // Questions answered as told; each message recorded.
        MsgBox::setObserverForTesting([this](const QString& text, const QString& caption) {
            messages.append({text, caption});
            if (text.endsWith(QLatin1String("Import them?")))
                MsgBox::setAnswerForTesting(importAnswer);
            else if (text.endsWith(QLatin1String("Remove it now?"))) {
                MsgBox::setAnswerForTesting(removeAnswer);
                // Fault step 1 is armed only when the removal question comes, after the list has
                // been saved, so the fault lands on the file's removal and not on the save.
                if (removalFault)
                    env.faults().failStep(1);
            }
        });
    }
    void TearDown() override
    {
        // Resets the answer to No so that a Yes set by the observer does not carry into the next
        // test.
        MsgBox::setAnswerForTesting(false);
        ListWindowTest::TearDown();
    }

    // A CSV file outside the program's folder, as a download would be.
    QString csv(const QByteArray& bytes, const QString& name = QStringLiteral("export.csv"))
    {
        // The file goes in the test's own temporary folder, outside the program's folder, so tests
        // can check that the import never writes there.
        const QString file = outside.filePath(name);
        QFile out(file);
        // EXPECT rather than ASSERT, because the function must still return the path; a failed or
        // short write is reported without stopping the test.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
        return file;
    }
    static QByteArray bytesOf(const QString& file)
    {
        QFile in(file);
        // An unreadable or removed file gives a marker instead of empty bytes, so it can never
        // equal the contents read earlier.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
    }
    QStringList sitesInGrid() const
    {
        QStringList sites;
        // Sites are trimmed so that values padded in the list compare equal to plain names such as
        // "site1".
        for (const Listing& listing : grid()->listings())
            sites.append(listing.site.trimmed());
        return sites;
    }
    // Returns the first recorded message containing the text, or nullptr. The pointer is into
    // messages and holds only until that list changes.
    const Message* messageWith(const char* part) const
    {
        for (const Message& m : messages)
            if (m.text.contains(QLatin1String(part)))
                return &m;
        return nullptr;
    }

    QTemporaryDir outside;
    // The defaults answer Yes to the summary and No to the removal, with no fault, which is the
    // plain path most tests take.
    bool importAnswer = true;
    bool removeAnswer = false;
    bool removalFault = false;
};

// Import must sit directly after Merge in the Tools menu, by the actions' order in that menu.
TEST_F(ImportTest, ToolsMenuHoldsImportBesideMerge)
{
    openWithListings(1);
    ASSERT_NE(list->mnu_import, nullptr);
    EXPECT_EQ(list->mnu_import->objectName(), "mnu_import");
    EXPECT_EQ(list->mnu_import->text(), "&Import...");
    const QList<QAction*> tools = list->mnu_tools->menu()->actions();
    EXPECT_EQ(tools.indexOf(list->mnu_import), tools.indexOf(list->mnu_merge) + 1);
}

// Of three rows, "site1,user1,pw1" matches a listing openWithListings(2) already holds and is
// skipped. The other two are added, one with a quoted password that holds a comma, giving "2
// listings will be added".
TEST_F(ImportTest, AddsAfterTheSummaryInOneSaveAndNeverWritesTheFile)
{
    openWithListings(2);
    const QString file =
        csv(kRealmHeader + "site1,user1,pw1,\nhttps://new.example,nu,np,\n\"https://b.example\",bu,\"b,p\",\n");
    const QByteArray before = bytesOf(file);
    // The steps the file layer runs during the import are recorded, to count the saves and to see
    // which paths were touched.
    const QStringList steps = FaultInjection::stepsOf(env, [&] { EXPECT_TRUE(list->importFrom(file)); });

    ASSERT_EQ(messages.size(), 2);
    const QString shown = QDir::toNativeSeparators(file);
    EXPECT_EQ(messages[0].caption, "Import");
    EXPECT_TRUE(messages[0].text.startsWith("\"" + shown
                                            + "\": site from \"url\", user name from \"username\", "
                                              "password from \"password\"."))
        << qPrintable(messages[0].text);
    EXPECT_TRUE(messages[0].text.contains("\r2 listings will be added to your list.\r"
                                          "1 row is already in your list (the same site, user name and password): "
                                          "skipped."))
        << qPrintable(messages[0].text);
    EXPECT_EQ(messages[1].text, "2 listings were added to your list and saved.\r\r\"" + shown
                                    + "\" holds every password in clear. Remove it now?");
    EXPECT_EQ(MsgBox::lastDefaultForTesting(), MsgBox::Default::No);

    // The new listings follow the old ones, in the file's row order.
    EXPECT_EQ(sitesInGrid(), (QStringList {"site1", "site2", "https://new.example", "https://b.example"}));
    EXPECT_EQ(sitesOnDisk(), sitesInGrid());
    // Exactly one write: both new listings go in a single save. No step names the outside folder,
    // so the CSV file itself is never written.
    EXPECT_EQ(steps.filter(QRegularExpression("^write ")).size(), 1) << qPrintable(steps.join(", "));
    EXPECT_TRUE(steps.filter(outside.path()).isEmpty()) << qPrintable(steps.join(", "));
    EXPECT_EQ(bytesOf(file), before) << "kept when No is answered, unchanged";
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList {"export.csv"}) << "no copy";
}

TEST_F(ImportTest, NothingChangesWhenCancelledOrNotACsvFile)
{
    // The binary case passes an explicit length of 10 because its bytes hold NULs, and a
    // QByteArray built from a bare char pointer would stop at the first one. The row-limit case
    // has 2,000,001 data rows, one over the limit the message names.
    const struct {
        const char* name;
        QByteArray bytes; // empty with missing: no file at all
        bool missing;
        bool answer; // the summary's answer
        const char* said; // a part of the one message (nullptr: only the summary)
    } cases[] = {
        {"the summary answered No", kRealmHeader + "a,b,c,\n", false, false, nullptr},
        {"nothing new to add", kRealmHeader + "site1,user1,pw1,\n,,,\n", false, true, "Nothing was added"},
        {"an empty file", "", false, true, "cannot be imported: it is empty."},
        {"a binary file",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\0\0\0",
                    10),
         false, true, "it is not a CSV file"},
        {"no header row", "\n\n", false, true, "no header row"},
        {"a single column", "just some text\nmore text\n", false, true, "not a header row of several columns"},
        {"text after a closing quote", kRealmHeader + "\"openq.example,u,\"pw,\n", false, true,
         "cannot be imported: it is not a CSV file. The quoted field that begins on line 2 has text after its "
         "closing quote."},
        {"a missing file", "", true, true, "it cannot be read"},
        {"more than 2,000,000 rows", kRealmHeader + QByteArray("1,2,\n").repeated(2'000'001), false, true,
         "cannot be imported: it holds more than 2,000,000 rows, too many for a list of log-ins.\rNothing was "
         "changed."},
    };
    // Each case opens a fresh window on the same two listings and deletes it at the end, so no
    // case sees another's state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWithListings(2);
        const QByteArray listBefore = readFile("kxplst.ene");
        // The missing case names a path that is never created.
        const QString file = c.missing ? outside.filePath("gone.csv") : csv(c.bytes);
        messages.clear();
        importAnswer = c.answer;
        // Every case returns false, including the summary answered No and a file with nothing new.
        EXPECT_FALSE(list->importFrom(file));
        // Exactly one message: either the summary itself (answered No, or with nothing new) or the
        // refusal; no save or removal question follows.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].caption, "Import");
        // said is nullptr only in the case answered No, where the summary is the message and holds
        // no refusal text.
        if (c.said) {
            EXPECT_TRUE(messages[0].text.contains(QLatin1String(c.said))) << qPrintable(messages[0].text);
            EXPECT_TRUE(messages[0].text.contains(QDir::toNativeSeparators(file))) << "names the file";
        }
        // The list file's bytes are compared, so even a rewrite with the same listings would be
        // caught.
        EXPECT_EQ(readFile("kxplst.ene"), listBefore);
        EXPECT_EQ(sitesInGrid(), (QStringList {"site1", "site2"}));
        delete list;
        list = nullptr;
        settle();
    }
}

// Fault step 1 fails the list's save after the summary is accepted. Both the file on disk and the
// listings in memory must stay as before.
TEST_F(ImportTest, AFailedSaveLeavesTheListAsItWas)
{
    openWithListings(2);
    const QByteArray listBefore = readFile("kxplst.ene");
    const QString file = csv(kRealmHeader + "https://new.example,nu,np,\n");
    env.faults().failStep(1);
    EXPECT_FALSE(list->importFrom(file));
    EXPECT_TRUE(env.faults().fired());
    ASSERT_EQ(messages.size(), 2);
    // The second message is the save failure, after the summary; no removal is offered.
    EXPECT_EQ(messages[1].caption, "Save Failed");
    EXPECT_TRUE(messages[1].text.startsWith("Your list could not be saved.\r")) << qPrintable(messages[1].text);
    EXPECT_TRUE(messages[1].text.contains("Nothing was imported")) << qPrintable(messages[1].text);
    EXPECT_EQ(readFile("kxplst.ene"), listBefore);
    EXPECT_EQ(sitesInGrid(), (QStringList {"site1", "site2"}));
    EXPECT_EQ(session.listings().size(), 2);
    EXPECT_EQ(grid()->Rows(), 3);
    // The CSV file is left in place, since the removal question is never reached.
    EXPECT_TRUE(QFile::exists(file));

    // Tried again without the fault, it goes in whole, once.
    messages.clear();
    // The same file imported again adds the one listing once, so the failed attempt left nothing
    // half done.
    EXPECT_TRUE(list->importFrom(file));
    EXPECT_EQ(sitesOnDisk(), (QStringList {"site1", "site2", "https://new.example"}));
}

#ifdef Q_OS_UNIX
// A device or a pipe is no file: named, not read (one may never end).
TEST_F(ImportTest, ADeviceOrAPipeIsNoFile)
{
    // A named pipe with mode 0600. Opening it for reading would block until a writer came, and
    // /dev/zero never reaches an end, so importFrom must refuse both before reading.
    const QString pipe = outside.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& file : {QStringLiteral("/dev/zero"), pipe}) {
        SCOPED_TRACE(qPrintable(file));
        openWithListings(1);
        messages.clear();
        // Each is refused with a message naming it as no file.
        EXPECT_FALSE(list->importFrom(file));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].text.contains("it is not a file.")) << qPrintable(messages[0].text);
        delete list;
        list = nullptr;
        settle();
    }
}

// Removing a file reached through a link removes the file that holds the
// passwords, not only the link.
TEST_F(ImportTest, RemovingThroughALinkRemovesTheFileItLeadsTo)
{
    // The passwords live in real.csv; the import is given a symbolic link to it.
    openWithListings(1);
    const QString target = csv(kRealmHeader + "https://linked.example,u,p,\n", "real.csv");
    const QString link = outside.filePath("link.csv");
    ASSERT_TRUE(QFile::link(target, link));
    removeAnswer = true;
    EXPECT_TRUE(list->importFrom(link));
    // The linked-to file is gone, and the link no longer exists as a link.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}
#endif

// Yes is answered to the removal offer, once with the removal working and once with fault step 1
// armed at that question.
TEST_F(ImportTest, OffersToRemoveTheFile)
{
    const struct {
        const char* name;
        bool fault;
        bool removed;
    } cases[] = {{"removed", false, true}, {"the removal fails", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWithListings(1);
        const QString file = csv(kRealmHeader + "https://" + QByteArray(c.name).replace(' ', '-') + ".example,u,p,\n");
        messages.clear();
        removeAnswer = true;
        removalFault = c.fault;
        EXPECT_TRUE(list->importFrom(file));
        EXPECT_EQ(QFile::exists(file), !c.removed);
        // With the fault the file stays, the import still returns true, and a message that begins
        // with the file's name says it could not be removed.
        if (c.fault) {
            EXPECT_TRUE(env.faults().fired());
            const Message* failed = messageWith("could not be removed");
            ASSERT_NE(failed, nullptr);
            EXPECT_TRUE(failed->text.startsWith("\"" + QDir::toNativeSeparators(file) + "\" could not be removed."))
                << qPrintable(failed->text);
        } else {
            // Only the summary and the added-and-saved question appear; a successful removal adds
            // no message.
            EXPECT_EQ(messages.size(), 2);
        }
        delete list;
        list = nullptr;
        settle();
    }
}

TEST_F(ImportTest, LongFieldsNeedStrongProtection)
{
    const QString longSite = "https://" + QString(80, u'l') + ".example";
    const QByteArray rows = kRealmHeader + longSite.toLatin1() + ",u,p,\nshort.example,u,p,\n";
    const struct {
        const char* name;
        bool strong;
        QStringList added;
    } cases[] = {
        {"the described format", false, {"short.example"}},
        {"strong protection", true, {longSite, "short.example"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list. Afterwards the folder is cleared and the session
        // restarted, so strong protection turned on in one case does not carry into the next.
        openWithListings(0);
        if (c.strong) {
            // The vault parameters are set only around turnOn and then cleared, so later vaults
            // are made with the usual parameters.
            env.setNewVaultParams(Vault::minimumParams());
            ASSERT_TRUE(session.turnOn(QStringLiteral("Strong1")).on);
            env.setNewVaultParams(std::nullopt);
        }
        messages.clear();
        EXPECT_TRUE(list->importFrom(csv(rows)));
        ASSERT_FALSE(messages.isEmpty());
        const QString& summary = messages[0].text;
        EXPECT_EQ(summary.contains("1 row cannot be taken"), !c.strong) << qPrintable(summary);
        EXPECT_EQ(summary.contains("line 2: " + longSite.left(48) + "... (site longer than 75 characters)"), !c.strong)
            << qPrintable(summary);
        EXPECT_EQ(summary.contains(QString::fromUtf16(u"strong protection (Tools \u2192 Strong Protection...)")),
                  !c.strong);
        EXPECT_EQ(sitesInGrid(), c.added);
        delete list;
        list = nullptr;
        settle();
        clearFolder();
        restartSession();
    }
}

// The file uses semicolons and headers the import does not recognise, so a dialog asks which
// columns to take. There are seven data rows, of which the preview shows five.
TEST_F(ImportTest, AFileOfNoKnownKindIsMappedInADialog)
{
    openWithListings(1);
    QByteArray bytes = "Konto;Kennung;Geheim;Notiz\n";
    for (int row = 1; row <= 7; ++row)
        bytes += "www.s" + QByteArray::number(row) + ".example;u" + QByteArray::number(row) + ";p;n\n";
    const QString file = csv(bytes);
    const struct {
        const char* name;
        int site, user, password; // the rows picked in the boxes
        bool cancel;
        QStringList sites;
    } cases[] = {
        {"Escape cancels", 0, 0, 0, true, {"site1"}},
        {"columns chosen, Return",
         1,
         1,
         2,
         false,
         {"site1", "www.s1.example", "www.s2.example", "www.s3.example", "www.s4.example", "www.s5.example",
          "www.s6.example", "www.s7.example"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        bool seen = false;
        // The zero timer fires once the import's modal dialog is running its event loop, and
        // drives that dialog. An ASSERT failing in here leaves only the lambda, so seen shows
        // whether it ran at all.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<frm_importmap*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            // Keys go to the active window, which offscreen is not always made.
            QApplication::setActiveWindow(dialog);
            expectWindowBasics(dialog, "Import: Choose The Columns", 7455, 4095);
            EXPECT_TRUE(dialog->Label1->text().startsWith("\"export.csv\" is a CSV file of no kind"));
            // The caption fits the title bar with room to spare.
            EXPECT_LT(dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()), dialog->width() / 2);
            EXPECT_EQ(dialog->focusWidget(), dialog->cbo_site);
            EXPECT_EQ(tabOrder(dialog->cbo_site),
                      (QStringList {"cbo_site", "cbo_user", "cbo_password", "cmd_ok", "cmd_cancel"}));
            EXPECT_EQ(dialog->tbl_rows->rowCount(), 5);
            EXPECT_EQ(dialog->tbl_rows->columnCount(), 4);
            EXPECT_EQ(dialog->tbl_rows->item(4, 0)->text(), "www.s5.example");
            // The site box starts with "(none)" and holds five entries for the four columns; the
            // user box holds four.
            EXPECT_EQ(dialog->cbo_site->itemText(0), "(none)");
            EXPECT_EQ(dialog->cbo_site->count(), 5);
            EXPECT_EQ(dialog->cbo_user->count(), 4);
            if (c.cancel) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            // Picking 1, 1 and 2 takes "Konto", "Kennung" and "Geheim". Column 2 of the preview
            // then shows eight bullets instead of passwords, while column 1 still shows "u1".
            dialog->cbo_site->setCurrentIndex(c.site);
            dialog->cbo_user->setCurrentIndex(c.user);
            dialog->cbo_password->setCurrentIndex(c.password);
            EXPECT_EQ(dialog->tbl_rows->item(0, c.password)->text(), QString(8, u'\u2022'))
                << "the column taken as the passwords shows none";
            EXPECT_EQ(dialog->tbl_rows->item(0, 1)->text(), "u1");
            // Return is pressed while the password box has focus, and must still accept the
            // dialog.
            QTest::keyClick(dialog->cbo_password, Qt::Key_Return);
        });
        // importFrom returns false when Escape cancels, and the list stays at "site1".
        EXPECT_EQ(list->importFrom(file), !c.cancel);
        EXPECT_TRUE(seen);
        EXPECT_EQ(sitesInGrid(), c.sites);
        if (!c.cancel) {
            const Message* summary = messageWith("will be added");
            ASSERT_NE(summary, nullptr);
            EXPECT_TRUE(summary->text.contains("site from \"Konto\", user name from \"Kennung\", password from "
                                               "\"Geheim\""))
                << qPrintable(summary->text);
            // "Notiz" is the one column left over, named with the count of its seven non-empty
            // values.
            EXPECT_TRUE(summary->text.contains("Columns not taken, which the list has no place for: \"Notiz\" (7 rows "
                                               "hold a value)."))
                << qPrintable(summary->text);
        }
    }
}

TEST_F(ImportTest, TheSummaryNamesTwentyRefusedRowsThenCounts)
{
    ImportPlan::Plan plan;
    // The plan keeps the first 20 and counts them all.
    for (int row = 2; row < 2 + ImportPlan::kRefusedKept; ++row)
        plan.refused.append(
            {row, QStringLiteral("s%1").arg(row), QStringLiteral("password longer than 15 characters")});
    plan.refusedRows = 25;
    const QString text = ImportSummary::text(plan, ListingRules::Format::ListFile, "x.csv", "taken");
    EXPECT_TRUE(text.contains("\r25 rows cannot be taken (by the line of the file where the row begins):\r"
                              "    line 2: s2 (password longer than 15 characters)\r"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("    line 21: s21 (password longer than 15 characters)\r    and 5 more.\r"))
        << qPrintable(text);
    EXPECT_FALSE(text.contains("line 22:"));
}

} // namespace
