#pragma once

// One reader per user and state folder. The first start listens on a local socket named after
// the main window's class, the user and the state folder (so a test run with a home folder of
// its own never hands over to the reader a person is using); a second start connects, passes
// its message and ends. A socket left behind by a crash is taken over.

#include <QLocalServer>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(const QString& stateDir, QObject* parent = nullptr);

  // The socket's name for this user and state folder.
  static QString ServerName(const QString& stateDir);

  // True when this process is the first (and listens, when it can). False when another reader
  // runs: the message has then been handed to it, and it has answered that it took it.
  bool Claim(int msg, qintptr wParam, qintptr lParam);

 signals:
  // A later start's message, delivered on this object's thread.
  void messageReceived(int msg, qintptr wParam, qintptr lParam);

 private:
  bool HandOver(int msg, qintptr wParam, qintptr lParam);
  void OnConnection();

  QString name_;
  QLocalServer server_;
};
