/*
 * Returns what the variant holds, or else an empty view or a static closed session that references
 * can outlive.
 */
#include "core/session/listkey.h"

QStringView ListKey::password() const
{
    const auto* text = std::get_if<SecretText>(&m_key);
    return text ? text->view() : QStringView();
}

const Vault::Session& ListKey::vault() const
{
    static const Vault::Session none;
    const auto* session = std::get_if<Vault::Session>(&m_key);
    return session ? *session : none;
}
