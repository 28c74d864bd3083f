/*
 * Tests for the message functions: placeholder replacement, the show functions, retry and
 * confirmation questions with their button sets, the fallback to standard error when no presenter
 * exists, exception logging, and calls made from worker threads. A show function logs the replaced
 * text but passes the raw text and its parameters to the presenter. TRecordingLog captures the log
 * lines. TScriptedPresenter records each shown message and answers with the button indices it was
 * given, one per question.
 */
#include "core/uMsg.h"

#include "core/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// This is the C library text for an error code, so the expected strings follow the platform's own
// wording.
QString SystemText(int Code) {
    return QString::fromLocal8Bit(std::strerror(Code));
}

struct TReplaceCase {
    const char* Text;
    QStringList Params;
    const char* Expected;
};

TEST(ReplaceParams, FillsEachPlaceholderOnceInOnePass) {
    QStringList Ten;
    for (int I = 1; I <= 10; ++I)
        Ten << QStringLiteral("p%1").arg(I);
    // Each parameter is inserted wrapped in single quotes. Only %N with N from 1 to the parameter
    // count is replaced. %0, numbers past the count, leading zeros and overlong numbers stay
    // literal.
    const TReplaceCase Cases[] = {
        {"GetEnvironmentStrings failed (%1)", {"E8"}, "GetEnvironmentStrings failed ('E8')"},
        {"%2 before %1", {"a", "b"}, "'b' before 'a'"},
        {"%1%1", {"a"}, "'a''a'"},
        {"keeps %3 and %0", {"a", "b"}, "keeps %3 and %0"},
        {"no params %1", {}, "no params %1"},
        {"100% or %", {"a"}, "100% or %"},
        // inserted text is never scanned again
        {"file %1, size %2", {"x%2y", "5"}, "file 'x%2y', size '5'"},
        // the placeholder is the whole number after "%"
        {"%10 and %1", Ten, "'p10' and 'p1'"},
        {"%10", {"a"}, "%10"},
        {"%01", {"a"}, "%01"},
        {"%99999999999999999999", {"a"}, "%99999999999999999999"},
    };
    for (const TReplaceCase& Case : Cases)
        EXPECT_EQ(ReplaceParams(QString::fromUtf8(Case.Text), Case.Params),
                  QString::fromUtf8(Case.Expected))
            << Case.Text;
}

