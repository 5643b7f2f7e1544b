// The main of every core test program: tests talk only to servers of their own on 127.0.0.1,
// so no proxy of the machine may stand in between.

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
    unsetenv(name);
  }
  setenv("no_proxy", "*", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
