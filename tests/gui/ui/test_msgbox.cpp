// Real message boxes (no observer): what closes them from outside.
#include "gui/ui/msgbox.h"
#include "support/guifixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Message boxes run for real and block in their own event loop, so each test acts on them from a
// timer.
class MsgBoxTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        MsgBox::setObserverForTesting({});
        // Should a box stay open, the test must still end.
        safety = new QTimer;
        safety->setSingleShot(true);
        QObject::connect(safety, &QTimer::timeout, [] {
            ADD_FAILURE() << "a box stayed open";
            MsgBox::closeOpenBoxes();
        });
        safety->start(20000);
    }
    void TearDown() override
    {
        delete safety;
        GuiTest::TearDown();
    }
    QTimer* safety = nullptr;
};

TEST_F(MsgBoxTest, ClosingAQuestionAnswersNo)
{
    int open = -1;
    // A zero-delay timer fires inside the box's own loop, because ask does not return while the
    // box is open.
    QTimer::singleShot(0, [&] {
        open = MsgBox::openBoxCount();
        EXPECT_TRUE(MsgBox::closeOpenBoxes());
    });
    EXPECT_FALSE(MsgBox::ask("Close without saving?", "Save Failed"));
    EXPECT_EQ(open, 1);
    EXPECT_EQ(MsgBox::openBoxCount(), 0);
    // With no box left open, closing reports false.
    EXPECT_FALSE(MsgBox::closeOpenBoxes()) << "none left";
}

TEST_F(MsgBoxTest, ClosingClosesNestedBoxesToo)
{
    int open = -1;
    bool innerReturned = false;
    QTimer::singleShot(0, [&] {
        // Set from within the outer box's loop, this fires inside the inner box's loop, when two
        // boxes are open.
        QTimer::singleShot(0, [&] {
            open = MsgBox::openBoxCount();
            MsgBox::closeOpenBoxes();
        });
        MsgBox::show("inner", "Oops");
        innerReturned = true;
    });
    MsgBox::show("outer", "Oops");
    // The inner show returned, so closing unwound both loops.
    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(open, 2);
    EXPECT_EQ(MsgBox::openBoxCount(), 0);
}

// Return answers with the default button the caller chose.
TEST_F(MsgBoxTest, ReturnTakesTheChosenDefault)
{
    for (const auto chosen : {MsgBox::Default::No, MsgBox::Default::Yes}) {
        QString defaultShown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            defaultShown = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Return answers with whatever button is the default.
            QTest::keyClick(box, Qt::Key_Return);
        });
        // ask returns true only when Yes is the chosen default.
        EXPECT_EQ(MsgBox::ask("Open the password list anyway?", "Vellamar", chosen), chosen == MsgBox::Default::Yes);
        EXPECT_EQ(MsgBox::lastDefaultForTesting(), chosen);
        EXPECT_FALSE(defaultShown.isEmpty());
    }
}

// A short text leaves room for the whole caption in the title bar.
TEST_F(MsgBoxTest, ABoxIsWideEnoughForItsCaption)
{
    int width = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        // Accepting closes the box, so show returns.
        box->accept();
    });
    MsgBox::show("Bye..", "Sorry to see you go.");
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // The box must be wider than the caption in a bold font by more than 100 pixels.
    EXPECT_GT(width, QFontMetrics(titleFont).horizontalAdvance("Sorry to see you go.") + 100);
}

} // namespace
