/*
 * Sets up a first strong-protection vault and then deals with the weaker files around it. After
 * the folder's refusals are checked, any plain list left beside it is read and parsed, a session
 * is derived from the password, and the listings are saved through VaultList::save. The session
 * passes to the caller only once the vault is in place. Only after that are the weaker files
 * handled: the leftover is removed unless damaged, an empty list file is removed, and files of the
 * earlier format are moved aside. Each of these adds a line to the outcome's note.
 */
#include "core/masterpassword/strongsetup.h"

#include "core/listings/listfile.h"
#include "core/listings/vaultlist.h"
#include "core/masterpassword/strongprotection.h"
#include "core/filesystem/safewrite.h"
#include "core/crypto/secretbytes.h"

#include <QDateTime>
#include <QFileInfo>

#include <new>

namespace StrongSetup {
namespace {

QString shownName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

Outcome commit(const Env& env, const DataFolder& folder, const QString& password, Vault::Session* session)
{
    Outcome outcome;
    // Whatever is at the vault's place, a link or a read-only described
    // file: the same refusals as turning strong protection on.
    if (outcome.result = StrongProtection::refusalToTurnOn(folder); !outcome.result)
        return outcome;

    const QString& leftoverPath = folder.list.leftoverPlainPath;
    QString leftoverDamage;
    // isFile is false for a missing path, so with no leftover the vault is sealed with no
    // listings.
    const bool hasLeftover = QFileInfo(leftoverPath).isFile();
    if (hasLeftover) {
        QByteArray bytes;
        // The read is bounded by folder.list.maxBytes; any failure returns before a key is derived
        // or anything is written.
        if (outcome.result = SafeWrite::readFile(leftoverPath, &bytes, folder.list.maxBytes); !outcome.result)
            return outcome;
        const SecretBytes plain = SecretBytes::adopt(std::move(bytes));
        try {
            // Damage is noted before parsing: a damaged leftover is still sealed in as far as it
            // parses, but it is later left on disk rather than removed.
            leftoverDamage = ListFile::damageOf(plain.bytes());
            outcome.listings = ListFile::parse(plain.bytes());
        } catch (const std::bad_alloc&) {
            // A lack of memory while parsing is reported against the leftover's size, and nothing
            // has been written yet.
            outcome.result = StorageResult::noMemoryFor(leftoverPath, plain.size());
            return outcome;
        }
        // One clock reading serves the whole loop, so every listing stamped here gets the same
        // moment.
        const qint64 now = env.nowMs();
        for (Listing& listing : outcome.listings)
            StampIfNew(listing, now);
    }

    auto fresh = StrongProtection::newSession(env, password);
    if (!fresh) {
        // A failed derivation becomes noKey before any file is touched.
        outcome.result = StrongProtection::noKey();
        return outcome;
    }
    // Only the folder's sync comes after the rename: the vault is in place
    // all the same, and that is what counts here.
    if (const StorageResult saved = VaultList::save(env, folder, *fresh, outcome.listings); !saved.inPlace) {
        outcome.result = saved;
        return outcome;
    }
    // From here the outcome stays on: later steps only add notes and never undo the vault.
    outcome.on = true;
    outcome.result = StorageResult::success();
    *session = std::move(*fresh);

    // Nothing weaker goes before the vault is complete and synced.
    QStringList notes;
    // The leftover is removed only when it read without damage, since the vault then holds all of
    // it.
    if (hasLeftover) {
        const QString name = shownName(leftoverPath);
        if (!leftoverDamage.isEmpty())
            notes.append(QStringLiteral("\"%1\", a list an earlier version left unprotected, was sealed into your new "
                                        "list as far as it could be read (%2). The file stays as found: remove it "
                                        "once you have checked your list.")
                             .arg(name, leftoverDamage));
        else if (auto removed = SafeWrite::removeFile(env, leftoverPath); removed)
            notes.append(QStringLiteral("\"%1\", a list an earlier version left unprotected, was sealed into your new "
                                        "list and removed.")
                             .arg(name));
        else
            notes.append(QStringLiteral("\"%1\", a list an earlier version left unprotected, was sealed into your new "
                                        "list, but could not be removed (%2).")
                             .arg(name, removed.error));
    }
    const QFileInfo listFile(folder.list.path);
    // A list file of zero bytes holds no listings, so it is removed without a note.
    if (listFile.isFile() && listFile.size() == 0)
        SafeWrite::removeFile(env, folder.list.path);
    // pair.moved names what was kept under backup names, and pair.stayed names what could not be
    // moved; either one produces a note.
    const StrongProtection::PairMoved pair = StrongProtection::movePairAside(env, folder);
    if (!pair.moved.isEmpty() || !pair.stayed.isEmpty()) {
        QString text = QStringLiteral("Files of the earlier format were already here. They open only with their own "
                                      "master password and are not part of your new list:");
        if (!pair.moved.isEmpty())
            text += QStringLiteral(" kept %1.").arg(pair.moved.join(QStringLiteral(" and ")));
        if (!pair.stayed.isEmpty())
            text += QLatin1Char(' ') + pair.stayed.join(QStringLiteral("; ")) + QLatin1Char('.');
        notes.append(text);
        // Set only when something was actually moved, not when files merely stayed.
        outcome.weakCopiesKept = !pair.moved.isEmpty();
    }
    // Notes are joined by two carriage returns, so each reads as its own paragraph.
    outcome.note = notes.join(QStringLiteral("\r\r"));
    return outcome;
}

} // namespace StrongSetup
