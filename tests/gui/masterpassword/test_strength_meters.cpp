// The strength meters under the boxes that set a new master password, and
// the question a weak one leads to.
#include "core/listings/passwordgenerator.h"
#include "core/masterpassword/strongprotection.h"
#include "core/crypto/vault.h"
#include "gui/listings/frm_generator.h"
#include "gui/listings/listfixture.h"
#include "gui/masterpassword/frm_pchange.h"
#include "gui/masterpassword/frm_strong.h"
#include "gui/masterpassword/frm_strongnew.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/strengthmeter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

using PasswordStrength::Level;

// The weak password that every question test types. The expected question embeds the phrase that
// PasswordStrength::estimate gives for it, so the tests follow whatever that estimate says rather
// than fixing a wording.
const QString kWeak = QStringLiteral("password1");
// Used where no question may come. AStrongNewPasswordIsNotAskedAbout relies on the estimate
// judging this password strong enough that the dialog asks nothing.
const QString kStrong = QStringLiteral("tulip-marble-orbit-93");

// Each open helper returns a shown dialog, with the session and the list window first put in the
// state that dialog needs. The expect helpers then check a dialog without knowing which of the
// three it is.
class StrengthMeterTest : public ListWindowTest {
public:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        // Every vault made in these tests, including one written when the user answers Yes, uses
        // Vault::minimumParams() instead of the environment's default.
        env.setNewVaultParams(Vault::minimumParams());
        writeCiphered("kxinit.ene", "VELLA1nty-V1.0.1-NEWSETUP", "hmut58qkze");
    }
    frm_strongnew* openStrongNew()
    {
        // The session is pointed at the test folder before the dialog is built, so that a vault it
        // sets up is written there. The dialog is built directly rather than reached through a
        // menu, and settle lets its events run before its controls are read.
        session.setFolder(folder());
        auto* form = new frm_strongnew(session, listOpener(), {});
        Forms::showCentred(form);
        settle();
        return form;
    }
    frm_strong* openStrong()
    {
        // Writes a password file holding "Mk1" ciphered under "sx8peu3" and opens the list window
        // with one listing. The dialog is then reached through mnu_strong, so frm_strong opens in
        // its turning-on layout; callers assert that the result is not null.
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        openWithListings(1);
        list->mnu_strong->trigger();
        settle();
        return window<frm_strong>("frm_strong");
    }
    // The password change of a list under strong protection, sealed
    // under "Mk1".
    frm_pchange* openStrongPasswordChange()
    {
        writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
        openWithListings(1);
        // Turning strong protection on before the change dialog opens makes frm_pchange show its
        // meter. TheDescribedPasswordChangeHasNoMeterAndAsksNothing skips this step and gets the
        // dialog without one.
        EXPECT_TRUE(session.turnOn(QStringLiteral("Mk1")).on);
        list->cmd_pword->click();
        settle();
        return window<frm_pchange>("frm_pchange");
    }
    // A weak password confirmed in form is asked about once: No (the
    // default) leaves nothing done and the boxes empty for another try,
    // Yes goes on until done() holds.
    void expectAskedOnceThenKept(QPointer<QWidget> form, const char* fresh, const char* confirm, const QString& caption,
                                 const std::function<bool()>& done)
    {
        // form is a QPointer, so once a Yes makes the dialog close and delete itself,
        // form.isNull() shows it instead of leaving a dangling pointer.
        ASSERT_NE(form, nullptr);
        // The \r breaks are part of the expected text, as the dialog passes it to the message box;
        // the only part taken from code is the estimate's phrase for kWeak.
        const QString question =
            QStringLiteral("This master password is very weak: %1.\rA longer one, such as a few words that do not "
                           "belong together, holds out far longer.\r\rUse it anyway?")
                .arg(PasswordStrength::estimate(kWeak).phrase);
        // No must run first. The dialog has to survive it so the Yes pass can reuse the same form,
        // and with the order reversed Yes would close the dialog before No was tried.
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(yes ? "Yes" : "No");
            // The boxes are looked up on each pass. The No pass must leave them emptied, and the
            // Yes pass fills them again.
            auto* freshBox = control<QLineEdit>(form, fresh);
            auto* confirmBox = control<QLineEdit>(form, confirm);
            freshBox->setText(kWeak);
            confirmBox->setText(kWeak);
            // Clearing first makes messages[0] this click's question. setAnswerForTesting answers
            // the next message box without showing it.
            messages.clear();
            MsgBox::setAnswerForTesting(yes);
            control<QPushButton>(form, "Command1")->click();
            settle();
            // Asserting stops this pass when no question came, so messages[0] is never read from
            // an empty list.
            ASSERT_FALSE(messages.isEmpty());
            EXPECT_EQ(messages[0], (Message {question, caption}));
            // No as the default means a Return pressed on the question does not accept the weak
            // password.
            EXPECT_EQ(MsgBox::lastDefaultForTesting(), MsgBox::Default::No);
            // On Yes the dialog carries the work out and closes itself; done() checks the result
            // the caller names. continue skips the No checks that follow.
            if (yes) {
                EXPECT_TRUE(done());
                EXPECT_TRUE(form.isNull()) << "done, the dialog closed";
                continue;
            }
            // Exactly one message on No, the question alone; if a second message came, its text is
            // printed.
            EXPECT_EQ(messages.size(), 1) << qPrintable(messages.back().text);
            EXPECT_FALSE(done());
            ASSERT_FALSE(form.isNull()) << "the dialog stays for another password";
            // After No, both boxes are emptied and the focus returns to the first box, ready for
            // another try.
            EXPECT_TRUE(freshBox->text().isEmpty());
            EXPECT_TRUE(confirmBox->text().isEmpty());
            EXPECT_EQ(form->focusWidget(), freshBox);
        }
    }
    // What the meter shows agrees with its estimate, and the estimate with
    // typed.
    static void expectShows(StrengthMeter* meter, const QString& typed)
    {
        // The expected estimate is computed independently from the same function, and the meter
        // must agree with it in bits, label, bar value and bar colour.
        const PasswordStrength::Estimate expected = PasswordStrength::estimate(typed);
        EXPECT_EQ(meter->estimate().bits, expected.bits);
        EXPECT_EQ(meter->label->text(), PasswordStrength::summary(expected));
        // The bar is 0 for empty or all-blank text; otherwise it is one above the level's value,
        // so a level whose value is 2 fills 3 steps, and even the lowest level shows a step.
        EXPECT_EQ(meter->bar->value(), typed.trimmed().isEmpty() ? 0 : expected.level + 1);
        // Highlight is the palette role the progress bar fills with; StrengthMeter::colourOf gives
        // the colour for each level.
        EXPECT_EQ(meter->bar->palette().color(QPalette::Highlight), StrengthMeter::colourOf(expected.level));
        // On failure the label text is printed, so an over-long summary can be seen.
        EXPECT_TRUE(Forms::textFits(meter->label)) << qPrintable(meter->label->text());
    }
};

