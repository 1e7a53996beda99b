/*
 * Turns Contents into one binary list and back: a 4-byte little-endian count of listings, each
 * listing as its id, its created and modified times (8 bytes each) and the site, user name and
 * password as a 4-byte length and UTF-8, then a count of removals, each an id and a time. encode
 * checks every field, both limits and the ids before it reserves one buffer of exactly the
 * measured size, which Writer fills with no bounds checks. decode reads through Reader, which
 * checks each fixed-size read, and stops at the first damage, which Decoded::describe words for
 * the user. Both directions share firstRepeatedId.
 */
#include "core/formats/vaultpayload.h"

#include "core/crypto/secrettext.h"
#include "core/text/utf8.h"
#include "core/crypto/vault.h"

#include <QLocale>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <tuple>
#include <vector>

namespace VaultPayload {

namespace {

constexpr qsizetype kCountSize = 4;
constexpr qsizetype kTimeSize = 8;
constexpr qsizetype kFieldCount = 3;
// A listing with three empty fields; a count is checked against it before
// anything is reserved.
constexpr qsizetype kMinListingSize = kIdSize + 2 * kTimeSize + kFieldCount * kCountSize;
// A removal's id and time, with no length count of its own.
constexpr qsizetype kRemovalSize = kIdSize + kTimeSize;
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
// The order of the fields in each listing, on disk and in every loop over them.
constexpr Field kFields[kFieldCount] = {Field::Site, Field::User, Field::Password};

// Any field other than User and Password, Field::None included, gives the site.
const QString& fieldOf(const Entry& entry, Field field)
{
    switch (field) {
    case Field::User:
        return entry.user;
    case Field::Password:
        return entry.password;
    default:
        return entry.site;
    }
}

QString& fieldOf(Entry& entry, Field field)
{
    // The const form holds the switch; the cast only drops the const added for that call, since
    // entry itself is not const.
    return const_cast<QString&>(fieldOf(std::as_const(entry), field));
}

QString grouped(qint64 number)
{
    // A fixed locale, so numbers in messages group the same on every system: 1000000 shows as
    // "1,000,000".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(number);
}

// The number (from 1) of the first element whose id an earlier one already
// has, or 0. Sorting, rather than hashing, keeps a crafted list of ids from
// turning this quadratic.
template <typename List> qsizetype firstRepeatedId(const List& list)
{
    // The ids as two words each, sorted with their places: plain integer
    // comparisons, no calls, for a list of 100,000.
    struct Key {
        quint64 high, low;
        qsizetype at;
        bool sameId(const Key& other) const { return high == other.high && low == other.low; }
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(list.size()));
    for (qsizetype at = 0; at < list.size(); ++at) {
        Key key {0, 0, at};
        // The first 16 bytes of the id, split into two words; the byte order inside a word changes
        // only the sort order, not which ids are equal.
        std::memcpy(&key.high, list[at].id.data(), 8);
        std::memcpy(&key.low, list[at].id.data() + 8, 8);
        keys.push_back(key);
    }
    // Ties sorted by place put the copies of one id together in list order, so each key equal to
    // the one before it is a later copy.
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return std::tie(a.high, a.low, a.at) < std::tie(b.high, b.low, b.at); });
    qsizetype first = 0;
    for (std::size_t k = 1; k < keys.size(); ++k) {
        // Example: ids A, B, A, B at places 0 to 3 sort as A0, A2, B1, B3; the candidates are 3
        // and 4, and the smallest, 3, is returned.
        if (keys[k].sameId(keys[k - 1]) && (first == 0 || keys[k].at + 1 < first))
            first = keys[k].at + 1;
    }
    return first;
}

// Writes into a buffer that encode sized exactly; nothing here checks its end, so every value
// written must first have been counted in that size.
class Writer {
public:
    explicit Writer(char* at)
        : m_at(reinterpret_cast<uchar*>(at))
    {
    }
    void count(qsizetype value)
    {
        qToLittleEndian<quint32>(quint32(value), m_at);
        m_at += kCountSize;
    }
    void time(qint64 value)
    {
        qToLittleEndian<qint64>(value, m_at);
        m_at += kTimeSize;
    }
    void id(const Id& value)
    {
        std::memcpy(m_at, value.data(), kIdSize);
        m_at += kIdSize;
    }
    void text(const QString& value, qsizetype size)
    {
        count(size);
        // Utf8::encode returns the end of what it wrote, which becomes the next write position;
        // size must be the encoded length of value so the count matches the bytes.
        m_at = reinterpret_cast<uchar*>(Utf8::encode(value, reinterpret_cast<char*>(m_at)));
    }
    const char* at() const { return reinterpret_cast<const char*>(m_at); }

private:
    uchar* m_at;
};

