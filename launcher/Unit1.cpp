#include "Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QValidator>

namespace {

// Limits what the user types without cutting a longer text that was set by the program:
// an edit is refused only when it would leave the text longer than both the limit and the
// text before it, so deleting from the initial text still works.
class TypedLengthLimit : public QValidator {
public:
    TypedLengthLimit(QLineEdit* Edit, int Limit)
        : QValidator(Edit), FLimit(Limit), FLength(static_cast<int>(Edit->text().size())) {
        connect(Edit, &QLineEdit::textChanged, this,
                [this](const QString& Text) { FLength = static_cast<int>(Text.size()); });
    }

    State validate(QString& Input, int&) const override {
        const auto Length = static_cast<int>(Input.size());
        return Length <= FLimit || Length <= FLength ? Acceptable : Invalid;
    }

private:
    int FLimit;
    int FLength;
};

QStringList Entries(const std::vector<std::string>& Bytes) {
    QStringList List;
    for (const std::string& Entry : Bytes)
        List << QString::fromStdString(Entry);
    return List;
}

QComboBox* DropDownList(QWidget* Parent, const char* Name, int Top, const QStringList& Entries,
                        const QString& Text) {
    auto* Box = new QComboBox(Parent);
    Box->setObjectName(Name);
    Box->setGeometry(24, Top, 145, 21);
    Box->setEditable(true);
    // Typed text is never added to the list, and nothing is completed behind the user's back.
    Box->setInsertPolicy(QComboBox::NoInsert);
    Box->setCompleter(nullptr);
    Box->addItems(Entries);
    Box->setCurrentIndex(-1);
    Box->setEditText(Text);
    return Box;
}

QLabel* Label(QWidget* Parent, const char* Name, const QRect& Geometry, const QString& Caption) {
    auto* L = new QLabel(Caption, Parent);
    L->setObjectName(Name);
    // Labels size themselves to their caption, so a wider fallback font never cuts it.
    L->setGeometry(QRect(Geometry.topLeft(), Geometry.size().expandedTo(L->sizeHint())));
    return L;
}

QRadioButton* RadioButton(QWidget* Parent, const char* Name, int Top, const QString& Caption) {
    auto* B = new QRadioButton(Caption, Parent);
    B->setObjectName(Name);
    B->setGeometry(32, Top, 113, 17);
    return B;
}

enum class TGlyph { Ok, Cancel };

// The OK and Cancel glyphs are drawn here rather than taken from the style: asking the icon
// theme for the standard ones cost as much start-up time as everything else in the window.
// The shapes are the Windows program's (scripts/make-glyphs.py): keep the two in step.
QPixmap GlyphPicture(TGlyph Kind, int Size, bool Disabled) {
    QPixmap Picture(Size, Size);
    Picture.fill(Qt::transparent);
    QPainterPath Strokes;
    if (Kind == TGlyph::Ok) {
        Strokes.moveTo(0.14, 0.55);
        Strokes.lineTo(0.40, 0.80);
        Strokes.lineTo(0.86, 0.24);
    } else {
        Strokes.moveTo(0.22, 0.22);
        Strokes.lineTo(0.78, 0.78);
        Strokes.moveTo(0.78, 0.22);
        Strokes.lineTo(0.22, 0.78);
    }
    QPainterPathStroker Stroker;
    Stroker.setWidth(0.17);
    Stroker.setCapStyle(Qt::RoundCap);
    Stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath Shape = Stroker.createStroke(Strokes).simplified();
    QPainter Painter(&Picture);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.scale(Size, Size);
    if (Disabled) {
        // The greyed variant is the shape's outline, a little over a pixel wide.
        Painter.setPen(QPen(QColor(128, 128, 128), 1.2 / Size));
        Painter.drawPath(Shape);
    } else {
        Painter.fillPath(Shape, Kind == TGlyph::Ok ? QColor(0, 128, 0) : QColor(200, 0, 0));
    }
    return Picture;
}

QIcon Glyph(TGlyph Kind) {
    QIcon Icon;
    for (int Size : {16, 24, 32}) {
        Icon.addPixmap(GlyphPicture(Kind, Size, false), QIcon::Normal);
        Icon.addPixmap(GlyphPicture(Kind, Size, true), QIcon::Disabled);
    }
    return Icon;
}

QPushButton* GlyphButton(QWidget* Parent, const char* Name, int Left, const QString& Caption,
                         TGlyph Kind) {
    auto* B = new QPushButton(Glyph(Kind), Caption, Parent);
    B->setObjectName(Name);
    B->setGeometry(Left, 368, 65, 25);
    return B;
}

// The entry's bytes when the list has a selection whose text is still what the edit field
// shows; text typed over a selection is no selection.
std::optional<std::string> SelectedEntry(const QComboBox* Box) {
    const int Index = Box->currentIndex();
    if (Index < 0 || Box->itemText(Index) != Box->currentText()) return std::nullopt;
    const QVariant Bytes = Box->itemData(Index);
    const QByteArray Entry =
        Bytes.isValid() ? Bytes.toByteArray() : Box->itemText(Index).toLocal8Bit();
    return Entry.toStdString();
}

} // namespace

