/*
 * Runs one CSV import. It reads the file, lets the user pick the columns when the file is of the
 * generic kind, plans the rows against the listings already held, and shows a summary for
 * confirmation. It then adds the rows and saves in a single changeAndSave. A scope guard wipes
 * what was read on every return path. Removal of the clear-text file is offered only after a save
 * that fully succeeded.
 */
#include "gui/transfer/csvimport.h"

#include "core/session/listsession.h"
#include "core/crypto/secrettext.h"
#include "core/transfer/importplan.h"
#include "core/transfer/importsource.h"
#include "gui/transfer/frm_importmap.h"
#include "gui/transfer/importsummary.h"
#include "gui/ui/msgbox.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace CsvImport {
namespace {

const QString kImportCaption = QStringLiteral("Import");

void offerRemoval(const Env& env, const QString& path, qsizetype added)
{
    const QString shown = QDir::toNativeSeparators(path);
    // No is the default answer, so the file stays unless the user agrees.
    if (!MsgBox::ask(QStringLiteral("%1 added to your list and saved.\r\r\"%2\" holds every password in clear. "
                                    "Remove it now?")
                         .arg(ImportSummary::counted(added, "listing was", "listings were"), shown),
                     kImportCaption, MsgBox::Default::No))
        return;
    QString failed;
    // remove fills failed with the path it could not remove, and the message names that path
    // rather than path itself.
    if (auto removed = ImportSource::remove(env, path, &failed); !removed)
        MsgBox::show(QStringLiteral("\"%1\" could not be removed.\r%2\rPlease remove it yourself: it holds "
                                    "every password in clear.")
                         .arg(QDir::toNativeSeparators(failed), removed.error),
                     kImportCaption);
}

} // namespace

bool importFrom(QWidget* parent, const Target& target, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    ImportSource::Source source = ImportSource::readFile(path);
    ImportPlan::Plan plan;
    QList<Listing> toAdd;
    // What was read from the file holds its passwords: wiped however this
    // ends (texts the list now shares are left to it).
    const auto wipeWhatWasRead = qScopeGuard([&source, &plan, &toAdd] {
        source.wipe();
        for (ImportPlan::Refused& refused : plan.refused)
            wipeText(refused.site);
        wipeListings(toAdd);
    });
    // A read failure returns before any dialog, and the guard still runs.
    if (!source.ok()) {
        MsgBox::show(QStringLiteral("\"%1\" cannot be imported: %2\rNothing was changed.").arg(shown, source.error),
                     kImportCaption);
        return false;
    }
    ImportFormats::Mapping mapping = source.recognised.mapping;
    // Recognised formats use their mapping as is. Only Generic files go to the column dialog, and
    // cancelling it ends the import with nothing changed.
    if (source.recognised.kind == ImportFormats::Kind::Generic) {
        const std::optional<ImportFormats::Mapping> chosen =
            frm_importmap::choose(parent, QFileInfo(path).fileName(), source.records, source.recognised.mapping);
        if (!chosen)
            return false;
        mapping = *chosen;
    }

    // holdsAnyText picks the rules the plan checks rows against: Sealed when true, ListFile
    // otherwise. The summary's hint about strong protection appears only for ListFile.
    const ListingRules::Format format =
        target.session.holdsAnyText() ? ListingRules::Format::Sealed : ListingRules::Format::ListFile;
    plan = ImportPlan::make(source.text, mapping, target.session.listings(), format);
    const QString summary =
        ImportSummary::text(plan, format, shown, ImportFormats::describe(source.records.front().fields, mapping));
    // A plan with nothing to add still shows its summary, so the user sees why each row was
    // skipped.
    if (plan.rowsToAdd.isEmpty()) {
        MsgBox::show(summary + QStringLiteral("\r\rNothing was added to your list."), kImportCaption);
        return false;
    }
    if (!MsgBox::ask(summary + QStringLiteral("\r\rImport them?"), kImportCaption, MsgBox::Default::Yes))
        return false;
    // toAdd is filled only once the user agrees. The guard wipes it on every later return,
    // including a failed save.
    toAdd = ImportPlan::listingsToAdd(source.text, plan);
    // The listings hold all the list needs of the file from here on.
    source.wipe();

    // Each a listing typed in now, as the add dialog makes one.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Every imported listing gets the same creation stamp.
    StampAllFresh(toAdd, now);
    // All or nothing: a save that writes nothing takes them back out.
    const StorageResult saved = target.session.changeAndSave([&] { target.session.add(toAdd); }, target.save);
    // Called whether the save succeeded or not.
    target.showAdded();
    if (!saved) {
        // A save that wrote the file in place but failed to sync still returns false, and no
        // removal is offered, so the source file is kept.
        if (saved.inPlace) {
            // The file holds the import; only the folder's sync failed.
            MsgBox::show(QStringLiteral("Your list was written with the imported listings, but the change may not "
                                        "be on the disk yet.\r%1\rKeep \"%2\" until the list is saved again.")
                             .arg(saved.error, shown),
                         QStringLiteral("Save Failed"));
            return false;
        }
        MsgBox::show(QStringLiteral("Your list could not be saved.\r%1\rNothing was imported: the list is as it was "
                                    "before, and the list file on disk is the last one saved.")
                         .arg(saved.error),
                     QStringLiteral("Save Failed"));
        return false;
    }
    // The count offered is toAdd.size(), the listings actually added.
    offerRemoval(target.session.env(), path, toAdd.size());
    return true;
}

} // namespace CsvImport
