// TForm1: the launcher's one window. It collects the user's choices and shows what the
// confirm action reports; the work itself is done by Launch, which has no widgets.
#pragma once

#include "sqlscriptsplit/Component.h"
#include "Launch.h"

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// The title of the application's message boxes; Project1 gives it to the application.
inline const char* const ApplicationTitle = "Project1";

// A dialog gives the OK button its default role (Enter) and Cancel its cancel role (Esc).
// The window also owns, as a component, the parsers its confirm actions create.
class TForm1 : public QDialog, public TComponent {
    Q_OBJECT

public:
    explicit TForm1(QWidget* Parent = nullptr);

    // The controls, made from FormTable; the names are the form's.
    QComboBox* ComboBox1;       // the screen mode
    QComboBox* Lokotor;         // the vehicle
    QComboBox* ComboBox2;       // the route (scenery/*.scn)
    QRadioButton* RadioButton1; // full screen
    QRadioButton* RadioButton2; // in a window
    QLabel* Label1;             // "Detale kabiny", over the cab-detail level
    QSlider* TrackBar1;         // the cab-detail level, 0 to 2
    QLabel* Label2;             // "Małe", the track bar's small end
    QLabel* Label3;             // "Duże", its large end
    QPushButton* S2;            // OK: write the settings, start the simulator, close
    QPushButton* S1;            // Cancel: close

public slots:
    void S2Click();
    void S1Click();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    Launch::TChoices Choices() const;
    void ShowError(const std::string& Text);

    bool FOuterSizeSet = false;
};
