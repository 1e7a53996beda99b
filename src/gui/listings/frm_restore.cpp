/*
 * Lists the backups the session keeps and restores the chosen one as the list. A backup is read
 * first with no password, and only when that fails with the typed one. The user confirms, then the
 * current list is kept as a backup and the chosen listings are saved as the list. fillList fills
 * the tree once at construction, in the same order as m_backups, so a row's index picks its
 * backup. Command1_Click leads to readChosen and then restore. Cancel and closing are refused
 * while the session is working, and an accepted close clears the typed password.
 */
#include "gui/listings/frm_restore.h"

#include "core/session/listsession.h"
#include "gui/listings/listio.h"
#include "gui/listings/passwordgrid.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/twips.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const QString kRestoreCaption = QStringLiteral("Restore From Backup");

// The file name alone, used in messages and as a row's tooltip.
QString nameOf(const ListBackups::Backup& backup)
{
    return QFileInfo(backup.path).fileName();
}

QString momentOf(const ListBackups::Backup& backup)
{
    // Shown in the Kept column and in messages, down to the second.
    return backup.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The first row current and in view.
void showFirstRow(PasswordGrid& grid)
{
    grid.setRow(grid.Rows() > 1 ? 1 : 0);
    grid.scrollToTop();
}

} // namespace

frm_restore* frm_restore::showOnce(ListSession& session, PasswordGrid* grid)
{
    return Forms::showOnce(s_instance, [&session, grid] { return new frm_restore(session, grid); });
}

frm_restore::frm_restore(ListSession& session, PasswordGrid* grid)
    : m_session(session)
    , m_grid(grid)
{
    Forms::setUpWindow(this, "frm_restore", kRestoreCaption);
    // Sizes and positions are given in twips, which the Forms and Twips helpers turn into pixels.
    Forms::setClientSize(this, 6255, 3855);
    Label1 = Forms::addLabel(this, "Label1",
                             QStringLiteral("Copies of your list that Vellamar kept. Choose one and type the password "
                                            "it was kept under (not needed when its password file was kept too)."),
                             120, 120, 6015, 495);
    lst_backups = new QTreeWidget(this);
    lst_backups->setObjectName(QStringLiteral("lst_backups"));
    lst_backups->setGeometry(Twips::rect(120, 720, 6015, 1815));
    lst_backups->setColumnCount(3);
    lst_backups->setHeaderLabels({QStringLiteral("Kept"), QStringLiteral("Kind"), QStringLiteral("Size")});
    lst_backups->setRootIsDecorated(false);
    lst_backups->setAllColumnsShowFocus(true);
    lst_backups->setColumnWidth(0, Twips::toPixels(2055));
    lst_backups->setColumnWidth(1, Twips::toPixels(1935));
    Label2 = Forms::addFieldLabel(this, "Label2", QStringLiteral("Password"), 120, 2760, 1095, 255);
    txt_password = Forms::addPasswordBox(this, "txt_password", 1320, 2700, 2655, 375);
    Command1 = Forms::addButton(this, "Command1", QStringLiteral("&Restore..."), 3480, 3360, 1215, 375);
    Command2 = Forms::addButton(this, "Command2", QStringLiteral("Cancel"), 4920, 3360, 1215, 375);
    // The desktop's keys: Return the default button, Escape cancels.
    Command1->setDefault(true);
    Forms::bindReturnAndEscape(this, Command1, Command2);
    // Runs after Command1 exists, because an empty backup list disables it.
    fillList();
    Forms::setTabOrder({lst_backups, txt_password, Command1, Command2});

    connect(Command1, &QPushButton::clicked, this, &frm_restore::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frm_restore::Command2_Click);
}

void frm_restore::fillList()
{
    // Item i of the tree is m_backups[i]; Command1_Click relies on this to map the current row to
    // its backup.
    m_backups = m_session.backups();
    const QLocale locale;
    for (const ListBackups::Backup& backup : m_backups) {
        auto* item = new QTreeWidgetItem(lst_backups);
        item->setText(0, momentOf(backup));
        item->setText(1, backup.kind == ListBackups::Kind::Vault ? QStringLiteral("strong protection")
                                                                 : QStringLiteral("earlier format"));
        item->setText(2, locale.formattedDataSize(backup.size, 1, QLocale::DataSizeTraditionalFormat));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, nameOf(backup));
    }
    // With no backups, one placeholder row that cannot be selected is added and Restore is
    // disabled.
    if (m_backups.isEmpty()) {
        auto* item = new QTreeWidgetItem(lst_backups);
        item->setText(0, QStringLiteral("No backup of the list is kept here."));
        item->setFlags(Qt::NoItemFlags);
        Command1->setEnabled(false);
        return;
    }
    lst_backups->setCurrentItem(lst_backups->topLevelItem(0));
}

