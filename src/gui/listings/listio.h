#pragma once

#include "core/session/listsession.h"
#include "core/filesystem/storageresult.h"

class PasswordGrid;

// Moves the list between its file and the listing window's grid, under the
// session's key.

// Reads the list into the session and shows its listings as the grid's
// rows, in place of the placeholder row 1. Reads only, unless the file is
// damaged (report says so).
StorageResult LoadList(ListSession& session, PasswordGrid& grid, ListSession::LoadReport* report = nullptr);

// Writes the grid's rows (the session's listings) as the list; the current
// row is left on the last listing. A version another machine wrote is
// merged in first: the grid shows the merge, and the user is told (asked
// first for the password of a version that was saved under another one);
// with nobody there, the note goes to standard error.
StorageResult SaveList(ListSession& session, PasswordGrid& grid,
                       ListSession::Attendance attendance = ListSession::Attendance::Attended);

// What the last save noted of another machine's version, merged in (or
// kept aside) before the write: in a box, or with nobody there on standard
// error.
void TellLastMerge(const ListSession& session, ListSession::Attendance attendance);

// Writes the list after a change, as SaveList does, the current row left
// where it is.
StorageResult SaveChange(ListSession& session);
