/*
 * Stamps each top-level window's first paint after a show: an application-wide event filter lists
 * windows on Show, and their next Paint queues a call that appends wall-clock nanoseconds and the
 * title to the file.
 */
#include "app/paintstamps.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <chrono>

std::unique_ptr<PaintStamps> PaintStamps::fromEnvironment()
{
    const QString path = qEnvironmentVariable("VELLAMAR_PAINT_STAMPS");
    // Unset or empty, the variable leaves stamping off.
    return path.isEmpty() ? nullptr : std::make_unique<PaintStamps>(path);
}

PaintStamps::PaintStamps(const QString& path)
    : m_path(path)
{
    qApp->installEventFilter(this);
}

PaintStamps::~PaintStamps()
{
    qApp->removeEventFilter(this);
}

bool PaintStamps::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Paint)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow())
        return false;
    if (event->type() == QEvent::Show) {
        // A window shown twice before painting is listed twice; removeAll clears both at its first
        // paint, so only one stamp follows.
        m_shown.append(widget);
    } else if (m_shown.removeAll(widget) > 0) {
        // Stamped once the paint is done and flushed to the screen, from the
        // next pass of the event loop.
        QMetaObject::invokeMethod(
            this, [this, window = QPointer<QWidget>(widget)] { stamp(window); }, Qt::QueuedConnection);
    }
    return false;
}

void PaintStamps::stamp(const QPointer<QWidget>& window)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    // A window destroyed before the queued call ran still gets its line, with an empty title.
    const QString title = window ? window->windowTitle() : QString();
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QByteArray::number(qint64(now.count())) + ' ' + title.toUtf8() + '\n');
}
