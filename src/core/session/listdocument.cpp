/*
 * Holds the open list's listings and removals and makes every change to them, emitting a
 * before-signal and an after-signal around each one so a model can follow. A value that is
 * replaced, or a listing that is removed, is wiped with wipeText or wipeListing as it goes. The
 * destructor and wipe() overwrite what remains through overwriteCharacters. A removed listing that
 * has an id leaves an entry in m_removals stamped with the time the caller passes.
 */
#include "core/session/listdocument.h"

#include "core/crypto/secrettext.h"

#include <QSet>

namespace {

// The id's raw bytes as a QByteArray, so that ids can be kept in a QSet.
QByteArray keyOf(const ListingStamp::Id& id)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), qsizetype(id.size()));
}

// A reference into the listing, so the caller changes the field in place; Password breaks out of
// the switch and takes the final return.
QString& valueOf(Listing& listing, ListDocument::Field field)
{
    switch (field) {
    case ListDocument::Field::Site:
        return listing.site;
    case ListDocument::Field::User:
        return listing.user;
    case ListDocument::Field::Password:
        break;
    }
    return listing.password;
}

// Every copy of their values, wherever held: for the list's end. Read, not
// written: the list is shared with the version last seen, and writing to it
// would copy all of it first.
void overwriteAll(const QList<Listing>& listings)
{
    for (const Listing& listing : listings) {
        overwriteCharacters(listing.site);
        overwriteCharacters(listing.user);
        overwriteCharacters(listing.password);
    }
}

} // namespace

ListDocument::ListDocument(QObject* parent)
    : QObject(parent)
{
}

ListDocument::~ListDocument()
{
    overwriteAll(m_listings);
}

void ListDocument::append(const QList<Listing>& listings)
{
    if (listings.isEmpty())
        return;
    const qsizetype first = m_listings.size();
    // last is inclusive: appending 3 listings to 5 announces rows 5 to 7. The empty check above
    // keeps last from falling below first.
    emit aboutToInsert(first, first + listings.size() - 1);
    m_listings.append(listings);
    emit inserted();
}

void ListDocument::setField(qsizetype row, Field field, const QString& text, qint64 nowMs)
{
    // row must be a valid index; non-const indexing detaches the list if it is shared.
    QString& value = valueOf(m_listings[row], field);
    // The same text emits nothing and keeps the modified time.
    if (value == text)
        return;
    // The old value is overwritten before the new one takes its place.
    wipeText(value);
    value = text;
    m_listings[row].stamp.modified = nowMs;
    emit fieldChanged(row, field);
}

void ListDocument::remove(qsizetype row, qint64 nowMs)
{
    emit aboutToRemove(row);
    // Taken out only after aboutToRemove, while views still see the row.
    Listing gone = m_listings.takeAt(row);
    // A listing without an id leaves no removal behind.
    if (gone.stamp.hasId())
        m_removals.append({gone.stamp.id, nowMs});
    wipeListing(gone);
    emit removed();
}

void ListDocument::takeBackOut(const QList<ListingStamp::Id>& ids)
{
    QSet<QByteArray> out;
    for (const ListingStamp::Id& id : ids)
        out.insert(keyOf(id));
    emit aboutToReset();
    QList<Listing> kept;
    kept.reserve(m_listings.size());
    // Every listing is either wiped or moved into kept, so none of them stays behind in the old
    // list.
    for (Listing& listing : m_listings) {
        if (out.contains(keyOf(listing.stamp.id)))
            wipeListing(listing);
        else
            kept.append(std::move(listing));
    }
    m_listings = std::move(kept);
    emit reset();
}

void ListDocument::replace(QList<Listing> listings, QList<ListingRemoval> removals)
{
    emit aboutToReset();
    // The values replaced may be shared with the new list's: those stay.
    wipeListings(m_listings);
    m_listings = std::move(listings);
    m_removals = std::move(removals);
    emit reset();
}

void ListDocument::restore(QList<Listing> listings, qint64 nowMs)
{
    // The removals already held are kept; each listing now held that has an id adds one at nowMs.
    // replace() then wipes those listings.
    QList<ListingRemoval> removals = m_removals;
    for (const Listing& listing : m_listings) {
        if (listing.stamp.hasId())
            removals.append({listing.stamp.id, nowMs});
    }
    replace(std::move(listings), std::move(removals));
}

void ListDocument::stampNew(qint64 nowMs)
{
    // With every listing already stamped, no reset is emitted.
    bool anyNew = false;
    for (const Listing& listing : m_listings)
        anyNew = anyNew || !listing.stamp.hasId();
    if (!anyNew)
        return;
    emit aboutToReset();
    for (Listing& listing : m_listings)
        StampIfNew(listing, nowMs);
    emit reset();
}

void ListDocument::wipe()
{
    emit aboutToReset();
    // Overwritten before being cleared, so the characters are gone and not just let go.
    overwriteAll(m_listings);
    m_listings.clear();
    m_removals.clear();
    emit reset();
}
