// What the benchmarks on a display need beside the installed program: its
// folder holding a list as a user has it, and the baselines measured in the
// same run (one key derivation at the vault's settings, a bare QSaveFile
// write of the list's bytes).
#include "core/crypto/vault.h"
#include "core/filesystem/datafolder.h"
#include "core/filesystem/env.h"
#include "core/listings/listfile.h"
#include "core/listings/vaultlist.h"
#include "core/masterpassword/setupstore.h"
#include "core/masterpassword/strongprotection.h"
#include "core/startup/startup.h"

#include "benchlistings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int fail(const QString& why)
{
    std::fprintf(stderr, "display_fixture: %s\n", qPrintable(why));
    return 1;
}

// The installed folder, as its first start leaves it, holding count
// listings under password: the described pair, or the vault alone.
int prepare(const QString& dir, bool strong, int count, const QString& password)
{
    const DataFolder folder(dir);
    const Env env;
    Startup::Path path = Startup::Path::Unlock;
    if (const StorageResult decided = Startup::decide(env, folder, &path); !decided)
        return fail(decided.error);
    const QList<Listing> listings = MakeListings(count);
    StorageResult written;
    if (strong) {
        // Turned on as the user turns it on: the vault in place of the
        // described pair, so that an unlock finds nothing to keep aside.
        Vault::Session session;
        const StrongProtection::TurnedOn turned = StrongProtection::turnOn(env, folder, password, listings, &session);
        if (!turned.on)
            return fail(turned.result.error);
        written = turned.result;
    } else {
        written = SetupStore::commit(env, folder, password).result;
        if (written)
            written = ListFile::save(env, folder, listings, password);
    }
    return written ? 0 : fail(written.error);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One derivation of the vault's key at the settings its header holds.
int derive(const QString& dir, const QString& password)
{
    const QByteArray file = readAll(DataFolder(dir).vaultPath);
    const Vault::HeaderCheck header = Vault::readHeader(file);
    if (!header.ok())
        return fail(QStringLiteral("no vault"));
    const auto start = Clock::now();
    const auto key =
        Vault::deriveFromPassword(password, header.header.params, header.header.salt, header.header.version);
    const double ms = msSince(start);
    if (!key)
        return fail(QStringLiteral("no key"));
    std::printf("%.1f\n", ms);
    return 0;
}

// The list file's bytes written through QSaveFile beside it, as a bare save.
int saveFile(const QString& dir)
{
    const QByteArray bytes = readAll(DataFolder(dir).list.path);
    const QString path = dir + QStringLiteral("/bare-save.tmp");
    const auto start = Clock::now();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    const double ms = msSince(start);
    QFile::remove(path);
    std::printf("%.1f\n", ms);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("prepare"))
        return prepare(args[2], args[3] == QLatin1String("strong"), args[4].toInt(), args[5]);
    if (args.size() == 4 && args[1] == QLatin1String("derive"))
        return derive(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("savefile"))
        return saveFile(args[2]);
    std::fprintf(stderr, "usage: display_fixture prepare DIR described|strong COUNT PASSWORD | derive DIR PASSWORD | "
                         "savefile DIR\n");
    return 2;
}
