#include "core/session/listsession.h"

// ListFile::load( in a comment is no call.
void restore(ListSession& session, WeakBackups::Backups& backups, const QList<Listing>& listings)
{
    WeakBackups::take(&backups, WeakBackups::Verdict::Unreadable);
    ListFile::save(session.folder(), listings, key);
}
