// The yardstick for the launcher's start-up: the least a Qt 6 program can do to put a
// dialog titled like the launcher's window on the screen.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QDialog Dialog;
    Dialog.setWindowTitle("Form1");
    Dialog.resize(198, 458);
    Dialog.show();
    return QApplication::exec();
}
