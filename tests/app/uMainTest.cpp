/*
 * Drives the main window against a simulated motor or a test port: its first-start state, how the
 * edit lists, track bar and toggles set the run parameters, and the runs started by the Run
 * button. A run blocks inside the click until it ends, so each action during a run is queued with
 * a single-shot timer, which fires while the run is going. A watchdog guards every run. After a
 * run, the port lines must be left cleared.
 */
#include "app/uMain.h"

#include "ReleasePort.h"
#include "core/ScriptedMessages.h"
#include "core/uTime.h"
#include "motor/uSimMotor.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Commits Text to Box as the user's Return does.
void Commit(QComboBox* Box, const QString& Text) {
    Box->setEditText(Text);
    // Emitting editingFinished directly has the effect of Return, without a key event.
    emit Box->lineEdit()->editingFinished();
}

// Asks a run that outlives the limit to stop, so that a run that does not
// end fails the test instead of hanging it.
class TWatchdog {
public:
    // The thread waits up to Limit for FDone; only if that wait times out does it set Fired and
    // request a run stop.
    explicit TWatchdog(std::chrono::seconds Limit = std::chrono::seconds(20))
        : FThread([this, Limit] {
              std::unique_lock Lock(FMutex);
              if (!FWake.wait_for(Lock, Limit, [this] { return FDone; })) {
                  Fired = true;
                  RequestRunStop();
              }
          }) {}
    ~TWatchdog() {
        {
            const std::lock_guard Lock(FMutex);
            // FDone is set under the lock, so the waiting thread cannot miss it between its check
            // and its wait.
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
        // Clears any stop request the watchdog raised, so it does not stop the next test's run.
        ClearRunStopRequest();
    }
    std::atomic<bool> Fired{false};

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDone = false;
    // Declared last: members are built in declaration order, so the thread starts only after the
    // mutex, the condition and FDone exist.
    std::thread FThread;
};

class MainWindow : public testing::Test {
protected:
    TRecordingLog Log;
    TScriptedPresenter Messages;
    TSimMotor Motor;
    TfMain Window{Motor};

    const TRunParameters& Parameters() { return Window.RunLoop().Parameters; }

    // Clicks Run and returns when the run it starts has ended.
    void Run() {
        TWatchdog Watchdog;
        Window.ButtonRun->click();
        // If Fired is set, the run ended only through the watchdog's stop request.
        EXPECT_FALSE(Watchdog.Fired) << "the run did not stop";
    }

    void ExpectLinesCleared() {
        EXPECT_FALSE(Parameters().Running);
        EXPECT_FALSE(Window.ButtonRun->isChecked());
        EXPECT_EQ(Window.Lines().ControlWord(), 0x0040) << "DTR = RTS = 0, Break = 1";
        Motor.Update();
        EXPECT_FALSE(Motor.DriveOn());
    }
};

TEST_F(MainWindow, FirstStart) {
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("Vortel"));
    ASSERT_EQ(Window.ComboBoxComAddr->count(), 4);
    EXPECT_EQ(Window.ComboBoxComAddr->itemText(0), QStringLiteral("$03F8 (Com1)"));
    EXPECT_EQ(Window.ComboBoxComAddr->itemText(3), QStringLiteral("$02E8 (Com4)"));
    EXPECT_EQ(Window.ComboBoxComAddr->currentIndex(), 0);
    EXPECT_FALSE(Window.ComboBoxComAddr->isEditable());
    // The control port is the chosen base address plus 3: 0x03F8 gives 0x03FB, and 0x03E8 (index
    // 2, below) gives 0x03EB.
    EXPECT_EQ(Window.Lines().ControlPort, 0x03FB);

    EXPECT_EQ(Window.ComboBoxInt->currentText(), QStringLiteral("25"));
    EXPECT_EQ(Window.ComboBoxF->currentText(), QStringLiteral("10"));
    EXPECT_EQ(Window.ComboBoxRPS->currentText(), QStringLiteral("10"));
    EXPECT_EQ(Window.ComboBoxCrumb->currentText(), QString());
    EXPECT_EQ(Window.TrackBarPower->value(), 50);
    EXPECT_FALSE(Window.ButtonScreen->isChecked());
    EXPECT_FALSE(Window.ButtonFeedback->isChecked());
    EXPECT_FALSE(Window.ButtonAuto->isChecked());
    EXPECT_EQ(Window.DLabel1->text(), QStringLiteral("Rotaion / sec [Hz]"));

