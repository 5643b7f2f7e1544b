#pragma once

// One reader per user and state folder. The first start listens on a local socket named after
// the main window's class, the user and the state folder (so a test run with a home folder of
// its own never hands over to the reader a person is using); a second start connects, passes
// its message and ends. A reader of another session (another display or runtime folder) does
// not take the message: its window would come up where this user is not looking, so the second
// start is told instead. A socket left behind by a crash is taken over.

#include <QLocalServer>
#include <QObject>
#include <QString>

enum class InstanceClaim {
  kFirst,         // no reader runs: this process is the first
  kHandedOver,    // a reader of this session took the message
  kOtherSession,  // a reader of another session holds the state folder and took nothing
};

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(const QString& stateDir, QObject* parent = nullptr);

  // The socket's name for this user and state folder.
  static QString ServerName(const QString& stateDir);

  // The session this process belongs to, as a short text: its runtime folder and its display.
  static QString SessionId();

  // kFirst when this process is the first (and listens, when it can). Otherwise another reader
  // runs and has answered: it took the message, or it runs in another session.
  InstanceClaim Claim(int msg, qintptr wParam, qintptr lParam);

 signals:
  // A later start's message, delivered on this object's thread.
  void messageReceived(int msg, qintptr wParam, qintptr lParam);

 private:
  InstanceClaim HandOver(int msg, qintptr wParam, qintptr lParam);
  void OnConnection();

  QString name_;
  QString session_;
  QLocalServer server_;
};
