#include "core/transfer/importplan.h"

#include "core/listings/listfile.h"
#include "core/text/ansi.h"
#include "core/text/textutil.h"
#include "core/text/utf8.h"
#include "core/transfer/importsource.h"
#include "core/formats/vaultpayload.h"

#include <QHashFunctions>

#include <algorithm>
#include <vector>

namespace ImportPlan {
namespace {

// A listing's three fields, as views: rows are compared without a copy of
// any password.
struct Fields {
    QStringView site;
    QStringView user;
    QStringView password;
    friend bool operator==(const Fields&, const Fields&) = default;
};

size_t hashOf(const Fields& fields, size_t seed)
{
    return qHashMulti(seed, fields.site, fields.user, fields.password);
}

Fields trimmedFields(const Listing& listing)
{
    return {TrimSpacesView(listing.site), TrimSpacesView(listing.user), TrimSpacesView(listing.password)};
}

// The first address of a field that may hold several, one per line or
// separated by commas.
QStringView firstAddress(QStringView value)
{
    for (const QStringView part : value.tokenize(u'\n')) {
        for (const QStringView address : part.tokenize(u',')) {
            if (const QStringView trimmed = address.trimmed(); !trimmed.isEmpty())
                return trimmed;
        }
    }
    return {};
}

// The columns a walk keeps: up to the last one the mapping reads.
qsizetype columnsUsed(const ImportFormats::Mapping& mapping)
{
    int last = std::max({mapping.url, mapping.title, mapping.user, mapping.password, mapping.type});
    for (const int column : mapping.notTaken)
        last = std::max(last, column);
    return last + 1;
}

// The listing the row where walk stands makes, without the spaces at the
// ends of its fields; titleLeftOut, when given, learns whether the row's
// title gave way to its web address.
Fields fieldsOf(const CsvReader::Walk& row, const ImportFormats::Mapping& mapping, bool* titleLeftOut = nullptr)
{
    const QStringView url = row.field(mapping.url);
    QStringView site = TrimSpacesView(mapping.severalUrls ? firstAddress(url) : url);
    const QStringView title = row.field(mapping.title);
    if (site.isEmpty())
        site = TrimSpacesView(title);
    else if (titleLeftOut && !title.trimmed().isEmpty() && title.trimmed() != site)
        *titleLeftOut = true;
    return {site, TrimSpacesView(row.field(mapping.user)), TrimSpacesView(row.field(mapping.password))};
}

// Rows known by a hash of their fields, in a few bytes each: an equal hash
// is confirmed by the fields themselves, which the caller finds again by
// the row's index (in the order inserted).
class RowIndex {
public:
    void reserve(qsizetype rows)
    {
        m_hashes.reserve(size_t(rows));
        if (size_t(rows) * 2 > m_slots.size())
            rehash(slotsFor(size_t(rows)));
    }

    template <typename Same> bool contains(size_t hash, const Same& sameAt) const
    {
        if (m_slots.empty())
            return false;
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const quint32 slot = m_slots[at];
            if (slot == 0)
                return false;
            if (m_hashes[slot - 1] == hash && sameAt(qsizetype(slot - 1)))
                return true;
        }
    }

    void insert(size_t hash)
    {
        if ((m_hashes.size() + 1) * 2 > m_slots.size())
            rehash(slotsFor(m_hashes.size() + 1));
        m_hashes.push_back(hash);
        place(m_hashes.size() - 1);
    }

private:
    static size_t slotsFor(size_t rows)
    {
        size_t count = 64;
        while (count < rows * 2)
            count *= 2;
        return count;
    }
    void rehash(size_t count)
    {
        m_slots = std::vector<quint32>(count, 0);
        for (size_t index = 0; index < m_hashes.size(); ++index)
            place(index);
    }
    void place(size_t index)
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = m_hashes[index] & mask;
        while (m_slots[at] != 0)
            at = (at + 1) & mask;
        m_slots[at] = quint32(index + 1);
    }

    std::vector<size_t> m_hashes; // by index
    std::vector<quint32> m_slots; // an index + 1, or 0 when free
};

QString fieldReason(QStringView value, const QString& field, qsizetype limit, ListingRules::Format format)
{
    if (format == ListingRules::Format::Sealed) {
        const qsizetype bytes = Utf8::encodedSize(value, Utf8::Unpaired::Replace);
        return bytes > limit ? QStringLiteral("%1 longer than %2 bytes").arg(field).arg(limit) : QString();
    }
    if (value.size() > limit)
        return QStringLiteral("%1 longer than %2 characters").arg(field).arg(limit);
    if (const auto bad = Ansi::firstUnencodable(value))
        return QStringLiteral("%1 holds \"%2\", which is not in Windows-1252").arg(field, *bad);
    return {};
}

