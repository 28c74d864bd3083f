/*
 * Builds and drives the main window. TfMain lays its controls out at fixed positions and turns
 * edits of the lists, the slider and the toggle buttons into fields of FRunLoop.Parameters. It
 * also serves as the run loop's host. A Run click opens the back end if needed and hands the
 * thread to the loop; while the run lasts, the loop pulls events through ProcessEvents, reads the
 * buttons and Escape, and pushes read-outs into the panels and edits. Problems met during a run
 * are kept and shown only after the run returns, together with any run error or port failure.
 */
#include "app/uMain.h"

#include "app/uEscapeKey.h"
#include "app/uReadoutText.h"
#include "app/uTypedNumber.h"
#include "core/uLogger.h"
#include "core/uMath.h"
#include "core/uMsg.h"
#include "core/uStrings.h"
#include "core/uTime.h"
#include "motor/uSimMotor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>

#include <exception>
#include <memory>
#include <utility>

namespace {

constexpr int ClientWidth = 538;
constexpr int ClientHeight = 272;
constexpr int StatusMessageMs = 10000;

// The control gets Parent as its Qt parent, which owns and deletes it; Name becomes its object
// name, and the rectangle is in absolute client coordinates.
template <typename T>
T* Place(QWidget* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    T* Control = new T(Parent);
    Control->setObjectName(QLatin1StringView(Name));
    Control->setGeometry(Left, Top, Width, Height);
    return Control;
}

// Lowered captions get a sunken panel frame and a small indent, so their text clears the frame.
QLabel* Caption(QWidget* Parent, const char* Name, const QString& Text, int Left, int Top,
                int Width, int Height, bool Lowered) {
    QLabel* Label = Place<QLabel>(Parent, Name, Left, Top, Width, Height);
    Label->setText(Text);
    if (Lowered) {
        Label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Label->setIndent(3);
    }
    return Label;
}

// Read-out panels show right-aligned numbers on a filled background.
QLabel* Panel(QWidget* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    QLabel* Label = Place<QLabel>(Parent, Name, Left, Top, Width, Height);
    Label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label->setAutoFillBackground(true);
    Label->setMargin(2);
    return Label;
}

// NoInsert keeps typed values out of the item list; Text is shown as the edit text even when it is
// not one of the items.
QComboBox* List(QWidget* Parent, const char* Name, const QString& Text, const QStringList& Items,
                int Left, int Top, int Width, int Height) {
    QComboBox* Box = Place<QComboBox>(Parent, Name, Left, Top, Width, Height);
    Box->setEditable(true);
    Box->setInsertPolicy(QComboBox::NoInsert);
    Box->addItems(Items);
    Box->setEditText(Text);
    return Box;
}

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text, int Left, int Top,
                    bool Toggles) {
    QPushButton* Control = Place<QPushButton>(Parent, Name, Left, Top, 81, 25);
    Control->setText(Text);
    Control->setCheckable(Toggles);
    return Control;
}

// Read-outs the user can see but cannot focus; ButtonFace gives the edit the button colour as its
// base.
QLineEdit* ReadOnlyEdit(QWidget* Parent, const char* Name, int Left, int Top, bool ButtonFace) {
    QLineEdit* Edit = Place<QLineEdit>(Parent, Name, Left, Top, 89, 21);
    Edit->setReadOnly(true);
    Edit->setFocusPolicy(Qt::NoFocus);
    if (ButtonFace) {
        QPalette Palette = Edit->palette();
        Palette.setColor(QPalette::Base, Palette.color(QPalette::Button));
        Edit->setPalette(Palette);
    }
    return Edit;
}

QFrame* Bevel(QWidget* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    QFrame* Frame = Place<QFrame>(Parent, Name, Left, Top, Width, Height);
    Frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return Frame;
}

// Shows Text from its start (a long number keeps its leading digits in view).
void ShowText(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    Edit->setCursorPosition(0);
}

QStringList Numbers(std::initializer_list<const char*> Texts) {
    QStringList List;
    for (const char* Text : Texts)
        List.append(QString::fromLatin1(Text));
    return List;
}

} // namespace