    EXPECT_EQ(Parameters().Frequency, 10);
    EXPECT_EQ(Parameters().Crumb, 0.5L);
    EXPECT_EQ(Parameters().InterruptsPerSecond, 25);
    // Ticks per interrupt and per wanted rotation are PerformanceFrequency divided by the rates 25
    // and 10.
    EXPECT_EQ(Parameters().TicksPerInterrupt, PerformanceFrequency / 25);
    EXPECT_EQ(Parameters().WantedTicks, PerformanceFrequency / 10);
    EXPECT_TRUE(Messages.Shown.isEmpty());
    EXPECT_EQ(Window.LabelPortAccess->text(), QStringLiteral("Simulated motor on $03F8 (Com1)"));

    Window.ComboBoxComAddr->setCurrentIndex(2);
    EXPECT_EQ(Window.Lines().ControlPort, 0x03EB);
    EXPECT_EQ(Window.LabelPortAccess->text(), QStringLiteral("Simulated motor on $03E8 (Com3)"));
}

TEST_F(MainWindow, EnablingFollowsFeedbackAndAuto) {
    // Covers all four combinations: the RPS list and edit follow Feedback, and Auto swaps the
    // frequency list for its edit.
    for (const bool Feedback : {false, true})
        for (const bool Auto : {false, true}) {
            if (Window.ButtonFeedback->isChecked() != Feedback)
                Window.ButtonFeedback->click();
            if (Window.ButtonAuto->isChecked() != Auto)
                Window.ButtonAuto->click();
            EXPECT_EQ(Window.ComboBoxRPS->isEnabled(), Feedback);
            EXPECT_EQ(Window.EditRPS->isEnabled(), Feedback);
            EXPECT_EQ(Window.ComboBoxF->isEnabled(), !Auto);
            EXPECT_EQ(Window.EditF->isEnabled(), Auto);
        }
}

TEST_F(MainWindow, ReleasingAutoRestoresTheFrequencyOfTheList) {
    // Releasing Auto reads the frequency list again, which replaces a value left by a run.
    Window.RunLoop().Parameters.Frequency = 100; // as a run in automatic mode leaves it
    Window.ButtonAuto->click();
    EXPECT_EQ(Parameters().Frequency, 100) << "pressing Auto changes nothing";
    Window.ButtonAuto->click();
    EXPECT_EQ(Parameters().Frequency, 10);
}

TEST_F(MainWindow, TrackBarAndCrumbListFollowEachOther) {
    Window.TrackBarPower->setValue(37);
    // Track bar 37 gives crumb 0.37 and writes "37" into the list.
    EXPECT_EQ(Parameters().Crumb, 0.37L);
    EXPECT_EQ(Window.ComboBoxCrumb->currentText(), QStringLiteral("37"));

    Commit(Window.ComboBoxCrumb, QStringLiteral("12.6"));
    EXPECT_DOUBLE_EQ(static_cast<double>(Parameters().Crumb), 0.126);
    // 12.6 percent rounds to track bar 13, while the list keeps the typed text.
    EXPECT_EQ(Window.TrackBarPower->value(), 13);
    EXPECT_EQ(Window.ComboBoxCrumb->currentText(), QStringLiteral("12.6"));

    Window.TrackBarPower->setValue(37);
    Commit(Window.ComboBoxCrumb, QStringLiteral("12.6"));
    EXPECT_DOUBLE_EQ(static_cast<double>(Parameters().Crumb), 0.126)
        << "the list's text is read again after the track bar moved";

    Window.TrackBarPower->setValue(0);
    // The track bar can give 0, although a typed 0 is refused below because that range starts at
    // 0.01.
    EXPECT_EQ(Parameters().Crumb, 0) << "the track bar reaches a power of 0";
    EXPECT_TRUE(Messages.Shown.isEmpty());
}

TEST_F(MainWindow, TypedValuesSetTheRunParameters) {
    // 0.1 interrupts per second makes each interrupt last ten seconds of ticks.
    Commit(Window.ComboBoxInt, QStringLiteral("0.1"));
    EXPECT_EQ(Parameters().TicksPerInterrupt, PerformanceFrequency * 10);
    Commit(Window.ComboBoxRPS, QStringLiteral("4"));
    EXPECT_EQ(Parameters().WantedTicks, PerformanceFrequency / 4);
    Commit(Window.ComboBoxF, QString());
    EXPECT_EQ(Parameters().Frequency, 25) << "an empty text gives the default";
    EXPECT_TRUE(Messages.Shown.isEmpty());
}

