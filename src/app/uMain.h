#pragma once
// The main window: the port choice and every run parameter, the read-outs of
// a run, the switches Screen, Feedback and Auto, and the Run button whose
// click handler is the motor's run loop. The window refuses to close while a
// run is in progress and always shows which back end drives the lines.

#include "motor/uPortAccess.h"
#include "motor/uRS232.h"
#include "motor/uRunLoop.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TEscapeKey;

class TfMain : public QMainWindow, private TRunHost {
    Q_OBJECT
public:
    // Access drives the lines (opened or not; a closed one is opened again
    // before each run) and must outlive the window. PortIndex 0..3 is the
    // port selected first. Runs FormCreate.
    explicit TfMain(TPortAccess& Access, int PortIndex = 0, QWidget* Parent = nullptr);
    ~TfMain() override;

    // The controls; each one's object name is its field name.
    QLabel* DLabel34;
    QComboBox* ComboBoxComAddr; // the four ports, drop-down list
    QLabel* DLabel9;
    QComboBox* ComboBoxInt; // refresh steps per second
    QPushButton* ButtonScreen;
    QPushButton* ButtonRun;
    QLabel* DLabel6;
    QLabel* PanelCount; // slices done
    QLabel* DLabel7;
    QLabel* PanelTime; // elapsed seconds
    QFrame* Bevel1;
    QLabel* DLabel2;
    QComboBox* ComboBoxCrumb; // drive power in percent
    QSlider* TrackBarPower;   // drive power in percent, 0..100
    QPushButton* ButtonFeedback;
    QLabel* DLabel4;
    QLineEdit* EditDif; // last feedback correction
    QLabel* DLabel1;
    QComboBox* ComboBoxRPS; // wanted rotations per second
    QLineEdit* EditRPS;     // measured rotations per second
    QLabel* DLabel5;
    QLabel* LabelStatCount; // rotations counted
    QFrame* Bevel2;
    QLabel* DLabel3;
    QComboBox* ComboBoxF; // drive frequency in Hz
    QPushButton* ButtonAuto;
    QLineEdit* EditF;        // frequency chosen in automatic mode
    QLabel* LabelPortAccess; // which back end drives which port

    // The run parameters and counters.
    TRunLoop& RunLoop() { return FRunLoop; }
    // The port register model the run drives.
    TRS232& Lines() { return FLines; }

    // Replaces the Escape query the run loop asks at each refresh step
    // (default: the keyboard, through TEscapeKey).
    void SetEscapeQuery(std::function<bool()> Query);

    // Fills the port list, selects the port, reads every typed value into the
    // run parameters and sets the enabled states.
    void FormCreate();
    // True when the window may close: no run is in progress.
    bool FormCloseQuery();

    // Selects the port of the list. The list is disabled during a run.
    void ComboBoxComAddrChange();
    // Each reads its list's text into the run parameter (bounds of
    // uRunLoop.h). A text that is no number or outside the bounds shows an
    // error and keeps the previous value; during a run the error is shown in
    // the status bar at once and as a message when the run has ended.
    void ComboBoxIntChange();   // InterruptsPerSecond, TicksPerInterrupt
    void ComboBoxFChange();     // Frequency
    void ComboBoxCrumbChange(); // Crumb (percent / 100), then ShowCrumbPosition
    void ComboBoxRPSChange();   // WantedTicks
    // Crumb := position / 100, then ShowCrumbText.
    void TrackBarPowerChange();
    void ButtonFeedbackClick();
    // UpdateEnabled; when Auto is now up, Frequency from the f list again.
    void ButtonAutoClick();
    // Starts a run (after opening the port when it is closed; when that
    // fails the error is shown and nothing runs) and returns when it has
    // ended; during a run only asks it to stop.
    void ButtonRunClick();

    // ComboBoxRPS and EditRPS enabled only while Feedback is down, ComboBoxF
    // only while Auto is up, EditF only while it is down.
    void UpdateEnabled();
    // Crumb in percent as the crumb list's text, without reading it back.
    // The read-outs of a run leave a text the user is typing alone.
    void ShowCrumbText();
    // Crumb in percent, rounded, as the track bar's position, without firing
    // its handler.
    void ShowCrumbPosition();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    // TRunHost
    void ProcessEvents() override;
    bool EscapePressed() override;
    bool ScreenDown() override;
    bool FeedbackDown() override;
    bool AutoDown() override;
    void SetRunDown(bool Down) override;
    void ShowAutoFrequency(long double Frequency) override;
    void ShowReadouts(const TRunReadouts& Readouts) override;

    void CreateControls();
    void ConnectControls();
    bool ReadValue(const QComboBox* Box, const QLabel* Caption, const TValueBounds& Bounds,
                   long double& Value);
    void ShowProblem(const QString& Text);
    bool OpenPort();
    // Shows the back end, the port of the simulated motor, and whether the
    // lines cannot be driven (closed) or failed (Problem given, still open);
    // Problem becomes the tooltip.
    void ShowPortAccess(const QString& Problem = {});

    TPortAccess& FAccess;
    TRS232 FLines;
    TRunLoop FRunLoop;
    TEscapeKey* FEscapeKey;
    std::function<bool()> FEscapeQuery;
    int FFirstPort;
    long double FAutoFrequency = 0;
    bool FAutoFrequencyShown = true;
    QStringList FPendingProblems;                     // errors met during the run in progress
    QHash<const QComboBox*, QString> FCommittedTexts; // each list's text in effect
};
