/*
 * Constructs the form inside a test environment, without showing it, and checks its version
 * string, 3.0.0.2.
 */
#include "support/test_main.h"
#include "app/form1.h"

class SmokeTest : public QObject {
    Q_OBJECT
private slots:
    void startsUp()
    {
        korvelin::testing::TestEnvironment env;
        korvelin::TForm1 form;
        QCOMPARE(form.MyVersion(), QStringLiteral("3.0.0.2"));
    }
};

KORVELIN_TEST_MAIN(SmokeTest)
#include "tst_smoke.moc"
