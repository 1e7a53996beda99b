// The list session's unlock: which of the files in the folder the master
// password opens, and what is kept aside.
#include "core/session/listsession.h"

#include "core/formats/datafiles.h"

ListSession::Unlock ListSession::unlock(const QString& entry)
{
    settleWrite();
    Unlock unlocked;
    unlocked.vault = Startup::inspectVault(m_folder);
    const Startup::VaultState state = unlocked.vault.state;
    if (state == Startup::VaultState::Sealed) {
        const StrongProtection::Unlocked vault = unlockVault(entry);
        if (unlocked.fault = vault.result; !unlocked.fault)
            return unlocked;
        if (vault.opened) {
            // A pair beside it that the same entry opens is another version
            // of the list (one machine on each format): merged in at the
            // load, then kept as a backup like any pair beside a vault.
            const bool pairOpens = Startup::hasPair(m_folder) && DataFiles::storedPasswordIs(m_folder, entry);
            const StrongProtection::KeptAside kept = StrongProtection::keepPairAside(m_env, m_folder);
            if (pairOpens && !kept.listMovedTo.isEmpty())
                mergeAtNextLoad(kept.listMovedTo, entry);
            for (const QString& note : {vault.note, kept.note}) {
                if (!note.isEmpty())
                    unlocked.notes.append(note);
            }
            unlocked.weakCopiesKept = kept.weakCopiesKept;
            unlocked.outcome = Unlock::Outcome::Opened;
            return unlocked;
        }
    }
    const auto copyOrElse = [&](Unlock::Outcome otherwise) {
        // A vault of a newer release, or one that cannot be read, is never
        // moved aside.
        if (state != Startup::VaultState::Unreadable)
            unlocked.copy = ownCopyOpenedBy(entry);
        unlocked.outcome = unlocked.copy ? Unlock::Outcome::CopyOpens : otherwise;
        return unlocked;
    };
    // Beside a vault, half a pair opens nothing.
    if (state != Startup::VaultState::Absent && !Startup::hasPair(m_folder))
        return copyOrElse(state == Startup::VaultState::Sealed ? Unlock::Outcome::Wrong
                                                               : Unlock::Outcome::NoListToOpen);
    // An empty stored password never unlocks.
    const PairUnlocked pair = unlockPair(entry);
    if (unlocked.fault = pair.result; !unlocked.fault)
        return unlocked;
    if (!pair.opened)
        return copyOrElse(Unlock::Outcome::Wrong);
    if (state != Startup::VaultState::Absent)
        unlocked.notes.append(StrongProtection::keepVaultAside(m_env, m_folder, unlocked.vault));
    unlocked.outcome = Unlock::Outcome::Opened;
    return unlocked;
}
