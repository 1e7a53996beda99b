#pragma once

#include "core/session/listsession.h"

// Something on disk was saved under a master password set on another
// machine (a version of the list, its password file, or a vault when
// strong protection was turned on there): asks for that password in a
// dialog, naming the file, until the session takes one or the user
// cancels.
namespace OtherPassword {

// The session's prompt for it.
ListSession::OtherPasswordPrompt prompt(const ListSession& session);

} // namespace OtherPassword
