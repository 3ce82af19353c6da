#pragma once

#include "support/test_environment.h"
#include "support/window_driver.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"

#include <QListWidget>

#include <memory>

namespace korvelin::testing {

// The main window over a catalogue of the test's own: start() writes it,
// answers the start's question about an old catalogue with No so that it
// stays, creates the window (its start-up runs) and shows it.
struct MainWindowFixture {
    TestEnvironment env;
    std::unique_ptr<TForm1> form;
    QListWidget *list = nullptr;

    void start(const QByteArray &catalogue)
    {
        TestEnvironment::writeFile(catalogue::path(), catalogue);
        env.dialogs().answer(DialogButton::No);
        open();
    }

    // A new window on the files as they are now.
    void open()
    {
        form = std::make_unique<TForm1>();
        list = control<QListWidget>(*form, QStringLiteral("ListView1"));
        showWindow(*form);
    }
};

} // namespace korvelin::testing
