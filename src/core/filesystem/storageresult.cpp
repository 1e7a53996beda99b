/*
 * Builds the user-facing messages of StorageResult: a fault naming an action, a path and the
 * system's reason, and the two kinds of too-large file, which share one wording through
 * tooLargeToOpen. Sizes in those messages come from sizeText, which picks the largest unit the
 * size reaches at least once, up to TB, and rounds up.
 */
#include "core/filesystem/storageresult.h"

#include <QDir>

#include <array>

namespace {

// Fills reason and error from one text so the two never disagree; error wraps reason with the
// native path, as in "\"a.dat\" is too large to open (…).".
StorageResult tooLargeToOpen(const QString& path, StorageResult::TooLarge kind, const QString& why)
{
    StorageResult result;
    result.ok = false;
    result.tooLarge = kind;
    result.reason = QStringLiteral("too large to open (%1)").arg(why);
    result.error = QStringLiteral("\"%1\" is %2.").arg(QDir::toNativeSeparators(path), result.reason);
    return result;
}

} // namespace

StorageResult StorageResult::fileFault(const QString& action, const QString& path, const QString& reason)
{
    return failure(QStringLiteral("Could not %1 \"%2\": %3.").arg(action, QDir::toNativeSeparators(path), reason));
}

StorageResult StorageResult::fileTooLarge(const QString& path, qint64 size, qint64 maxBytes)
{
    return tooLargeToOpen(path, TooLarge::OverBound,
                          QStringLiteral("%1; at most %2").arg(sizeText(size), sizeText(maxBytes)));
}

StorageResult StorageResult::noMemoryFor(const QString& path, qint64 size)
{
    const QString noMemory = QStringLiteral("there is not enough memory for it");
    // With an unknown size (negative) the reason holds only the lack of memory.
    return tooLargeToOpen(path, TooLarge::NoMemory,
                          size < 0 ? noMemory : QStringLiteral("%1; %2").arg(sizeText(size), noMemory));
}

QString StorageResult::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    static constexpr std::array<const char*, 4> kUnits = {"KB", "MB", "GB", "TB"};
    qint64 unit = 1024;
    std::size_t at = 0;
    // The loop stops at TB, so even 5,000 TB is still shown in TB.
    while (at + 1 < kUnits.size() && bytes >= unit * 1024) {
        unit *= 1024;
        ++at;
    }
    // Tenths below 10 units, whole units above; always rounded up.
    QString number;
    // Example: 1,536 bytes gives tenths = (15,360 + 1,023) / 1,024 = 15, shown as "1.5 KB"; 10,241
    // bytes takes the else branch, (10,241 + 1,023) / 1,024 = 11, shown as "11 KB".
    if (bytes < 10 * unit) {
        const qint64 tenths = (bytes * 10 + unit - 1) / unit;
        number =
            tenths % 10 == 0 ? QString::number(tenths / 10) : QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
    } else {
        number = QString::number((bytes + unit - 1) / unit);
    }
    return QStringLiteral("%1 %2").arg(number, QLatin1String(kUnits[at]));
}