TForm1::TForm1(QWidget* Parent) : QDialog(Parent), TComponent(nullptr) {
    setObjectName("Form1");
    setWindowTitle("Form1");
    QFont Font("MS Sans Serif");
    Font.setPixelSize(11);
    setFont(Font);
    move(320, 114);
    resize(198, 458);
    setSizeGripEnabled(false);

    ComboBox1 = DropDownList(this, "ComboBox1", 32, Entries(Launch::ScreenModes),
                             QString::fromUtf8("Rozdzielczość"));
    ComboBox1->setValidator(new TypedLengthLimit(ComboBox1->lineEdit(), 6));
    Lokotor = DropDownList(this, "Lokotor", 80, Entries(Launch::Vehicles), "Lokotor");
    ComboBox2 = DropDownList(this, "ComboBox2", 128, {}, "Trasa");

    RadioButton1 = RadioButton(this, "RadioButton1", 176, QString::fromUtf8("Pełny ekran"));
    RadioButton1->setChecked(true);
    RadioButton2 = RadioButton(this, "RadioButton2", 216, "Okno");

    Label1 = Label(this, "Label1", {64, 256, 65, 13}, "Detale kabiny");
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName("TrackBar1");
    TrackBar1->setGeometry(24, 280, 145, 45);
    TrackBar1->setRange(0, 2);
    TrackBar1->setValue(0);
    TrackBar1->setTickInterval(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setPageStep(1);
    Label2 = Label(this, "Label2", {16, 320, 25, 13}, QString::fromUtf8("Małe"));
    Label3 = Label(this, "Label3", {144, 320, 25, 13}, QString::fromUtf8("Duże"));

    S2 = GlyphButton(this, "S2", 32, "OK", TGlyph::Ok);
    S2->setDefault(true);
    S1 = GlyphButton(this, "S1", 104, "Cancel", TGlyph::Cancel);
    connect(S2, &QPushButton::clicked, this, &TForm1::S2Click);
    connect(S1, &QPushButton::clicked, this, &TForm1::S1Click);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Lokotor);
    setTabOrder(Lokotor, TrackBar1);
    setTabOrder(TrackBar1, S2);
    setTabOrder(S2, S1);
    setTabOrder(S1, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);

    FormCreate();
}

void TForm1::FormCreate() {
    for (const std::string& Name : Launch::ListRoutes(Launch::SceneryFolder)) {
        const QByteArray Bytes = QByteArray::fromStdString(Name);
        ComboBox2->addItem(QString::fromLocal8Bit(Bytes), Bytes);
    }
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setEditText("Trasa");
}

// The window's outer size includes the frame, which is known only once it is shown.
void TForm1::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (FOuterSizeSet) return;
    FOuterSizeSet = true;
    const QSize Frame = frameGeometry().size() - size();
    if (Frame.width() > 0 || Frame.height() > 0) resize(QSize(198, 458) - Frame);
    // Resizable, but never so small that OK and Cancel leave the window.
    setMinimumSize(QSize(198, 458) - Frame);
}

Launch::TChoices TForm1::Choices() const {
    Launch::TChoices C;
    C.ScreenMode = SelectedEntry(ComboBox1);
    C.Route = SelectedEntry(ComboBox2);
    C.Vehicle = SelectedEntry(Lokotor);
    C.FullScreen = RadioButton1->isChecked();
    return C;
}

void TForm1::S2Click() {
    RunAction([this] {
        Launch::Confirm(this, Choices(), reinterpret_cast<void*>(winId()));
        close();
    });
}

void TForm1::S1Click() {
    close();
}

// An action's error ends the action, not the program: it is shown and the window stays.
void TForm1::RunAction(const std::function<void()>& Action) {
    std::string Message;
    try {
        Action();
        return;
    } catch (const std::exception& E) {
        Message = E.what();
    } catch (...) {
        Message = "Unknown error";
    }
    QMessageBox Box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QString::fromLocal8Bit(Launch::MessageBoxText(Message)), QMessageBox::Ok, this);
    Box.exec();
}
