/*
 * Turns each kind of other-version finding into a message that names the affected file in native
 * form, then hands that message and the session's tryPassword callback to
 * PasswordPrompt::askUntilTaken. prompt wraps ask in a lambda that holds the session only by
 * reference, so the session must outlive the prompt it returns. Kind::None opens no dialog and
 * yields false.
 */
#include "gui/masterpassword/otherpassword.h"

#include "gui/ui/passwordprompt.h"

#include <QDir>

namespace OtherPassword {

namespace {

// Returns whatever askUntilTaken returns. The caption is the same for every kind; only the text
// and the named file differ.
bool ask(const ListSession& session, ListSession::OtherVersionKind kind,
         const std::function<bool(const QString&)>& tryPassword)
{
    using Kind = ListSession::OtherVersionKind;
    const QString caption = QStringLiteral("Another Version of Your List");
    const DataFolder& folder = session.folder();
    QString name;
    QString text;
    switch (kind) {
    case Kind::None:
        return false;
    case Kind::List:
        // For a list under strong protection, the vault's shown path is named rather than the list
        // file's.
        name = QDir::toNativeSeparators(session.isStrong() ? folder.vaultShownPath() : folder.list.shownPath);
        text = QStringLiteral("\"%1\" was replaced by a version saved under another master password, "
                              "perhaps changed on another computer. Enter that password to merge the two "
                              "lists; from then on it is the master password here too.\n\n"
                              "Cancel keeps that version aside as a conflict copy.")
                   .arg(name);
        break;
    case Kind::PasswordFile:
        name = QDir::toNativeSeparators(folder.password.shownPath);
        text = QStringLiteral("\"%1\" now holds another master password, perhaps changed on another computer. "
                              "Enter that password to go on under it; from then on it is the master password here "
                              "too.\n\nCancel keeps that password file aside as a conflict copy, and your list stays "
                              "under your master password.")
                   .arg(name);
        break;
    case Kind::Vault:
        name = QDir::toNativeSeparators(folder.vaultShownPath());
        text = QStringLiteral("\"%1\" appeared: strong protection was turned on on another computer, under another "
                              "master password. Enter that password to merge your list into it; from then on it is "
                              "the master password here too.\n\nCancel keeps your list as it is, beside it.")
                   .arg(name);
        break;
    }
    // The file's native path goes into the text and is also passed as an argument of its own.
    return PasswordPrompt::askUntilTaken(text, caption, name, tryPassword);
}

} // namespace

ListSession::OtherPasswordPrompt prompt(const ListSession& session)
{
    // Only a reference to session is captured: calling the prompt after that session is destroyed
    // is undefined.
    return [&session](ListSession::OtherVersionKind kind, const std::function<bool(const QString&)>& tryPassword) {
        return ask(session, kind, tryPassword);
    };
}

} // namespace OtherPassword
