#pragma once

#include <QObject>

// Whether Return and Escape work in the described dialogs, as the user
// chose ("Return and Escape in every window", off unless chosen): Return
// presses the button that does a dialog's work, Escape its Cancel. The
// dialogs bound to it follow a change at once.
class DialogKeys : public QObject {
    Q_OBJECT
public:
    explicit DialogKeys(bool on = false, QObject* parent = nullptr)
        : QObject(parent)
        , m_on(on)
    {
    }

    // The choice as Options and the strong set-up offer it.
    static QString caption() { return QStringLiteral("Return and Escape in every window"); }

    bool on() const { return m_on; }
    void setOn(bool on);

signals:
    void changed(bool on);

private:
    bool m_on;
};
