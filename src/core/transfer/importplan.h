#pragma once

#include "core/listings/listing.h"
#include "core/listings/listingrules.h"
#include "core/transfer/csvreader.h"
#include "core/transfer/importformats.h"

#include <QList>
#include <QString>

// What importing a read CSV text would do to the list, decided before
// anything changes: a pure function of the text, the mapping of its
// columns, the list's listings and the format the list is kept in. A row
// costs memory only when it is to be added (where it begins, and a hash),
// never an object for a field: the listings are made once the user agrees.
namespace ImportPlan {

// The characters of a refused row's site that the plan keeps: more than
// any summary shows.
inline constexpr qsizetype kRefusedSiteKept = 256;

// A row the list's format cannot hold.
struct Refused {
    int line = 0; // the file's line the row begins on
    QString site; // its first kRefusedSiteKept characters
    QString reason; // which field, and why
};

// A column the list has no place for, and how many rows held a value in it.
struct NotTaken {
    QString column;
    int rows = 0;
};

// The refused rows the plan names; the others it counts.
inline constexpr int kRefusedKept = 20;

struct Plan {
    ImportFormats::Mapping mapping; // the columns the rows are taken from
    // Where each row to add begins in the text, in the file's order.
    QList<qsizetype> rowsToAdd;
    int alreadyInList = 0; // equal in all three fields to a listing of the list
    int repeatedInFile = 0; // equal to a row earlier in the file
    int notLogins = 0; // rows whose type is not "login"
    int empty = 0; // rows with site, user name and password all empty
    QList<Refused> refused; // the first kRefusedKept
    int refusedRows = 0; // all of them
    QList<NotTaken> notTaken;
    // A row whose title was left out because its web address became the
    // site, counted under the title's column.
    int titlesLeftOut = 0;
};

// text: checked, the header row first. The site is the web address when
// there is one (the first of several where the mapping says so), else the
// title.
Plan make(const CsvReader::Text& text, const ImportFormats::Mapping& mapping, const QList<Listing>& current,
          ListingRules::Format format);

// The listings of the plan's rows, made from the same text: trimmed, without
// stamps.
QList<Listing> listingsToAdd(const CsvReader::Text& text, const Plan& plan);

} // namespace ImportPlan
