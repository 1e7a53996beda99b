// The line under the list: protection in effect, and what was copied.
#include "core/masterpassword/strongprotection.h"
#include "gui/listings/listfixture.h"
#include "gui/listings/rowcommands.h"
#include "gui/listings/statusline.h"
#include "gui/ui/clipboardguard.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

namespace {

// Adds nothing to ListWindowTest. The tests use its list, env, session and grid() members.
class StatusLineTest : public ListWindowTest { };

TEST_F(StatusLineTest, SaysWhatWasCopiedNeverTheValueAndCountsDown)
{
    // Two listings are opened, and row 2 holds site2, user2 and pw2. The copy texts must name the
    // site and must hide the user name and password.
    openWithListings(2);
    StatusLine* status = list->statusLine();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->lbl_protection->text(),
              QString::fromUtf16(u"Scrambled only \u2014 Tools \u2192 Strong Protection..."));
    EXPECT_TRUE(status->lbl_copied->text().isEmpty());
    // A 10-second clearing delay is why each expected text ends in "cleared in 10 s".
    list->clipboard()->setDelay(std::chrono::seconds(10));
    const struct {
        QAction* action;
        const char* said;
    } copies[] = {
        {list->rowCommands()->mnu_copypassword, "Password of site2 copied \u2014 cleared in 10 s"},
        {list->rowCommands()->mnu_copyuser, "User name of site2 copied \u2014 cleared in 10 s"},
        {list->rowCommands()->mnu_copysite, "Web site site2 copied \u2014 cleared in 10 s"},
    };
    grid()->setRow(2);
    for (const auto& c : copies) {
        c.action->trigger();
        EXPECT_EQ(status->lbl_copied->text(), QString::fromUtf8(c.said));
        // Only the password and the user name must stay out of the label. The site name is
        // expected to appear in the web-site text.
        EXPECT_FALSE(status->lbl_copied->text().contains("pw2") || status->lbl_copied->text().contains("user2"))
            << "never the value";
    }
    QGuiApplication::clipboard()->clear();

    // turnOn builds its vault with the parameters set here. They are reset to nullopt straight
    // after, so later vaults are not built with them.
    env.setNewVaultParams(Vault::minimumParams());
    ASSERT_TRUE(session.turnOn(QStringLiteral("Strong1")).on);
    env.setNewVaultParams(std::nullopt);
    // refresh() runs before each check, so the label reflects the session state just changed
    // rather than the state when the window opened.
    status->refresh();
    EXPECT_EQ(status->lbl_protection->text(), "Strong protection");

    // Let go, as behind the goodbye: still what protected it.
    session.forget();
    // After forget() the session no longer holds the key, yet the label still reports strong
    // protection.
    status->refresh();
    EXPECT_EQ(status->lbl_protection->text(), "Strong protection");
}

TEST_F(StatusLineTest, TheClientAreaKeepsItsDescribedSize)
{
    openWithListings(1);
    const QSize before = list->centralWidget()->size();
    // A long site makes a long line: it is cut, the window stays.
    list->statusLine()->showCopied(QString(500, 'w'));
    // processEvents lets any layout change that the long text would cause happen before the sizes
    // are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->centralWidget()->size(), before);
}

} // namespace
