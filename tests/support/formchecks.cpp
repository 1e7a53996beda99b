/*
 * Offers gtest checks for forms. They compare controls with a layout table given in twips, list
 * the Tab order through the focus chain, check a window's title, buttons, icon, size and label
 * fit, and gather every text the accessibility tree exposes. Each check reports the control's
 * object name with a failure, so one test can check a whole form in a single pass.
 */
#include "support/formchecks.h"

#include "gui/ui/formsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

#include <functional>

void expectLayout(QWidget* form, const std::vector<ControlPlace>& controls)
{
    for (const ControlPlace& expected : controls) {
        // ASSERT_NE returns from this function, so a missing control ends the check of every later
        // row.
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(expected.name));
        ASSERT_NE(control, nullptr) << expected.name;
        EXPECT_EQ(control->geometry(), Twips::rect(expected.left, expected.top, expected.width, expected.height))
            << expected.name;
        // A null text skips the text check. An empty but non-null text requires the control's text
        // to be empty.
        if (expected.text.isNull())
            continue;
        QString text;
        // Controls that are not labels, buttons or line edits give an empty text here, so any
        // non-empty expected text fails for them.
        if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* box = qobject_cast<QLineEdit*>(control))
            text = box->text();
        EXPECT_EQ(text, expected.text) << expected.name;
    }
}

QStringList tabOrder(QWidget* first)
{
    QStringList names;
    QWidget* current = first;
    do {
        // A control's inner box that hands its focus on (a spin box's)
        // counts as the control.
        const bool innerPart = current->focusProxy() != nullptr;
        // A control is listed only if it takes Tab focus, is enabled and is not a proxy. The first
        // widget is listed too when it qualifies.
        if (current->focusPolicy() & Qt::TabFocus && current->isEnabled() && !innerPart)
            names.append(current->objectName());
        current = current->nextInFocusChain();
    } while (current != first && names.size() < 50);
    return names;
}

void expectWindowBasics(QWidget* form, const QString& caption, int clientWidth, int clientHeight)
{
    EXPECT_EQ(form->windowTitle(), caption);
    EXPECT_TRUE(form->isWindow());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->windowIcon().isNull());
    // The icon must supply a full 48 by 48 pixmap, not a smaller image.
    EXPECT_EQ(form->windowIcon().pixmap(48, 48).size(), QSize(48, 48));
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_TRUE(Forms::textFits(label)) << qPrintable(label->objectName() + ": " + label->text());
        }
    }
    // A clientWidth of zero or less skips both size checks.
    if (clientWidth > 0) {
        EXPECT_EQ(form->size(), Twips::size(clientWidth, clientHeight));
        // An equal minimum and maximum size is what makes the window unresizable.
        EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed size";
    }
}

QStringList accessibleTexts(QWidget* widget)
{
    QStringList texts;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        // The depth limit stops the walk 8 levels below each starting interface.
        if (!node || depth > 8)
            return;
        // Empty texts are kept as returned, so a caller should search the list rather than expect
        // an exact list.
        for (const QAccessible::Text role :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
            texts << node->text(role);
        if (QAccessibleTextInterface* text = node->textInterface())
            texts << text->text(0, text->characterCount());
        if (QAccessibleValueInterface* value = node->valueInterface())
            texts << value->currentValue().toString();
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(widget), 0);
    // Each child widget is also walked from its own interface, so a text can appear more than
    // once.
    for (QWidget* part : widget->findChildren<QWidget*>())
        walk(QAccessible::queryAccessibleInterface(part), 0);
    return texts;
}
