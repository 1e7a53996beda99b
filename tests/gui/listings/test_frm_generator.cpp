// The password generator: its dialog from the Tools menu and from the
// password box of a listing dialog, and Ctrl+G with the last settings.
#include "core/listings/passwordgenerator.h"
#include "core/options/optionsstore.h"
#include "gui/listings/frm_add.h"
#include "gui/listings/frm_generator.h"
#include "gui/listings/generatorcontext.h"
#include "gui/listings/listfixture.h"
#include "gui/ui/clipboardguard.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/secretbox.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>

namespace {

using namespace std::chrono_literals;

class GeneratorTest : public ListWindowTest {
protected:
    void TearDown() override
    {
        // Clear the system clipboard before the base teardown, so text copied by one test cannot
        // satisfy or spoil the clipboard checks of the next.
        QGuiApplication::clipboard()->clear();
        ListWindowTest::TearDown();
    }
    frm_generator* openFromTools()
    {
        // Only open a list window when the test has none yet, so a test that already opened its
        // own list and dialogs keeps them.
        if (!list)
            openWithListings(1);
        list->mnu_generator->trigger();
        // Let the queued events run before the window is looked up by its object name.
        settle();
        auto* generator = window<frm_generator>("frm_generator");
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot return a value from this
        // function; callers follow with their own ASSERT_NE on the result.
        EXPECT_NE(generator, nullptr);
        return generator;
    }
    frm_add* openAdd()
    {
        list->cmd_add->click();
        settle();
        auto* add = window<frm_add>("frm_add");
        EXPECT_NE(add, nullptr);
        return add;
    }
    // The generator as the add dialog's password box opens it.
    frm_generator* openFromBox(QLineEdit* box)
    {
        // The box owns the action that opens the generator, so it is found among the box's
        // children by object name and triggered as its menu would.
        auto* open = box->findChild<QAction*>("mnu_opengenerator");
        EXPECT_NE(open, nullptr);
        open->trigger();
        settle();
        auto* generator = window<frm_generator>("frm_generator");
        EXPECT_NE(generator, nullptr);
        return generator;
    }
    // The brace order must follow the fields of PasswordGenerator::Settings: length, lower, upper,
    // digits, symbols, look-alikes.
    static PasswordGenerator::Settings shownSettings(const frm_generator* g)
    {
        return {g->txt_length->value(),     g->chk_lower->isChecked(),   g->chk_upper->isChecked(),
                g->chk_digits->isChecked(), g->chk_symbols->isChecked(), g->chk_lookalikes->isChecked()};
    }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(GeneratorTest, OpensWithTheDefaultsOfTheListFile)
{
    frm_generator* g = openFromTools();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Password Generator"));
    // The default length equals the maximum because the list file keeps 15 characters of password.
    EXPECT_EQ(g->txt_length->value(), 15);
    EXPECT_EQ(g->txt_length->maximum(), 15) << "the list file holds 15 characters of password";
    EXPECT_EQ(g->txt_length->minimum(), 1);
    EXPECT_TRUE(g->chk_lower->isChecked() && g->chk_upper->isChecked() && g->chk_digits->isChecked()
                && g->chk_symbols->isChecked());
    EXPECT_FALSE(g->chk_lookalikes->isChecked());
    EXPECT_EQ(g->chk_lookalikes->text(), QStringLiteral("Leave out look-alike characters (Il1O0)"));
    EXPECT_TRUE(g->txt_generated->isReadOnly());
    // With one argument meetsRules checks against the default settings, which here match the
    // dialog's.
    EXPECT_TRUE(PasswordGenerator::meetsRules(g->txt_generated->text())) << qPrintable(g->txt_generated->text());
    EXPECT_TRUE(g->txt_length->hasFocus()) << "the focus starts in the first box";
    EXPECT_FALSE(g->cmd_use->isEnabled()) << "no listing dialog to fill";
    EXPECT_TRUE(g->cmd_copy->isEnabled());
    // Two 15-character draws from all four kinds are expected to differ, so New is seen to draw
    // again.
    const QString first = g->txt_generated->text();
    g->cmd_new->click();
    EXPECT_NE(g->txt_generated->text(), first);
    EXPECT_TRUE(PasswordGenerator::meetsRules(g->txt_generated->text()));
    // findChildren searches the whole tree, so every nested control, not just the top ones, must
    // carry a name.
    for (QWidget* control : g->findChildren<QWidget*>())
        EXPECT_FALSE(control->objectName().isEmpty()) << control->metaObject()->className();
}

// Return presses Copy (the default button without a listing dialog), which
// copies through the window's clipboard guard and closes; Escape closes.
TEST_F(GeneratorTest, ReturnCopiesThroughTheClipboardGuardAndEscapeCloses)
{
    frm_generator* g = openFromTools();
    ASSERT_NE(g, nullptr);
    // A 60-second delay keeps the guard's timed clear from firing during the test, so clearPending
    // can still see it scheduled.
    list->clipboard()->setDelay(60s);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(g, Qt::Key_Escape);
    settle();
    EXPECT_EQ(findWindow("frm_generator"), nullptr);
    EXPECT_EQ(clipboardText(), QStringLiteral("before")) << "Escape copies nothing";

    g = openFromTools();
    ASSERT_NE(g, nullptr);
    const QString shown = g->txt_generated->text();
    // Return goes to the length box, not the dialog, so the default button must answer it from a
    // focused child.
    QTest::keyClick(g->txt_length, Qt::Key_Return);
    settle();
    EXPECT_EQ(findWindow("frm_generator"), nullptr);
    EXPECT_EQ(clipboardText(), shown);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(ClipboardGuard::kSecretHintType), QByteArray(ClipboardGuard::kSecretHintValue));
    EXPECT_TRUE(list->clipboard()->clearPending()) << "cleared again like every copy";
    // The clipboard still holds the guard's own copy, so clearing now succeeds and empties it.
    EXPECT_TRUE(list->clipboard()->clearIfStillOurs());
    EXPECT_TRUE(clipboardText().isEmpty());
}

// Each choice draws again at once; a choice that allows no password says
// why and offers nothing to copy.
TEST_F(GeneratorTest, ChoicesDrawAgainAndRefusalsSayWhy)
{
    frm_generator* g = openFromTools();
    ASSERT_NE(g, nullptr);
    // Each setter draws again at once, so the password read after the last one reflects all three
    // changes.
    g->txt_length->setValue(8);
    g->chk_symbols->setChecked(false);
    g->chk_lookalikes->setChecked(true);
    const QString password = g->txt_generated->text();
    EXPECT_TRUE(PasswordGenerator::meetsRules(password, shownSettings(g))) << qPrintable(password);
    // The string lists the look-alikes and symbol characters; with symbols off and look-alikes
    // left out, none may appear.
    for (const QChar c : QStringLiteral("Il1O0!#$%*+-=?@^_"))
        EXPECT_FALSE(password.contains(c)) << qPrintable(password);
    const double bits = PasswordGenerator::entropyBits(shownSettings(g));
    // The bar shows the entropy in bits rounded to a whole number.
    EXPECT_EQ(g->bar_strength->value(), qRound(bits));
    EXPECT_EQ(g->lbl_strength->text(), PasswordGenerator::strengthPhrase(bits));

    // Lower, upper and digits are still checked, and a password must hold each chosen kind, so 2
    // characters cannot hold 3 kinds.
    g->txt_length->setValue(2);
    EXPECT_TRUE(g->txt_generated->text().isEmpty());
    EXPECT_TRUE(g->lbl_strength->text().startsWith(QStringLiteral("Too short to hold 3 kinds")))
        << qPrintable(g->lbl_strength->text());
    EXPECT_TRUE(Forms::textFits(g->lbl_strength));
    EXPECT_FALSE(g->cmd_copy->isEnabled());
    EXPECT_EQ(g->bar_strength->value(), 0);

    // Set a workable length first, so the only refusal left is about kinds. Symbols were turned
    // off above, so unchecking these three leaves no kind at all.
    g->txt_length->setValue(12);
    for (QCheckBox* box : {g->chk_lower, g->chk_upper, g->chk_digits})
        box->setChecked(false);
    EXPECT_TRUE(g->txt_generated->text().isEmpty());
    EXPECT_EQ(g->lbl_strength->text(), QStringLiteral("Choose at least one kind of character."));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Copy is disabled, so Return presses nothing and the dialog stays open.
    QTest::keyClick(g, Qt::Key_Return);
    settle();
    EXPECT_EQ(clipboardText(), QStringLiteral("before")) << "nothing to copy";
    EXPECT_NE(findWindow("frm_generator"), nullptr) << "Copy is not pressed while there is nothing to copy";
}

// The settings are kept in the options file as they change; a new
// Options load finds them, and the next opening shows them.
TEST_F(GeneratorTest, SettingsAreKeptAcrossANewOptionsLoad)
{
    frm_generator* g = openFromTools();
    ASSERT_NE(g, nullptr);
    g->chk_upper->setChecked(false);
    g->chk_lookalikes->setChecked(true);
    g->txt_length->setValue(11);
    const PasswordGenerator::Settings chosen = shownSettings(g);
    g->cmd_close->click();
    settle();

    // Read the options file afresh from disk, not from the running window, to show the settings
    // were written as they changed.
    const PasswordGenerator::Settings read = OptionsStore::read(path("vellamar.ini")).generator;
    EXPECT_TRUE(read == chosen) << read.length;

    g = openFromTools();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(shownSettings(g) == chosen);
    EXPECT_TRUE(PasswordGenerator::meetsRules(g->txt_generated->text(), chosen));
}

// From the add dialog's password box, Use (then the default) fills it
// through its edit history; Ctrl+G there uses the last settings.
TEST_F(GeneratorTest, UseFillsTheListingDialogsBoxAndCtrlGTakesTheLastSettings)
{
    openWithListings(1);
    frm_add* add = openAdd();
    ASSERT_NE(add, nullptr);
    // Start from known text, so a single undo later shows the fill went through the box's edit
    // history.
    add->txt_password->setText(QStringLiteral("old"));
    frm_generator* g = openFromBox(add->txt_password);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->cmd_use->isEnabled());
    g->chk_symbols->setChecked(false);
    g->chk_upper->setChecked(false);
    // This leaves lower and digits at length 6. Ctrl+G below must reuse these settings.
    g->txt_length->setValue(6);
    const PasswordGenerator::Settings chosen = shownSettings(g);
    const QString shown = g->txt_generated->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // With a box to fill, Use is the default button, so Return fills the box instead of copying.
    QTest::keyClick(g->txt_length, Qt::Key_Return);
    settle();
    EXPECT_EQ(findWindow("frm_generator"), nullptr);
    EXPECT_EQ(add->txt_password->text(), shown);
    EXPECT_EQ(clipboardText(), QStringLiteral("before")) << "Use copies nothing";
    // QLineEdit::setText clears the undo history, so getting back to "old" in one undo shows the
    // generator edited the box instead of replacing its text.
    add->txt_password->undo();
    EXPECT_EQ(add->txt_password->text(), QStringLiteral("old"));

