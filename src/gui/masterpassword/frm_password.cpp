#include "gui/masterpassword/frm_password.h"

#include "core/session/listsession.h"
#include "core/crypto/secrettext.h"
#include "gui/masterpassword/backupquestions.h"
#include "gui/masterpassword/passwordboxes.h"
#include "gui/ui/fault.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/msgbox.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frm_password::frm_password(ListSession& session, std::function<bool()> openList, QStringList startNotes,
                           const DialogKeys* keys)
    : m_session(session)
    , m_openList(std::move(openList))
    , m_startNotes(std::move(startNotes))
{
    Forms::setUpWindow(this, "frm_password", QStringLiteral("Enter Password"));
    Forms::setClientSize(this, 3990, 1350);
    Label1 = Forms::addFieldLabel(this, "Label1", QStringLiteral("Password"), 120, 360, 855, 255);
    txt_password = Forms::addPasswordBox(this, "txt_password", 1080, 240, 2655, 375);
    Command1 = Forms::addButton(this, "Command1", QStringLiteral("Enter"), 720, 840, 1215, 375);
    Command2 = Forms::addButton(this, "Command2", QStringLiteral("Cancel"), 2160, 840, 1215, 375);

    Forms::setTabOrder({txt_password, Command1, Command2});
    Forms::bindReturnAndEscape(this, Command1, Command2, keys);
    // A vault's password may be longer than the list file's; so may a
    // sealed copy's that stands in for a damaged vault.
    if (session.unlockTakesSealedPasswords())
        PasswordBoxes::takeSealedPasswords({txt_password});

    connect(Command1, &QPushButton::clicked, this, &frm_password::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frm_password::Command2_Click);
}

void frm_password::Command1_Click()
{
    if (m_session.working())
        return;
    // Passed as typed: the session applies each format's rule.
    const QString entry = txt_password->text();
    const ListSession::Unlock unlocked = m_session.unlock(entry);
    if (!unlocked.fault)
        Fault::stop(unlocked.fault.error);
    switch (unlocked.outcome) {
    case ListSession::Unlock::Outcome::Opened: {
        txt_password->clear();
        const QStringList notes = m_startNotes + unlocked.notes;
        openAndTell(notes, unlocked.weakCopiesKept ? &entry : nullptr);
        return;
    }
    case ListSession::Unlock::Outcome::CopyOpens:
        offerOwnCopy(*unlocked.copy);
        return;
    case ListSession::Unlock::Outcome::NoListToOpen:
        tellDamage(unlocked.vault);
        return;
    case ListSession::Unlock::Outcome::Wrong:
        refuse();
        return;
    }
}

void frm_password::offerOwnCopy(const OwnCopies::Copy& copy)
{
    const DataFolder& folder = m_session.folder();
    const QString list = QFileInfo(copy.sealed ? folder.vaultShownPath() : folder.list.shownPath).fileName();
    const QString copyName = QFileInfo(copy.path).fileName();
    // Not a wrong entry: the password opens the list as this computer last
    // saved it.
    if (!MsgBox::ask(QStringLiteral("This password does not open \"%1\", but it opens \"%2\": your list as this "
                                    "computer saved it beside another version it could not write over.\r\rMake "
                                    "\"%2\" your list? \"%1\" is kept aside first.")
                         .arg(list, copyName),
                     QStringLiteral("Enter Password"), MsgBox::Default::Yes)) {
        txt_password->clear();
        txt_password->setFocus();
        return;
    }
    const OwnCopies::Made made = m_session.makeCopyTheList(copy);
    if (!made.result) {
        MsgBox::show(
            QStringLiteral("\"%1\" could not become your list: %2\rNothing was lost.").arg(copyName, made.result.error),
            QStringLiteral("Enter Password"));
        txt_password->clear();
        txt_password->setFocus();
        return;
    }
    m_startNotes.append(made.note);
    // The entry opens the list now.
    Command1_Click();
}

void frm_password::tellDamage(const Startup::VaultFound& vault)
{
    // No password can open it: saying the entry was wrong would mislead.
    const QString what =
        vault.state == Startup::VaultState::Damaged ? QStringLiteral("is damaged") : QStringLiteral("cannot be read");
    MsgBox::show(QStringLiteral("The sealed list \"%1\" %2: %3.\rNothing was changed.")
                     .arg(QDir::toNativeSeparators(m_session.folder().vaultShownPath()), what, vault.why),
                 QStringLiteral("Vellamar"));
    close();
}

void frm_password::openAndTell(QStringList notes, const QString* entryForWeakCopies)
{
    // A lock asked for while the list's first message was up waits for
    // this call to return.
    if (!m_openList())
        return;
    m_startNotes.clear();
    if (const QString merged = m_session.lastMerge().note; !merged.isEmpty())
        notes.append(merged);
    const QString told = notes.join(QStringLiteral("\r\r"));
    if (entryForWeakCopies) {
        // The pair kept aside is weak, like the copies turning on leaves:
        // the same question settles them (a kxpwfl-backup of the pair's
        // moment answers when its password was another).
        const BackupQuestions::Change change {*entryForWeakCopies, *entryForWeakCopies, true, false, told};
        BackupQuestions::settle(m_session, change, QStringLiteral("Vellamar"));
    } else if (!told.isEmpty()) {
        MsgBox::show(told, QStringLiteral("Vellamar"));
    }
    close();
}

void frm_password::refuse()
{
    MsgBox::show(QStringLiteral("Sorry password entered is in-correct"), QStringLiteral("Sorry"));
    txt_password->clear();
    txt_password->setFocus();
    ++WrongEntryCount;
    if (WrongEntryCount == 3) {
        MsgBox::show(QStringLiteral("Thieving bastages"), QStringLiteral("So couldn't get in huh."));
        close();
    }
}

void frm_password::Command2_Click()
{
    if (!m_session.working())
        close();
}
