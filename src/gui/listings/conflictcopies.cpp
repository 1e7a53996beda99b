#include "gui/listings/conflictcopies.h"

#include "core/session/listsession.h"
#include "gui/listings/listio.h"
#include "gui/listings/passwordgrid.h"
#include "gui/ui/msgbox.h"
#include "gui/ui/passwordprompt.h"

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
void keepDamagedAside(const ListSession& session, const QString& path, const QString& why)
{
    QString aside;
    if (const StorageResult moved = session.keepDamagedCopyAside(path, &aside); !moved.inPlace) {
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
    ListSession::Merged merged = session.mergeCopy(path, &opened);
    if (!merged.read) {
        MsgBox::show(QStringLiteral("%1\rIt was not merged, and stays as it is.").arg(merged.read.error), caption);
        return std::nullopt;
    }
    if (!merged.damage.isEmpty()) {
        keepDamagedAside(session, path, merged.damage);
        return std::nullopt;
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
    QString said = merged->note;
    const int stayRemoved = merged->counts.stayRemoved;
    if (said.isEmpty() && stayRemoved == 0)
        said = QStringLiteral("Every listing of \"%1\" was already in your list.").arg(shown(path));
    else if (said.isEmpty())
        said = QStringLiteral("Every listing of \"%1\" was already in your list, or was deleted here since.")
                   .arg(shown(path));
    // An older copy holds listings deleted since: the merge keeps them
    // deleted, and says where they can be had back.
    if (stayRemoved > 0)
        said += QStringLiteral("\r\r%1 of its listings were deleted here since, and stay deleted. To bring one back, "
                               "use Tools \u2192 Restore From Backup...")
                    .arg(stayRemoved);
    MsgBox::show(said, kCaption);
    return true;
}

} // namespace

void offer(ListSession& session, PasswordGrid& grid)
{
    for (const QString& path : session.conflictCopies()) {
        const CopyInspection::Found found = ListSession::inspectCopy(path);
        // Left for the newer release that saved it.
        if (found.state == CopyInspection::State::Newer)
            continue;
        if (found.state == CopyInspection::State::Damaged) {
            keepDamagedAside(session, path, found.why);
            continue;
        }
        if (!MsgBox::ask(QStringLiteral("\"%1\" is another version of your list, left when two computers changed it "
                                        "at once.\r\rMerge it into your list? It is kept as a backup afterwards.")
                             .arg(shown(path)),
                         QStringLiteral("Conflict Copy Found"), MsgBox::Default::Yes))
            continue;
        if (!mergeAndSave(session, grid, path, QStringLiteral("Conflict Copy Found")))
            continue;
        if (auto moved = session.keepMergedCopyAside(path); !moved.inPlace)
            MsgBox::show(QStringLiteral("\"%1\" was merged but stays where it is (%2): it will be offered again.")
                             .arg(shown(path), moved.error),
                         kCaption);
    }
}

bool mergeFrom(ListSession& session, PasswordGrid& grid, const QString& path)
{
    return mergeAndSave(session, grid, path, QStringLiteral("Merge From"));
}

} // namespace ConflictCopies