    // The window must be active and the box focused for the Ctrl+G shortcut to reach it.
    QApplication::setActiveWindow(add);
    add->txt_password->setFocus();
    QTest::keyClick(add->txt_password, Qt::Key_G, Qt::ControlModifier);
    const QString made = add->txt_password->text();
    EXPECT_TRUE(PasswordGenerator::meetsRules(made, chosen)) << qPrintable(made);
    EXPECT_EQ(findWindow("frm_generator"), nullptr) << "Ctrl+G opens no dialog";
}

// A generator open for one box closes when another opens it; Use is
// disabled once the box it fills is gone.
TEST_F(GeneratorTest, UseFollowsItsBox)
{
    openWithListings(1);
    frm_add* add = openAdd();
    ASSERT_NE(add, nullptr);
    frm_generator* g = openFromBox(add->txt_password);
    ASSERT_NE(g, nullptr);
    // The generator outlives the dialog whose box it was opened for, but it has nothing left to
    // fill.
    add->close();
    settle();
    EXPECT_FALSE(g->cmd_use->isEnabled());
    // Opening again from Tools leaves a single generator, and it has no box to fill.
    list->mnu_generator->trigger();
    settle();
    EXPECT_EQ(openWindowCount("frm_generator"), 1);
    auto* fromTools = window<frm_generator>("frm_generator");
    ASSERT_NE(fromTools, nullptr);
    EXPECT_FALSE(fromTools->cmd_use->isEnabled());
}