TEST_F(MainWindow, RefusedTextsShowAnErrorAndKeepTheValue) {
    const TRunParameters Before = Parameters();
    const struct {
        QComboBox* Box;
        const char* Text;
        const char* Message;
    } Cases[] = {
        {Window.ComboBoxF, "1000", "f [Hz]: Value 1000 out of range 0.01..100."},
        {Window.ComboBoxCrumb, "0", "Crumb [%]: Value 0 out of range 0.01..100."},
        {Window.ComboBoxInt, "fast", "Interrupts [1/s]: 'fast' is not a number."},
        {Window.ComboBoxRPS, "0.5", "Rotaion / sec [Hz]: Value 0.5 out of range 1..100."},
    };
    for (const auto& Case : Cases) {
        // The list is cleared for each case, so each refusal must show exactly one error.
        Messages.Shown.clear();
        Commit(Case.Box, QString::fromLatin1(Case.Text));
        ASSERT_EQ(Messages.Shown.size(), 1) << Case.Text;
        EXPECT_EQ(Messages.Shown[0].Text, QString::fromLatin1(Case.Message));
        EXPECT_EQ(Messages.Shown[0].Level, mlError);
    }
    EXPECT_EQ(Parameters().Frequency, Before.Frequency);
    EXPECT_EQ(Parameters().Crumb, Before.Crumb);
    EXPECT_EQ(Parameters().TicksPerInterrupt, Before.TicksPerInterrupt);
    EXPECT_EQ(Parameters().WantedTicks, Before.WantedTicks);
    // The track bar stays at 50 because the refused crumb never reached it.
    EXPECT_EQ(Window.TrackBarPower->value(), 50);
}

TEST_F(MainWindow, ChoosingAnItemWithReturnReadsItOnce) {
    // Choosing an item with Return emits both textActivated and editingFinished; the refused text
    // must give one message, not two.
    Window.ComboBoxF->setEditText(QStringLiteral("1000"));
    emit Window.ComboBoxF->textActivated(QStringLiteral("1000"));
    emit Window.ComboBoxF->lineEdit()->editingFinished();
    EXPECT_EQ(Messages.Shown.size(), 1);
}

TEST_F(MainWindow, RunClickRunsAndASecondClickStopsIt) {
    Window.ButtonScreen->click();
    QString CountEarly, CountLate;
    bool RunningSeen = false;
    // With Screen down, the count panel updates during the run; samples at 150 and 400 ms show it
    // growing, and the 400 ms step also stops the run.
    QTimer::singleShot(150, [&] { CountEarly = Window.PanelCount->text(); });
    QTimer::singleShot(400, [&] {
        CountLate = Window.PanelCount->text();
        RunningSeen = Parameters().Running && Window.ButtonRun->isChecked();
        Window.ButtonRun->click();
    });
    Run();

    EXPECT_TRUE(RunningSeen);
    EXPECT_GT(CountLate.toLongLong(), CountEarly.toLongLong()) << "the read-outs move";
    EXPECT_GE(Window.PanelCount->text().toLongLong(), CountLate.toLongLong());
    EXPECT_FALSE(Window.PanelTime->text().isEmpty());
    // After the run, the crumb list still reads the starting 50 percent.
    EXPECT_EQ(Window.ComboBoxCrumb->currentText(), QStringLiteral("50"));
    ExpectLinesCleared();
    EXPECT_TRUE(Messages.Shown.isEmpty());
}

