#include "core/session/listsession.h"
#include "core/filesystem/safewrite.h"