// With strong protection a password may have 128 characters and has 24
// unless set; a length set there is kept, and a list file takes at most 15.
TEST_F(GeneratorTest, LengthFollowsTheListsFormat)
{
    // A default Settings keeps length 0, which stands for the format's default length, as shown
    // below.
    PasswordGenerator::Settings kept;
    bool anyText = true;
    ClipboardGuard clipboard;
    // The context takes a reader and a writer for the kept settings, a callback whose answer
    // chooses the format, and the clipboard guard. True gives strong protection: at most 128
    // characters, 24 by default. False gives the list file's 15.
    GeneratorContext context([&kept] { return kept; },
                             [&kept](const PasswordGenerator::Settings& settings) { kept = settings; },
                             [&anyText] { return anyText; }, &clipboard);
    // generate() needs no dialog and uses the kept settings; length 0 gives the format's 24.
    EXPECT_EQ(context.generate().password.view().size(), 24);
    frm_generator* g = frm_generator::showFor(&context);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->txt_length->maximum(), 128);
    EXPECT_EQ(g->txt_length->value(), 24);
    // Any choice writes the settings back, but an untouched length is stored as 0, not as 24.
    g->chk_symbols->setChecked(false);
    EXPECT_EQ(kept.length, 0) << "the default length stays the format's default";
    for (const int length : {1, 6, 24, 128}) {
        g->txt_length->setValue(length);
        EXPECT_TRUE(Forms::textFits(g->lbl_strength)) << qPrintable(g->lbl_strength->text());
    }
    // 100 characters give more bits than the bar shows, so the bar stops at its full value.
    g->txt_length->setValue(100);
    EXPECT_EQ(g->txt_generated->text().size(), 100);
    EXPECT_EQ(g->bar_strength->value(), frm_generator::kFullBarBits);
    EXPECT_EQ(kept.length, 100);
    g->cmd_close->click();
    settle();

    // With the list format, the kept length of 100 is cut to the file's 15 both for generate() and
    // in the dialog.
    anyText = false;
    EXPECT_EQ(context.generate().password.view().size(), 15);
    g = frm_generator::showFor(&context);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->txt_length->value(), 15);
    // Changing a kind here must not store the 15 shown, so going back to strong protection
    // restores 100.
    g->chk_symbols->setChecked(true);
    EXPECT_EQ(kept.length, 100) << "a choice of kinds keeps the length set with strong protection";
    g->cmd_close->click();
    settle();
}

