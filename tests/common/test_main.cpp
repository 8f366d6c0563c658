// Main of every test program: the temporary environment first, then a QApplication
// (offscreen under CTest), then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_environment.h"

int main(int argc, char** argv) {
    testenv::Root();
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
