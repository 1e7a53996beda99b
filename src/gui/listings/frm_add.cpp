/*
 * A dialog that adds one listing to the grid. It lays out three text boxes and two buttons in
 * twips, watches the password box for the clipboard and offers the generator on it. Add checks the
 * three values in the grid's listing format and appends a new row numbered after the last one,
 * then closes. Cancel only closes.
 */
#include "gui/listings/frm_add.h"

#include "gui/listings/generatepassword.h"
#include "gui/listings/listingdialog.h"
#include "gui/listings/passwordgrid.h"
#include "gui/ui/formsupport.h"
#include "gui/ui/secretbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frm_add* frm_add::showOnce(PasswordGrid* grid, ClipboardGuard* clipboard)
{
    // The factory is handed to Forms::showOnce together with s_instance, the one slot this dialog
    // is kept in.
    return Forms::showOnce(s_instance, [grid, clipboard] { return new frm_add(grid, clipboard); });
}

frm_add::frm_add(PasswordGrid* grid, ClipboardGuard* clipboard)
    : m_grid(grid)
{
    Forms::setUpWindow(this, "frm_add", QStringLiteral("Add A Listing"));
    Forms::setClientSize(this, 6690, 2235);
    Label4 = Forms::addLabel(
        this, "Label4",
        QStringLiteral("Enter Your Website or Program and Usename and Password into the text boxes below."), 120, 120,
        6495, 255);
    Label5 =
        Forms::addLabel(this, "Label5", QStringLiteral("Click \"Add\" to add to your listings."), 120, 360, 6495, 255);
    Label1 = Forms::addFieldLabel(this, "Label1", QStringLiteral("WebSite/Program"), 120, 720, 1335, 375);
    txt_program = Forms::addTextBox(this, "txt_program", 1560, 720, 4935, 375);
    Label2 = Forms::addFieldLabel(this, "Label2", QStringLiteral("Username"), 0, 1200, 1455, 375);
    txt_user = Forms::addTextBox(this, "txt_user", 1560, 1200, 1935, 375);
    Label3 = Forms::addFieldLabel(this, "Label3", QStringLiteral("Password"), 0, 1680, 1455, 375);
    txt_password = Forms::addTextBox(this, "txt_password", 1560, 1680, 1935, 375);
    SecretBox::watch(txt_password, clipboard);
    // The lambda reads m_grid when the generator asks, not now, so it sees whatever grid the
    // dialog holds at that moment.
    AddPasswordGenerator(txt_password, [this] { return m_grid.data(); });
    cmd_add = Forms::addButton(this, "cmd_add", QStringLiteral("Add"), 4440, 1200, 1215, 375);
    Command2 = Forms::addButton(this, "Command2", QStringLiteral("Cancel"), 4440, 1680, 1215, 375);

    Forms::setTabOrder({txt_program, txt_user, txt_password, cmd_add, Command2});
    // Without a grid there are no DialogKeys to follow, and nullptr is passed.
    Forms::bindReturnAndEscape(this, cmd_add, Command2, grid ? grid->dialogKeys() : nullptr);

    connect(cmd_add, &QPushButton::clicked, this, &frm_add::cmd_add_Click);
    connect(Command2, &QPushButton::clicked, this, &frm_add::Command2_Click);
}

void frm_add::cmd_add_Click()
{
    // An empty result means the values were refused, and the dialog stays open to correct them.
    // With no grid the values are judged by the list-file format.
    const auto values = ListingDialog::acceptedValues(
        txt_program, txt_user, txt_password, m_grid ? m_grid->listingFormat() : ListingRules::Format::ListFile);
    if (!values)
        return;
    // The row count when Add is pressed: changes made meanwhile count.
    m_grid->AddItem({QString::number(m_grid->Rows()), values->site, values->user, values->password});
    close();
}

void frm_add::Command2_Click()
{
    close();
}
