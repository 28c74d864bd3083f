#pragma once
// The message functions: the one road by which the program tells the user
// something or asks a question. Every message goes to the main log at its level
// and to the message presenter that the application installs (the message
// dialog). Texts carry the placeholders %1, %2, ... filled from a list of
// parameters; in the log the parameters appear in single quotes.
//
// Unanswered: a presenter that closes without an answer (time out, close box,
// silenced messages), a missing presenter, and a call from another thread that
// could not be handed to the main thread all count as unanswered. An unanswered
// question always gets the safe answer: Ignore, No, Cancel.
//
// Threads: the functions may be called from any thread; the presenter always
// runs on the main thread (see uNewThread for the hand-over rule).

#include "core/uLogger.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <initializer_list>

class QObject;

// The kinds of dialog button, in this order.
enum TDlgBtn : uint8_t {
    dbOK,
    dbYes,
    dbYesToAll,
    dbRetry,
    dbIgnore,
    dbAbort,
    dbDelete,
    dbDeleteAll,
    dbNo,
    dbNoToAll,
    dbCancel
};

inline constexpr int DlgBtnCount = 11;

// The button's caption: "OK", "&Yes", "Yes to &All", "&Retry", "&Ignore",
// "&Abort", "&Delete", "Delete All", "&No", "N&o to All", "Cancel".
QString DlgBtnCaption(TDlgBtn Button);

// A set of button kinds (bit n for the kind of ordinal n).
class TDlgButtons {
public:
    constexpr TDlgButtons() = default;
    constexpr TDlgButtons(std::initializer_list<TDlgBtn> Buttons) {
        for (TDlgBtn Button : Buttons)
            FBits |= static_cast<uint16_t>(1u << Button);
    }
    constexpr bool Contains(TDlgBtn Button) const { return (FBits >> Button) & 1u; }
    constexpr uint16_t Bits() const { return FBits; }
    friend constexpr bool operator==(TDlgButtons, TDlgButtons) = default;

private:
    uint16_t FBits = 0;
};

// Seconds after which the message dialog closes itself unanswered.
inline constexpr uint16_t MsgDlgTimeLeft = 15;

// Shows messages to the user. Installed by the application; always called on
// the main thread.
class TMessagePresenter {
public:
    virtual ~TMessagePresenter() = default;
    // Shows Text (placeholders %1... not replaced) with Params, offering the
    // captions Buttons, closing itself after TimeLeft seconds (0: never).
    // Retry marks a retry question. Returns the index of the chosen caption,
    // or -1 when unanswered.
    virtual int32_t ShowDlg(const QString& Text, const QStringList& Params, uint16_t TimeLeft,
                            const QStringList& Buttons, TMessageLevel Level, bool Retry) = 0;
};

// Installs the presenter (not owned; nullptr removes it). Main thread only.
void SetMessagePresenter(TMessagePresenter* Presenter);
// The installed presenter or nullptr.
TMessagePresenter* MessagePresenter();

// Hands the message to the presenter on the main thread and returns its answer.
// Without a presenter, or when the hand-over from another thread is dropped,
// the message is written to standard error and the result is -1.
int32_t ShowDlg(const QString& Text, const QStringList& Params, uint16_t TimeLeft,
                const QStringList& Buttons, TMessageLevel Level, bool Retry);

// ShowDlg with the captions of Buttons in TDlgBtn order, TimeLeft
// MsgDlgTimeLeft and Retry false; returns the kind of the chosen caption, and
// dbCancel when unanswered (whether or not dbCancel was offered).
TDlgBtn MsgDlg(const QString& Text, const QStringList& Params, TDlgButtons Buttons,
               TMessageLevel Level);

// Text with every placeholder "%" + number replaced by "'" + Params[number - 1]
// + "'". One pass from left to right: the number is the whole run of digits
// after "%", inserted texts are never scanned again, and a placeholder whose
// number has a leading zero or lies outside 1..Params.size() stays as it is.
QString ReplaceParams(const QString& Text, const QStringList& Params);

// Logs ReplaceParams(Text, Params) at Level and shows Text with Params and the
// button OK.
void ShowMessageL(TMessageLevel Level, const QString& Text, const QStringList& Params = {});
// ShowMessageL at mlInformation, mlWarning and mlError.
void ShowInformation(const QString& Text, const QStringList& Params = {});
void ShowWarning(const QString& Text, const QStringList& Params = {});
void ShowError(const QString& Text, const QStringList& Params = {});

// ShowError(ErrorCodeToStr(ErrorCode)); nothing at all for 0.
void ShowErrorCode(int ErrorCode);

// Logs Text at mlError and asks Retry or Ignore. True only when Retry was
// chosen: an unanswered question means Ignore, so a failing operation whose
// question nobody answers is never repeated for ever.
bool ErrorRetry(const QString& Text);

// Asks Text with the buttons Buttons (not logged); returns the answer, dbCancel
// when unanswered.
TDlgBtn Confirmation(const QString& Text, TDlgButtons Buttons);

// Logs ErrorCodeToStr(ErrorCode) + ": " + FileName at mlError and shows
// ErrorCodeToStr(ErrorCode) + LF + "%1" with FileName as the parameter and the
// button "OK".
void IOError(const QString& FileName, int ErrorCode);
// As IOError, but asks "&Retry" or "&Ignore" as a retry question. True only
// when Retry was chosen.
bool IOErrorRetry(const QString& FileName, int ErrorCode);

// "Error Code " + ErrorCode in decimal + " - " + the system's message for the
// errno value ErrorCode (blanks and control characters trimmed); the message
// part is empty for a code the system does not know.
QString ErrorCodeToStr(int ErrorCode);

// Logs E's message at mlFatalError; with a Sender, the message is followed by
// " in class '" + the sender's class name + "'". Flushes the main log.
void LogException(const std::exception& E, const QObject* Sender = nullptr);