TEST(Messages, ShowFunctionsLogReplacedTextAndShowTextWithParams) {
    TRecordingLog Log;
    TScriptedPresenter Presenter;
    ShowWarning(QStringLiteral("GetEnvironmentStrings failed (%1)"), {ErrorCodeToStr(8)});
    ShowInformation(QStringLiteral("Hello"));
    ShowError(QStringLiteral("Bad %1"), {QStringLiteral("x")});
    // The default TRecordingLog level lets this debug line through, which makes four entries.
    ShowMessageL(mlDebug, QStringLiteral("Trace"));

    ASSERT_EQ(Log.Entries.size(), 4);
    EXPECT_EQ(Log.Entries[0].Line,
              QStringLiteral("GetEnvironmentStrings failed ('Error Code 8 - ") + SystemText(8) +
                  QStringLiteral("')"));
    EXPECT_EQ(Log.Entries[0].Level, mlWarning);
    EXPECT_EQ(Log.Entries[1].Level, mlInformation);
    EXPECT_EQ(Log.Entries[2].Line, QStringLiteral("Bad 'x'"));
    EXPECT_EQ(Log.Entries[2].Level, mlError);
    EXPECT_EQ(Log.Entries[3].Level, mlDebug);

    ASSERT_EQ(Presenter.Shown.size(), 4);
    const TShownMessage& Shown = Presenter.Shown[0];
    // The presenter gets the unreplaced text and the parameters separately, while the log line
    // above already has them filled in.
    EXPECT_EQ(Shown.Text, QStringLiteral("GetEnvironmentStrings failed (%1)"));
    EXPECT_EQ(Shown.Params, QStringList{ErrorCodeToStr(8)});
    // Plain show functions offer a single OK button with the default MsgDlgTimeLeft, and Retry is
    // false.
    EXPECT_EQ(Shown.Buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(Shown.TimeLeft, MsgDlgTimeLeft);
    EXPECT_EQ(Shown.Level, mlWarning);
    EXPECT_FALSE(Shown.Retry);
    EXPECT_EQ(Presenter.Shown[2].Level, mlError);
}

TEST(Messages, ErrorCodeTextAndShowErrorCode) {
    EXPECT_EQ(ErrorCodeToStr(ENOENT), QStringLiteral("Error Code 2 - ") + SystemText(ENOENT));
    // Codes the platform has no text for keep only the "Error Code N - " prefix.
    EXPECT_EQ(ErrorCodeToStr(99999), QStringLiteral("Error Code 99999 - "));
    EXPECT_EQ(ErrorCodeToStr(-1), QStringLiteral("Error Code -1 - "));

    TRecordingLog Log;
    TScriptedPresenter Presenter;
    // Code 0 means no error, so nothing is logged or shown.
    ShowErrorCode(0);
    EXPECT_TRUE(Log.Entries.isEmpty());
    EXPECT_TRUE(Presenter.Shown.isEmpty());
    ShowErrorCode(EACCES);
    ASSERT_EQ(Log.Entries.size(), 1);
    EXPECT_EQ(Log.Entries[0].Line, ErrorCodeToStr(EACCES));
    EXPECT_EQ(Log.Entries[0].Level, mlError);
    EXPECT_EQ(Presenter.Shown.size(), 1);
}

TEST(Messages, RetryQuestionsRetryOnlyWhenRetryIsChosen) {
    struct TCase {
        QList<int32_t> Script; // empty: unanswered
        bool Expected;
    };
    // Answer 0 picks &Retry and 1 picks &Ignore. No answer, or index 7 past the buttons, counts as
    // not retrying.
    const TCase Cases[] = {{{0}, true}, {{1}, false}, {{}, false}, {{7}, false}};
    for (const TCase& Case : Cases) {
        TRecordingLog Log;
        // The script is doubled because each case asks two questions, one from ErrorRetry and one
        // from IOErrorRetry.
        TScriptedPresenter Presenter(Case.Script + Case.Script);
        EXPECT_EQ(ErrorRetry(QStringLiteral("Disk full")), Case.Expected);
        EXPECT_EQ(IOErrorRetry(QStringLiteral("/tmp/a b"), ENOSPC), Case.Expected);

        ASSERT_EQ(Presenter.Shown.size(), 2);
        EXPECT_EQ(Presenter.Shown[0].Buttons,
                  (QStringList{QStringLiteral("&Retry"), QStringLiteral("&Ignore")}));
        EXPECT_FALSE(Presenter.Shown[0].Retry);
        const TShownMessage& IO = Presenter.Shown[1];
        // IOErrorRetry shows the code text, a newline and a %1 placeholder for the path, with
        // Retry set. Its log line joins the code text and the path with ": " instead.
        EXPECT_EQ(IO.Text, ErrorCodeToStr(ENOSPC) + QStringLiteral("\n%1"));
        EXPECT_EQ(IO.Params, QStringList{QStringLiteral("/tmp/a b")});
        EXPECT_EQ(IO.Buttons, (QStringList{QStringLiteral("&Retry"), QStringLiteral("&Ignore")}));
        EXPECT_TRUE(IO.Retry);
        EXPECT_EQ(IO.Level, mlError);

        ASSERT_EQ(Log.Entries.size(), 2);
        EXPECT_EQ(Log.Entries[0].Line, QStringLiteral("Disk full"));
        EXPECT_EQ(Log.Entries[1].Line, ErrorCodeToStr(ENOSPC) + QStringLiteral(": /tmp/a b"));
        EXPECT_EQ(Log.Entries[1].Level, mlError);
    }
}

// Without a presenter, each question returns its non-destructive answer (false, or dbCancel) and
// writes its text with a level prefix to standard error. The errors are still logged, but the
// confirmation is not, which gives three entries.
TEST(Messages, WithoutPresenterQuestionsGetTheSafeAnswerAndStillLog) {
    TRecordingLog Log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ErrorRetry(QStringLiteral("Cannot write")));
    EXPECT_FALSE(IOErrorRetry(QStringLiteral("f.txt"), EIO));
    EXPECT_EQ(Confirmation(QStringLiteral("Delete it?"), {dbYes, dbNo}), dbCancel);
    IOError(QStringLiteral("g.txt"), EIO);
    const std::string Output = testing::internal::GetCapturedStderr();
    EXPECT_NE(Output.find("Error: Cannot write\n"), std::string::npos);
    EXPECT_NE(Output.find("Confirmation: Delete it?\n"), std::string::npos);
    EXPECT_NE(Output.find("'g.txt'"), std::string::npos);
    EXPECT_EQ(Log.Entries.size(), 3); // the confirmation is not logged
}

