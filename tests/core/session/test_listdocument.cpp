// The open list's one writer: each change told before and after it, so a
// view can follow it, and the removals a sealed list keeps.
#include "core/session/listdocument.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// What the document told, in order: "insert 0-1", "remove 2", "field 0 1",
// "reset", each followed by "done".
struct Told {
    explicit Told(ListDocument& document)
    {
        QObject::connect(&document, &ListDocument::aboutToInsert, [this](qsizetype first, qsizetype last) {
            events.append(QStringLiteral("insert %1-%2").arg(first).arg(last));
        });
        QObject::connect(&document, &ListDocument::aboutToRemove,
                         [this](qsizetype row) { events.append(QStringLiteral("remove %1").arg(row)); });
        QObject::connect(&document, &ListDocument::fieldChanged, [this](qsizetype row, ListDocument::Field field) {
            events.append(QStringLiteral("field %1 %2").arg(row).arg(int(field)));
        });
        QObject::connect(&document, &ListDocument::aboutToReset, [this] { events.append(QStringLiteral("reset")); });
        for (auto done : {&ListDocument::inserted, &ListDocument::removed, &ListDocument::reset})
            QObject::connect(&document, done, [this] { events.append(QStringLiteral("done")); });
    }
    QStringList events;
};

QStringList sitesOf(const ListDocument& document)
{
    QStringList sites;
    for (const Listing& listing : document.listings())
        sites.append(listing.site);
    return sites;
}

const Listing described {QStringLiteral("described"), QStringLiteral("u"), QStringLiteral("p")};
const Listing sealedOne {QStringLiteral("one"), QStringLiteral("u"), QStringLiteral("p"), ListingStamp::fresh(1)};
const Listing sealedTwo {QStringLiteral("two"), QStringLiteral("u"), QStringLiteral("p"), ListingStamp::fresh(1)};

TEST(ListDocument, TellsEachChangeBeforeAndAfter)
{
    const struct {
        const char* name;
        std::function<void(ListDocument&)> change;
        QStringList told;
        QStringList sites;
    } cases[] = {
        {"append", [](ListDocument& d) { d.append({sealedTwo}); }, {"insert 2-2", "done"}, {"described", "one", "two"}},
        {"append nothing", [](ListDocument& d) { d.append({}); }, {}, {"described", "one"}},
        {"remove", [](ListDocument& d) { d.remove(0, 9); }, {"remove 0", "done"}, {"one"}},
        {"a field typed",
         [](ListDocument& d) { d.setField(1, ListDocument::Field::User, "v", 9); },
         {"field 1 1"},
         {"described", "one"}},
        {"the same value again",
         [](ListDocument& d) { d.setField(1, ListDocument::Field::User, "u", 9); },
         {},
         {"described", "one"}},
        {"replaced", [](ListDocument& d) { d.replace({sealedTwo}, {}); }, {"reset", "done"}, {"two"}},
        {"taken back out",
         [](ListDocument& d) { d.takeBackOut({sealedOne.stamp.id}); },
         {"reset", "done"},
         {"described"}},
        {"wiped", [](ListDocument& d) { d.wipe(); }, {"reset", "done"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListDocument document;
        document.append({described, sealedOne});
        Told told(document);
        c.change(document);
        EXPECT_EQ(told.events, c.told);
        EXPECT_EQ(sitesOf(document), c.sites);
    }
}

TEST(ListDocument, KeepsTheRemovalOfEachListingWithAnId)
{
    ListDocument document;
    document.append({described, sealedOne, sealedTwo});
    document.setField(1, ListDocument::Field::Password, QStringLiteral("new"), 42);
    EXPECT_EQ(document.at(1).stamp.modified, 42) << "a listing typed into is changed then";
    document.remove(0, 5);
    EXPECT_TRUE(document.removals().isEmpty()) << "a listing without an id leaves nothing to keep";
    document.remove(0, 7);
    ASSERT_EQ(document.removals().size(), 1);
    EXPECT_EQ(document.removals()[0].id, sealedOne.stamp.id);
    EXPECT_EQ(document.removals()[0].removed, 7);
    // A batch taken back out never was in a version saved: no removal.
    document.append({sealedOne});
    document.takeBackOut({sealedOne.stamp.id});
    EXPECT_EQ(document.removals().size(), 1);
    EXPECT_EQ(sitesOf(document), QStringList {"two"});
}

// A backup restored: every listing the list held leaves its removal, so
// another copy of the list lets it go too.
TEST(ListDocument, ARestoreLeavesTheRemovalsOfWhatItReplaces)
{
    ListDocument document;
    document.append({described, sealedOne, sealedTwo});
    document.restore({sealedTwo}, 11);
    EXPECT_EQ(sitesOf(document), QStringList {"two"});
    ASSERT_EQ(document.removals().size(), 2);
    EXPECT_EQ(document.removals()[0].id, sealedOne.stamp.id);
    EXPECT_EQ(document.removals()[1].id, sealedTwo.stamp.id) << "dropped when sealed, as it is listed again";
}

// A value let go is overwritten only where the list alone held it: a copy
// kept to go back to keeps its own; at the list's end every copy goes.
TEST(ListDocument, LetsGoOfValuesWithoutTouchingCopiesKeptElsewhere)
{
    ListDocument document;
    document.append({{QString::fromLatin1("site"), QString::fromLatin1("user"), QString::fromLatin1("secret")}});
    const QList<Listing> kept = document.listings();
    document.remove(0, 1);
    EXPECT_EQ(kept[0].password, QStringLiteral("secret"));

    document.replace(kept, {});
    const QString shared = document.at(0).password;
    document.wipe();
    EXPECT_EQ(shared, QString(6, QChar(0))) << "every copy overwritten at the end";
}

} // namespace
