/*
 * Ties ListSession's load and save to the grid. A load points the grid at the session's document.
 * A save reports the session's merge note and then places the grid's current row.
 */
#include "gui/listings/listio.h"

#include "core/session/listsession.h"
#include "gui/listings/passwordgrid.h"
#include "gui/ui/msgbox.h"

#include <cstdio>

StorageResult LoadList(ListSession& session, PasswordGrid& grid, ListSession::LoadReport* report)
{
    // If loading fails, the grid keeps the document it already showed.
    if (auto loaded = session.load(report); !loaded)
        return loaded;
    grid.viewDocument(&session.document());
    grid.setListingFormat(
        [&session] { return session.holdsAnyText() ? ListingRules::Format::Sealed : ListingRules::Format::ListFile; });
    grid.setRow(grid.Rows() - 1);
    return StorageResult::success();
}

void TellLastMerge(const ListSession& session, ListSession::Attendance attendance)
{
    if (const QString note = session.lastMerge().note; !note.isEmpty()) {
        if (attendance == ListSession::Attendance::Attended)
            MsgBox::show(note, QStringLiteral("List Merged"));
        else
            std::fprintf(stderr, "vellamar: %s\n", qPrintable(note));
    }
}

namespace {
StorageResult saveTelling(ListSession& session, ListSession::Attendance attendance)
{
    const StorageResult result = session.save(attendance);
    TellLastMerge(session, attendance);
    return result;
}
} // namespace

StorageResult SaveList(ListSession& session, PasswordGrid& grid, ListSession::Attendance attendance)
{
    const StorageResult result = saveTelling(session, attendance);
    // Only when there is a listing: with the header row alone, Rows() - 1 would be row 0.
    if (grid.Rows() > 1)
        grid.setRow(grid.Rows() - 1);
    return result;
}

StorageResult SaveChange(ListSession& session)
{
    return saveTelling(session, ListSession::Attendance::Attended);
}
