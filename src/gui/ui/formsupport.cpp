/*
 * Builds the program's windows and places their controls by twips. Labels shrink their font step
 * by step until their text fits. Buttons never become the default by themselves. Return and Escape
 * are bound through QShortcut because the forms are plain widgets rather than QDialogs, and the
 * DialogKeys variant turns those shortcuts on and off as the user's choice changes. The icon is
 * built once, on first use, after the resources are registered, and the clearing and closing
 * helpers act on every widget the application holds.
 */
#include "gui/ui/formsupport.h"

#include "gui/ui/dialogkeys.h"
#include "gui/ui/lengthlimit.h"
#include "gui/ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

// The resources live in a static library: register them before first use.
static void initResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this helper at file
    // scope.
    Q_INIT_RESOURCE(resources);
}

namespace Forms {

QIcon appIcon()
{
    // Drawn from resources/vellamar.svg at the sizes window managers ask
    // for: pictures load at once, where the SVG would load its plug-in and
    // draw each size before the first window could show.
    static const QIcon icon = [] {
        // The call sits inside the static initialiser, so it runs once, on the first call, before
        // any ":/" path is read.
        initResources();
        QIcon sizes;
        // Each file is added with its own size, so a request for one of these sizes gets its exact
        // picture rather than a scaled one.
        for (const int size : {16, 24, 32, 48, 64})
            sizes.addFile(QStringLiteral(":/icons/vellamar-%1.png").arg(size), QSize(size, size));
        return sizes;
    }();
    return icon;
}

void applyAppLook()
{
    QFont font = QApplication::font();
#ifndef Q_OS_WIN
    // Metrics close to the classic 8-point dialog font the layouts were drawn for.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans")});
#endif
    // The size is set outside the platform branch, so it holds on Windows too, where the system's
    // family is kept.
    font.setPointSize(8);
    QApplication::setFont(font);
    QApplication::setWindowIcon(appIcon());
}

void setUpWindow(QWidget* form, const char* objectName, const QString& caption)
{
    form->setObjectName(QString::fromLatin1(objectName));
    // Closing frees the form, so a QPointer to it, like the one showOnce keeps, goes null once the
    // deletion has run.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // CustomizeWindowHint without the minimise and maximise hints leaves only the title, the
    // system menu and the close button.
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint);
    form->setWindowTitle(caption);
    form->setWindowIcon(appIcon());
}

void setClientSize(QWidget* form, int widthTwips, int heightTwips)
{
    // setFixedSize sets both the minimum and the maximum, so the user cannot resize the form.
    form->setFixedSize(Twips::size(widthTwips, heightTwips));
}

bool textFits(const QLabel* label)
{
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        // The 100000-pixel height only keeps the rectangle from limiting the result: the wrapped
        // text's own height decides, and it fits when that height is no more than the label's.
        const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 100000),
                                                  Qt::TextWordWrap | int(label->alignment()), label->text());
        return needed.height() <= label->height();
    }
    // Without wrapping, each line must fit the width on its own, and the stacked lines must fit
    // the height. One leading is allowed because the last line needs none after it: three 13-pixel
    // lines need 39 pixels, less the leading.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (metrics.horizontalAdvance(line) > label->width())
            return false;
    }
    return metrics.height() * lines.size() <= label->height() + metrics.leading();
}

void fitText(QLabel* label)
{
    // Always from the label's own font, so that a short text set after a
    // long one gets its full size back.
    static const char* const kBaseFont = "vellamarBaseFont";
    // The first call stores the font as a dynamic property of the label, and every later call
    // starts from that stored font again.
    if (!label->property(kBaseFont).isValid())
        label->setProperty(kBaseFont, label->font());
    QFont font = label->property(kBaseFont).value<QFont>();
    label->setFont(font);
    // Letter spacing goes first, from 99 % down to 90 % one percent at a time, and stops as soon
    // as the text fits. If the text never fits, the spacing stays at 90 %.
    for (int spacing = 99; !textFits(label) && spacing >= 90; --spacing) {
        font.setLetterSpacing(QFont::PercentageSpacing, spacing);
        label->setFont(font);
    }
    // Then the size drops in half-point steps, keeping the narrowed spacing: from 8 points it goes
    // to 7.5, 7 and then 6.5, and it stops there even if the text still does not fit.
    for (qreal size = font.pointSizeF() - 0.5; !textFits(label) && size >= 6.5; size -= 0.5) {
        font.setPointSizeF(size);
        label->setFont(font);
    }
}

QLabel* addLabel(QWidget* parent, const char* objectName, const QString& text, int left, int top, int width, int height)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setGeometry(Twips::rect(left, top, width, height));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Only labels taller than 300 twips wrap; shorter ones stay single lines, though an explicit
    // newline still breaks them.
    label->setWordWrap(height > 300);
    fitText(label);
    return label;
}

QLabel* addFieldLabel(QWidget* parent, const char* objectName, const QString& text, int left, int top, int width,
                      int height)
{
    QLabel* label = addLabel(parent, objectName, text, left, top, width, height);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(false);
    // Fitted again because the alignment and the wrapping have changed. It starts from the base
    // font that addLabel stored, so the text gets its full size back first.
    fitText(label);
    return label;
}

