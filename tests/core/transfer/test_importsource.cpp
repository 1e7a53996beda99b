/*
 * Checks ImportSource::remove, which deletes the picked import file and, when the pick is a link,
 * the file it leads to as well, naming in its out-parameter the path left behind. The first test
 * covers a plain file and a link. The second test makes each step fail in turn and checks which
 * path is reported.
 */
#include "core/transfer/importsource.h"
#include "support/faultinjection.h"
#include "support/tempappdir.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Empty subclass, so that these tests get the temporary application folder and its file helpers
// under their own suite name.
class ImportSourceRemoval : public TempAppDirTest { };

TEST_F(ImportSourceRemoval, RemovesTheFileAndWhatALinkLeadsTo)
{
    const struct {
        const char* name;
        bool throughLink;
    } cases[] = {{"the file", false}, {"a link to it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is cleared on each pass, so the link case does not see the previous case's
        // leftovers.
        clearFolder();
        writeFile("export.csv", "site,user,password\n");
        QString picked = path("export.csv");
        if (c.throughLink) {
            picked = path("link.csv");
            ASSERT_TRUE(QFile::link(path("export.csv"), picked));
        }
        QString failed;
        const StorageResult removed = ImportSource::remove(env, picked, &failed);
        ASSERT_TRUE(removed.ok) << qPrintable(removed.error);
        EXPECT_TRUE(failed.isEmpty());
        // Nothing may remain: not the link and not its target.
        EXPECT_TRUE(files().isEmpty()) << qPrintable(files().join(", "));
    }
}

TEST_F(ImportSourceRemoval, AFailureNamesTheFileThatStayed)
{
    StorageResult removed;
    QString failed;
    // Called with a setup that rebuilds the file and the link, the removal, and a check for each
    // attempt. The returned step count must be above zero.
    const int steps = FaultInjection::failAtEachStep(
        env,
        [&] {
            clearFolder();
            writeFile("export.csv", "site,user,password\n");
            QFile::link(path("export.csv"), path("link.csv"));
            failed.clear();
        },
        [&] { removed = ImportSource::remove(env, path("link.csv"), &failed); },
        [&](const FaultInjection::Attempt& run) {
            SCOPED_TRACE(run.step);
            if (!run.faulted) {
                EXPECT_TRUE(removed.ok);
                return;
            }
            EXPECT_FALSE(removed.ok);
            ASSERT_FALSE(failed.isEmpty());
            // The file the link leads to goes first: while it stays, so
            // does the link.
            if (failed.endsWith(QStringLiteral("/export.csv")))
                EXPECT_TRUE(QFileInfo(path("link.csv")).isSymLink());
            else
                EXPECT_EQ(failed, path("link.csv"));
        });
    EXPECT_GT(steps, 0);
}

} // namespace
