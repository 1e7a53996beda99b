/*
 * Checks that PaintStamps, given a file path, writes one line per showing of a window once it has
 * painted, that a child widget adds none and a repaint adds none, and that hiding and showing the
 * window again adds a second line with the same title.
 */
#include "app/paintstamps.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// Keeps the title from every line made of a positive number, a space and the title; a missing file
// gives an empty list.
QStringList StampedTitles(const QString& path)
{
    QFile file(path);
    QStringList titles;
    if (!file.open(QIODevice::ReadOnly))
        return titles;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0 && line.left(space).toLongLong() > 0)
            titles.append(QString::fromUtf8(line.mid(space + 1)));
    }
    return titles;
}

// The display benchmarks time a window by its stamp: one per showing, none
// for a child widget, and one again when the window is shown anew.
TEST(PaintStampsTest, EachShowingOfAWindowIsStampedOnceItHasPainted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stamps"));
    PaintStamps stamps(path);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Stamped Window"));
    auto* child = new QWidget(&window);
    child->resize(20, 20);
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return StampedTitles(path).size() == 1; }));
    // A repaint of the same showing must not add a stamp.
    window.update();
    QCoreApplication::processEvents();
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return StampedTitles(path).size() == 2; }));
    EXPECT_EQ(StampedTitles(path), QStringList({QStringLiteral("Stamped Window"), QStringLiteral("Stamped Window")}));
}

} // namespace
