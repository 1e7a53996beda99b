#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

// For the benchmarks on a display: the moment each top-level window has
// painted after it was shown, appended as "<ns since the epoch> <title>" to
// the file VELLAMAR_PAINT_STAMPS names. Window titles and times only.
class PaintStamps : public QObject {
public:
    // None unless the environment asks for it.
    static std::unique_ptr<PaintStamps> fromEnvironment();

    explicit PaintStamps(const QString& path);
    ~PaintStamps() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stamp(const QPointer<QWidget>& window);

    QString m_path;
    QList<QPointer<QWidget>> m_shown; // shown, not yet painted
};
