/*
 * Builds the row commands of the listing window (copying a cell, opening a web site, editing and
 * deleting a listing) as window actions and a row menu over a PasswordGrid. Every command acts on
 * the grid's current listing row from currentListingRow and does nothing when that is 0. Grid row
 * k is model row k - 1, since grid row 0 is the header. The grid's RowMenu signal, sent once the
 * clicked cell is current, opens the menu, and copies go through the ClipboardGuard and are
 * announced through copied.
 */
#include "gui/listings/rowcommands.h"

#include "core/listings/webaddress.h"
#include "core/text/textutil.h"
#include "gui/launch/websitelaunch.h"
#include "gui/listings/frm_edit.h"
#include "gui/listings/passwordgrid.h"
#include "gui/listings/renumberrows.h"
#include "gui/ui/clipboardguard.h"
#include "gui/ui/msgbox.h"

#include <QAction>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QWidget>

RowCommands::RowCommands(QWidget* window, PasswordGrid* grid, ClipboardGuard* clipboard)
    : QObject(window)
    , m_grid(grid)
    , m_clipboard(clipboard)
{
    // Makes one copy action for a column. Because it is added to the window with a window
    // shortcut, the key works from any focused control, and the same action is put in the row
    // menu, so the key and the menu item run the same copyCell.
    auto command = [this, window](const char* name, const QString& text, QKeyCombination key, int column) {
        auto* action = new QAction(text, window);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(key));
        // Whichever control of the window has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
        connect(action, &QAction::triggered, this, [this, column] { copyCell(column); });
        return action;
    };
    mnu_copypassword = command("mnu_copypassword", QStringLiteral("Copy Password"), Qt::CTRL | Qt::Key_C,
                               ListingModel::kPasswordColumn);
    mnu_copyuser =
        command("mnu_copyuser", QStringLiteral("Copy User Name"), Qt::CTRL | Qt::Key_B, ListingModel::kUserColumn);
    mnu_copysite = command("mnu_copysite", QStringLiteral("Copy Web Site/Program"), Qt::CTRL | Qt::Key_U,
                           ListingModel::kSiteColumn);
    mnu_opensite = new QAction(QStringLiteral("Open Web Site"), window);
    mnu_opensite->setObjectName(QStringLiteral("mnu_opensite"));
    connect(mnu_opensite, &QAction::triggered, this, &RowCommands::openSite);

    mnu_editrow = new QAction(QStringLiteral("Edit This Listing..."), window);
    mnu_editrow->setObjectName(QStringLiteral("mnu_editrow"));
    connect(mnu_editrow, &QAction::triggered, this, &RowCommands::editRow);
    mnu_deleterow = new QAction(QStringLiteral("Delete This Listing..."), window);
    mnu_deleterow->setObjectName(QStringLiteral("mnu_deleterow"));
    connect(mnu_deleterow, &QAction::triggered, this, &RowCommands::deleteRow);

    mnu_row_menu = new QMenu(window);
    mnu_row_menu->setObjectName(QStringLiteral("mnu_row_menu"));
    mnu_row_menu->addAction(mnu_copypassword);
    mnu_row_menu->addAction(mnu_copyuser);
    mnu_row_menu->addAction(mnu_copysite);
    // The separator is kept so it can be hidden together with Open Web Site, and the menu then
    // shows no empty section.
    m_openSiteDash = mnu_row_menu->addSeparator();
    m_openSiteDash->setObjectName(QStringLiteral("mnu_row_dash"));
    mnu_row_menu->addAction(mnu_opensite);
    mnu_row_menu->addSeparator()->setObjectName(QStringLiteral("mnu_row_dash2"));
    mnu_row_menu->addAction(mnu_editrow);
    mnu_row_menu->addAction(mnu_deleterow);

    connect(grid, &PasswordGrid::RowMenu, this, &RowCommands::showRowMenu);
}

// Returns false and copies nothing when no listing row is current.
bool RowCommands::copyCell(int column)
{
    const int row = m_grid->currentListingRow();
    if (row == 0)
        return false;
    // Subtracting 1 skips the header: grid row 3 reads model row 2.
    const QString& cell = m_grid->listingModel()->cell(row - 1, column);
    // The second argument is false only for the site column.
    m_clipboard->copy(TrimSpaces(StripNul(cell)), column != ListingModel::kSiteColumn);
    const QString site = TrimSpaces(StripNul(m_grid->listingModel()->cell(row - 1, ListingModel::kSiteColumn)));
    const QString field = column == ListingModel::kSiteColumn   ? QStringLiteral("Web site")
                          : column == ListingModel::kUserColumn ? QStringLiteral("User name")
                                                                : QStringLiteral("Password");
    // The message names the field and the site, never the copied value. For example, copying the
    // user name of a row whose site is " example.org " sends "User name of example.org", and
    // copying that site sends "Web site example.org".
    emit copied(column == ListingModel::kSiteColumn ? QStringLiteral("Web site %1").arg(site)
                                                    : QStringLiteral("%1 of %2").arg(field, site));
    return true;
}

void RowCommands::showRowMenu(const QPoint& globalPos)
{
    const int row = m_grid->currentListingRow();
    if (row == 0)
        return;
    // Offered only where a double-click on the web site would open one.
    const bool hasSite = WebAddressOf(m_grid->listingModel()->cell(row - 1, ListingModel::kSiteColumn)).has_value();
    mnu_opensite->setVisible(hasSite);
    m_openSiteDash->setVisible(hasSite);
    // popup returns at once; the chosen action then runs its slot against whatever row is current
    // at that time.
    mnu_row_menu->popup(globalPos);
}

void RowCommands::openSite()
{
    const int row = m_grid->currentListingRow();
    if (row == 0)
        return;
    // The raw cell is passed here; trimming is left to LaunchWebsite.
    LaunchWebsite(ListingModel::kSiteColumn, m_grid->listingModel()->cell(row - 1, ListingModel::kSiteColumn));
}

void RowCommands::editRow()
{
    const int row = m_grid->currentListingRow();
    if (row == 0)
        return;
    // The edit form is given the grid row number as text, together with the grid and the clipboard
    // guard.
    frm_edit::showChosen(m_grid, QString::number(row), m_clipboard);
}

void RowCommands::deleteRow()
{
    const int row = m_grid->currentListingRow();
    if (row == 0)
        return;
    const QString site = TrimSpaces(StripNul(m_grid->listingModel()->cell(row - 1, ListingModel::kSiteColumn)));
    // An empty site leaves the quotes out: "Delete listing 4?".
    const QString named = site.isEmpty() ? QStringLiteral("listing %1").arg(row)
                                         : QStringLiteral("listing %1, \"%2\"").arg(row).arg(site);
    // Rows may move or go while the question is open: follow the listing.
    const QPersistentModelIndex listing(m_grid->listingModel()->index(row - 1, 0));
    // No is the default answer. If the listing went away while the question was open, the
    // persistent index is invalid and nothing is removed.
    if (!MsgBox::ask(QStringLiteral("Delete %1?").arg(named), QStringLiteral("Delete This Listing"),
                     MsgBox::Default::No)
        || !listing.isValid())
        return;
    // Converts back from the followed model row, which may differ from row. For example, asked
    // about row 5 while row 2 was removed: the index is now model row 3, so grid row 4 is removed.
    m_grid->RemoveItem(listing.row() + 1);
    // Runs after the removal, once the rows below have moved up.
    RenumberRows(*m_grid);
}