TEST_F(MainWindow, CrumbTypedDuringARunIsKeptUntilCommitted) {
    Window.ButtonScreen->click();
    QLineEdit* Edit = Window.ComboBoxCrumb->lineEdit();
    QString TextWhileTyping;
    QTimer::singleShot(100, [&] {
        // Selecting all and then pressing 3 replaces the list's text, as typing would.
        Edit->selectAll();
        QKeyEvent Key(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
        QApplication::sendEvent(Edit, &Key);
    });
    QTimer::singleShot(400, [&] {
        TextWhileTyping = Edit->text();
        // Commits the typed 3 just before stopping, so it gives crumb 0.03 and track bar 3.
        emit Edit->editingFinished();
        Window.ButtonRun->click();
    });
    Run();
    EXPECT_EQ(TextWhileTyping, QStringLiteral("3")) << "refresh steps overwrote the typing";
    EXPECT_DOUBLE_EQ(static_cast<double>(Parameters().Crumb), 0.03);
    EXPECT_EQ(Window.TrackBarPower->value(), 3);
}

TEST_F(MainWindow, EscapeStopsARunWithScreenUp) {
    int Queries = 0;
    // The run asks the escape query repeatedly; the third answer stops it, so exactly three
    // queries are made.
    Window.SetEscapeQuery([&] { return ++Queries == 3; });
    Run();
    EXPECT_EQ(Queries, 3);
    EXPECT_EQ(Window.PanelCount->text(), QString()) << "no read-outs with Screen up";
    ExpectLinesCleared();
}

TEST_F(MainWindow, AnEscapeKeyPressStopsARunWithScreenDown) {
    Window.ButtonScreen->click();
    QTimer::singleShot(100, [&] {
        // The event is posted rather than sent, so the key press arrives through the event queue
        // that the run processes.
        QApplication::postEvent(Window.ButtonRun,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    Run();
    ExpectLinesCleared();
}

TEST_F(MainWindow, CloseIsRefusedAndThePortLockedDuringARun) {
    Window.show();
    Window.ButtonScreen->click();
    bool Closed = true, PortListEnabled = true;
    QTimer::singleShot(100, [&] {
        // close() returns false while the run holds the port.
        Closed = Window.close();
        PortListEnabled = Window.ComboBoxComAddr->isEnabled();
        Window.ButtonRun->click();
    });
    Run();
    EXPECT_FALSE(Closed);
    EXPECT_FALSE(PortListEnabled);
    EXPECT_TRUE(Window.ComboBoxComAddr->isEnabled());
    EXPECT_TRUE(Window.isVisible());
    // Once the run has ended, closing is allowed again.
    EXPECT_TRUE(Window.close());
}

TEST_F(MainWindow, AnErrorDuringARunWaitsForItsEnd) {
    Window.ButtonScreen->click();
    qsizetype ShownDuringRun = -1;
    QString StatusDuringRun;
    QTimer::singleShot(100, [&] {
        // A refused frequency is committed during the run: only the status bar shows it then, and
        // the message box follows after the run.
        Commit(Window.ComboBoxF, QStringLiteral("1000"));
        ShownDuringRun = Messages.Shown.size();
        StatusDuringRun = Window.statusBar()->currentMessage();
        Window.ButtonRun->click();
    });
    Run();
    EXPECT_EQ(ShownDuringRun, 0) << "no modal message while the run holds the lines";
    EXPECT_TRUE(StatusDuringRun.contains(QStringLiteral("1000")));
    ASSERT_EQ(Messages.Shown.size(), 1);
    EXPECT_EQ(Messages.Shown[0].Text, QStringLiteral("f [Hz]: Value 1000 out of range 0.01..100."));
    // The frequency keeps its list value of 10.
    EXPECT_EQ(Parameters().Frequency, 10);
}

TEST(MainWindowPort, APortThatCannotBeOpenedIsReportedAndNeverRun) {
    TRecordingLog Log;
    TScriptedPresenter Messages;
    TReleasePort Port;
    Port.OpenError = QStringLiteral("No such device");
    // Every attempt to open fails until OpenError is cleared.
    TfMain Window(Port, 1);
    EXPECT_EQ(Window.LabelPortAccess->text(),
              QStringLiteral("Test device /dev/null0: not available"));

    // The click tries to open the port, fails, and shows one message without writing.
    Window.ButtonRun->click();
    EXPECT_FALSE(Window.ButtonRun->isChecked());
    EXPECT_EQ(Port.Writes, 0);
    ASSERT_EQ(Messages.Shown.size(), 1);
    // ReplaceParams fills the message's parameters into its text.
    EXPECT_EQ(ReplaceParams(Messages.Shown[0].Text, Messages.Shown[0].Params),
              QStringLiteral("The 'test device /dev/null0' cannot be used: 'No such device'"));

    Port.OpenError.clear();
    int Queries = 0;
    // The second escape query ends this run.
    Window.SetEscapeQuery([&] { return ++Queries == 2; });
    Window.ButtonRun->click();
    EXPECT_GT(Port.Writes, 2) << "opened before the run, then driven";
    // The last word written is the cleared control word 0x0040.
    EXPECT_EQ(Port.LastWord, 0x0040);
    // After a successful open, the label drops "not available".
    EXPECT_EQ(Window.LabelPortAccess->text(), QStringLiteral("Test device /dev/null0"));
}

} // namespace
