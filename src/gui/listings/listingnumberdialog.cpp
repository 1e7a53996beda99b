/*
 * Builds the layout shared by the dialogs that ask for a listing number, from the sizes a Layout
 * gives, and handles OK and Cancel. OK parses the box against the grid's listing count. A refused
 * number empties the box; an accepted one goes to the subclass's accept.
 */
#include "gui/listings/listingnumberdialog.h"

#include "core/listings/listingchoice.h"
#include "gui/listings/listingdialog.h"
#include "gui/listings/passwordgrid.h"
#include "gui/ui/formsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ListingNumberDialog::ListingNumberDialog(const Layout& layout, PasswordGrid* grid)
    : m_grid(grid)
{
    Forms::setUpWindow(this, layout.objectName, layout.caption);
    Forms::setClientSize(this, layout.clientWidth, 1005);
    Label1 = Forms::addLabel(this, "Label1", layout.question, 120, 120, 1695, 495);
    Label1->setWordWrap(true);
    Forms::fitText(Label1);
    m_box = Forms::addTextBox(this, layout.boxName, layout.boxLeft, 120, 495, 375);
    Command1 = Forms::addButton(this, "Command1", QStringLiteral("OK"), 120, 600, 975, 255);
    Command2 = Forms::addButton(this, "Command2", QStringLiteral("Cancel"), layout.cancelLeft, 600, 975, 255);

    Forms::setTabOrder({m_box, Command1, Command2});
    // Return and Escape press OK and Cancel. Without a grid, no dialog keys are passed.
    Forms::bindReturnAndEscape(this, Command1, Command2, grid ? grid->dialogKeys() : nullptr);

    connect(Command1, &QPushButton::clicked, this, &ListingNumberDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ListingNumberDialog::Command2_Click);
}

void ListingNumberDialog::Command1_Click()
{
    // With no grid left there is nothing to act on, so OK only closes the dialog.
    if (!m_grid) {
        close();
        return;
    }
    // Valid grid rows run from 1 to Rows() - 1, so the limit passed is the count of listings.
    const auto listing = ParseListingChoice(m_box->text(), m_grid->Rows() - 1);
    if (!listing) {
        ListingDialog::refuseChoice(m_box);
        return;
    }
    accept(*m_grid, *listing, m_box->text());
}

void ListingNumberDialog::Command2_Click()
{
    close();
}
