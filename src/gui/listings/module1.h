#pragma once

#include <QString>

// The listing number typed into the which-dialog, for the change dialog
// that follows it: the one value the described dialogs pass between them.
// Everything else is handed to the windows that need it.
namespace Module1 {

inline QString ChosenListing;

} // namespace Module1