// Each fixed-size read checks what is left and leaves the position unchanged on failure; take does
// not, so its caller must check size against left() first.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_at(reinterpret_cast<const uchar*>(bytes.data()))
        , m_end(m_at + bytes.size())
    {
    }
    qsizetype left() const { return m_end - m_at; }
    bool count(qsizetype* value)
    {
        if (left() < kCountSize)
            return false;
        *value = qsizetype(qFromLittleEndian<quint32>(m_at));
        m_at += kCountSize;
        return true;
    }
    bool time(qint64* value)
    {
        if (left() < kTimeSize)
            return false;
        *value = qFromLittleEndian<qint64>(m_at);
        m_at += kTimeSize;
        return true;
    }
    bool id(Id* value)
    {
        if (left() < kIdSize)
            return false;
        std::memcpy(value->data(), m_at, kIdSize);
        m_at += kIdSize;
        return true;
    }
    QByteArrayView take(qsizetype size)
    {
        const QByteArrayView taken(reinterpret_cast<const char*>(m_at), size);
        m_at += size;
        return taken;
    }

private:
    const uchar* m_at;
    const uchar* m_end;
};

Decoded damaged(Damage damage, qsizetype number = 0, Field field = Field::None)
{
    return {damage, number, field};
}

Decoded readText(Reader& in, qsizetype number, Field field, QString* text)
{
    qsizetype size = 0;
    if (!in.count(&size))
        return damaged(Damage::Truncated, number, field);
    // The bound is checked before the bytes left, so a huge length is reported as too long rather
    // than as truncated.
    if (size > maxBytes(field))
        return damaged(Damage::FieldTooLong, number, field);
    if (size > in.left())
        return damaged(Damage::Truncated, number, field);
    const QByteArrayView bytes = in.take(size);
    // Checked before UTF-8 validity, so a NUL, itself a valid UTF-8 byte, is reported as a NUL.
    if (bytes.contains('\0'))
        return damaged(Damage::NulInField, number, field);
    if (!Utf8::isValid(bytes))
        return damaged(Damage::InvalidUtf8, number, field);
    *text = QString::fromUtf8(bytes);
    return {};
}

Decoded readEntries(Reader& in, QList<Entry>* entries)
{
    qsizetype n = 0;
    if (!in.count(&n))
        return damaged(Damage::Truncated);
    if (n > kMaxListings)
        return damaged(Damage::TooManyListings);
    // A count larger than the remaining bytes could hold even with empty fields is refused before
    // reserve, so a forged count cannot make it reserve memory for listings that are not there.
    if (n > in.left() / kMinListingSize)
        return damaged(Damage::Truncated);
    entries->reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype number = i + 1;
        // Added before its fields are read; on a fault it stays half filled, and decode wipes the
        // whole list.
        Entry& entry = entries->emplace_back();
        if (!in.id(&entry.id) || !in.time(&entry.created) || !in.time(&entry.modified))
            return damaged(Damage::Truncated, number);
        for (Field field : kFields) {
            if (Decoded read = readText(in, number, field, &fieldOf(entry, field)); !read.ok())
                return read;
        }
    }
    // Repeats are looked for only once every listing is read, so a short list is reported as
    // truncated first.
    if (const qsizetype repeated = firstRepeatedId(*entries))
        return damaged(Damage::RepeatedId, repeated);
    return {};
}

