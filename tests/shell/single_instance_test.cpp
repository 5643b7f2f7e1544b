#include "platform/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "support/temp_dir.h"

class SingleInstanceTest : public QObject {
  Q_OBJECT
 private slots:
  // A second start of the real reader on the same state folder hands 1124/514 to the first and
  // ends without a window of its own.
  void secondProcessHandsOverAndEnds() {
    TempDir home;
    SingleInstance first(QString::fromStdString(home.Path()));
    QCOMPARE(first.Claim(1124, 0, 514), InstanceClaim::kFirst);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    QProcess second;
    second.start(QStringLiteral(GP_READER_PATH),
                 {QStringLiteral("--home"), QString::fromStdString(home.Path())});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 30000);
    // Waiting goes on delivering events: the first must still answer the second.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    const QList<QVariant> args = received.takeFirst();
    QCOMPARE(args.at(0).toInt(), 1124);
    QCOMPARE(args.at(1).value<qintptr>(), qintptr(0));
    QCOMPARE(args.at(2).value<qintptr>(), qintptr(514));
  }

  void otherStateFolderIsAnotherInstance() {
    TempDir a, b;
    SingleInstance first(QString::fromStdString(a.Path()));
    QCOMPARE(first.Claim(1124, 0, 514), InstanceClaim::kFirst);
    SingleInstance other(QString::fromStdString(b.Path()));
    QCOMPARE(other.Claim(1124, 0, 514), InstanceClaim::kFirst);
    QVERIFY(SingleInstance::ServerName(QString::fromStdString(a.Path())) !=
            SingleInstance::ServerName(QString::fromStdString(b.Path())));
  }

  // A crashed reader leaves its socket file behind, with nobody listening on it.
  void staleSocketDoesNotStopTheNextStart() {
    TempDir home;
    const QString name = SingleInstance::ServerName(QString::fromStdString(home.Path()));
    const QByteArray path = (QDir::tempPath() + QLatin1Char('/') + name).toLocal8Bit();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);  // bound, never listened, file left: as after a kill -9

    SingleInstance next(QString::fromStdString(home.Path()));
    QCOMPARE(next.Claim(1124, 0, 514), InstanceClaim::kFirst);
  }

  // A reader of another session (another runtime folder or display) takes no message from this
  // one: its window would come up where this user is not looking. The later start is told.
  void aReaderOfAnotherSessionTakesNothing() {
    TempDir home, runtimeA, runtimeB;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtimeA.Path()));
    SingleInstance first(QString::fromStdString(home.Path()));
    QCOMPARE(first.Claim(1124, 0, 514), InstanceClaim::kFirst);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    for (const std::string& runtime : {runtimeB.Path(), runtimeA.Path()}) {
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
      // The later start asks from a thread of its own, so that the first can answer here.
      auto later = std::async(std::launch::async, [&] {
        SingleInstance second(QString::fromStdString(home.Path()));
        return second.Claim(1124, 0, 514);
      });
      QTRY_VERIFY_WITH_TIMEOUT(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                               10000);
      const bool sameSession = runtime == runtimeA.Path();
      QCOMPARE(later.get(),
               sameSession ? InstanceClaim::kHandedOver : InstanceClaim::kOtherSession);
      QCOMPARE(received.count(), sameSession ? 1 : 0);
    }
    qputenv("XDG_RUNTIME_DIR", saved);
  }
};

int RunSingleInstanceTests(int argc, char** argv) {
  SingleInstanceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "single_instance_test.moc"
