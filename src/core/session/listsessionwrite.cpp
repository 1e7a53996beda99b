#include "core/session/listsession.h"

#include "core/session/liststore.h"
#include "core/session/versionmerge.h"

#include <new>
#include <utility>

bool ListSession::saveInBackground(std::function<void()> done)
{
    settleWrite();
    m_finished.reset();
    if (!hasKey() || m_versions->pairMustBeRewritten())
        return false;
    if (holdsAnyText())
        stampListings();
    // The writing reads the key, the folder and what the merge knows of
    // the disk, none of which changes until it is taken in: every call that
    // would change them settles it first. The listings are its own copies.
    m_write =
        std::async(std::launch::async, [this, listings = listings(), removals = removals(), done = std::move(done)] {
            WriteOutcome outcome;
            try {
                // Another version is merged in here, by save(): nothing is
                // written over it.
                if (!m_versions->diskHoldsSeenVersion())
                    outcome.finished.otherVersion = true;
                else
                    outcome.finished.result = m_store->write(listings, removals, &outcome.written);
            } catch (const std::bad_alloc&) {
                outcome.finished.result =
                    StorageResult::failure(QStringLiteral("The list could not be saved (not enough memory)."));
            }
            done();
            return outcome;
        });
    return true;
}

void ListSession::settleWrite()
{
    if (!m_write.valid())
        return;
    WriteOutcome outcome = m_write.get();
    m_lastMerge = {};
    // Set once the file holds what was written, also when a later step
    // (the folder's sync) failed.
    if (outcome.written.known) {
        m_versions->noteSeen(outcome.written);
        m_lastMerge.addNote(m_versions->keepMovedPairAside());
    }
    m_finished = std::move(outcome.finished);
}

std::optional<ListSession::Finished> ListSession::finishSave()
{
    settleWrite();
    return std::exchange(m_finished, std::nullopt);
}
