/*
 * Serves the grid's four columns straight from a ListDocument, so listings are never copied into
 * cells. Reads go to the document, and edits of columns 1 to 3 go back to it. follow turns the
 * document's insert, remove, field and reset signals into the model's begin/end and dataChanged
 * calls. Only the number column keeps state of its own: a hash of texts that differ from row + 1.
 * Removals shift that hash, and resets, viewDocument and renumber clear it. When a followed
 * document is destroyed, the model falls back to its own document, wiped.
 */
#include "gui/listings/listingmodel.h"

#include "core/text/textutil.h"

#include <QApplication>
#include <QDateTime>
#include <QPalette>

namespace {

// Any column other than 1 or 2 maps to Password; setCell calls this only for columns other than 0.
ListDocument::Field fieldOf(int column)
{
    return column == ListingModel::kSiteColumn   ? ListDocument::Field::Site
           : column == ListingModel::kUserColumn ? ListDocument::Field::User
                                                 : ListDocument::Field::Password;
}

int columnOf(ListDocument::Field field)
{
    // The inverse of fieldOf. Password leaves the switch for the final return, so column 3 is also
    // the answer for any value not listed.
    switch (field) {
    case ListDocument::Field::Site:
        return ListingModel::kSiteColumn;
    case ListDocument::Field::User:
        return ListingModel::kUserColumn;
    case ListDocument::Field::Password:
        break;
    }
    return ListingModel::kPasswordColumn;
}

} // namespace

ListingModel::ListingModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // The model starts on its own empty document, and viewDocument maps nullptr to it, so
    // m_document is never null.
    follow(m_document);
}

void ListingModel::follow(ListDocument* document)
{
    // Each pair of document signals brackets one change, so the view's begin and end calls stay
    // matched; the rows arrive as qsizetype and are narrowed to int.
    connect(document, &ListDocument::aboutToInsert, this,
            [this](qsizetype first, qsizetype last) { beginInsertRows({}, int(first), int(last)); });
    connect(document, &ListDocument::inserted, this, [this] { endInsertRows(); });
    // removing has to run while the row is still counted, so that it can shift the number texts
    // below it.
    connect(document, &ListDocument::aboutToRemove, this, [this](qsizetype row) { removing(row); });
    connect(document, &ListDocument::removed, this, [this] { endRemoveRows(); });
    connect(document, &ListDocument::fieldChanged, this, [this](qsizetype row, ListDocument::Field field) {
        const QModelIndex changed = index(int(row), columnOf(field));
        emit dataChanged(changed, changed);
    });
    connect(document, &ListDocument::aboutToReset, this, [this] { beginResetModel(); });
    // The number texts are cleared inside the reset, because the rows they belonged to are gone.
    connect(document, &ListDocument::reset, this, [this] {
        m_numberTexts.clear();
        endResetModel();
    });
    // A window can outlive the session whose list it shows (at the end of
    // the run): it then shows an empty list, never freed memory.
    if (document != &m_ownDocument)
        connect(document, &QObject::destroyed, this, [this] {
            // The own document is wiped before it is shown. viewDocument then cuts the dying
            // document's connections and follows the own one.
            m_ownDocument.wipe();
            viewDocument(nullptr);
        });
}

int ListingModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : int(m_document->size());
}

int ListingModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString ListingModel::cell(int row, int column) const
{
    // With no text set, row 4 shows "5".
    if (column == 0)
        return m_numberTexts.value(row, QString::number(row + 1));
    const Listing& listing = m_document->at(row);
    return column == kSiteColumn ? listing.site : column == kUserColumn ? listing.user : listing.password;
}

QVariant ListingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A hidden password shows the fixed mask, so its length never shows.
        if (index.column() == kPasswordColumn && !m_passwordsShown)
            return passwordMask();
        // Pad spaces of loaded listings stay in the cell but are not drawn,
        // so only text that really overflows gets an ellipsis.
        return ChopPadSpaces(cell(index.row(), index.column()));
    }
    case Qt::BackgroundRole:
        // The number column reads as part of the frame, like the header.
        if (index.column() == 0)
            return QApplication::palette().button();
        return {};
    case Qt::ForegroundRole:
        if (index.column() == 0)
            return QApplication::palette().buttonText();
        return {};
    default:
        return {};
    }
}

