/*
 * Keeps the user's choice and emits changed only when it actually differs.
 */
#include "gui/ui/dialogkeys.h"

void DialogKeys::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    emit changed(on);
}
