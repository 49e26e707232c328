/*
 * Shows TForm1 and returns the event loop's exit code from main.
 */
#include "Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle);
    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
