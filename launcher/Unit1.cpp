#include "Unit1.h"

#include "FormTable.h"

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

QRect Geometry(const FormTable::TRect& Place) {
    return {Place.Left, Place.Top, Place.Width, Place.Height};
}

QComboBox* DropDownList(QWidget* Parent, const FormTable::TControl& C) {
    auto* Box = new QComboBox(Parent);
    Box->setGeometry(Geometry(C.Place));
    Box->setEditable(true);
    // Typed text is never added to the list, and nothing is completed behind the user's back.
    Box->setInsertPolicy(QComboBox::NoInsert);
    Box->setCompleter(nullptr);
    if (C.Entries != nullptr) Box->addItems(Entries(*C.Entries));
    Box->setCurrentIndex(-1);
    Box->setEditText(QString::fromUtf8(C.Caption));
    if (C.TypingLimit > 0) Box->setValidator(new TypedLengthLimit(Box->lineEdit(), C.TypingLimit));
    return Box;
}

QSlider* TrackBar(QWidget* Parent, const FormTable::TControl& C) {
    auto* Slider = new QSlider(Qt::Horizontal, Parent);
    Slider->setGeometry(Geometry(C.Place));
    Slider->setRange(C.Minimum, C.Maximum);
    Slider->setValue(C.Minimum);
    Slider->setTickInterval(1);
    Slider->setTickPosition(QSlider::TicksBelow);
    Slider->setPageStep(1);
    return Slider;
}

QLabel* Label(QWidget* Parent, const FormTable::TControl& C) {
    auto* L = new QLabel(QString::fromUtf8(C.Caption), Parent);
    // Labels size themselves to their caption, so a wider fallback font never cuts it.
    const QRect Place = Geometry(C.Place);
    L->setGeometry(QRect(Place.topLeft(), Place.size().expandedTo(L->sizeHint())));
    return L;
}

QRadioButton* RadioButton(QWidget* Parent, const FormTable::TControl& C) {
    auto* B = new QRadioButton(QString::fromUtf8(C.Caption), Parent);
    B->setGeometry(Geometry(C.Place));
    B->setChecked(C.Checked);
    return B;
}

using FormTable::TGlyph;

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

QPushButton* Button(QWidget* Parent, const FormTable::TControl& C) {
    auto* B = C.Glyph == TGlyph::None
                  ? new QPushButton(QString::fromUtf8(C.Caption), Parent)
                  : new QPushButton(Glyph(C.Glyph), QString::fromUtf8(C.Caption), Parent);
    B->setGeometry(Geometry(C.Place));
    B->setDefault(C.Default);
    return B;
}

QWidget* Create(QWidget* Parent, const FormTable::TControl& C) {
    switch (C.Kind) {
    case FormTable::TKind::DropDownList: return DropDownList(Parent, C);
    case FormTable::TKind::TrackBar: return TrackBar(Parent, C);
    case FormTable::TKind::Button: return Button(Parent, C);
    case FormTable::TKind::RadioButton: return RadioButton(Parent, C);
    case FormTable::TKind::Label: return Label(Parent, C);
    }
    return nullptr;
}

// The outer size the form is given, which it may not go below.
QSize FormSize() {
    return {FormTable::Place.Width, FormTable::Place.Height};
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
    setWindowTitle(FormTable::Caption);
    QFont Font(FormTable::FontName);
    Font.setPixelSize((FormTable::FontPoints * 96 + 36) / 72); // the points at 96 DPI
    setFont(Font);
    move(FormTable::Place.Left, FormTable::Place.Top);
    resize(FormSize());
    setSizeGripEnabled(false);

    // Created in tab order; the labels take no focus.
    QWidget* Previous = nullptr;
    for (const FormTable::TControl& C : FormTable::Controls) {
        QWidget* W = Create(this, C);
        W->setObjectName(C.Name);
        if (C.Kind == FormTable::TKind::Label) continue;
        if (Previous != nullptr) setTabOrder(Previous, W);
        Previous = W;
    }
    ComboBox1 = findChild<QComboBox*>("ComboBox1");
    Lokotor = findChild<QComboBox*>("Lokotor");
    ComboBox2 = findChild<QComboBox*>("ComboBox2");
    RadioButton1 = findChild<QRadioButton*>("RadioButton1");
    RadioButton2 = findChild<QRadioButton*>("RadioButton2");
    Label1 = findChild<QLabel*>("Label1");
    TrackBar1 = findChild<QSlider*>("TrackBar1");
    Label2 = findChild<QLabel*>("Label2");
    Label3 = findChild<QLabel*>("Label3");
    S2 = findChild<QPushButton*>("S2");
    S1 = findChild<QPushButton*>("S1");
    connect(S2, &QPushButton::clicked, this, &TForm1::S2Click);
    connect(S1, &QPushButton::clicked, this, &TForm1::S1Click);

    FormCreate();
}

void TForm1::FormCreate() {
    for (const std::string& Name : Launch::ListRoutes(Launch::SceneryFolder)) {
        const QByteArray Bytes = QByteArray::fromStdString(Name);
        ComboBox2->addItem(QString::fromLocal8Bit(Bytes), Bytes);
    }
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setEditText(QString::fromUtf8(FormTable::Find("ComboBox2")->Caption));
}

// The window's outer size includes the frame, which is known only once it is shown.
void TForm1::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (FOuterSizeSet) return;
    FOuterSizeSet = true;
    const QSize Frame = frameGeometry().size() - size();
    if (Frame.width() > 0 || Frame.height() > 0) resize(FormSize() - Frame);
    // Resizable, but never so small that OK and Cancel leave the window.
    setMinimumSize(FormSize() - Frame);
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
    const auto Failure = Launch::FailureOf([this] {
        Launch::Confirm(this, Choices(), reinterpret_cast<void*>(winId()));
        close();
    });
    if (Failure) ShowError(*Failure);
}

void TForm1::S1Click() {
    close();
}

void TForm1::ShowError(const std::string& Text) {
    QMessageBox Box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QString::fromLocal8Bit(Text), QMessageBox::Ok, this);
    Box.exec();
}