Decoded readRemovals(Reader& in, QList<Removal>* removals)
{
    qsizetype m = 0;
    // Since m is at most the bytes left divided by kRemovalSize, every id and time read below has
    // its bytes, and their results need no check.
    if (!in.count(&m) || m > in.left() / kRemovalSize)
        return damaged(Damage::Truncated);
    if (m > kMaxRemovals)
        return damaged(Damage::TooManyRemovals);
    removals->reserve(m);
    for (qsizetype i = 0; i < m; ++i) {
        Removal& removal = removals->emplace_back();
        in.id(&removal.id);
        in.time(&removal.removed);
    }
    if (const qsizetype repeated = firstRepeatedId(*removals))
        return damaged(Damage::RepeatedRemovalId, repeated);
    return {};
}

StorageResult refuseListing(qsizetype number, const QString& what)
{
    return StorageResult::failure(QStringLiteral("Listing %1: %2.").arg(number).arg(what));
}

// The field's size in UTF-8, or a refusal naming the listing and field.
StorageResult measure(const Entry& entry, qsizetype number, Field field, qsizetype* size)
{
    // The same rules decode applies: a NUL, an unpaired surrogate (a negative size) or a length
    // over maxBytes(field) refuses the listing, numbered from 1.
    const QString& text = fieldOf(entry, field);
    if (text.contains(QChar(u'\0')))
        return refuseListing(number, QStringLiteral("the %1 holds a NUL character").arg(fieldName(field)));
    *size = Utf8::encodedSize(text, Utf8::Unpaired::Refuse);
    if (*size < 0)
        return refuseListing(number, QStringLiteral("the %1 is not valid Unicode text").arg(fieldName(field)));
    if (*size > maxBytes(field))
        return refuseListing(number, QStringLiteral("the %1 is longer than %2 bytes in UTF-8 (%3 bytes)")
                                         .arg(fieldName(field), grouped(maxBytes(field)), grouped(*size)));
    return StorageResult::success();
}

} // namespace

QString fieldName(Field field)
{
    switch (field) {
    case Field::Site:
        return QStringLiteral("site");
    case Field::User:
        return QStringLiteral("user name");
    case Field::Password:
        return QStringLiteral("password");
    case Field::None:
        break;
    }
    return {};
}

qsizetype maxBytes(Field field)
{
    switch (field) {
    case Field::Site:
        return kMaxSiteBytes;
    case Field::User:
        return kMaxUserBytes;
    case Field::Password:
        return kMaxPasswordBytes;
    case Field::None:
        break;
    }
    return 0;
}

StorageResult encode(const Contents& contents, SecretBytes* out)
{
    const qsizetype n = contents.entries.size();
    if (n > kMaxListings)
        return StorageResult::failure(
            QStringLiteral("The list holds %1 listings, more than %2.").arg(grouped(n), grouped(kMaxListings)));
    if (contents.removals.size() > kMaxRemovals)
        return StorageResult::failure(QStringLiteral("The list holds %1 removals, more than %2.")
                                          .arg(grouped(contents.removals.size()), grouped(kMaxRemovals)));
    // At most a million listings of 4,140 bytes, so no sum below overflows.
    quint64 total = 2 * kCountSize + quint64(contents.removals.size()) * kRemovalSize;
    for (qsizetype i = 0; i < n; ++i) {
        total += kMinListingSize;
        for (Field field : kFields) {
            qsizetype size = 0;
            if (StorageResult step = measure(contents.entries[i], i + 1, field, &size); !step)
                return step;
            total += quint64(size);
        }
    }
    // Ids are checked after every field is measured, so a field fault is reported before a
    // repeated id.
    if (const qsizetype repeated = firstRepeatedId(contents.entries))
        return refuseListing(repeated, QStringLiteral("its id is that of an earlier listing"));
    if (const qsizetype repeated = firstRepeatedId(contents.removals))
        return StorageResult::failure(
            QStringLiteral("Removal %1: its id is that of an earlier removal.").arg(repeated));
    if (total > quint64(std::numeric_limits<qsizetype>::max()))
        return StorageResult::failure(QStringLiteral("The list is too large to be sealed."));

    SecretBytes bytes;
    try {
        // One allocation of the exact total; the loops below write into it without further checks.
        bytes = SecretBytes(qsizetype(total));
    } catch (const std::bad_alloc&) {
        return StorageResult::failure(
            QStringLiteral("The list could not be prepared for sealing (not enough memory)."));
    }
    Writer write(bytes.bytes().data());
    write.count(n);
    for (const Entry& entry : contents.entries) {
        write.id(entry.id);
        write.time(entry.created);
        write.time(entry.modified);
        for (Field field : kFields) {
            const QString& text = fieldOf(entry, field);
            // Measured again rather than kept from the first pass; measure has already refused any
            // text for which this would be negative.
            write.text(text, Utf8::encodedSize(text, Utf8::Unpaired::Refuse));
        }
    }
    write.count(contents.removals.size());
    for (const Removal& removal : contents.removals) {
        write.id(removal.id);
        write.time(removal.removed);
    }
    // In a debug build, the writer must end exactly at the buffer's end, which holds only if the
    // sizes counted match the bytes written.
    Q_ASSERT(write.at() == bytes.bytes().constData() + bytes.size());
    *out = std::move(bytes);
    return StorageResult::success();
}

