// The launcher window in a real X server, driven as a user would: controls are found by
// object name and type, and keys go to whatever has the focus.
#include "TempFolder.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// What is written when the user picks nothing: the first screen mode and vehicle, full screen, and
// scene.scn, although Alpy.scn comes first in the route list.
const std::string DefaultSettings = SettingsFor("scene.scn", "KS51-424", "640", "480", "16", true);

// Copies of what a message box showed, taken while it was open. If no box appears the fields stay
// empty, and comparisons with the expected text fail.
struct SeenMessageBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
};

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus
// _data. init and cleanup surround every row, so each one starts with a new folder and no form.
// Tests prepare files first and call ShowForm afterwards.
class WindowTests : public QObject {
    Q_OBJECT

private:
    // Outlives Form in each test: cleanup destroys the form first, and the member order does the
    // same at destruction.
    std::unique_ptr<TempFolder> Folder;
    std::unique_ptr<TForm1> Form;

    // Finds a child by name and type together, so a control of the wrong class counts as missing.
    // It ends the whole run through qFatal, because QVERIFY expands to a plain return and cannot
    // be used in a function that returns a value.
    template <typename T> T* Control(const char* Name) {
        T* Found = Form->findChild<T*>(Name);
        if (Found == nullptr) qFatal("no control %s of the expected kind", Name);
        return Found;
    }

    // Builds a new form and waits until it is on screen and active. Showing and activating are
    // requests to the window system that complete later, and keyboard focus needs an active
    // window.
    void ShowForm() {
        Form = std::make_unique<TForm1>();
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    }

    // Presses Key on the focused control with Focus given the focus first.
    static void PressOn(QWidget* Focus, Qt::Key Key) {
        Focus->setFocus(Qt::TabFocusReason);
        // The focus may sit on a part inside the control, so a focused descendant is accepted as
        // well.
        QTRY_VERIFY(Focus->hasFocus() || Focus->isAncestorOf(QApplication::focusWidget()));
        // Sent to the widget that really has the focus, as the window system would do, not to
        // Focus itself.
        QTest::keyClick(QApplication::focusWidget(), Key);
    }

    // Runs Action, which opens a message box, and answers the box with its OK button.
    static SeenMessageBox AnswerMessageBox(const std::function<void()>& Action) {
        SeenMessageBox Seen;
        QTimer Watch;
        Watch.setInterval(20);
        // The box runs its own event loop inside Action, and this timer keeps firing in that loop.
        // This is how the box gets answered while the call to Action is still waiting.
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box is not open yet; the next tick, 20 ms later, looks again.
            if (Box == nullptr) return;
            // Stopped before the click, so that no further tick handles the same box twice.
            Watch.stop();
            Seen.Title = Box->windowTitle();
            Seen.Text = Box->text();
            Seen.Icon = Box->icon();
            for (QAbstractButton* B : Box->buttons())
                Seen.Buttons << B->text();
            // Closes the box, which lets Action return. Everything needed from the box has to be
            // copied above this line.
            Box->button(QMessageBox::Ok)->click();
        });
        // Must come before Action, which does not return until the box has been answered.
        Watch.start();
        Action();
        return Seen;
    }

