#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// A second start on the same folder asks the running copy to come to the
// front, as desktop programs do, instead of leaving it behind others. The
// two talk over a local socket named for the user and the folder, open to
// this user only, that carries nothing but the request.
class ComeForward : public QObject {
    Q_OBJECT
public:
    explicit ComeForward(QObject* parent = nullptr);
    ~ComeForward() override;

    // The socket's name for the program folder appDir, for this user.
    static QString nameFor(const QString& appDir);

    // Takes requests on name from now on; false when the socket cannot be
    // made (the program goes on without it). Only the copy that holds the
    // folder's lock listens: a socket left by one that ended is replaced.
    bool listen(const QString& name);

    // Asks the copy listening on name to come forward; true once it said
    // it did, false when none answers within timeoutMs.
    static bool ask(const QString& name, int timeoutMs = 1000);

signals:
    // Another start asked for the program's window.
    void asked();

private:
    void answer();

    QLocalServer* m_server = nullptr;
};
