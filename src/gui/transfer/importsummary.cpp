/*
 * Builds the summary shown before an import is confirmed. It gives the file and the columns taken,
 * the count to add, and each skip reason only when its count is above zero. It then lists the
 * refused rows, naming at most kRefusedNamed of them by line and site, and the columns not taken.
 * Lines are joined with \r, and empty lines separate the sections.
 */
#include "gui/transfer/importsummary.h"

#include <QLocale>
#include <QStringList>

namespace ImportSummary {
namespace {

QString number(qsizetype n)
{
    // The count is formatted in the user's locale, so 1234 may show as "1,234".
    return QLocale().toString(qint64(n));
}

// A site as the list names it, cut when long.
QString shownSite(const QString& site)
{
    constexpr int kShown = 48;
    if (site.isEmpty())
        return QStringLiteral("(no site)");
    // A site longer than 48 characters is cut to 48 with "..." added, 51 characters in all.
    return site.size() > kShown ? site.left(kShown) + QStringLiteral("...") : site;
}

} // namespace

QString counted(qsizetype n, const char* one, const char* many)
{
    // The singular form is used only for exactly 1; 0 takes the plural, e.g. "0 listings".
    return number(n) + u' ' + QString::fromLatin1(n == 1 ? one : many);
}

QString text(const ImportPlan::Plan& plan, ListingRules::Format format, const QString& shownName, const QString& taken)
{
    QStringList lines;
    lines << QStringLiteral("\"%1\": %2.").arg(shownName, taken) << QString();
    lines
        << QStringLiteral("%1 will be added to your list.").arg(counted(plan.rowsToAdd.size(), "listing", "listings"));
    if (plan.alreadyInList > 0)
        lines << QStringLiteral("%1 already in your list (the same site, user name and password): skipped.")
                     .arg(counted(plan.alreadyInList, "row is", "rows are"));
    if (plan.repeatedInFile > 0)
        lines << QStringLiteral("%1 a row above it in the file: skipped.")
                     .arg(counted(plan.repeatedInFile, "row repeats", "rows repeat"));
    if (plan.notLogins > 0)
        lines << QStringLiteral("%1 not a log-in (a note, a card, an identity...): skipped.")
                     .arg(counted(plan.notLogins, "row is", "rows are"));
    if (plan.empty > 0)
        lines << QStringLiteral("%1 no site, user name or password: skipped.")
                     .arg(counted(plan.empty, "row has", "rows have"));
    if (plan.refusedRows > 0) {
        lines << QString()
              << QStringLiteral("%1 cannot be taken (by the line of the file where the row begins):")
                     .arg(counted(plan.refusedRows, "row", "rows"));
        // refusedRows can exceed the entries kept in refused. For example, 12 refused rows with 5
        // named end with "and 7 more".
        const qsizetype named = std::min<qsizetype>(plan.refused.size(), kRefusedNamed);
        for (qsizetype k = 0; k < named; ++k) {
            const ImportPlan::Refused& r = plan.refused[k];
            lines << QStringLiteral("    line %1: %2 (%3)").arg(number(r.line), shownSite(r.site), r.reason);
        }
        if (plan.refusedRows > named)
            lines << QStringLiteral("    and %1 more.").arg(number(plan.refusedRows - named));
        // Only the ListFile format gets the hint, because a sealed list already takes such rows.
        if (format == ListingRules::Format::ListFile)
            lines << QString::fromUtf16(
                u"The list takes them with strong protection (Tools \u2192 Strong Protection...), "
                "which holds any script and long fields.");
    }
    if (!plan.notTaken.isEmpty()) {
        QStringList columns;
        for (const ImportPlan::NotTaken& c : plan.notTaken)
            columns << QStringLiteral("\"%1\" (%2)")
                           .arg(c.column, counted(c.rows, "row holds a value", "rows hold a value"));
        lines << QString()
              << QStringLiteral("Columns not taken, which the list has no place for: %1.")
                     .arg(columns.join(QStringLiteral(", ")));
    }
    return lines.join(u'\r');
}

} // namespace ImportSummary