// Why the list's format cannot hold the row's listing, in a few words;
// empty when it can. The limits are checked on the views, with no copy:
// the rules then only see fields of a size a listing may have.
QString refusalOf(const Fields& fields, ListingRules::Format format)
{
    const bool sealed = format == ListingRules::Format::Sealed;
    const struct {
        QStringView value;
        const char* field;
        qsizetype limit;
    } checks[] = {
        {fields.site, "site", sealed ? VaultPayload::kMaxSiteBytes : ListFile::kSiteLength},
        {fields.user, "user name", sealed ? VaultPayload::kMaxUserBytes : ListFile::kUserLength},
        {fields.password, "password", sealed ? VaultPayload::kMaxPasswordBytes : ListFile::kPasswordLength},
    };
    for (const auto& check : checks) {
        if (QString reason = fieldReason(check.value, QString::fromLatin1(check.field), check.limit, format);
            !reason.isEmpty())
            return reason;
    }
    auto inPlace = [](QStringView view) { return QString::fromRawData(view.data(), view.size()); };
    return ListingRules::refusal(inPlace(fields.site), inPlace(fields.user), inPlace(fields.password), format)
        .section(u'\r', 0, 0);
}

} // namespace

Plan make(const CsvReader::Text& text, const ImportFormats::Mapping& mapping, const QList<Listing>& current,
          ListingRules::Format format)
{
    Plan plan;
    plan.mapping = mapping;
    const qsizetype columns = columnsUsed(mapping);
    CsvReader::Walk row(text, columns);
    if (!row.next())
        return plan;
    const QStringList header = row.fields(ImportSource::kShownLength);
    QList<int> notTakenRows(mapping.notTaken.size(), 0);
    const size_t seed = QHashSeed::globalSeed();

    RowIndex inList;
    inList.reserve(current.size());
    for (const Listing& listing : current)
        inList.insert(hashOf(trimmedFields(listing), seed));
    RowIndex inFile;
    // Reads a row to add again when another row's hash matches its own.
    CsvReader::Walk earlier(text, columns);
    const qsizetype room = VaultPayload::kMaxListings - current.size();

    while (row.next()) {
        if (mapping.type >= 0 && row.field(mapping.type).trimmed().compare(u"login", Qt::CaseInsensitive) != 0) {
            ++plan.notLogins;
            continue;
        }
        for (int k = 0; k < mapping.notTaken.size(); ++k) {
            if (!row.isBlank(mapping.notTaken[k]))
                ++notTakenRows[k];
        }
        bool titleLeftOut = false;
        const Fields fields = fieldsOf(row, mapping, &titleLeftOut);
        if (titleLeftOut)
            ++plan.titlesLeftOut;
        if (fields.site.isEmpty() && fields.user.isEmpty() && fields.password.isEmpty()) {
            ++plan.empty;
            continue;
        }
        const size_t hash = hashOf(fields, seed);
        if (inList.contains(hash, [&](qsizetype at) { return trimmedFields(current[at]) == fields; })) {
            ++plan.alreadyInList;
            continue;
        }
        const auto sameAsEarlier = [&](qsizetype at) {
            earlier.seek(plan.rowsToAdd[at]);
            return earlier.next() && fieldsOf(earlier, mapping) == fields;
        };
        if (inFile.contains(hash, sameAsEarlier)) {
            ++plan.repeatedInFile;
            continue;
        }
        QString reason = refusalOf(fields, format);
        if (reason.isEmpty() && plan.rowsToAdd.size() >= room)
            reason = QStringLiteral("the list is full (1,000,000 listings)");
        if (!reason.isEmpty()) {
            ++plan.refusedRows;
            if (plan.refused.size() < kRefusedKept)
                plan.refused.append({row.line(), fields.site.left(kRefusedSiteKept).toString(), reason});
            continue;
        }
        inFile.insert(hash);
        plan.rowsToAdd.append(row.begin());
    }

    for (int k = 0; k < mapping.notTaken.size(); ++k)
        plan.notTaken.append({header.value(mapping.notTaken[k]).trimmed(), notTakenRows[k]});
    if (mapping.url >= 0 && mapping.title >= 0 && plan.titlesLeftOut > 0)
        plan.notTaken.append({header.value(mapping.title).trimmed(), plan.titlesLeftOut});
    return plan;
}

QList<Listing> listingsToAdd(const CsvReader::Text& text, const Plan& plan)
{
    QList<Listing> listings;
    listings.reserve(plan.rowsToAdd.size());
    CsvReader::Walk row(text, columnsUsed(plan.mapping));
    for (const qsizetype begin : plan.rowsToAdd) {
        row.seek(begin);
        if (!row.next())
            break;
        const Fields fields = fieldsOf(row, plan.mapping);
        listings.append({fields.site.toString(), fields.user.toString(), fields.password.toString(), {}});
    }
    return listings;
}

} // namespace ImportPlan
