#include "app/comeforward.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
// Everything either side ever says.
const QByteArray kRequest = QByteArrayLiteral("come forward\n");
const QByteArray kAnswer = QByteArrayLiteral("coming\n");
} // namespace

ComeForward::ComeForward(QObject* parent)
    : QObject(parent)
{
}

ComeForward::~ComeForward() = default;

QString ComeForward::nameFor(const QString& appDir)
{
    // The home folder stands for the user; the folder's canonical path
    // keeps two installs apart, however each was reached.
    const QString folder = QFileInfo(appDir).canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash((QDir::homePath() + QChar(u'\n') + (folder.isEmpty() ? appDir : folder)).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    return QStringLiteral("vellamar-") + QString::fromLatin1(digest);
}

bool ComeForward::listen(const QString& name)
{
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so whatever socket is there was left by a copy
    // that ended without removing it.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ComeForward::answer);
    return true;
}

void ComeForward::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Anything but the request, or more than it, ends the talk.
            if (socket->bytesAvailable() < kRequest.size())
                return;
            const QByteArray said = socket->read(kRequest.size() + 1);
            if (said == kRequest) {
                emit asked();
                socket->write(kAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool ComeForward::ask(const QString& name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.read(kAnswer.size() - answer.size());
    return answer == kAnswer;
}
