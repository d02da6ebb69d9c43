// A GoogleTest program with nothing of the harness, built against the same GoogleTest: what
// GoogleTest itself takes, for the harness's tests to compare the harness with. It prints each
// argument that GoogleTest's initialisation left, one a line after "left: ": GoogleTest shows its
// help before them when one of them looks like its flag.

#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::cout << "left: " << argv[i] << '\n';
  }
}