QLineEdit* addTextBox(QWidget* parent, const char* objectName, int left, int top, int width, int height)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setGeometry(Twips::rect(left, top, width, height));
    return box;
}

QLineEdit* addPasswordBox(QWidget* parent, const char* objectName, int left, int top, int width, int height)
{
    QLineEdit* box = addTextBox(parent, objectName, left, top, width, height);
    box->setEchoMode(QLineEdit::Password);
    LimitLength(box, 15);
    // The style sheet gives the echo character as a code point, in place of the style's own
    // character.
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return box;
}

QCheckBox* addCheckBox(QWidget* parent, const char* objectName, const QString& text, int left, int top, int width,
                       int height)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setGeometry(Twips::rect(left, top, width, height));
    return box;
}

QPushButton* addButton(QWidget* parent, const char* objectName, const QString& caption, int left, int top, int width,
                       int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(Twips::rect(left, top, width, height));
    // Both are turned off so that a focused button in a dialog does not become the default; only
    // bindReturnAndEscape makes a button the default.
    button->setAutoDefault(false);
    button->setDefault(false);
    // StrongFocus lets Tab reach the button, and the Return shortcut then presses whichever button
    // has the focus.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

namespace {
// Return and the keypad's Enter each get a shortcut, plus one for Escape. All three are children
// of form, and they are returned so that a caller can switch them on and off together.
QList<QShortcut*> returnAndEscapeShortcuts(QWidget* form, QAbstractButton* onReturn, QAbstractButton* onEscape)
{
    QList<QShortcut*> made;
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* press = new QShortcut(QKeySequence(key), form);
        // onReturn is the lambda's context, so the connection ends when that button is deleted.
        QObject::connect(press, &QShortcut::activated, onReturn, [form, onReturn] {
            // A button the user tabbed to is the one Return presses.
            auto* focused = qobject_cast<QPushButton*>(form->focusWidget());
            (focused && focused->isEnabled() ? focused : onReturn)->click();
        });
        made.append(press);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), form);
    // Connected with onEscape as the context, the connection ends with that button; without a
    // button, Escape closes the form.
    if (onEscape)
        QObject::connect(escape, &QShortcut::activated, onEscape, &QAbstractButton::click);
    else
        QObject::connect(escape, &QShortcut::activated, form, &QWidget::close);
    made.append(escape);
    return made;
}
} // namespace

void bindReturnAndEscape(QWidget* form, QAbstractButton* onReturn, QAbstractButton* onEscape)
{
    // Only the look: the form is no QDialog, so the shortcut does the rest.
    if (auto* button = qobject_cast<QPushButton*>(onReturn))
        button->setDefault(true);
    // The shortcuts live as long as form, their parent, so the returned list is not needed here.
    returnAndEscapeShortcuts(form, onReturn, onEscape);
}

void bindReturnAndEscape(QWidget* form, QAbstractButton* onReturn, QAbstractButton* onEscape, const DialogKeys* keys)
{
    // When keys is null, nothing is bound, not even the look of the default button.
    if (!keys)
        return;
    const QList<QShortcut*> shortcuts = returnAndEscapeShortcuts(form, onReturn, onEscape);
    // The lambda captures the pointer list and the button by value, so they travel with the
    // connection.
    auto follow = [shortcuts, onReturn](bool on) {
        for (QShortcut* shortcut : shortcuts)
            shortcut->setEnabled(on);
        if (auto* button = qobject_cast<QPushButton*>(onReturn))
            button->setDefault(on);
    };
    // Applied once now, so the current choice holds before any change arrives.
    follow(keys->on());
    // form is the context, so the connection ends with the form, and follow never reaches the
    // shortcuts once they are freed.
    QObject::connect(keys, &DialogKeys::changed, form, follow);
}

void setTabOrder(std::initializer_list<QWidget*> controls)
{
    // Each control is chained after the one before it; a single control sets no order and only
    // gets the focus.
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
    // An empty list changes nothing, not even the focus.
    if (controls.size() > 0)
        (*controls.begin())->setFocus();
}

void showCentred(QWidget* form)
{
    // The frame is not known before the window is shown; centre the client
    // area, which is what the window manager can adjust least.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // A 400×300 form on a 1920×1040 area at the origin is centred on (959, 519), which puts
        // its top-left at (760, 370).
        QRect frame(QPoint(0, 0), form->size());
        frame.moveCenter(available.center());
        form->move(frame.topLeft());
    }
    form->show();
    bringForward(form);
}

void bringForward(QWidget* form)
{
    // A minimised form is restored first; raising it alone would leave it iconified.
    if (form->isMinimized())
        form->showNormal();
    form->raise();
    form->activateWindow();
}

void clearAllTextBoxes()
{
    // allWidgets includes hidden widgets, so boxes in windows that are not shown are emptied as
    // well.
    const auto widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            // setText, unlike clear(), also drops the undo history, which
            // holds every character typed.
            box->setText(QString());
        }
    }
}

void closeAllOtherWindows(QWidget* keep)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Only visible windows are closed; keep and hidden windows stay as they are.
        if (window != keep && window->isVisible())
            window->close();
    }
}

} // namespace Forms
