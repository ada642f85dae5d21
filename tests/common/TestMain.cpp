#include <QCoreApplication>

#include <gtest/gtest.h>

// Qt's file, process and locale classes want an application object.
int main(int argc, char **argv) {
  QCoreApplication App(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