private slots:
    void initTestCase() {
        QCoreApplication::setApplicationName(ApplicationTitle);
        // Nearly every test closes the only window. By default Qt would take that as a request to
        // quit the application while later tests still need it.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Sets up two routes and a simulator that can be started. The form is not created here, so a
    // test can still change these files before the form sees them.
    void init() {
        Folder = std::make_unique<TempFolder>();
        WriteFile("scenery/scene.scn", "");
        WriteFile("scenery/Alpy.scn", "");
        WriteStandInSimulator();
    }

    void cleanup() {
        Form.reset();
        // The stand-in may still be running in the folder about to be removed.
        if (std::filesystem::exists("ks51.ini") && std::filesystem::exists("ks51.exe")) {
            // The settings are written before the simulator is started, so a settings file next to
            // a simulator means that a start may be under way. The marker shows that it got going.
            WaitForFile("started.marker");
        }
        Folder.reset();
    }

    // Each row gives a control's object name, exact class, place inside its parent and visible
    // caption. For the combo boxes the caption is the text shown while nothing is selected.
    void controlsAsListed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("ComboBox1")
            << "ComboBox1"
            << "QComboBox" << QRect(24, 32, 145, 21) << QString::fromUtf8("Rozdzielczość");
        QTest::newRow("Lokotor") << "Lokotor"
                                 << "QComboBox" << QRect(24, 80, 145, 21) << "Lokotor";
        QTest::newRow("ComboBox2") << "ComboBox2"
                                   << "QComboBox" << QRect(24, 128, 145, 21) << "Trasa";
        QTest::newRow("RadioButton1")
            << "RadioButton1"
            << "QRadioButton" << QRect(32, 176, 113, 17) << QString::fromUtf8("Pełny ekran");
        QTest::newRow("RadioButton2") << "RadioButton2"
                                      << "QRadioButton" << QRect(32, 216, 113, 17) << "Okno";
        QTest::newRow("Label1") << "Label1"
                                << "QLabel" << QRect(64, 256, 65, 13) << "Detale kabiny";
        QTest::newRow("TrackBar1") << "TrackBar1"
                                   << "QSlider" << QRect(24, 280, 145, 45) << "";
        QTest::newRow("Label2") << "Label2"
                                << "QLabel" << QRect(16, 320, 25, 13) << QString::fromUtf8("Małe");
        QTest::newRow("Label3") << "Label3"
                                << "QLabel" << QRect(144, 320, 25, 13) << QString::fromUtf8("Duże");
        QTest::newRow("S2") << "S2"
                            << "QPushButton" << QRect(32, 368, 65, 25) << "OK";
        QTest::newRow("S1") << "S1"
                            << "QPushButton" << QRect(104, 368, 65, 25) << "Cancel";
    }

    void controlsAsListed() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        ShowForm();
        // Looked up by name only, so that a wrong class shows up in the comparison below with both
        // names printed.
        auto* W = Form->findChild<QWidget*>(name);
        QVERIFY(W != nullptr);
        QCOMPARE(QString(W->metaObject()->className()), kind);
        if (qobject_cast<QLabel*>(W) != nullptr) {
            // A label grows to its caption when the fallback font is wider.
            QCOMPARE(W->geometry().topLeft(), geometry.topLeft());
            QVERIFY(W->width() >= geometry.width() && W->height() >= geometry.height());
        } else {
            QCOMPARE(W->geometry(), geometry);
        }
        QVERIFY(W->isVisible());
        // Stays null for the slider, which has no caption. Qt treats null and empty strings as
        // equal, so it matches the "" in the row.
        QString Shown;
        if (auto* Box = qobject_cast<QComboBox*>(W)) {
            Shown = Box->currentText();
            // No entry is selected: the caption is only text in the edit field.
            QCOMPARE(Box->currentIndex(), -1);
        } else if (auto* Button = qobject_cast<QAbstractButton*>(W)) {
            Shown = Button->text();
        } else if (auto* L = qobject_cast<QLabel*>(W)) {
            Shown = L->text();
        }
        QCOMPARE(Shown, text);
    }

    void windowAsListed() {
        ShowForm();
        QCOMPARE(Form->windowTitle(), QString("Form1"));
        // The frame includes the title bar and borders where the window manager draws them, so
        // position and size are those of the whole window.
        QCOMPARE(Form->frameGeometry().topLeft(), QPoint(320, 114));
        QCOMPARE(Form->frameGeometry().size(), QSize(198, 458));
        QVERIFY(Form->maximumSize().width() > 198); // resizable
        QCOMPARE(Form->isModal(), false);
    }

    // Regression: the window could be shrunk until OK and Cancel were cut off.
    void neverSmallerThanDesigned() {
        ShowForm();
        Form->resize(60, 60);
        // Polled, because the window system applies a new size some time after the call.
        QTRY_COMPARE(Form->frameGeometry().size(), QSize(198, 458));
        const QRect Inside = Form->rect();
        QVERIFY(Inside.contains(Control<QPushButton>("S1")->geometry()));
        QVERIFY(Inside.contains(Control<QPushButton>("S2")->geometry()));
        // size() leaves out the frame, but growing the inside by 40 grows the frame by 40 too: 198
        // + 40 = 238 and 458 + 40 = 498.
        Form->resize(Form->size() + QSize(40, 40)); // larger stays allowed
        QTRY_COMPARE(Form->frameGeometry().size(), QSize(238, 498));
    }

    void initialStates() {
        ShowForm();
        auto* Modes = Control<QComboBox>("ComboBox1");
        QStringList Entries;
        for (int I = 0; I < Modes->count(); ++I)
            Entries << Modes->itemText(I);
        // The order matters as well: chosenEntriesAreWritten reaches its entries by counting key
        // presses.
        QCOMPARE(Entries,
                 QStringList({"640 * 480 16 bpp", "800 * 600 16 bpp", "1024 * 768 16 bpp",
                              "640 * 480 32 bpp", "800 * 600 32 bpp", "1024 * 768 32 bpp"}));
        auto* Vehicles = Control<QComboBox>("Lokotor");
        Entries.clear();
        for (int I = 0; I < Vehicles->count(); ++I)
            Entries << Vehicles->itemText(I);
        // The blank at the end of "EN57-1095 " belongs to the entry. It is not part of the value
        // expected in the settings file.
        QCOMPARE(Entries, QStringList({"KS51-424", "ET22-1095", "EN57-1095 ", "ED72-005"}));
        QVERIFY(Control<QRadioButton>("RadioButton1")->isChecked());
        QVERIFY(!Control<QRadioButton>("RadioButton2")->isChecked());
        auto* Track = Control<QSlider>("TrackBar1");
        QCOMPARE(Track->minimum(), 0);
        QCOMPARE(Track->maximum(), 2);
        QCOMPARE(Track->value(), 0);
        QCOMPARE(Track->tickInterval(), 1);
        QCOMPARE(Track->tickPosition(), QSlider::TicksBelow);
        auto* Ok = Control<QPushButton>("S2");
        auto* Cancel = Control<QPushButton>("S1");
        QVERIFY(Ok->isDefault());
        QVERIFY(!Ok->icon().isNull());
        QVERIFY(!Cancel->icon().isNull());
        // A green check mark and a red cross, each with a grey variant for the disabled state.
        const auto Colours = [](const QIcon& Icon, QIcon::Mode Mode) {
            QSet<QRgb> Seen;
            const QImage Picture = Icon.pixmap(16, Mode).toImage();
            for (int Y = 0; Y < Picture.height(); ++Y)
                for (int X = 0; X < Picture.width(); ++X)
                    if (qAlpha(Picture.pixel(X, Y)) == 255)
                        Seen.insert(Picture.pixel(X, Y) | 0xFF000000);
            return Seen;
        };
        QVERIFY(Colours(Ok->icon(), QIcon::Normal).contains(qRgb(0, 128, 0)));
        QVERIFY(Colours(Cancel->icon(), QIcon::Normal).contains(qRgb(200, 0, 0)));
        for (const QIcon& Icon : {Ok->icon(), Cancel->icon()}) {
            const QSet<QRgb> Grey = Colours(Icon, QIcon::Disabled);
            // Without this check an icon with no opaque pixels would pass, as the loop below would
            // have nothing to test.
            QVERIFY(!Grey.isEmpty());
            for (QRgb C : Grey)
                QVERIFY(qRed(C) == qGreen(C) && qGreen(C) == qBlue(C));
        }
    }

    void tabOrder() {
        ShowForm();
        QStringList Order;
        QWidget* W = Control<QComboBox>("ComboBox1");
        W->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(W->hasFocus());
        for (int I = 0; I < 8; ++I) {
            QWidget* Focus = QApplication::focusWidget();
            // Climbs from an unnamed inner widget to the nearest named ancestor, which is the
            // control the user sees.
            while (Focus != nullptr && Focus->objectName().isEmpty())
                Focus = Focus->parentWidget();
            Order << (Focus ? Focus->objectName() : "?");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Only the first seven of the eight recorded stops are compared. The order is not the one
        // on screen: ComboBox2 comes before Lokotor, although it stands below it.
        QCOMPARE(Order.mid(0, 7), QStringList({"ComboBox1", "ComboBox2", "Lokotor", "TrackBar1",
                                               "S2", "S1", "RadioButton1"}));
    }

    void routesFromSceneryFolder_data() {
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<QStringList>("routes");
        QTest::newRow("FilesFolderAndOddNames")
            << true << QStringList({"Alpy.scn", "scene.scn", "x.scn"});
        QTest::newRow("NoSceneryFolder") << false << QStringList();
    }

    void routesFromSceneryFolder() {
        QFETCH(bool, withFolder);
        QFETCH(QStringList, routes);
        // init has already filled this folder. Removing it gives both rows the same start and
        // leaves the second row without a folder.
        std::filesystem::remove_all("scenery");
        // Of these names, readme.txt is left out for its ending and the name with a line break is
        // left out too, while the folder x.scn is listed like a file. That leaves Alpy.scn,
        // scene.scn and x.scn.
        if (withFolder) {
            WriteFile("scenery/scene.scn", "");
            WriteFile("scenery/Alpy.scn", "");
            WriteFile("scenery/readme.txt", "");
            WriteFile("scenery/two\nlines.scn", "");
            std::filesystem::create_directory("scenery/x.scn");
        }
        ShowForm();
        auto* Routes = Control<QComboBox>("ComboBox2");
        QStringList Entries;
        for (int I = 0; I < Routes->count(); ++I)
            Entries << Routes->itemText(I);
        QCOMPARE(Entries, routes);
        // The caption stays even when there are no routes, so a missing folder is not an error.
        QCOMPARE(Routes->currentText(), QString("Trasa"));
    }

    void enterConfirmsFromEveryControl_data() {
        QTest::addColumn<QString>("control");
        // S1 is absent because Enter on Cancel closes the window without writing;
        // closingWritesNothing covers it.
        for (const char* Name : {"ComboBox1", "Lokotor", "ComboBox2", "TrackBar1", "RadioButton1",
                                 "RadioButton2", "S2"}) {
            QTest::newRow(Name) << Name;
        }
    }

    void enterConfirmsFromEveryControl() {
        QFETCH(QString, control);
        ShowForm();
        // Giving RadioButton2 the focus does not check it, so its row also expects the full screen
        // default.
        PressOn(Form->findChild<QWidget*>(control), Qt::Key_Return);
        QTRY_VERIFY(!Form->isVisible());
        QCOMPARE(ReadFile("ks51.ini"), DefaultSettings);
        // The simulator is a separate process and may reach its marker only after the window has
        // closed.
        QVERIFY(WaitForFile("started.marker"));
        // The marker has to hold the same text as ks51.ini, so the settings must have been
        // complete when the simulator started.
        QCOMPARE(ReadFile("started.marker"), DefaultSettings);
    }

    void chosenEntriesAreWritten() {
        ShowForm();
        auto* Modes = Control<QComboBox>("ComboBox1");
        auto* Routes = Control<QComboBox>("ComboBox2");
        auto* Vehicles = Control<QComboBox>("Lokotor");
        // Down from no selection picks the first entry; each further Down the next one.
        for (int I = 0; I < 6; ++I)
            PressOn(Modes, Qt::Key_Down);
        QCOMPARE(Modes->currentText(), QString("1024 * 768 32 bpp"));
        for (int I = 0; I < 2; ++I)
            PressOn(Routes, Qt::Key_Down);
        QCOMPARE(Routes->currentText(), QString("scene.scn"));
        for (int I = 0; I < 3; ++I)
            PressOn(Vehicles, Qt::Key_Down);
        QCOMPARE(Vehicles->currentText(), QString("EN57-1095 "));
        // Clicks near the left edge, where the round button is drawn. The default is the centre of
        // the control, which is 113 pixels wide and may lie beyond the short caption.
        QTest::mouseClick(Control<QRadioButton>("RadioButton2"), Qt::LeftButton, {}, QPoint(7, 8));
        QVERIFY(Control<QRadioButton>("RadioButton2")->isChecked());
        QVERIFY(!Control<QRadioButton>("RadioButton1")->isChecked());
        // Left over from an earlier run as far as the form can tell; a successful start has to
        // remove it.
        WriteFile(Launch::VehicleFile, "stale");
        QTest::mouseClick(Control<QPushButton>("S2"), Qt::LeftButton);
        QTRY_VERIFY(!Form->isVisible());
        // The entry "1024 * 768 32 bpp" is split into 1024, 768 and 32, the vehicle loses its
        // trailing blank, and false stands for the window mode chosen above.
        QCOMPARE(QString::fromStdString(ReadFile("ks51.ini")),
                 QString::fromStdString(
                     SettingsFor("scene.scn", "EN57-1095", "1024", "768", "32", false)));
        QVERIFY(!std::filesystem::exists(Launch::VehicleFile));
    }

    void typedTextIsNeitherInsertedNorUsed() {
        ShowForm();
        auto* Routes = Control<QComboBox>("ComboBox2");
        Routes->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(Routes->hasFocus());
        // Selects the caption so that the typed text replaces it instead of being added to it.
        Routes->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "typed.scn");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!Form->isVisible());
        // By default an editable Qt combo box adds typed text to its list on Enter, which would
        // make this 3.
        QCOMPARE(Routes->count(), 2);
        // The typed name is ignored, and the route falls back to scene.scn as if nothing had been
        // chosen.
        QCOMPARE(ReadFile("ks51.ini"), DefaultSettings);
    }

    void screenModeLimitsTypingOnly() {
        ShowForm();
        auto* Modes = Control<QComboBox>("ComboBox1");
        QCOMPARE(Modes->currentText(), QString::fromUtf8("Rozdzielczość"));
        Modes->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(Modes->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        // Deleting works although the caption is longer than typing allows: 13 characters become
        // 12.
        QCOMPARE(Modes->currentText(), QString::fromUtf8("Rozdzielczoś"));
        QTest::keyClicks(QApplication::focusWidget(), "x");
        // With 12 characters the field is still over the limit, so the x is refused and nothing is
        // cut off.
        QCOMPARE(Modes->currentText(), QString::fromUtf8("Rozdzielczoś"));
        Modes->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "12345678");
        // Replacing the whole text starts from nothing: six of the eight digits fit and the last
        // two are refused.
        QCOMPARE(Modes->currentText(), QString("123456"));
    }

    void closingWritesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("CancelClicked") << "CancelClicked";
        QTest::newRow("EnterOnCancel") << "EnterOnCancel";
        QTest::newRow("CloseBox") << "CloseBox";
    }

    void closingWritesNothing() {
        QFETCH(QString, how);
        ShowForm();
        if (how == "Esc") {
            PressOn(Control<QComboBox>("Lokotor"), Qt::Key_Escape);
        } else if (how == "CancelClicked") {
            QTest::mouseClick(Control<QPushButton>("S1"), Qt::LeftButton);
        } else if (how == "EnterOnCancel") {
            PressOn(Control<QPushButton>("S1"), Qt::Key_Return);
        } else {
            // Stands for the window's close box, as the remaining row has no control to click.
            Form->close();
        }
        QTRY_VERIFY(!Form->isVisible());
        // The absence of the file also keeps cleanup from waiting for a simulator that was never
        // started.
        QVERIFY(!std::filesystem::exists("ks51.ini"));
    }

    void settingsFileThatCannotBeReplacedIsReported() {
        // A folder in the file's place cannot be replaced by a file, even by a user whom file
        // permissions do not stop.
        std::filesystem::create_directory("ks51.ini");
        WriteFile(Launch::VehicleFile, "stale");
        ShowForm();
        const SeenMessageBox Seen = AnswerMessageBox(
            [&] { QTest::mouseClick(Control<QPushButton>("S2"), Qt::LeftButton); });
        QCOMPARE(Seen.Text, QString("File access denied."));
        QCOMPARE(Seen.Title, QString("Project1"));
        QCOMPARE(Seen.Icon, QMessageBox::Critical);
        QCOMPARE(Seen.Buttons, QStringList({"OK"}));
        QVERIFY(Form->isVisible());
        QVERIFY(std::filesystem::is_directory("ks51.ini"));
        // The old vehicle file must survive a failed save, so it may be removed only after the
        // settings have been written.
        QCOMPARE(ReadFile(Launch::VehicleFile), std::string("stale"));
        QVERIFY(!std::filesystem::exists("started.marker"));
    }

    void simulatorThatCannotStartIsReported_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::newRow("Missing") << false << "Cannot start ks51.exe: No such file or directory.";
        QTest::newRow("NotExecutable") << true << "Cannot start ks51.exe: Permission denied.";
    }

    void simulatorThatCannotStartIsReported() {
        QFETCH(bool, present);
        QFETCH(QString, text);
        // Removed in both rows. Writing over the existing simulator could keep its execute
        // permission, and the second row needs a file without it.
        std::filesystem::remove("ks51.exe");
        if (present) WriteFile("ks51.exe", "#!/bin/sh\n");
        ShowForm();
        const SeenMessageBox Seen =
            AnswerMessageBox([&] { PressOn(Control<QComboBox>("ComboBox1"), Qt::Key_Return); });
        QCOMPARE(Seen.Text, text);
        QVERIFY(Form->isVisible());
        // The settings are written before the start is tried, and they stay when it fails.
        QCOMPARE(ReadFile("ks51.ini"), DefaultSettings);
        // With ks51.ini present, a leftover ks51.exe would make cleanup wait for a marker that
        // nobody is going to write.
        std::filesystem::remove("ks51.exe");
    }

    // Leaves a picture of the window for a person to look at.
    void screenshot() {
        ShowForm();
        // Gives the window time to finish painting, since the picture is taken from the screen.
        QTest::qWait(200);
        const QPixmap Shot = Form->screen()->grabWindow(Form->winId());
        QVERIFY(!Shot.isNull());
        // KS51_SCREENSHOT is a path in UTF-8, and its file ending selects the picture format.
        QVERIFY(Shot.save(QString::fromUtf8(KS51_SCREENSHOT)));
    }
};

// Creates the application object and runs the slots of the class. The .moc include below is needed
// because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(WindowTests)
#include "window_tests.moc"