// The generator's box shows a password, and is guarded as the listing
// dialogs' password box is: its selection is never PRIMARY, and Ctrl+C and
// its menu's Copy copy through the clipboard guard (secret mark, timed
// clear). Closing the generator empties it.
TEST_F(GeneratorTest, ItsBoxCopiesOnlyThroughTheGuardAndIsEmptiedOnClose)
{
    openWithListings(1);
    // A long delay keeps each copy's clear pending until the loop below checks it.
    list->clipboard()->setDelay(60s);
    frm_add* add = openAdd();
    ASSERT_NE(add, nullptr);
    add->txt_password->setText(QStringLiteral("Box#pw1"));
    // QPointer turns null once the window is deleted, which the end of the test relies on.
    QPointer<frm_generator> g = openFromTools();
    ASSERT_NE(g, nullptr);
    QLineEdit* generated = g->txt_generated;
    const QString shown = generated->text();
    ASSERT_FALSE(shown.isEmpty());

    const auto copyByKey = [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier); };
    // A right-click as the window system sends it: the generator's box has
    // the standard menu, the listing dialog's its own with the generator.
    const auto copyFromMenu = [](QLineEdit* box) {
        // The event is sent at once, and the menu it opens is then found as a child of the box.
        // Its name depends on whether the box uses a custom context menu.
        const QPoint at(4, 4);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
        QApplication::sendEvent(box, &click);
        QMenu* menu = box->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr) << "no menu";
        EXPECT_EQ(menu->objectName(),
                  QString::fromLatin1(box->contextMenuPolicy() == Qt::CustomContextMenu ? "mnu_password_menu"
                                                                                        : "qt_edit_menu"));
        QAction* copy = nullptr;
        // The loop keeps the last action whose text starts with "&Copy".
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QStringLiteral("&Copy")))
                copy = action;
        }
        ASSERT_NE(copy, nullptr) << "no Copy entry";
        copy->trigger();
        // Close the menu after copying so it cannot stay open into the next case.
        menu->close();
        settle();
    };
    // Both boxes are tried with both ways of copying, four cases in all, each with the text it
    // should put on the clipboard.
    const struct {
        QLineEdit* box;
        QString text;
        std::function<void(QLineEdit*)> copy;
        const char* how;
    } cases[] = {
        {generated, shown, copyByKey, "the generator's box, Ctrl+C"},
        {generated, shown, copyFromMenu, "the generator's box, its menu"},
        {add->txt_password, QStringLiteral("Box#pw1"), copyByKey, "the add dialog's box, Ctrl+C"},
        {add->txt_password, QStringLiteral("Box#pw1"), copyFromMenu, "the add dialog's box, its menu"},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NE(SecretBox::of(c.box), nullptr);
        // Put known text first, so a copy that did not happen shows up as "before".
        clipboard->setText(QStringLiteral("before"));
        QApplication::setActiveWindow(c.box->window());
        c.box->setFocus();
        // End, then Shift+Home, selects the whole text, which checks what the box holds.
        QTest::keyClick(c.box, Qt::Key_End);
        QTest::keyClick(c.box, Qt::Key_Home, Qt::ShiftModifier);
        EXPECT_EQ(c.box->selectedText(), c.text);
        // Only an X11 display has a PRIMARY selection to hand it to.
        if (clipboard->supportsSelection()) {
            // Selecting text would normally hand it to PRIMARY, so the password must not be there.
            EXPECT_NE(clipboard->text(QClipboard::Selection), c.text);
        }
        c.copy(c.box);
        EXPECT_EQ(clipboardText(), c.text);
        const QMimeData* data = clipboard->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->data(ClipboardGuard::kSecretHintType), QByteArray(ClipboardGuard::kSecretHintValue));
        // Each copy schedules a clear. Clearing at once leaves the clipboard empty and nothing
        // pending for the next case.
        EXPECT_TRUE(list->clipboard()->clearPending()) << "cleared again like every copy";
        EXPECT_TRUE(list->clipboard()->clearIfStillOurs());
    }

    // Copy still copies the generated password through the guard.
    g->cmd_copy->click();
    EXPECT_EQ(clipboardText(), shown);
    EXPECT_TRUE(list->clipboard()->clearPending());
    // The window is closed but only deleted once events run, so its box can still be read.
    ASSERT_FALSE(g.isNull()) << "closed, not yet deleted";
    EXPECT_TRUE(generated->text().isEmpty()) << "the box is emptied as the generator closes";
    EXPECT_FALSE(generated->isUndoAvailable());
    // Running the pending events deletes the closed window.
    settle();
    EXPECT_TRUE(g.isNull());
}

} // namespace
