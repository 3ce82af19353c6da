#pragma once

#include "support/test_environment.h"

#include <QApplication>
#include <QtTest>

// Like QTEST_MAIN, but first keeps the process away from the user's own
// configuration, data and display: every test runs offscreen with private
// XDG directories.
#define KORVELIN_TEST_MAIN(TestClass)                                         \
    int main(int argc, char **argv)                                           \
    {                                                                         \
        korvelin::testing::prepareTestProcess();                              \
        QApplication app(argc, argv);                                         \
        korvelin::testing::initTestApplication();                             \
        TestClass test;                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                            \
        return QTest::qExec(&test, argc, argv);                               \
    }