TEST(Messages, ConfirmationOffersTheSetInKindOrder) {
    TRecordingLog Log;
    // The answers -1 and 2 both fall outside the two-button sets used below.
    TScriptedPresenter Presenter({1, -1, 2});
    // Buttons are offered in the order of their kinds, not in the order passed. Cancel, No, Yes is
    // shown as Yes, No, Cancel, so index 1 selects dbNo.
    EXPECT_EQ(Confirmation(QStringLiteral("Save?"), {dbCancel, dbNo, dbYes}), dbNo);
    EXPECT_EQ(Confirmation(QStringLiteral("Save?"), {dbYes, dbNo}), dbCancel);
    EXPECT_EQ(Confirmation(QStringLiteral("Save?"), {dbYes, dbNo}), dbCancel); // index out of range
    ASSERT_EQ(Presenter.Shown.size(), 3);
    EXPECT_EQ(
        Presenter.Shown[0].Buttons,
        (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}));
    EXPECT_EQ(Presenter.Shown[0].Level, mlConfirmation);
    // Confirmations never reach the log.
    EXPECT_TRUE(Log.Entries.isEmpty());

    QStringList All;
    // Joining every caption pins the kind order that the button sorting above relies on.
    for (int Kind = 0; Kind < DlgBtnCount; ++Kind)
        All << DlgBtnCaption(TDlgBtn(Kind));
    EXPECT_EQ(All.join(u'|'), QStringLiteral("OK|&Yes|Yes to &All|&Retry|&Ignore|&Abort|&Delete|"
                                             "Delete All|&No|N&o to All|Cancel"));
}

TEST(Messages, IOErrorShowsOneOkButton) {
    TRecordingLog Log;
    TScriptedPresenter Presenter({0});
    // IOError reports without a question, so a single OK button is shown and Retry stays false.
    IOError(QStringLiteral("/x/y"), ENOENT);
    ASSERT_EQ(Presenter.Shown.size(), 1);
    EXPECT_EQ(Presenter.Shown[0].Buttons, QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(Presenter.Shown[0].Retry);
    ASSERT_EQ(Log.Entries.size(), 1);
    EXPECT_EQ(Log.Entries[0].Line, ErrorCodeToStr(ENOENT) + QStringLiteral(": /x/y"));
}

TEST(Messages, LogExceptionWritesFatalLineAndFlushes) {
    TRecordingLog Log;
    TScriptedPresenter Presenter;
    // The exception text is logged as it is, with no placeholder replacement, at the fatal level.
    LogException(std::runtime_error("Out of range %1"));
    QObject Sender;
    // With a sender, the line is extended with the class name of that object.
    LogException(std::runtime_error("Bad state"), &Sender);
    ASSERT_EQ(Log.Entries.size(), 2);
    EXPECT_EQ(Log.Entries[0].Line, QStringLiteral("Out of range %1"));
    EXPECT_EQ(Log.Entries[0].Level, mlFatalError);
    EXPECT_EQ(MessageLevelLetter(Log.Entries[0].Level), 'F');
    EXPECT_EQ(Log.Entries[1].Line, QStringLiteral("Bad state in class 'QObject'"));
    // Each logged exception flushes the log at once, which gives two flushes. The presenter is
    // never used.
    EXPECT_EQ(Log.Flushes, 2);
    EXPECT_TRUE(Presenter.Shown.isEmpty());
}

TEST(Messages, CallFromAnotherThreadRunsThePresenterOnTheMainThread) {
    TRecordingLog Log;
    TScriptedPresenter Presenter({0});
    std::atomic<bool> Done = false;
    bool Retry = false;
    // The worker's IOErrorRetry waits until the main thread runs the presenter. The loop keeps
    // processing events, with 10 ms waits, until the worker reports it is done.
    std::thread Worker([&] {
        Retry = IOErrorRetry(QStringLiteral("w.txt"), EIO);
        Done = true;
    });
    while (!Done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Worker.join();
    QCoreApplication::processEvents();

    // Scripted answer 0 is &Retry, so the worker receives true.
    EXPECT_TRUE(Retry);
    ASSERT_EQ(Presenter.Shown.size(), 1);
    EXPECT_TRUE(Presenter.Shown[0].OnMainThread);
    ASSERT_EQ(Log.Entries.size(), 1);
    EXPECT_EQ(Log.Entries[0].Line, ErrorCodeToStr(EIO) + QStringLiteral(": w.txt"));
}

TEST(Messages, CallFromAnotherThreadIsDroppedWhileTheMainThreadWaitsForIt) {
    TScriptedPresenter Presenter({0});
    const uint32_t Saved = HandOverTimeout;
    // The short timeout makes the worker give up quickly. The saved value is restored afterwards
    // because HandOverTimeout is global.
    HandOverTimeout = 50;
    TDlgBtn Answer = dbOK;
    testing::internal::CaptureStderr();
    std::thread Worker([&] { Answer = Confirmation(QStringLiteral("Go on?"), {dbYes, dbNo}); });
    // The main thread is blocked in join and processes no events, so the handed-over call cannot
    // run before the worker stops waiting.
    Worker.join(); // the main thread blocks without processing events
    const std::string Output = testing::internal::GetCapturedStderr();
    QCoreApplication::processEvents(); // the late event finds the call dropped
    HandOverTimeout = Saved;

    // The abandoned question returns dbCancel and falls back to standard error. The late event
    // must then show nothing.
    EXPECT_EQ(Answer, dbCancel);
    EXPECT_TRUE(Presenter.Shown.isEmpty());
    EXPECT_NE(Output.find("Go on?"), std::string::npos);
}

} // namespace