void frm_restore::Command1_Click()
{
    // Nothing happens while the session is working or while Restore is disabled because no backup
    // is kept.
    if (m_session.working() || !Command1->isEnabled())
        return;
    const int chosen = lst_backups->indexOfTopLevelItem(lst_backups->currentItem());
    // indexOfTopLevelItem gives -1 when nothing is current. The bounds check also rejects the
    // placeholder row, whose index 0 is not below an empty m_backups size.
    if (chosen < 0 || chosen >= m_backups.size()) {
        MsgBox::show(QStringLiteral("Choose a backup first."), kRestoreCaption);
        lst_backups->setFocus();
        return;
    }
    const ListBackups::Backup backup = m_backups.at(chosen);
    const std::optional<QList<Listing>> listings = readChosen(backup);
    if (!listings)
        return;
    // The earlier format cannot prove a password: a near miss reads as
    // other characters. The first site lets the user see which it is.
    const QString first =
        listings->isEmpty() ? QString() : QStringLiteral(" The first is \"%1\".").arg(listings->first().site.trimmed());
    // For example, 1 gives "1 listing" and 3 gives "3 listings".
    const QString count =
        listings->size() == 1 ? QStringLiteral("1 listing") : QStringLiteral("%1 listings").arg(listings->size());
    if (!MsgBox::ask(QStringLiteral("The backup \"%1\" of %2 holds %3.%4\r\r"
                                    "Make it your list? Your list as it is now is kept as a backup first.")
                         .arg(nameOf(backup), momentOf(backup), count, first),
                     kRestoreCaption))
        return;
    restore(backup, *listings);
}

std::optional<QList<Listing>> frm_restore::readChosen(const ListBackups::Backup& backup)
{
    // The password file of the same moment needs no question.
    ListBackups::Contents contents = m_session.readBackup(backup);
    // Any status but Opened on the passwordless read asks for the typed password and reads again;
    // the second status replaces the first.
    if (contents.status != ListBackups::Status::Opened) {
        const QString entry = txt_password->text();
        // An empty entry stops before the second read, so the user is asked to type a password
        // rather than told a wrong one.
        if (entry.isEmpty()) {
            MsgBox::show(QStringLiteral("Type the password of the backup \"%1\".").arg(nameOf(backup)),
                         kRestoreCaption);
            txt_password->setFocus();
            return std::nullopt;
        }
        contents = m_session.readBackup(backup, entry);
    }
    switch (contents.status) {
    case ListBackups::Status::Opened:
        // The entry is cleared on success and on a wrong password, but kept when the backup is
        // damaged or unreadable.
        txt_password->clear();
        return contents.listings;
    case ListBackups::Status::WrongPassword:
        MsgBox::show(QStringLiteral("The password does not open the backup \"%1\".").arg(nameOf(backup)),
                     kRestoreCaption);
        txt_password->clear();
        txt_password->setFocus();
        return std::nullopt;
    case ListBackups::Status::Damaged:
    case ListBackups::Status::Unreadable:
        break;
    }
    MsgBox::show(QStringLiteral("The backup \"%1\" cannot be read: %2.").arg(nameOf(backup), contents.reason),
                 kRestoreCaption);
    return std::nullopt;
}

void frm_restore::restore(const ListBackups::Backup& backup, const QList<Listing>& listings)
{
    const QList<Listing> current = m_session.listings();
    QString keptName;
    // When the current list is stored alike with the backup's listings, no copy of it is made and
    // the final message names no kept file.
    if (!ListSession::storedAlike(current, listings)) {
        const ListBackups::Kept kept = m_session.keepAsBackup(current, QDateTime::currentDateTime());
        // A failed keep stops before the document is touched.
        if (!kept.result) {
            MsgBox::show(QStringLiteral("Nothing was changed: your list could not be kept as a backup first.\r%1")
                             .arg(kept.result.error),
                         kRestoreCaption);
            return;
        }
        keptName = QFileInfo(kept.path).fileName();
    }
    // All or nothing: a save that writes nothing puts the list back.
    const StorageResult saved =
        m_session.changeAndSave([&] { m_session.document().restore(listings, QDateTime::currentMSecsSinceEpoch()); },
                                [&] { return SaveList(m_session, *m_grid); });
    // The grid is reset on both outcomes, since the document may have been changed and put back.
    showFirstRow(*m_grid);
    if (!saved) {
        MsgBox::show(QStringLiteral("Your list stays as it was: the backup could not be saved as your list.\r%1")
                         .arg(saved.error),
                     kRestoreCaption);
        return;
    }
    QString text =
        QStringLiteral("Your list is now the backup of %1: %2 listings.").arg(momentOf(backup)).arg(listings.size());
    if (!keptName.isEmpty())
        text += QStringLiteral("\rThe list it replaced was kept as \"%1\".").arg(keptName);
    // On success the window closes before the report shows; on failure it stays open so another
    // backup can be chosen.
    close();
    MsgBox::show(text, kRestoreCaption);
}

void frm_restore::Command2_Click()
{
    // While the session is working, Cancel does nothing and the window stays open.
    if (!m_session.working())
        close();
}

void frm_restore::closeEvent(QCloseEvent* event)
{
    // Not while a key is being derived.
    if (m_session.working()) {
        event->ignore();
        return;
    }
    // Every accepted close clears the typed password, whichever way the window is closed.
    txt_password->clear();
    QWidget::closeEvent(event);
}
