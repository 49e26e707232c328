// The yardstick for the launcher's start-up: the least a Qt 6 program does to show a dialog
// with text in it, titled and sized like the launcher's window. The label and the default
// button start the font machinery, as any window with text must.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QDialog Dialog;
    Dialog.setWindowTitle("Form1");
    Dialog.resize(198, 458);
    auto* Label = new QLabel("Detale kabiny", &Dialog);
    Label->move(64, 256);
    auto* Ok = new QPushButton("OK", &Dialog);
    Ok->setGeometry(32, 368, 65, 25);
    Ok->setDefault(true);
    Dialog.show();
    return QApplication::exec();
}
