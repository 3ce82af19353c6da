#pragma once

#include "support/test_environment.h"

#include <QtTest>

#ifdef KORVELIN_TEST_WITH_WINDOWS
#include "app/program.h"

#include <QApplication>

#define KORVELIN_TEST_APPLICATION(argc, argv)                                 \
    QApplication app(argc, argv);                                             \
    korvelin::prepareApplication();
#else
#include <QCoreApplication>

#define KORVELIN_TEST_APPLICATION(argc, argv)                                 \
    QCoreApplication app(argc, argv);                                         \
    korvelin::testing::initTestApplication();
#endif

// Like QTEST_MAIN, but first keeps the process away from the user's own
// configuration, data and display: every test runs offscreen with private
// XDG directories. A test linked with the windows gets QApplication and the
// program's own preparation; any other test only QCoreApplication.
#define KORVELIN_TEST_MAIN(TestClass)                                         \
    int main(int argc, char **argv)                                           \
    {                                                                         \
        korvelin::testing::prepareTestProcess();                              \
        KORVELIN_TEST_APPLICATION(argc, argv)                                 \
        TestClass test;                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                            \
        return QTest::qExec(&test, argc, argv);                               \
    }
