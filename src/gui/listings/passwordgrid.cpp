/*
 * A table view over a ListingModel. It keeps a one-based cursor (m_row, m_col) for callers, where
 * row 0 is the header and listing k is model row k - 1. A second view drawn over the left edge
 * shares the model and the selection and shows only column 0. Its vertical scrolling is tied both
 * ways to the grid's, so the numbers stay in place while the other columns scroll sideways.
 * setText, AddItem and RemoveItem change the model and emit edited. followView and showCurrent
 * keep the cursor and the current index in step. Ctrl+C is passed up to the window, and
 * right-clicks on either view raise RowMenu.
 */
#include "gui/listings/passwordgrid.h"

#include "gui/ui/twips.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

PasswordGrid::PasswordGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new ListingModel(this))
    , m_numberColumn(new QTableView(this))
{
    setObjectName(QStringLiteral("grd_password"));
    setModel(m_model);
    // No editing in place: text changes only through setText and the calls that add or remove
    // rows.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Uniform rows keep scrolling through a long list instant.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The number view copies this row height, so the rows of both views line up.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Keyboard and mouse moves of the current cell update the cursor.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { followView(current); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        followView(index);
        // Emitted after the cursor is on the clicked cell, so handlers read that cell.
        emit DblClick();
    });
    // Set up last, because it copies the model, the selection model and the row height set above.
    setUpNumberColumn();
}

PasswordGrid::~PasswordGrid()
{
    // The base classes tear down the header and the number column after
    // this: none of their signals may reach this half-destroyed grid.
    disconnect(horizontalHeader(), nullptr, this, nullptr);
    disconnect(m_numberColumn, nullptr, this, nullptr);
    disconnect(selectionModel(), nullptr, this, nullptr);
    // The filter was installed on the number view's viewport; removing it stops events reaching
    // eventFilter now.
    m_numberColumn->viewport()->removeEventFilter(this);
}

void PasswordGrid::setUpNumberColumn()
{
    QTableView* numbers = m_numberColumn;
    numbers->setObjectName(QStringLiteral("grd_password_numbers"));
    numbers->setModel(m_model);
    // With a shared selection model, a click on a number makes the same cell current in both
    // views.
    numbers->setSelectionModel(selectionModel());
    // The number view never takes focus, so keys stay with the main grid.
    numbers->setFocusPolicy(Qt::NoFocus);
    numbers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    numbers->setSelectionMode(QAbstractItemView::SingleSelection);
    numbers->setFrameShape(QFrame::NoFrame);
    numbers->verticalHeader()->hide();
    numbers->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    numbers->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    numbers->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    numbers->horizontalHeader()->setHighlightSections(false);
    numbers->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only column 0 stays visible in the number view.
    for (int column = 1; column < ListingModel::kColumns; ++column)
        numbers->setColumnHidden(column, true);
    numbers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    numbers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both views scroll by pixels, so the values passed between their scroll bars mean the same
    // offset.
    numbers->setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    // The number view is drawn on top and covers the grid's own column 0.
    viewport()->stackUnder(numbers);
    // A right-click on a "#" cell offers the same menu as on the others.
    numbers->viewport()->installEventFilter(this);

    // Tied both ways. setValue with an unchanged value emits nothing, so the two bars do not loop.
    connect(numbers->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, numbers->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Only column 0's width matters: the number view copies it and is resized to cover it.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column == 0) {
            m_numberColumn->setColumnWidth(0, size);
            placeNumberColumn();
        }
    });
    connect(horizontalHeader(), &QHeaderView::geometriesChanged, this, &PasswordGrid::placeNumberColumn);
    connect(numbers, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        followView(index);
        emit DblClick();
    });
    placeNumberColumn();
}

void PasswordGrid::placeNumberColumn()
{
    // Placed inside the frame, as wide as column 0 and as tall as header and viewport together,
    // because its own header covers the grid's column 0 header.
    m_numberColumn->setGeometry(frameWidth(), frameWidth(), columnWidth(0),
                                viewport()->height() + horizontalHeader()->height());
}

void PasswordGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeNumberColumn();
}

void PasswordGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.column() > 0) {
        QTableView::scrollTo(index, hint);
        // Bring the cell out from under the "#" column drawn on top.
        const int hidden = m_numberColumn->columnWidth(0) - visualRect(index).left();
        // With column 0 50 px wide and the cell starting at x = 30, the view scrolls back by 20,
        // so the cell starts at 50.
        if (hidden > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
        return;
    }
    // Column 0 is always in view: only its row needs to come into sight.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    // Restored after the base scroll, which may have moved sideways to reach column 0.
    horizontalScrollBar()->setValue(sideways);
}

bool PasswordGrid::event(QEvent* event)
{
    // The window's copy commands take Ctrl+C: the view must not claim it
    // for its own copy of the current cell.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->ignore();
        return false;
    }
    return QTableView::event(event);
}

void PasswordGrid::keyPressEvent(QKeyEvent* event)
{
    // Ignored here as well, so the key press goes on to the parent widget.
    if (event->matches(QKeySequence::Copy)) {
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

void PasswordGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // A mouse click gets the menu of the cell under the pointer; offerRowMenu does nothing on
    // empty space.
    if (event->reason() == QContextMenuEvent::Mouse) {
        offerRowMenu(indexAt(event->pos()), event->globalPos());
        return;
    }
    // From the keyboard: the menu of the current cell, beside it.
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        scrollTo(current);
        // scrollTo comes first, so the rectangle the menu is placed at is on screen.
        offerRowMenu(current, viewport()->mapToGlobal(visualRect(current).center()));
    }
}

