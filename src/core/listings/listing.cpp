/*
 * Gives listings a random nonzero id with created and modified times, and makes and wipes separate
 * copies of listing text. StampIfNew stamps only listings that have no id, dropping pad spaces
 * first. StampAllFresh restamps every listing from one random draw. ListingsCopy holds deep copies
 * that its destructor wipes.
 */
#include "core/listings/listing.h"

#include "core/crypto/secrettext.h"
#include "core/text/textutil.h"

#include <sodium.h>

#include <algorithm>

bool ListingStamp::hasId() const
{
    // An all-zero id means the listing has none.
    return std::any_of(id.begin(), id.end(), [](uchar byte) { return byte != 0; });
}

void StampIfNew(Listing& listing, qint64 nowMs)
{
    // An already stamped listing is left as it is, pad spaces included.
    if (listing.stamp.hasId())
        return;
    // The pad spaces of the list file's fixed-width fields are dropped before the listing gets its
    // identity.
    for (QString* value : {&listing.site, &listing.user, &listing.password})
        *value = ChopPadSpaces(*value);
    listing.stamp = ListingStamp::fresh(nowMs);
}

ListingStamp ListingStamp::fresh(qint64 nowMs)
{
    ListingStamp stamp;
    // Safe to call again; the random source is ready afterwards.
    [[maybe_unused]] const int ready = sodium_init();
    // All zero means "none": draw again in the unlikely case.
    do {
        randombytes_buf(stamp.id.data(), stamp.id.size());
    } while (!stamp.hasId());
    stamp.created = nowMs;
    stamp.modified = nowMs;
    return stamp;
}

void StampAllFresh(QList<Listing>& listings, qint64 nowMs)
{
    [[maybe_unused]] const int ready = sodium_init();
    // One random draw fills every id at once: listings.size() times kIdSize bytes.
    QByteArray ids(listings.size() * ListingStamp::kIdSize, Qt::Uninitialized);
    randombytes_buf(ids.data(), size_t(ids.size()));
    for (qsizetype at = 0; at < listings.size(); ++at) {
        ListingStamp& stamp = listings[at].stamp;
        std::copy_n(reinterpret_cast<const uchar*>(ids.constData()) + at * ListingStamp::kIdSize, ListingStamp::kIdSize,
                    stamp.id.begin());
        // An all-zero slice would read as no id, so that listing draws again through fresh().
        if (!stamp.hasId())
            stamp = ListingStamp::fresh(nowMs);
        // Every listing gets nowMs as both times, which replaces any earlier created time.
        stamp.created = nowMs;
        stamp.modified = nowMs;
    }
}

namespace {
// The same characters in a buffer of their own.
QString ownCopy(const QString& text)
{
    // A null string stays null; otherwise the characters go into a new buffer, so wiping the copy
    // leaves the original untouched.
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}
} // namespace

ListingsCopy::ListingsCopy(const QList<Listing>& listings)
{
    m_listings.reserve(listings.size());
    for (const Listing& listing : listings)
        m_listings.append({ownCopy(listing.site), ownCopy(listing.user), ownCopy(listing.password), listing.stamp});
}

void wipeListing(Listing& listing)
{
    wipeText(listing.site);
    wipeText(listing.user);
    wipeText(listing.password);
}

void wipeListings(QList<Listing>& listings)
{
    for (Listing& listing : listings)
        wipeListing(listing);
    // The list is emptied only after each listing's text has been overwritten.
    listings.clear();
}

ListingsCopy::~ListingsCopy()
{
    // The copies are overwritten when the holder is destroyed.
    wipeListings(m_listings);
}
