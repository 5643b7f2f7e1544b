#include "platform/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace {

constexpr int kTimeoutMs = 2000;

}  // namespace

SingleInstance::SingleInstance(const QString& stateDir, QObject* parent)
    : QObject(parent), name_(ServerName(stateDir)), session_(SessionId()) {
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

QString SingleInstance::SessionId() {
  const QByteArray session =
      qgetenv("XDG_RUNTIME_DIR") + '\n' + qgetenv("DISPLAY") + '\n' + qgetenv("WAYLAND_DISPLAY");
  return QString::fromLatin1(
      QCryptographicHash::hash(session, QCryptographicHash::Sha1).toHex().left(16));
}

InstanceClaim SingleInstance::Claim(int msg, qintptr wParam, qintptr lParam) {
  // Asking first matters: with access options Qt binds elsewhere and renames over the name, so
  // a second listen would silently steal the name from a running reader.
  const InstanceClaim claim = HandOver(msg, wParam, lParam);
  if (claim != InstanceClaim::kFirst) return claim;
  // Nobody answers on the name: it is free, or a crashed reader's socket file is left on it.
  QLocalServer::removeServer(name_);
  server_.listen(name_);  // without it the reader still runs, only unreachable for later starts
  return InstanceClaim::kFirst;
}

InstanceClaim SingleInstance::HandOver(int msg, qintptr wParam, qintptr lParam) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kTimeoutMs)) return InstanceClaim::kFirst;
  socket.write(
      QStringLiteral("%1 %2 %3 %4\n").arg(msg).arg(wParam).arg(lParam).arg(session_).toLatin1());
  if (!socket.waitForBytesWritten(kTimeoutMs)) return InstanceClaim::kFirst;
  // The first reader answers once it has handled the message, so the caller may end at once.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(kTimeoutMs)) {
      return socket.state() != QLocalSocket::UnconnectedState ? InstanceClaim::kHandedOver
                                                              : InstanceClaim::kFirst;
    }
  }
  return socket.readLine(64).trimmed() == "elsewhere" ? InstanceClaim::kOtherSession
                                                      : InstanceClaim::kHandedOver;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->abort();  // not one of ours
        return;
      }
      const QList<QByteArray> words = socket->readLine(128).trimmed().split(' ');
      // A start of an earlier version names no session: it is taken for this one.
      const bool here = words.size() < 4 || QString::fromLatin1(words[3]) == session_;
      bool ok[3] = {false, false, false};
      if (here && (words.size() == 3 || words.size() == 4)) {
        const int msg = words[0].toInt(&ok[0]);
        const qintptr wParam = words[1].toLongLong(&ok[1]);
        const qintptr lParam = words[2].toLongLong(&ok[2]);
        if (ok[0] && ok[1] && ok[2]) emit messageReceived(msg, wParam, lParam);
      }
      socket->write(here ? "ok\n" : "elsewhere\n");
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}