bool PasswordGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Right-clicks on the number view are answered here with that view's index and consumed, so
    // the number view shows no menu of its own.
    if (watched == m_numberColumn->viewport() && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        offerRowMenu(m_numberColumn->indexAt(menuEvent->pos()), menuEvent->globalPos());
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

bool PasswordGrid::viewportEvent(QEvent* event)
{
    // Only tool tips are handled here; everything else goes to the base class.
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    // With nothing to show, any tip still up is hidden.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // The tip is tied to the cell's rectangle, so it goes once the pointer leaves the cell.
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
    }
    return true;
}

QString PasswordGrid::toolTipAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    // No tip outside a cell or on a hidden password.
    if (!index.isValid() || (index.column() == ListingModel::kPasswordColumn && !m_model->passwordsShown()))
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    // The item delegate keeps this margin on either side of the text.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // A tip shows only when the cell cuts the text off. For example, 120 px of text plus a 6 px
    // margin in a 100 px column gets a tip.
    if (fontMetrics().horizontalAdvance(text) + margin <= columnWidth(index.column()))
        return {};
    return text;
}

bool PasswordGrid::offerRowMenu(const QModelIndex& index, const QPoint& globalPos)
{
    if (!index.isValid())
        return false;
    // The menu acts on the current cell, so the cell is made current and the cursor follows before
    // RowMenu.
    setCurrentIndex(index);
    followView(index);
    emit RowMenu(globalPos);
    return true;
}

void PasswordGrid::showRow(int row, int column)
{
    // Rows are one-based: the header (0) and rows past the end are ignored.
    if (row < 1 || row >= Rows())
        return;
    // Set directly as well, since setCurrentIndex on the index already current signals nothing.
    m_row = row;
    m_col = column;
    const QModelIndex index = m_model->index(row - 1, column);
    setCurrentIndex(index);
    scrollTo(index);
}

void PasswordGrid::followView(const QModelIndex& current)
{
    if (!current.isValid())
        return;
    // +1 turns the model row into the grid's one-based row.
    m_row = current.row() + 1;
    m_col = current.column();
}

void PasswordGrid::showCurrent()
{
    // On the header row or out of range, the cursor moves but the view's current cell stays.
    if (m_row >= 1 && m_row < Rows())
        setCurrentIndex(m_model->index(m_row - 1, m_col));
}

void PasswordGrid::setRow(int row)
{
    // The cursor is kept even where no cell can show it; row 0, for example, addresses the header
    // for Text and setText.
    m_row = row;
    showCurrent();
}

void PasswordGrid::setCol(int column)
{
    m_col = column;
    showCurrent();
}

QString PasswordGrid::Text() const
{
    // Row 0 reads the header and rows 1 to Rows() - 1 read a cell; anything else gives an empty
    // string.
    if (m_col < 0 || m_col >= ListingModel::kColumns)
        return {};
    if (m_row == 0)
        return m_model->header(m_col);
    if (m_row < 0 || m_row >= Rows())
        return {};
    return m_model->cell(m_row - 1, m_col);
}

void PasswordGrid::setText(const QString& text)
{
    if (m_col < 0 || m_col >= ListingModel::kColumns)
        return;
    if (m_row == 0) {
        // Header edits emit no edited signal.
        m_model->setHeader(m_col, text);
    } else if (m_row >= 1 && m_row < Rows()) {
        m_model->setCell(m_row - 1, m_col, text);
        // Column 0 is the row's number, no part of a listing.
        if (m_col > 0)
            emit edited();
    }
}

void PasswordGrid::AddItem(const ListingModel::Cells& cells)
{
    // appendRows stamps the listing as new and keeps cells[0] as its number text when it differs
    // from the default.
    m_model->appendRows({cells});
    emit edited();
}

void PasswordGrid::RemoveItem(int row)
{
    if (row < 1 || row >= Rows())
        return;
    m_model->removeRowAt(row - 1);
    // The cursor is pulled back onto the last row left; with no listings left it lands on 0, the
    // header.
    if (m_row >= Rows())
        m_row = Rows() - 1;
    emit edited();
}

void PasswordGrid::setColWidth(int column, int twips)
{
    // The width is kept in twips and applied in pixels; .at throws for a column past the array.
    m_colWidthTwips.at(column) = twips;
    setColumnWidth(column, Twips::toPixels(twips));
}

void PasswordGrid::appendListings(const QList<Listing>& listings, int firstNumber)
{
    // When firstNumber equals Rows(), the default numbers already match and the listings keep
    // their stamps. With Rows() at 11 (10 listings), a firstNumber of 11 takes this path. Any
    // other value goes through appendRows, which numbers the rows from firstNumber and gives them
    // fresh stamps.
    if (firstNumber == Rows()) {
        m_model->appendListings(listings);
        return;
    }
    QList<ListingModel::Cells> rows;
    rows.reserve(listings.size());
    int number = firstNumber;
    for (const Listing& listing : listings)
        rows.append({QString::number(number++), listing.site, listing.user, listing.password});
    m_model->appendRows(rows);
}

void PasswordGrid::viewDocument(ListDocument* document)
{
    m_model->viewDocument(document);
    // The cursor is clamped to the new last row, never raised.
    m_row = std::min(m_row, Rows() - 1);
}

QList<Listing> PasswordGrid::listings() const
{
    // Returned by value: the document's listings as they stand now.
    return m_model->records();
}
