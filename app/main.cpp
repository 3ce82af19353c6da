#include "app/form1.h"
#include "platform/design_font.h"
#include "resources/resources.h"
#include "wizard/twizard.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvelin"));
    korvelin::resources::init();
    korvelin::installDesignFontSubstitutes();
    QApplication::setWindowIcon(korvelin::resources::applicationIcon());

    // Creating the main window runs its start-up sequence; its message boxes
    // come before the window is shown.
    korvelin::TForm1 mainWindow;
    // Created second and hidden; its own start-up runs now.
    korvelin::TWizard wizard;
    mainWindow.setWizard(&wizard);

    mainWindow.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                               mainWindow.size(),
                                               QApplication::primaryScreen()->availableGeometry()));
    mainWindow.show();
    return application.exec();
}