// Each dialog that carries a meter is opened in turn and typed into in pieces, and the meter is
// checked after every piece and again once the box is cleared.
TEST_F(StrengthMeterTest, TheMeterFollowsTypingInEachDialog)
{
    // Each row gives a trace name, a way to open the dialog and the object name of the box that
    // drives the meter.
    const struct {
        const char* name;
        std::function<QWidget*(StrengthMeterTest&)> open;
        const char* box;
    } dialogs[] = {
        {"frm_strongnew", [](StrengthMeterTest& t) -> QWidget* { return t.openStrongNew(); }, "txt_npassword"},
        {"frm_strong", [](StrengthMeterTest& t) -> QWidget* { return t.openStrong(); }, "txt_new"},
        {"frm_pchange", [](StrengthMeterTest& t) -> QWidget* { return t.openStrongPasswordChange(); }, "txt_new"},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        // Held as a QPointer because the openers return plain pointers and the form is deleted at
        // the end of each round.
        QPointer<QWidget> form = d.open(*this);
        ASSERT_NE(form, nullptr);
        auto* box = control<QLineEdit>(form, d.box);
        auto* meter = control<StrengthMeter>(form, "fra_strength");
        ASSERT_TRUE(box && meter);
        // Before any typing the meter is blank, with an empty label and the bar at 0.
        EXPECT_EQ(meter->label->text(), QString());
        EXPECT_EQ(meter->bar->value(), 0);

        // Keys are typed into the focused box rather than set with setText, so the meter gets the
        // text the way a user's typing gives it.
        box->setFocus();
        QString typed;
        // The pieces build up as "pass", "password", "password-marble-orbit" and
        // "password-marble-orbit-93". Only the last of these is required to reach Strong or above.
        for (const QString& more :
             {QStringLiteral("pass"), QStringLiteral("word"), QStringLiteral("-marble-orbit"), QStringLiteral("-93")}) {
            QTest::keyClicks(box, more);
            typed += more;
            SCOPED_TRACE(qPrintable(typed));
            expectShows(meter, typed);
        }
        EXPECT_GE(meter->estimate().level, Level::Strong);
        // Beyond the full summary checked by expectShows, the label begins with the level's name
        // followed by ": ".
        EXPECT_TRUE(meter->label->text().startsWith(PasswordStrength::levelName(meter->estimate().level) + ": "));
        // Ctrl+A and then Backspace empty the box through keys, after which the meter must return
        // to its blank state.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        expectShows(meter, QString());
        // The form and the list window are both deleted, because openStrong and
        // openStrongPasswordChange each call openWithListings again on the next round. settle lets
        // the deletions finish first.
        delete form.data();
        delete list;
        settle();
    }
}

