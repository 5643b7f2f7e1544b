#include "platform/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace {

constexpr int kTimeoutMs = 2000;

}  // namespace

SingleInstance::SingleInstance(const QString& stateDir, QObject* parent)
    : QObject(parent), name_(ServerName(stateDir)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

QString SingleInstance::ServerName(const QString& stateDir) {
  // Socket paths are short; the folder goes in as a digest.
  const QByteArray folder = QDir::cleanPath(QDir(stateDir).absolutePath()).toUtf8();
  const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex();
  return QStringLiteral("KavGleanpostMainWndClsName-%1-%2")
      .arg(getuid())
      .arg(QString::fromLatin1(digest.left(16)));
}

bool SingleInstance::Claim(int msg, qintptr wParam, qintptr lParam) {
  // Asking first matters: with access options Qt binds elsewhere and renames over the name, so
  // a second listen would silently steal the name from a running reader.
  if (HandOver(msg, wParam, lParam)) return false;
  // Nobody answers on the name: it is free, or a crashed reader's socket file is left on it.
  QLocalServer::removeServer(name_);
  server_.listen(name_);  // without it the reader still runs, only unreachable for later starts
  return true;
}

bool SingleInstance::HandOver(int msg, qintptr wParam, qintptr lParam) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kTimeoutMs)) return false;
  socket.write(QStringLiteral("%1 %2 %3\n").arg(msg).arg(wParam).arg(lParam).toLatin1());
  if (!socket.waitForBytesWritten(kTimeoutMs)) return false;
  // The first reader answers once it has handled the message, so the caller may end at once.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(kTimeoutMs))
      return socket.state() != QLocalSocket::UnconnectedState;
  }
  return true;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->abort();  // not one of ours
        return;
      }
      const QList<QByteArray> words = socket->readLine(64).trimmed().split(' ');
      bool ok[3] = {false, false, false};
      if (words.size() == 3) {
        const int msg = words[0].toInt(&ok[0]);
        const qintptr wParam = words[1].toLongLong(&ok[1]);
        const qintptr lParam = words[2].toLongLong(&ok[2]);
        if (ok[0] && ok[1] && ok[2]) emit messageReceived(msg, wParam, lParam);
      }
      socket->write("ok\n");
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}
