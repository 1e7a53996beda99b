#include "gui/listings/conflictcopies.h"

#include "core/session/copyinspection.h"
#include "core/session/listsession.h"
#include "core/session/syncconflicts.h"
#include "core/filesystem/safewrite.h"
#include "core/crypto/secrettext.h"
#include "gui/listings/listio.h"
#include "gui/listings/passwordgrid.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/passwordprompt.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace ConflictCopies {
namespace {

const QString kCaption = QStringLiteral("List Merged");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A copy no password opens is kept aside under a name never offered again.
void keepDamagedAside(const Env& env, const QString& path, const QString& why)
{
    const QString aside = SyncConflicts::damagedPath(path, env.now());
    if (const StorageResult moved = SafeWrite::renameNoOverwrite(env, path, aside); !moved.inPlace) {
        MsgBox::show(QStringLiteral("\"%1\" is a damaged copy of your list (%2), so it cannot be merged. It stays "
                                    "where it is (%3).")
                         .arg(shown(path), why, moved.error),
                     QStringLiteral("Conflict Copy Found"));
        return;
    }
    MsgBox::show(QStringLiteral("\"%1\" is a damaged copy of your list (%2), so it cannot be merged. It was kept as "
                                "\"%3\" and is not offered again.")
                     .arg(shown(path), why, QFileInfo(aside).fileName()),
                 QStringLiteral("Conflict Copy Found"));
}

// Opens path with the key in memory, a password file beside it, or a
// password the user gives, and merges it in; nothing when the user gave up.
std::optional<ListSession::Merged> openAndMerge(ListSession& session, const QString& path, const QString& caption)
{
    bool opened = false;
    ListSession::Merged merged = session.mergeFile(path, std::nullopt, &opened);
    if (!merged.read) {
        MsgBox::show(QStringLiteral("%1\rIt was not merged, and stays as it is.").arg(merged.read.error), caption);
        return std::nullopt;
    }
    if (!merged.damage.isEmpty()) {
        keepDamagedAside(session.env(), path, merged.damage);
        return std::nullopt;
    }
    if (!opened) {
        if (std::optional<QString> beside = SyncConflicts::companionPassword(session.folder(), path)) {
            merged = session.mergeFile(path, beside, &opened);
            wipeText(*beside);
        }
    }
    if (!opened
        && !PasswordPrompt::askUntilTaken(
            QStringLiteral("\"%1\" does not open with your master password. Enter the password it was saved "
                           "under to merge it into your list.")
                .arg(shown(path)),
            caption, shown(path), [&](const QString& typed) {
                merged = session.mergeFile(path, typed, &opened);
                return opened;
            }))
        return std::nullopt;
    return merged;
}

// Opens path, merges it in and saves the list as one change: a save that
// writes nothing takes the whole merge back out. Whether it was saved.
bool mergeAndSave(ListSession& session, PasswordGrid& grid, const QString& path, const QString& caption)
{
    std::optional<ListSession::Merged> merged;
    const StorageResult saved =
        session.changeAndSave([&] { merged = openAndMerge(session, path, caption); },
                              [&] { return merged ? SaveList(session, grid) : StorageResult::success(); });
    if (!merged)
        return false;
    if (!saved) {
        MsgBox::show(QStringLiteral("The merge of \"%1\" could not be saved, so your list stays as it was.\r%2")
                         .arg(shown(path), saved.error),
                     kCaption);
        return false;
    }
    MsgBox::show(merged->note.isEmpty()
                     ? QStringLiteral("Every listing of \"%1\" was already in your list.").arg(shown(path))
                     : merged->note,
                 kCaption);
    return true;
}

} // namespace

void offer(ListSession& session, PasswordGrid& grid)
{
    for (const QString& path : SyncConflicts::find(session.folder())) {
        const CopyInspection::Found found = CopyInspection::inspect(path);
        // Left for the newer release that saved it.
        if (found.state == CopyInspection::State::Newer)
            continue;
        if (found.state == CopyInspection::State::Damaged) {
            keepDamagedAside(session.env(), path, found.why);
            continue;
        }
        if (!MsgBox::ask(QStringLiteral("\"%1\" is another version of your list, left when two computers changed it "
                                        "at once.\r\rMerge it into your list? It is kept as a backup afterwards.")
                             .arg(shown(path)),
                         QStringLiteral("Conflict Copy Found"), MsgBox::Default::Yes))
            continue;
        if (!mergeAndSave(session, grid, path, QStringLiteral("Conflict Copy Found")))
            continue;
        // Kept under a backup name, never deleted; a password file that
        // came with it goes with it, under the same stamp.
        const QString suffix = QStringLiteral(".") + QFileInfo(path).suffix().toLower();
        const QString companion = suffix == QLatin1String(".ene") ? SyncConflicts::companionOf(path) : QString();
        const QStringList backup =
            backupPaths({QFileInfo(path).dir().filePath(QStringLiteral("kxplst-backup-")), suffix,
                         QFileInfo(path).dir().filePath(QStringLiteral("kxpwfl-backup-")), QStringLiteral(".ene")},
                        QDateTime::currentDateTime());
        if (auto moved = SafeWrite::renameNoOverwrite(session.env(), path, backup.value(0)); !moved.inPlace)
            MsgBox::show(QStringLiteral("\"%1\" was merged but stays where it is (%2): it will be offered again.")
                             .arg(shown(path), moved.error),
                         kCaption);
        else if (!companion.isEmpty())
            SafeWrite::renameNoOverwrite(session.env(), companion, backup.value(1));
    }
}

bool mergeFrom(ListSession& session, PasswordGrid& grid, const QString& path)
{
    return mergeAndSave(session, grid, path, QStringLiteral("Merge From"));
}

} // namespace ConflictCopies
