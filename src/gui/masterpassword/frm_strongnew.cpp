/*
 * Shows the first-run dialog that creates a sealed list. It has a new password typed twice, a
 * strength meter following the first box, and a checkbox, checked by default, for Return and
 * Escape. On OK the session sets up strong protection. On success the boxes are emptied and m_done
 * is set. Then the backup questions run with the set-up's note, the keys choice is passed on, and
 * the listing window opens before this dialog closes. Any close before success, by Cancel or the
 * window frame, runs the back callback once instead. Closing is refused while the session is
 * working.
 */
#include "gui/masterpassword/frm_strongnew.h"

#include "core/session/listsession.h"
#include "gui/masterpassword/backupquestions.h"
#include "gui/masterpassword/passwordboxes.h"
#include "gui/ui/dialogkeys.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/strengthmeter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kSetUpCaption = QStringLiteral("Set Up Strong Protection");

} // namespace

frm_strongnew::frm_strongnew(ListSession& session, std::function<bool()> openList, std::function<void()> back,
                             std::function<void(bool)> keysChosen)
    : m_session(session)
    , m_openList(std::move(openList))
    , m_back(std::move(back))
    , m_keysChosen(std::move(keysChosen))
{
    Forms::setUpWindow(this, "frm_strongnew", kSetUpCaption);
    Forms::setClientSize(this, 4815, 4035);
    Label1 = Forms::addLabel(this, "Label1",
                             QStringLiteral("Choose the master password that seals your list. Nothing in the list can "
                                            "be read without it, and no one can recover it for you. It can be up to "
                                            "1,024 characters long, in any language."),
                             120, 120, 4575, 855);
    Label1->setWordWrap(true);
    Forms::fitText(Label1);
    Label2 = Forms::addFieldLabel(this, "Label2", QStringLiteral("New Password"), 120, 1200, 1815, 255);
    txt_npassword = Forms::addPasswordBox(this, "txt_npassword", 2040, 1140, 2655, 375);
    fra_strength = new StrengthMeter(this, QStringLiteral("strength"), 120, 1590, 4575, 720);
    fra_strength->follow(txt_npassword);
    Label3 = Forms::addFieldLabel(this, "Label3", QStringLiteral("Confirm Password"), 120, 2460, 1815, 255);
    txt_npasswordc = Forms::addPasswordBox(this, "txt_npasswordc", 2040, 2400, 2655, 375);
    chk_keys = Forms::addCheckBox(this, "chk_keys", DialogKeys::caption(), 120, 2940, 4575, 315);
    chk_keys->setChecked(true);
    Command1 = Forms::addButton(this, "Command1", QStringLiteral("OK"), 840, 3480, 1215, 375);
    Command2 = Forms::addButton(this, "Command2", QStringLiteral("Cancel"), 2520, 3480, 1215, 375);
    Forms::setTabOrder({txt_npassword, txt_npasswordc, chk_keys, Command1, Command2});
    PasswordBoxes::takeSealedPasswords({txt_npassword, txt_npasswordc});

    Forms::bindReturnAndEscape(this, Command1, Command2);
    connect(Command1, &QPushButton::clicked, this, &frm_strongnew::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frm_strongnew::Command2_Click);
}

void frm_strongnew::Command1_Click()
{
    // Once m_done is set, a click does nothing, so this dialog never sets the vault up twice.
    if (m_done || m_session.working())
        return;
    const std::optional<QString> accepted = PasswordBoxes::acceptedNewPassword(txt_npassword, txt_npasswordc, true);
    // The weakness question is asked only for a pair that was accepted.
    if (!accepted || !PasswordBoxes::keptDespiteWeakness(*accepted, txt_npassword, txt_npasswordc, kSetUpCaption))
        return;
    StrongSetup::Outcome outcome = m_session.setUpStrong(*accepted);
    if (!outcome.on) {
        // Nothing changed on disk: the user can try again, or go back.
        MsgBox::show(QStringLiteral("Strong protection could not be set up.\r%1").arg(outcome.result.error),
                     QStringLiteral("Set-Up Failed"));
        return;
    }
    txt_npassword->clear();
    txt_npasswordc->clear();
    // m_done is set before the questions and openList, so the close at the end does not run back.
    m_done = true;
    // What was found beside the new list leads the questions about the
    // weak copies, which are under no password the user has typed here.
    const BackupQuestions::Change change {{}, *accepted, true, false, outcome.note};
    BackupQuestions::settle(m_session, change, kSetUpCaption);
    // keysChosen may be empty; when present, it gets the box's state read after the questions are
    // settled.
    if (m_keysChosen)
        m_keysChosen(chk_keys->isChecked());
    // The listing window must be open before this, the only window, closes.
    // Should it not open (it said why), the vault is in place all the same:
    // the program ends, and the next start asks for its password.
    m_openList();
    close();
}

void frm_strongnew::Command2_Click()
{
    // This closes even while the session works; closeEvent is where such a close is refused.
    close();
}

void frm_strongnew::closeEvent(QCloseEvent* event)
{
    if (m_session.working()) {
        event->ignore();
        return;
    }
    // std::exchange empties m_back before calling it, so a second close event cannot run it again.
    if (!m_done && m_back)
        std::exchange(m_back, nullptr)();
    QWidget::closeEvent(event);
}
