/*
 * Runs the export command in order: it checks the master password, warns that the file will be
 * clear text, asks for a path outside the program's own folders, then writes every listing as CSV.
 * Declining or failing at any step returns false. Success returns true even when only the folder
 * sync failed, since the file exists and must still be deleted. When set through
 * setPathAnswerForTesting, testAnswer replaces the file dialog.
 */
#include "gui/transfer/exportcommand.h"

#include "core/session/listsession.h"
#include "core/crypto/secrettext.h"
#include "core/transfer/csvexport.h"
#include "gui/ui/modalloop.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/passwordprompt.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace ExportCommand {
namespace {

// When set, choosePath returns this callback's answer for the start path instead of opening a
// dialog; an empty answer counts as cancelling.
PathAnswer testAnswer;

const QString kCaption = QStringLiteral("Export");

// Whether typed is the master password in force; says why not.
bool passwordIsRight(ListSession& session)
{
    std::optional<QString> typed =
        PasswordPrompt::ask(QStringLiteral("Type your master password to export the list."), kCaption);
    // Cancelling the prompt returns false with no message. The typed text is wiped right after the
    // comparison.
    if (!typed)
        return false;
    const bool right = session.isEntry(*typed);
    wipeText(*typed);
    if (!right)
        MsgBox::show(QStringLiteral("Sorry password entered is in-correct"), QStringLiteral("Sorry"));
    return right;
}

bool userAcceptsClearText()
{
    return MsgBox::ask(QStringLiteral("The exported file will hold every password of your list in clear: anyone "
                                      "who can read the file can read them all.\r"
                                      "Delete it as soon as you are done with it.\r\r"
                                      "Export the list?"),
                       kCaption, MsgBox::Default::No);
}

QString choosePath(QWidget* parent, const QString& start)
{
    if (testAnswer)
        return testAnswer(start);
    // The save dialog has a default suffix, so a name typed without one gets ".csv".
    QFileDialog dialog(parent, kCaption, start, QStringLiteral("CSV files (*.csv)"));
    dialog.setObjectName(QStringLiteral("dlg_export"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(start);
    // A rejected dialog or an empty selection gives an empty string, which callers take as
    // cancelling.
    if (ModalLoop::exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// A path outside the program's own folders, or nothing when the user cancels.
QString chooseOutsideOwnFolders(QWidget* parent, const ListSession& session)
{
    QString start = suggestedPath();
    for (;;) {
        const QString path = choosePath(parent, start);
        if (path.isEmpty())
            return {};
        // ownFolderHolding gives an empty string when path lies outside the program's folders;
        // otherwise it gives the folder quoted in the message.
        const QString own = CsvExport::ownFolderHolding(session.folder(), path);
        if (own.isEmpty())
            return path;
        MsgBox::show(QStringLiteral("\"%1\" is a folder of the program's own, which keeps the list; the export is "
                                    "not written there.\rPlease choose another folder.")
                         .arg(own),
                     kCaption);
        // The dialog reopens in the home folder with the chosen file name kept. The loop only ends
        // when the user cancels or picks an outside path.
        start = QDir::home().filePath(QFileInfo(path).fileName());
    }
}

} // namespace

QString suggestedPath()
{
    return QDir::home().filePath(QStringLiteral("vellamar-export.csv"));
}

bool run(QWidget* parent, ListSession& session)
{
    // The password is checked before the warning, so a wrong password never reaches the clear-text
    // question.
    if (!passwordIsRight(session) || !userAcceptsClearText())
        return false;
    const QString path = chooseOutsideOwnFolders(parent, session);
    if (path.isEmpty())
        return false;
    const QString shown = QDir::toNativeSeparators(path);
    const StorageResult written = CsvExport::write(session.env(), path, session.listings());
    // When inPlace is false nothing was written and the export failed. When inPlace is true but
    // the result is false, the file exists and only the sync note is added.
    if (!written.inPlace) {
        MsgBox::show(QStringLiteral("The list was not exported to \"%1\".\r%2").arg(shown, written.error), kCaption);
        return false;
    }
    const qsizetype count = session.listings().size();
    // "1 listing" for exactly one; any other count, including 0, is plural.
    const QString listings = count == 1 ? QStringLiteral("1 listing") : QStringLiteral("%1 listings").arg(count);
    QString done = QStringLiteral("The list (%1) was exported to \"%2\".\r"
                                  "The file holds every password in clear: delete it as soon as you are done with it.")
                       .arg(listings, shown);
    // The file is there, only its folder's sync failed: it must still be
    // deleted, so this is no failure to the user.
    if (!written)
        done += QStringLiteral("\r%1").arg(written.error);
    MsgBox::show(done, kCaption);
    return true;
}

void setPathAnswerForTesting(PathAnswer answer)
{
    testAnswer = std::move(answer);
}

} // namespace ExportCommand
