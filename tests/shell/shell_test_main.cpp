// One program for the shell's QtTest classes; each runs in turn on one QApplication (the
// environment is set up by support/qt_test_environment.cpp).

#include <QApplication>

int RunMainFrameTests(int argc, char** argv);
int RunSingleInstanceTests(int argc, char** argv);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failed = 0;
  failed |= RunMainFrameTests(argc, argv);
  failed |= RunSingleInstanceTests(argc, argv);
  return failed;
}