// The generator's fra_master meter judges the drawn password as a master password, but never above
// the bits the generator's own settings give.
TEST_F(StrengthMeterTest, TheGeneratorJudgesItsPasswordAsAMasterPasswordNoHigherThanItsBits)
{
    openWithListings(1);
    list->mnu_generator->trigger();
    settle();
    auto* generator = window<frm_generator>("frm_generator");
    ASSERT_NE(generator, nullptr);
    StrengthMeter* meter = generator->fra_master;
    // The cases run in order on one dialog and each builds on the last. "10 digits" keeps the
    // digits-only choice left by "4 digits" and only lengthens it to 10.
    const struct {
        const char* name;
        std::function<void()> choose;
        Level atLeast, atMost;
    } cases[] = {
        {"15 characters of every kind", [] {}, Level::VeryStrong, Level::VeryStrong},
        {"4 digits",
         [generator] {
             for (QCheckBox* box : {generator->chk_lower, generator->chk_upper, generator->chk_symbols})
                 box->setChecked(false);
             generator->txt_length->setValue(4);
         },
         Level::VeryWeak, Level::VeryWeak},
        {"10 digits", [generator] { generator->txt_length->setValue(10); }, Level::VeryWeak, Level::Weak},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        const QString drawn = generator->txt_generated->text();
        // The entropy is taken from the dialog's current settings. The meter must show the smaller
        // of it and the text estimate of the drawn password, so if the text alone estimates
        // higher, the settings' bits win.
        const double bits = PasswordGenerator::entropyBits(
            PasswordGenerator::Settings {generator->txt_length->value(), generator->chk_lower->isChecked(),
                                         generator->chk_upper->isChecked(), generator->chk_digits->isChecked(),
                                         generator->chk_symbols->isChecked(), generator->chk_lookalikes->isChecked()});
        EXPECT_EQ(meter->estimate().bits, qMin(bits, PasswordStrength::estimate(drawn).bits));
        EXPECT_GE(meter->estimate().level, c.atLeast) << qPrintable(drawn);
        EXPECT_LE(meter->estimate().level, c.atMost) << qPrintable(drawn);
        EXPECT_EQ(meter->label->text(), PasswordStrength::summary(meter->estimate()));
        EXPECT_TRUE(Forms::textFits(meter->label)) << qPrintable(meter->label->text());
        // The exact bits stay shown above it.
        EXPECT_EQ(generator->lbl_strength->text(), PasswordGenerator::strengthPhrase(bits));
    }
}

// Done means a kxplst.vault now exists in the folder.
TEST_F(StrengthMeterTest, AWeakPasswordForStrongSetUpIsAskedAboutOnceAndEitherAnswerHonoured)
{
    frm_strongnew* form = openStrongNew();
    expectAskedOnceThenKept(form, "txt_npassword", "txt_npasswordc", QStringLiteral("Set Up Strong Protection"),
                            [this] { return exists("kxplst.vault"); });
}

TEST_F(StrengthMeterTest, AWeakPasswordForTurningOnIsAskedAboutOnceAndEitherAnswerHonoured)
{
    frm_strong* form = openStrong();
    ASSERT_NE(form, nullptr);
    // With the current password filled in correctly, only the new password's weakness can hold the
    // dialog back.
    form->txt_old->setText("Mk1");
    expectAskedOnceThenKept(form, "txt_new", "txt_confirm", QStringLiteral("Strong Protection"),
                            [this] { return session.isStrong() && exists("kxplst.vault"); });
}

TEST_F(StrengthMeterTest, AWeakPasswordForAChangeUnderStrongProtectionIsAskedAboutOnceAndEitherAnswerHonoured)
{
    frm_pchange* form = openStrongPasswordChange();
    ASSERT_NE(form, nullptr);
    // Kept through a No: only the new boxes are emptied.
    form->txt_old->setText("Mk1");
    expectAskedOnceThenKept(form, "txt_new", "txt_confirm", QStringLiteral("Password Change"),
                            [this] { return session.isEntry(kWeak); });
}

// Without strong protection the change dialog has no meter. A three-character password goes
// through with no message, the dialog closes and the session takes it.
TEST_F(StrengthMeterTest, TheDescribedPasswordChangeHasNoMeterAndAsksNothing)
{
    writeCiphered("kxpwfl.ene", "Mk1", "sx8peu3");
    openWithListings(1);
    list->cmd_pword->click();
    settle();
    QPointer<frm_pchange> form = window<frm_pchange>("frm_pchange");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->fra_strength, nullptr);
    form->txt_old->setText("Mk1");
    form->txt_new->setText("abc");
    form->txt_confirm->setText("abc");
    form->Command1->click();
    settle();
    // messages.value(0) gives a default Message when the list is empty, so the failure text can be
    // printed either way.
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.value(0).text);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(session.isEntry(QStringLiteral("abc")));
}

// A strong password goes through with no question: the dialog closes and the vault file exists.
TEST_F(StrengthMeterTest, AStrongNewPasswordIsNotAskedAbout)
{
    QPointer<frm_strongnew> form = openStrongNew();
    form->txt_npassword->setText(kStrong);
    form->txt_npasswordc->setText(kStrong);
    form->Command1->click();
    settle();
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.value(0).text);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(files().contains("kxplst.vault"));
}

} // namespace