QString Decoded::describe() const
{
    const QString listing = QStringLiteral("listing %1").arg(number);
    // A number of 0 means damage outside any listing, such as in a count; for Truncated that case
    // gets its own wording.
    const QString where = field == Field::None ? listing : listing + QStringLiteral(": the ") + fieldName(field);
    switch (damage) {
    case Damage::None:
        return QStringLiteral("no damage");
    case Damage::Truncated:
        return number == 0 ? QStringLiteral("a count runs past the end of the list")
                           : where + QStringLiteral(" runs past the end of the list");
    case Damage::LeftOver:
        return QStringLiteral("bytes are left over after the removals");
    case Damage::TooManyListings:
        return QStringLiteral("it holds more than %1 listings").arg(grouped(kMaxListings));
    case Damage::TooManyRemovals:
        return QStringLiteral("it holds more than %1 removals").arg(grouped(kMaxRemovals));
    case Damage::FieldTooLong:
        return where + QStringLiteral(" is longer than %1 bytes").arg(grouped(maxBytes(field)));
    case Damage::InvalidUtf8:
        return where + QStringLiteral(" is not valid UTF-8");
    case Damage::NulInField:
        return where + QStringLiteral(" holds a NUL character");
    case Damage::RepeatedId:
        return listing + QStringLiteral(" has the id of an earlier listing");
    case Damage::RepeatedRemovalId:
        return QStringLiteral("removal %1 has the id of an earlier removal").arg(number);
    }
    return QStringLiteral("unknown damage");
}

Decoded decode(QByteArrayView plain, Contents* out)
{
    // out is cleared first so no earlier content mixes with what is read.
    wipe(*out);
    Reader in(plain);
    Decoded result = readEntries(in, &out->entries);
    if (result.ok())
        result = readRemovals(in, &out->removals);
    // The data must end exactly after the removals: any trailing byte is damage.
    if (result.ok() && in.left() != 0)
        result = damaged(Damage::LeftOver);
    // On any damage the partly read lists are wiped, so a caller never sees half a list.
    if (!result.ok())
        wipe(*out);
    return result;
}

Id newId()
{
    Id id {};
    // Without a random source nothing can be sealed anyway; zeros then
    // make a second listing's id a repeat, which encode() refuses.
    if (Vault::init())
        randombytes_buf(id.data(), id.size());
    return id;
}

qsizetype pruneRemovals(Contents& contents, qint64 nowMs, int days)
{
    // Negative days count as none; even the int maximum of days times a day in milliseconds fits
    // in a qint64.
    const qint64 span = qint64(std::max(days, 0)) * kDayMs;
    // The subtraction is clamped at the lowest qint64 so it cannot overflow. Example: now at 10
    // days with days = 7 gives a cutoff of 3 days; a removal at exactly 3 days stays, one before
    // it goes.
    const qint64 cutoff =
        nowMs < std::numeric_limits<qint64>::min() + span ? std::numeric_limits<qint64>::min() : nowMs - span;
    // Returns how many removals were dropped.
    return contents.removals.removeIf([cutoff](const Removal& removal) { return removal.removed < cutoff; });
}

void wipe(Contents& contents)
{
    // Only the three text fields are wiped; ids and times go with the lists.
    for (Entry& entry : contents.entries) {
        for (Field field : kFields)
            wipeText(fieldOf(entry, field));
    }
    contents.entries = {};
    contents.removals = {};
}

} // namespace VaultPayload