void ListingModel::setPasswordsShown(bool shown)
{
    if (shown == m_passwordsShown)
        return;
    m_passwordsShown = shown;
    // Skipped on an empty list, where rowCount() - 1 would be -1. Otherwise one signal covers the
    // whole password column.
    if (m_document->size() > 0)
        emit dataChanged(index(0, kPasswordColumn), index(rowCount() - 1, kPasswordColumn), {Qt::DisplayRole});
}

const QString& ListingModel::passwordMask()
{
    static const QString mask(8, QChar(0x2022));
    return mask;
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the four horizontal sections have text; rows have none.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return m_headers.at(section);
    return {};
}

void ListingModel::setCell(int row, int column, const QString& text)
{
    if (column != 0) {
        // The document tells the change back, as it tells every one.
        m_document->setField(row, fieldOf(column), text, QDateTime::currentMSecsSinceEpoch());
        return;
    }
    // Only texts that differ from the default are stored. For example, on row 2 (shown as 3), the
    // text "3" drops any entry and "7" is stored.
    if (text == QString::number(row + 1))
        m_numberTexts.remove(row);
    else
        m_numberTexts.insert(row, text);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed);
}

void ListingModel::setHeader(int column, const QString& text)
{
    // Headers belong to the model, not the document, so viewDocument keeps them.
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void ListingModel::viewDocument(ListDocument* document)
{
    // The reset brackets the switch so views drop the old rows. The old document's connections are
    // cut before the new one is followed, or both would drive the model.
    beginResetModel();
    disconnect(m_document, nullptr, this, nullptr);
    m_document = document ? document : &m_ownDocument;
    follow(m_document);
    m_numberTexts.clear();
    endResetModel();
}

void ListingModel::wipeAll()
{
    // Acts on the document shown, which may be the model's own.
    m_document->wipe();
}

void ListingModel::appendRows(const QList<Cells>& rows)
{
    if (rows.isEmpty())
        return;
    // Taken before the append, so it is the index of the first new row. With 10 rows, the new rows
    // are 10, 11, … and show 11, 12, … by default.
    const int first = rowCount();
    QList<Listing> listings;
    listings.reserve(rows.size());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A listing typed in now: an id of its own from the start.
    for (const Cells& cells : rows)
        listings.append({cells[kSiteColumn], cells[kUserColumn], cells[kPasswordColumn], ListingStamp::fresh(now)});
    m_document->append(listings);
    // Number texts can be set only once their rows exist. A text that equals the row's default
    // needs no entry.
    for (int k = 0; k < rows.size(); ++k) {
        if (rows[k][0] != QString::number(first + k + 1))
            setCell(first + k, 0, rows[k][0]);
    }
}

void ListingModel::appendListings(const QList<Listing>& listings)
{
    // The listings keep their own stamps, and the number column shows the defaults.
    m_document->append(listings);
}

void ListingModel::removeRowAt(int row)
{
    // The rows change only when the document signals the removal back through follow.
    m_document->remove(row, QDateTime::currentMSecsSinceEpoch());
}

void ListingModel::removing(qsizetype row)
{
    // Runs on aboutToRemove, before the document shrinks, so rowCount() still counts the row going
    // away.
    beginRemoveRows({}, int(row), int(row));
    // The rows below move up and keep the numbers they showed until the
    // list is renumbered.
    QHash<int, QString> moved;
    const int count = rowCount();
    // Removing row 2 of 5 moves rows 3 and 4 up to 2 and 3, carrying the texts "4" and "5". The
    // column then reads 1, 2, 4, 5 until renumber.
    for (int below = int(row) + 1; below < count; ++below)
        moved.insert(below - 1, m_numberTexts.value(below, QString::number(below + 1)));
    // Entries above the removed row keep their place. The removed row's own entry is dropped.
    for (auto it = m_numberTexts.cbegin(); it != m_numberTexts.cend(); ++it) {
        if (it.key() < row)
            moved.insert(it.key(), it.value());
    }
    m_numberTexts = std::move(moved);
}

void ListingModel::renumber()
{
    // An empty list has no index(-1, 0) to repaint.
    if (m_document->size() == 0)
        return;
    // Clearing the hash is enough, since every row then shows row + 1; one signal repaints column
    // 0.
    m_numberTexts.clear();
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}
