#include "gui/listings/listwatch.h"

#include "core/session/listsession.h"
#include "core/filesystem/storageresult.h"
#include "gui/ui/msgbox.h"

#include <cstdio>

ListWatch::ListWatch(ListSession& session, std::function<bool()> mayMerge, std::function<void()> merged,
                     QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_mayMerge(std::move(mayMerge))
    , m_merged(std::move(merged))
{
    m_quiet.setSingleShot(true);
    // The session waits as long for the pair to be quiet.
    m_quiet.setInterval(session.env().quietInterval());
    connect(&m_quiet, &QTimer::timeout, this, &ListWatch::check);
    // A data file linked into a synced folder changes there; so does a
    // password file set elsewhere.
    QStringList folders = session.folder().listFolders();
    if (const QString passwordFolder = session.folder().password.folder(); !folders.contains(passwordFolder))
        folders.append(passwordFolder);
    m_watcher.addPaths(folders);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ListWatch::settleThenCheck);
}

void ListWatch::settleThenCheck()
{
    m_quiet.start();
}

void ListWatch::check()
{
    // A save under way writes the folder anew: looked at once it is done.
    if (!m_session.hasKey() || m_session.working() || m_session.writing() || !m_session.listChangedOnDisk())
        return;
    // A dialog may hold a listing's number or a half-typed change: the
    // merge waits until it has closed.
    if (!m_mayMerge()) {
        if (!m_toldPutOff)
            std::fprintf(stderr, "vellamar: another version of the list waits until the open dialog closes\n");
        m_toldPutOff = true;
        m_quiet.start();
        return;
    }
    m_toldPutOff = false;
    // Saved under a password set elsewhere: with that password the two are
    // merged; without it, the other version is kept aside.
    const ListSession::Merged merged = m_session.takeInOtherVersion();
    if (merged.counts.any())
        m_merged();
    if (!merged.note.isEmpty())
        MsgBox::show(merged.note, QStringLiteral("List Merged"));
    // The other version went aside: the list and its password file are
    // written again at once, so that no moment is left with a list beside
    // a password file that does not open it.
    if (!merged.keptAs.isEmpty() && m_session.hasKey()) {
        if (const StorageResult saved = m_session.save(); !saved)
            MsgBox::show(saved.error, QStringLiteral("List Merged"));
        else if (const QString note = m_session.lastMerge().note; !note.isEmpty())
            MsgBox::show(note, QStringLiteral("List Merged"));
    }
}
