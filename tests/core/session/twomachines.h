#pragma once

// Two computers keep one list in a synced folder: two sessions, "desk" and
// "laptop", over one temporary folder.
#include "core/session/listsession.h"
#include "core/startup/startup.h"
#include "support/tempappdir.h"

#include <QStringList>

namespace TwoMachines {

inline void add(ListSession& s, const QString& site)
{
    s.add({{site, QStringLiteral("u"), QStringLiteral("p")}});
}

// "site|password" for each listing, pad spaces aside.
inline QStringList lines(const QList<Listing>& listings)
{
    QStringList result;
    for (const Listing& l : listings)
        result.append(l.site.trimmed() + '|' + l.password.trimmed());
    return result;
}

class Test : public TempAppDirTest {
protected:
    void SetUp() override
    {
        TempAppDirTest::SetUp();
        env.setNewVaultParams(Vault::minimumParams());
        env.setQuietInterval(std::chrono::milliseconds(10));
    }

    // The desk sets up a list of three under password; the laptop opens
    // the synced copy.
    void startBoth(bool strong, const QString& password = kPassword)
    {
        clearFolder();
        desk.setFolder(folder());
        laptop.setFolder(folder());
        if (strong)
            ASSERT_TRUE(desk.setUpStrong(password).on);
        else
            ASSERT_TRUE(desk.setUp(password).passwordInForce);
        ASSERT_TRUE(desk.load());
        for (const char* site : {"one", "two", "three"})
            add(desk, site);
        ASSERT_TRUE(desk.save());
        const bool opened = strong ? laptop.unlockVault(password).opened : laptop.unlockPair(password).opened;
        ASSERT_TRUE(opened);
        ASSERT_TRUE(laptop.load());
    }
    // What a new start reads with password (empty when it does not open).
    QStringList reopened(const QString& password = kPassword)
    {
        ListSession fresh(folder(), {}, env);
        const bool sealed = Startup::inspectVault(folder()).state == Startup::VaultState::Sealed;
        if (!(sealed ? fresh.unlockVault(password).opened : fresh.unlockPair(password).opened) || !fresh.load())
            return {};
        return lines(fresh.listings());
    }

    static inline const QString kPassword = QStringLiteral("shared pass");
    // One disk, one Env: the synced folder both see.
    ListSession desk {{}, {}, env};
    ListSession laptop {{}, {}, env};
};

} // namespace TwoMachines
