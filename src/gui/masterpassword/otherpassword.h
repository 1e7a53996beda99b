#pragma once

#include "core/session/listsession.h"

// Something on disk was saved under a master password set on another
// machine (a version of the list, its password file, or a vault when
// strong protection was turned on there): asks for that password until it
// opens it (then the two lists are merged and the list goes on under it)
// or the user cancels.
namespace OtherPassword {

bool adopt(ListSession& session, ListSession::OtherVersionKind kind);

} // namespace OtherPassword
