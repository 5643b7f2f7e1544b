// One program for the tray icon's and the notifier's QtTest classes, on one QApplication.

#include <QApplication>

int RunNewsTipStateTests(int argc, char** argv);
int RunNewsTipDlgTests(int argc, char** argv);
int RunMainFrameTrayTests(int argc, char** argv);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failed = 0;
  failed |= RunNewsTipStateTests(argc, argv);
  failed |= RunNewsTipDlgTests(argc, argv);
  failed |= RunMainFrameTrayTests(argc, argv);
  return failed;
}
