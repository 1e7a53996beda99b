#pragma once

#include "core/listings/listing.h"

#include <QList>
#include <QObject>
#include <QString>

// The open list's listings, in row order, and the removals a sealed list
// keeps: the one place they change. Every change is told before and after
// it is made, as a view needs to follow it (the grid's model does), so no
// caller has to remember to refresh one.
class ListDocument : public QObject {
    Q_OBJECT
public:
    enum class Field { Site, User, Password };

    explicit ListDocument(QObject* parent = nullptr);
    ~ListDocument() override;

    const QList<Listing>& listings() const { return m_listings; }
    const QList<ListingRemoval>& removals() const { return m_removals; }
    qsizetype size() const { return m_listings.size(); }
    const Listing& at(qsizetype row) const { return m_listings.at(row); }

    // Appends listings at the end, as they are.
    void append(const QList<Listing>& listings);
    // A value typed into an existing listing; a listing whose text changes
    // is changed at nowMs.
    void setField(qsizetype row, Field field, const QString& text, qint64 nowMs);
    // Removes the listing at row; a listing with an id leaves its removal
    // behind, at nowMs, so that another copy of the list can tell it went.
    void remove(qsizetype row, qint64 nowMs);
    // Removes the listings whose ids are in ids (a batch taken back out),
    // with no removal left behind: they never were in a version saved.
    void takeBackOut(const QList<ListingStamp::Id>& ids);
    // The whole list replaced, as it was read or merged.
    void replace(QList<Listing> listings, QList<ListingRemoval> removals);
    // The list becomes listings (a backup restored): each listing it held
    // leaves its removal, at nowMs, so that another copy of the list lets
    // it go too (one listed again drops it when the list is sealed).
    void restore(QList<Listing> listings, qint64 nowMs);
    // Every listing without an id gets one, as a sealed list needs; the
    // text a view shows may lose its pad spaces.
    void stampNew(qint64 nowMs);
    // The list closes: every value is overwritten, with any copy of it
    // still held elsewhere, and the list is empty.
    void wipe();

signals:
    void aboutToInsert(qsizetype first, qsizetype last);
    void inserted();
    void aboutToRemove(qsizetype row);
    void removed();
    void fieldChanged(qsizetype row, ListDocument::Field field);
    void aboutToReset();
    void reset();

private:
    QList<Listing> m_listings;
    QList<ListingRemoval> m_removals;
};
