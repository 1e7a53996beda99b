/*
 * Shows one dialog that changes the open list's master password. The old password is checked
 * against the session first, then the new one against its confirmation and, under strong
 * protection, against a weakness question. Only then is the password handed to the session's
 * commit. A full success runs the backup questions with both passwords before the dialog closes.
 * Strong sessions widen the boxes, add a strength meter that follows the new box, and let all
 * three boxes take sealed-format passwords. Each action is ignored while the session is working.
 */
#include "gui/masterpassword/frm_pchange.h"

#include "core/session/listsession.h"
#include "core/text/textutil.h"
#include "gui/masterpassword/backupquestions.h"
#include "gui/masterpassword/passwordboxes.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/strengthmeter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kChangeCaption = QStringLiteral("Password Change");

} // namespace

// s_instance is a QPointer, so it reads null once the dialog is destroyed, which lets a later call
// build a fresh dialog with the session and keys given then.
frm_pchange* frm_pchange::showOnce(ListSession& session, const DialogKeys* keys)
{
    return Forms::showOnce(s_instance, [&session, keys] { return new frm_pchange(session, keys); });
}

frm_pchange::frm_pchange(ListSession& session, const DialogKeys* keys)
    : m_session(session)
{
    Forms::setUpWindow(this, "frm_pchange", kChangeCaption);
    // A vault's password is judged as the strong set-up judges it: the
    // meter goes under the boxes, the buttons below it.
    const bool strong = session.isStrong();
    // The meter's room moves the buttons down and enlarges the window. Strong gives a 4815 by 3135
    // client area, with the buttons at 2640, below the meter that spans 1680 to 2400. Otherwise
    // the area is 3525 by 2295, with the buttons at 1800.
    const int meterRoom = strong ? 840 : 0;
    Forms::setClientSize(this, strong ? 4815 : 3525, 2295 + meterRoom);
    const int boxWidth = strong ? 3135 : 1695;
    Label1 = Forms::addFieldLabel(this, "Label1", QStringLiteral("Old Password"), 360, 360, 1095, 255);
    txt_old = Forms::addPasswordBox(this, "txt_old", 1560, 240, boxWidth, 375);
    Label2 = Forms::addFieldLabel(this, "Label2", QStringLiteral("New Password"), 360, 840, 1095, 255);
    txt_new = Forms::addPasswordBox(this, "txt_new", 1560, 720, boxWidth, 375);
    Label3 = Forms::addFieldLabel(this, "Label3", QStringLiteral("Confirm Password"), 120, 1320, 1335, 255);
    txt_confirm = Forms::addPasswordBox(this, "txt_confirm", 1560, 1200, boxWidth, 375);
    if (strong) {
        fra_strength = new StrengthMeter(this, QStringLiteral("strength"), 120, 1680, 4575, 720);
        fra_strength->follow(txt_new);
    }
    Command1 = Forms::addButton(this, "Command1", QStringLiteral("OK"), 360, 1800 + meterRoom, 1215, 375);
    Command2 = Forms::addButton(this, "Command2", QStringLiteral("Cancel"), 1920, 1800 + meterRoom, 1215, 375);

    Forms::setTabOrder({txt_old, txt_new, txt_confirm, Command1, Command2});
    Forms::bindReturnAndEscape(this, Command1, Command2, keys);
    if (strong)
        PasswordBoxes::takeSealedPasswords({txt_old, txt_new, txt_confirm});

    connect(Command1, &QPushButton::clicked, this, &frm_pchange::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frm_pchange::Command2_Click);
}

void frm_pchange::Command1_Click()
{
    if (m_session.working())
        return;
    // The old entry comes first: with a wrong one the new ones are not compared.
    if (!PasswordBoxes::oldPasswordMatches(m_session, txt_old, QStringLiteral("Password Not Changed")))
        return;
    // An empty result means the new pair was not accepted and the click ends with the boxes as
    // they are; isStrong selects which rule judges it.
    const std::optional<QString> accepted =
        PasswordBoxes::acceptedNewPassword(txt_new, txt_confirm, m_session.isStrong());
    if (!accepted)
        return;
    const QString newPassword = *accepted;
    const QString oldPassword = TrimSpaces(txt_old->text());

    const bool strong = m_session.isStrong();
    // Only strong sessions are asked about a weak password; a refusal returns so the user can type
    // another.
    if (strong && !PasswordBoxes::keptDespiteWeakness(newPassword, txt_new, txt_confirm, kChangeCaption))
        return;
    // Three endings follow. With a full result, the questions run and the dialog closes. Without
    // newPasswordInForce nothing changed, so the dialog stays open. Otherwise the new password
    // holds while the list waits to be written under it.
    const PairedCommit::Outcome changed = m_session.changePassword(newPassword);
    if (changed.result) {
        // Old and new passwords both reach the questions; this dialog passes strong for both
        // flags, where the set-up dialogs pass true then false.
        BackupQuestions::settle(m_session, {oldPassword, newPassword, strong, strong, {}}, kChangeCaption);
        close();
        return;
    }
    if (!changed.newPasswordInForce) {
        MsgBox::show(QStringLiteral("The password was not changed.\r%1").arg(changed.result.error),
                     QStringLiteral("Password Not Changed"));
        return;
    }
    // The new password file is in place but the list is not yet: the new
    // password holds, and the list takes its place at the next save.
    MsgBox::show(QStringLiteral("The new password is in use, but the list could not be put in place under it yet.\r%1\r"
                                "Lock/Close will save the list under the new password.")
                     .arg(changed.result.error),
                 QStringLiteral("Password Changed"));
    close();
}

void frm_pchange::Command2_Click()
{
    if (!m_session.working())
        close();
}
