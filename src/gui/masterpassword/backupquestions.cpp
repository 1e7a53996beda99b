/*
 * Handles the copies kept under the old master password once it has changed. The session surveys
 * them, and the code splits them by verdict and asks at most two questions. Readable copies are
 * asked about together, with Yes the default. On Yes, those holding listings missing from the list
 * are put under the new password, and all readable copies are settled in one session call. Copies
 * that could not be read get a question of their own. The optional intro leads whichever message
 * comes first, or is shown alone when no question is asked.
 */
#include "gui/masterpassword/backupquestions.h"

#include "core/session/listsession.h"
#include "gui/ui/msgbox.h"

#include <utility>

namespace BackupQuestions {
namespace {

using WeakBackups::Verdict;

const QString kCannotWipe = QStringLiteral("Removing them cannot wipe what the disk may still hold of them.");

QString lines(const WeakBackups::Backups& backups)
{
    // Messages here break lines with '\r', so each backup name gets its own line.
    return WeakBackups::names(backups).join(QLatin1Char('\r'));
}

// Each section appears only when its group is non-empty. How kept copies are stored depends on
// strong: a sealed .vault file, or a copied .ene file.
QString checkedQuestion(const WeakBackups::Backups& covered, const WeakBackups::Backups& kept, bool strong)
{
    QString text = QStringLiteral("Vellamar kept these copies of earlier files under your old master password. "
                                  "Anyone who reads those files can recover the old password and the list as it "
                                  "was.\r");
    if (!covered.empty())
        text += QStringLiteral("\rEvery listing they hold is in your list:\r%1\r").arg(lines(covered));
    if (!kept.empty()) {
        text += (strong ? QStringLiteral("\rThese hold listings your list does not: each is first sealed under your "
                                         "new password as \"kxplst-backup-<date>-<time>.vault\":\r%1\r")
                        : QStringLiteral("\rThese hold listings your list does not: each is first copied under your "
                                         "new password as a new \"kxplst-backup-<date>-<time>.ene\":\r%1\r"))
                    .arg(lines(kept));
    }
    return text + QStringLiteral("\rRemove them now? ") + kCannotWipe;
}

void report(const WeakBackups::Settled& settled, const QString& caption)
{
    // Nothing is shown when every copy was settled.
    if (!settled.failures.isEmpty())
        MsgBox::show(
            QStringLiteral("Some copies could not be removed.\r%1").arg(settled.failures.join(QLatin1Char('\r'))),
            caption);
}

} // namespace

void settle(ListSession& session, const Change& change, const QString& caption)
{
    WeakBackups::Backups checked;
    // Slow (sealed copies take a derivation each salt): the session runs it
    // on copies of what it reads.
    checked = session.surveyWeakBackups(change.oldPassword, change.sealedCopies);
    // The unreadable copies are split off here and asked about separately at the end.
    WeakBackups::Backups unreadable = WeakBackups::take(&checked, Verdict::Unreadable);
    // The intro leads the first message, whichever that is.
    QString lead = change.intro.isEmpty() ? QString() : change.intro + QStringLiteral("\r\r");
    if (!checked.empty()) {
        // The copies holding listings not in the list are split off, so checked now names only the
        // copies whose listings are all in the list.
        WeakBackups::Backups kept = WeakBackups::take(&checked, Verdict::NotInList);
        // std::exchange gives the intro to this message and empties lead, so later code knows the
        // intro was already shown.
        if (MsgBox::ask(std::exchange(lead, QString()) + checkedQuestion(checked, kept, change.strong), caption,
                        MsgBox::Default::Yes)) {
            WeakBackups::Reseal reseal;
            std::optional<Vault::Session> key;
            // A key is needed only when the list is sealed and there is something to reseal.
            const bool sealsCopies = change.strong && !kept.empty();
            if (sealsCopies) {
                // One key, with a salt of its own, for every copy sealed now.
                key = session.newVaultKey(change.newPassword);
                reseal.session = key ? &*key : nullptr;
            }
            reseal.password = change.newPassword;
            // The kept copies go back into one list, so a single settle call handles both groups,
            // with reseal saying how the kept ones are rewritten.
            for (WeakBackups::Backup& backup : kept)
                checked.push_back(std::move(backup));
            // When no key could be made, nothing at all is settled, not even the copies whose
            // listings are all in the list.
            if (sealsCopies && !key)
                MsgBox::show(QStringLiteral("No copy was removed: no key could be made from the new password (not "
                                            "enough memory?)."),
                             caption);
            else
                report(session.settleWeakBackups(checked, reseal), caption);
        }
    }
    if (unreadable.empty()) {
        // lead still holds the intro only if no question carried it.
        if (!change.intro.isEmpty() && !lead.isEmpty())
            MsgBox::show(change.intro, caption);
        return;
    }
    // lead is empty here if the first question was asked.
    if (MsgBox::ask(lead
                        + QStringLiteral("These copies of earlier files could not be checked against your list:\r%1\r\r"
                                         "Anyone who reads them may recover an earlier master password and listings. "
                                         "Remove them anyway? ")
                              .arg(lines(unreadable))
                        + kCannotWipe,
                    caption))
        report(session.settleWeakBackups(unreadable, {}), caption);
}

} // namespace BackupQuestions
