/*
 * Waits for another process to let go of the state folder's lock, or tells the user that a reader
 * holds it. The wait runs a local event loop in which a timer keeps trying the lock; the timer and
 * the notice's button both end it by quitting that loop, with the result left in one shared
 * variable.
 */
#include "app/state_folder_wait.h"

#include <cstdio>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "chrome/message_box.h"

namespace {

constexpr int kPollMs = 100;
// A command that holds the folder longer than this (a slow download of `add`) is worth a word.
constexpr int kQuietMs = 2000;

}  // namespace

void TellFolderInUse(const std::string& dir, MessageBox& messages) {
  const QString text = QStringLiteral(
                           "状态文件夹\"%1\"正被另一个砾舟RSS阅读器使用（它在另一个会话中运行）。\n"
                           "请先关闭那个阅读器，再启动这一个。")
                           .arg(QString::fromStdString(dir));
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  messages.Show(nullptr, text, MessageBox::Icon::Warning, MessageBox::Buttons::Ok,
                MessageBox::Answer::Ok);
}

StateFolderWait WaitForStateFolder(ReaderLock& lock, const std::string& dir, MessageBox& messages) {
  StateFolderWait outcome = StateFolderWait::kTaken;
  QEventLoop loop;
  QElapsedTimer waited;
  waited.start();
  QMessageBox notice(QMessageBox::Information, QStringLiteral("提示"),
                     QStringLiteral("另一个程序（命令行工具的命令）正在修改状态文件夹\"%1\"。\n"
                                    "等它完成，阅读器就会启动……")
                         .arg(QString::fromStdString(dir)),
                     QMessageBox::NoButton);
  QPushButton* quit = notice.addButton(QStringLiteral("退出"), QMessageBox::RejectRole);
  QObject::connect(quit, &QPushButton::clicked, &loop, [&] {
    outcome = StateFolderWait::kGivenUp;
    loop.quit();
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // Any answer but kHeld ends the wait, and outcome then keeps its starting kTaken.
    if (lock.TryAcquire(dir) != ReaderLockState::kHeld) {
      loop.quit();
      return;
    }
    if (LockHoldingReader(dir) != 0) {  // a reader took it meanwhile
      outcome = StateFolderWait::kReaderHolds;
      loop.quit();
      return;
    }
    // Shown without blocking, so the polls go on behind it; a lock freed after 500 ms, about five
    // polls, does not bring it up.
    if (!notice.isVisible() && waited.elapsed() >= kQuietMs) notice.show();
  });
  poll.start(kPollMs);
  loop.exec();
  notice.hide();
  // Told only once the notice is hidden, so the two boxes do not stand together.
  if (outcome == StateFolderWait::kReaderHolds) TellFolderInUse(dir, messages);
  return outcome;
}
