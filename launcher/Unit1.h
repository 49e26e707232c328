// TForm1: the launcher's one window. It collects the user's choices and shows what the
// confirm action reports; the work itself is done by Launch, which has no widgets.
#pragma once

#include "Component.h"
#include "Launch.h"

#include <QDialog>
#include <functional>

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

    QComboBox* ComboBox1;
    QComboBox* Lokotor;
    QComboBox* ComboBox2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLabel* Label1;
    QSlider* TrackBar1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* S2;
    QPushButton* S1;

public slots:
    void S2Click();
    void S1Click();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    Launch::TChoices Choices() const;
    void RunAction(const std::function<void()>& Action);

    bool FOuterSizeSet = false;
};