// Access must outlive the window; FEscapeKey is a child of the window and is deleted with it.
TfMain::TfMain(TPortAccess& Access, int PortIndex, QWidget* Parent)
    : QMainWindow(Parent), FAccess(Access), FLines(Access), FRunLoop(*this, FLines),
      FEscapeKey(new TEscapeKey(this)), FFirstPort(PortIndex) {
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Vortel"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont Font(QStringLiteral("MS Sans Serif"));
    Font.setPixelSize(11);
    setFont(Font);
    // The default Escape source; SetEscapeQuery can replace it, and an empty query makes
    // EscapePressed return false.
    FEscapeQuery = [this] {
        return FEscapeKey->Pressed();
    };

    // The order matters. FormCreate reads and sets the controls that CreateControls made.
    // ConnectControls comes last, so setting up values does not run the handlers again, and each
    // list's first committed text is the one FormCreate left.
    CreateControls();
    FormCreate();
    ConnectControls();
}

TfMain::~TfMain() = default;

void TfMain::CreateControls() {
    auto* Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(Client);
    // With a fixed size constraint the window takes the client's size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Frames first, so that they lie under the controls inside them.
    Bevel1 = Bevel(Client, "Bevel1", 8, 72, 521, 145);
    Bevel2 = Bevel(Client, "Bevel2", 8, 224, 521, 41);

    DLabel34 = Caption(Client, "DLabel34", QStringLiteral("Port"), 8, 8, 33, 21, false);
    ComboBoxComAddr = Place<QComboBox>(Client, "ComboBoxComAddr", 40, 8, 113, 21);
    DLabel9 = Caption(Client, "DLabel9", QStringLiteral("Interrupts [1/s]"), 160, 8, 73, 21, false);
    ComboBoxInt = List(Client, "ComboBoxInt", QStringLiteral("25"),
                       Numbers({"0.1", "1", "10", "25"}), 240, 8, 57, 21);
    ButtonScreen = Button(Client, "ButtonScreen", QStringLiteral("&Screen"), 304, 8, true);

    ButtonRun = Button(Client, "ButtonRun", QStringLiteral("&Run"), 16, 40, true);
    DLabel6 = Caption(Client, "DLabel6", QStringLiteral("Count"), 112, 44, 33, 17, false);
    PanelCount = Panel(Client, "PanelCount", 152, 44, 57, 17);
    DLabel7 = Caption(Client, "DLabel7", QStringLiteral("Time [s]"), 216, 44, 41, 17, false);
    PanelTime = Panel(Client, "PanelTime", 264, 44, 73, 17);

    DLabel2 = Caption(Client, "DLabel2", QStringLiteral("Crumb [%]"), 16, 80, 73, 21, true);
    ComboBoxCrumb =
        List(Client, "ComboBoxCrumb", QString(),
             Numbers({"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}), 96, 80,
             89, 21);
    TrackBarPower = Place<QSlider>(Client, "TrackBarPower", 192, 80, 329, 25);
    TrackBarPower->setOrientation(Qt::Horizontal);
    TrackBarPower->setRange(0, 100);
    TrackBarPower->setTickInterval(10);
    TrackBarPower->setTickPosition(QSlider::TicksBelow);
    TrackBarPower->setPageStep(10);

    ButtonFeedback = Button(Client, "ButtonFeedback", QStringLiteral("&Feedback"), 16, 112, true);
    DLabel4 = Caption(Client, "DLabel4", QStringLiteral("Correction [%]"), 16, 144, 97, 21, true);
    EditDif = ReadOnlyEdit(Client, "EditDif", 120, 144, true);
    DLabel1 =
        Caption(Client, "DLabel1", QStringLiteral("Rotaion / sec [Hz]"), 16, 168, 97, 21, true);
    ComboBoxRPS = List(Client, "ComboBoxRPS", QStringLiteral("10"),
                       Numbers({"1", "10", "100", "1000"}), 120, 168, 89, 21);
    EditRPS = ReadOnlyEdit(Client, "EditRPS", 216, 168, true);
    DLabel5 = Caption(Client, "DLabel5", QStringLiteral("Changes"), 320, 168, 49, 17, false);
    LabelStatCount = Panel(Client, "LabelStatCount", 368, 168, 81, 17);

    DLabel3 = Caption(Client, "DLabel3", QStringLiteral("f [Hz]"), 16, 232, 73, 21, true);
    // "10" is the first-start value of the drive frequency.
    ComboBoxF = List(Client, "ComboBoxF", QStringLiteral("10"), Numbers({"1", "10", "100", "1000"}),
                     96, 232, 89, 21);
    ButtonAuto = Button(Client, "ButtonAuto", QStringLiteral("&Auto"), 192, 232, true);
    EditF = ReadOnlyEdit(Client, "EditF", 280, 232, false);

    // Shows the back end and its state at the right of the status bar; ShowPortAccess writes it.
    LabelPortAccess = new QLabel(this);
    LabelPortAccess->setObjectName(QStringLiteral("LabelPortAccess"));
    statusBar()->addPermanentWidget(LabelPortAccess);
    statusBar()->setSizeGripEnabled(false);
}

// A list's handler runs when its text was committed (an item chosen, Return,
// or focus leaving an edited text) and differs from the text in effect: the
// one last committed or shown by ShowCrumbText. Return on a text that is also
// an item commits twice; the second one is dropped.
void TfMain::ConnectControls() {
    // FCommittedTexts starts with each list's current text; both commit signals share one lambda,
    // so its compare-and-store lets each new text through only once.
    const auto OnCommit = [this](QComboBox* Box, void (TfMain::*Handler)()) {
        FCommittedTexts.insert(Box, Box->currentText());
        const auto Commit = [this, Box, Handler] {
            QString& Last = FCommittedTexts[Box];
            if (Box->currentText() == Last)
                return;
            Last = Box->currentText();
            // Clearing the modified flag lets ShowReadouts replace the crumb text again after a
            // commit.
            Box->lineEdit()->setModified(false);
            (this->*Handler)();
        };
        connect(Box, &QComboBox::textActivated, this, Commit);
        connect(Box->lineEdit(), &QLineEdit::editingFinished, this, Commit);
    };
    OnCommit(ComboBoxInt, &TfMain::ComboBoxIntChange);
    OnCommit(ComboBoxF, &TfMain::ComboBoxFChange);
    OnCommit(ComboBoxCrumb, &TfMain::ComboBoxCrumbChange);
    OnCommit(ComboBoxRPS, &TfMain::ComboBoxRPSChange);

    connect(ComboBoxComAddr, &QComboBox::currentIndexChanged, this, &TfMain::ComboBoxComAddrChange);
    connect(TrackBarPower, &QSlider::valueChanged, this, &TfMain::TrackBarPowerChange);
    connect(ButtonFeedback, &QPushButton::clicked, this, &TfMain::ButtonFeedbackClick);
    connect(ButtonAuto, &QPushButton::clicked, this, &TfMain::ButtonAutoClick);
    connect(ButtonRun, &QPushButton::clicked, this, &TfMain::ButtonRunClick);
}

void TfMain::SetEscapeQuery(std::function<bool()> Query) {
    FEscapeQuery = std::move(Query);
}

void TfMain::FormCreate() {
    {
        // Signals stay blocked while the list is filled, so ComboBoxComAddrChange does not run for
        // each item; the port is selected once below.
        const QSignalBlocker Blocker(ComboBoxComAddr);
        ComboBoxComAddr->clear();
        for (int Index = 0; Index < int(PortAddresses.size()); ++Index)
            ComboBoxComAddr->addItem(PortItemText(Index));
        // An out-of-range start index is clamped, e.g. 7 with four addresses selects index 3, and
        // a negative one selects 0.
        ComboBoxComAddr->setCurrentIndex(qBound(0, FFirstPort, int(PortAddresses.size()) - 1));
    }
    FLines.SelectPort(ComboBoxComAddr->currentIndex());
    ShowPortAccess();
    // Each handler reads its list's starting text into the run parameters, so they match the
    // window before the first run.
    ComboBoxIntChange();
    ComboBoxFChange();
    ComboBoxCrumbChange();
    ComboBoxRPSChange();
    UpdateEnabled();
}

bool TfMain::FormCloseQuery() {
    // While a run is going the window refuses to close, and closeEvent ignores the request.
    return !FRunLoop.Parameters.Running;
}

void TfMain::closeEvent(QCloseEvent* Event) {
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

void TfMain::ComboBoxComAddrChange() {
    FLines.SelectPort(ComboBoxComAddr->currentIndex());
    ShowPortAccess();
}

void TfMain::ComboBoxIntChange() {
    TRunParameters& P = FRunLoop.Parameters;
    // TicksPerInterrupt is recomputed only when the text was read; a bad text leaves it as it was.
    if (ReadValue(ComboBoxInt, DLabel9, InterruptsBounds, P.InterruptsPerSecond))
        P.TicksPerInterrupt = TicksPerInterruptFor(P.InterruptsPerSecond, PerformanceFrequency);
}

void TfMain::ComboBoxFChange() {
    ReadValue(ComboBoxF, DLabel3, FrequencyBounds, FRunLoop.Parameters.Frequency);
}

void TfMain::ComboBoxCrumbChange() {
    long double Percent = 0;
    // The value is read into a local, so a bad text changes neither Crumb nor the slider.
    if (!ReadValue(ComboBoxCrumb, DLabel2, CrumbPercentBounds, Percent))
        return;
    FRunLoop.Parameters.Crumb = CrumbFromPercent(Percent);
    ShowCrumbPosition();
}

void TfMain::ComboBoxRPSChange() {
    long double Rotations = 0;
    if (ReadValue(ComboBoxRPS, DLabel1, RotationsBounds, Rotations))
        FRunLoop.Parameters.WantedTicks = WantedTicksFor(Rotations, PerformanceFrequency);
}

void TfMain::TrackBarPowerChange() {
    // The slider gives whole percents from 0 to 100. ShowCrumbText then writes the list text with
    // its signals blocked, so this change does not return as a crumb commit.
    FRunLoop.Parameters.Crumb = CrumbFromPercent(TrackBarPower->value());
    ShowCrumbText();
}

void TfMain::ButtonFeedbackClick() {
    UpdateEnabled();
}

void TfMain::ButtonAutoClick() {
    UpdateEnabled();
    // Turning Auto off applies the frequency in the list again.
    if (!ButtonAuto->isChecked())
        ComboBoxFChange();
}

void TfMain::ButtonRunClick() {
    const bool Starting = !FRunLoop.Parameters.Running;
    // A click during a run arrives through ProcessEvents inside the run and is passed to the loop
    // to stop it.
    if (!Starting) {
        FRunLoop.ButtonRunClick();
        return;
    }
    if (!OpenPort()) {
        // The port could not be opened, so the button is released and no run starts.
        ButtonRun->setChecked(false);
        return;
    }
    // Escape presses from before this run are forgotten, so they cannot end it at once.
    FEscapeKey->Reset();
    MainLogAdd(QStringLiteral("Run started on the ") + FLines.Access().Description(),
               mlInformation);
    QString RunError;
    try {
        // Returns only when the run has ended; an exception from the run is caught and reported
        // with the other problems below.
        FRunLoop.ButtonRunClick();
    } catch (const std::exception& E) {
        RunError = QString::fromLocal8Bit(E.what());
    }
    ButtonRun->setChecked(false);

    // The list is emptied before the messages are shown.
    const QStringList Problems = std::exchange(FPendingProblems, {});
    for (const QString& Problem : Problems)
        ShowError(Problem);
    if (!RunError.isEmpty())
        ShowError(QStringLiteral("The run ended with an error: %1"), {RunError});
    const QString Failure = FAccess.Failure();
    if (!Failure.isEmpty()) {
        // The status bar then reads "failed", with the failure text as its tooltip.
        ShowPortAccess(Failure);
        ShowError(QStringLiteral("The port failed during the run: %1"), {Failure});
    }
}

void TfMain::UpdateEnabled() {
    ComboBoxRPS->setEnabled(ButtonFeedback->isChecked());
    EditRPS->setEnabled(ButtonFeedback->isChecked());
    ComboBoxF->setEnabled(!ButtonAuto->isChecked());
    EditF->setEnabled(ButtonAuto->isChecked());
}

void TfMain::ShowCrumbText() {
    // Crumb goes back to percent in the display form, e.g. 0.25 shows as 25. Storing the text as
    // committed means that committing the same text later runs no handler.
    const QString Text = GeneralFloatText(ofDisplay, FRunLoop.Parameters.Crumb * 100);
    const QSignalBlocker Blocker(ComboBoxCrumb);
    ComboBoxCrumb->setEditText(Text);
    FCommittedTexts.insert(ComboBoxCrumb, Text);
}

void TfMain::ShowCrumbPosition() {
    const QSignalBlocker Blocker(TrackBarPower);
    // Signals are blocked so that moving the slider here does not run TrackBarPowerChange and
    // overwrite Crumb with a whole percent.
    TrackBarPower->setValue(RoundToInt(FRunLoop.Parameters.Crumb * 100));
}

void TfMain::ProcessEvents() {
    QCoreApplication::processEvents();
}

bool TfMain::EscapePressed() {
    return FEscapeQuery && FEscapeQuery();
}

bool TfMain::ScreenDown() {
    return ButtonScreen->isChecked();
}

bool TfMain::FeedbackDown() {
    return ButtonFeedback->isChecked();
}

bool TfMain::AutoDown() {
    return ButtonAuto->isChecked();
}

void TfMain::SetRunDown(bool Down) {
    ButtonRun->setChecked(Down);
    // The port list stays disabled during a run, so the selected port cannot change under it.
    ComboBoxComAddr->setEnabled(!Down);
}

void TfMain::ShowAutoFrequency(long double Frequency) {
    // Only stored here; the next ShowReadouts writes it into EditF once, not at every refresh
    // step.
    FAutoFrequency = Frequency;
    FAutoFrequencyShown = false;
}

void TfMain::ShowReadouts(const TRunReadouts& Readouts) {
    PanelCount->setText(QString::number(Readouts.Count));
    PanelTime->setText(ElapsedText(ofDisplay, Readouts.ElapsedMicroseconds));
    LabelStatCount->setText(QString::number(Readouts.Rotations));
    // Without a measured rate, EditRPS keeps its last value.
    if (Readouts.HasRotationRate)
        ShowText(EditRPS, GeneralFloatText(ofDisplay, Readouts.RotationsPerSecond));
    ShowText(EditDif, GeneralFloatText(ofDisplay, Readouts.Correction));
    if (!FAutoFrequencyShown) {
        ShowText(EditF, GeneralFloatText(ofDisplay, FAutoFrequency));
        FAutoFrequencyShown = true;
    }
    // Text the user is typing into the crumb list stays until it is committed.
    if (!ComboBoxCrumb->lineEdit()->isModified())
        ShowCrumbText();
    ShowCrumbPosition();
}

bool TfMain::ReadValue(const QComboBox* Box, const QLabel* Caption, const TValueBounds& Bounds,
                       long double& Value) {
    // The user's locale decides the decimal point here, unlike the console's C locale. The message
    // starts with the caption without its & markers, e.g. "f [Hz]: " and the reason.
    const QString Problem = ReadTypedNumber(Box->currentText(), Bounds, QLocale::system(), Value);
    if (Problem.isEmpty())
        return true;
    ShowProblem(DelAmpersands(Caption->text()) + QStringLiteral(": ") + Problem);
    return false;
}

// A modal message during a run would stop the slices with the drive in
// whatever state it had, so errors met then wait until the run has ended.
void TfMain::ShowProblem(const QString& Text) {
    // Outside a run the error box appears at once; during one, the text shows in the status bar
    // for ten seconds and is queued for ButtonRunClick.
    if (!FRunLoop.Parameters.Running) {
        ShowError(Text);
        return;
    }
    statusBar()->showMessage(Text, StatusMessageMs);
    FPendingProblems.append(Text);
}

bool TfMain::OpenPort() {
    // An already open back end is used again without a new Open.
    if (FAccess.IsOpen())
        return true;
    const QString Problem = FAccess.Open();
    ShowPortAccess(Problem);
    if (Problem.isEmpty())
        return true;
    ShowError(QStringLiteral("The %1 cannot be used: %2"), {FAccess.Description(), Problem});
    return false;
}

void TfMain::ShowPortAccess(const QString& Problem) {
    QString Text = FAccess.Description();
    // Only the first character is made upper case; the rest is left as Description gives it.
    if (!Text.isEmpty())
        Text[0] = Text[0].toUpper();
    // Only the simulated back end adds the port name, as StartLine does on the console.
    if (dynamic_cast<const TSimMotor*>(&FAccess) != nullptr)
        Text += QStringLiteral(" on ") + PortItemText(FLines.PortIndex());
    // A closed back end reads "not available" whatever Problem says, and "failed" needs it open
    // with a problem. The tooltip always carries Problem, which is empty when there is none.
    if (!FAccess.IsOpen())
        Text += QStringLiteral(": not available");
    else if (!Problem.isEmpty())
        Text += QStringLiteral(": failed");
    LabelPortAccess->setText(Text);
    LabelPortAccess->setToolTip(Problem);
}
