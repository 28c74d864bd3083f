/*
 * Carries every user message along one path. The public helpers log where their contracts say so,
 * MsgDlg turns a button set into captions, and ShowDlg runs Present on the main thread through
 * RunInMainThread. Present hands the request to the installed presenter or writes it to standard
 * error. The presenter pointer is an atomic stored with release and read with acquire. Answers
 * come back as caption indexes: MsgDlg maps them back to button kinds through its Kinds table, and
 * IOErrorRetry compares them with 0 directly.
 */
#include "core/uMsg.h"

#include "core/uNewThread.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

const char* const ButtonCaptions[DlgBtnCount] = {
    "OK",      "&Yes",       "Yes to &All", "&Retry",     "&Ignore", "&Abort",
    "&Delete", "Delete All", "&No",         "N&o to All", "Cancel"};

std::atomic<TMessagePresenter*> ThePresenter{nullptr};

// Where a message goes when nobody can show it.
void WriteToStandardError(const QString& Text, const QStringList& Params, TMessageLevel Level) {
    // Level mlError, Text "Cannot open %1" and Params {"a.txt"} give "Error: Cannot open 'a.txt'"
    // in the local 8-bit encoding. The flush makes the line appear at once.
    const QByteArray Line =
        (MessageLevelName(Level) + QStringLiteral(": ") + ReplaceParams(Text, Params) + u'\n')
            .toLocal8Bit();
    std::fwrite(Line.constData(), 1, Line.size(), stderr);
    std::fflush(stderr);
}

// The presenter's answer on the main thread, -1 when there is none.
int32_t Present(const QString& Text, const QStringList& Params, uint16_t TimeLeft,
                const QStringList& Buttons, TMessageLevel Level, bool Retry) {
    // Present runs only inside the lambda that ShowDlg hands to RunInMainThread, so the presenter
    // is always called on the main thread.
    TMessagePresenter* Presenter = ThePresenter.load(std::memory_order_acquire);
    if (Presenter == nullptr) {
        WriteToStandardError(Text, Params, Level);
        return -1;
    }
    return Presenter->ShowDlg(Text, Params, TimeLeft, Buttons, Level, Retry);
}

// The messages of IOError and IOErrorRetry: logged, then shown with the
// captions given. Returns the answer.
int32_t ShowIOError(const QString& FileName, int ErrorCode, const QStringList& Buttons,
                    bool Retry) {
    // The error text is built once and used both for the log entry and as the dialog text, where
    // the file name follows as parameter %1.
    const QString Error = ErrorCodeToStr(ErrorCode);
    MainLogAdd(Error + QStringLiteral(": ") + FileName, mlError);
    return ShowDlg(Error + QStringLiteral("\n%1"), {FileName}, MsgDlgTimeLeft, Buttons, mlError,
                   Retry);
}

} // namespace

QString DlgBtnCaption(TDlgBtn Button) {
    return QString::fromLatin1(ButtonCaptions[Button < DlgBtnCount ? Button : dbCancel]);
}

void SetMessagePresenter(TMessagePresenter* Presenter) {
    ThePresenter.store(Presenter, std::memory_order_release);
}

TMessagePresenter* MessagePresenter() {
    return ThePresenter.load(std::memory_order_acquire);
}

int32_t ShowDlg(const QString& Text, const QStringList& Params, uint16_t TimeLeft,
                const QStringList& Buttons, TMessageLevel Level, bool Retry) {
    int32_t Result = -1;
    // Result is captured by reference and stays -1 unless the lambda runs. When RunInMainThread
    // reports false, the message goes to standard error here instead.
    const bool Ran =
        RunInMainThread([&] { Result = Present(Text, Params, TimeLeft, Buttons, Level, Retry); });
    if (!Ran)
        WriteToStandardError(Text, Params, Level);
    return Result;
}

TDlgBtn MsgDlg(const QString& Text, const QStringList& Params, TDlgButtons Buttons,
               TMessageLevel Level) {
    QStringList Captions;
    // Kinds maps caption index to button kind; only the first Captions.size() entries are set.
    // {dbRetry, dbIgnore} gives captions "&Retry", "&Ignore" with Kinds[0] = dbRetry and Kinds[1]
    // = dbIgnore.
    TDlgBtn Kinds[DlgBtnCount];
    for (int Kind = 0; Kind < DlgBtnCount; ++Kind) {
        if (Buttons.Contains(TDlgBtn(Kind))) {
            Kinds[Captions.size()] = TDlgBtn(Kind);
            Captions.append(DlgBtnCaption(TDlgBtn(Kind)));
        }
    }
    const int32_t Answer = ShowDlg(Text, Params, MsgDlgTimeLeft, Captions, Level, false);
    // An answer of -1 or outside the captions counts as unanswered and becomes dbCancel.
    return Answer >= 0 && Answer < Captions.size() ? Kinds[Answer] : dbCancel;
}

QString ReplaceParams(const QString& Text, const QStringList& Params) {
    // Without parameters or any "%" the text is returned unchanged, skipping the scan.
    if (Params.isEmpty() || !Text.contains(u'%'))
        return Text;

    QString Result;
    Result.reserve(Text.size() + 16 * Params.size());
    qsizetype Pos = 0;
    while (Pos < Text.size()) {
        const qsizetype Percent = Text.indexOf(u'%', Pos);
        if (Percent < 0) {
            Result.append(QStringView(Text).mid(Pos));
            break;
        }
        qsizetype End = Percent + 1;
        qsizetype Number = 0;
        while (End < Text.size() && Text[End] >= u'0' && Text[End] <= u'9') {
            // Accumulation stops once Number exceeds the parameter count, so a long digit run
            // cannot overflow. The run is still consumed: "%123" with two parameters stops at 12
            // and is kept as written.
            if (Number <= Params.size())
                Number = Number * 10 + (Text[End].unicode() - '0');
            ++End;
        }
        // "%01" is kept as written even when parameter 1 exists.
        const bool LeadingZero = End > Percent + 1 && Text[Percent + 1] == u'0';
        // "File %1 of %2" with {"a", "b"} gives "File 'a' of 'b'". A "%" without digits leaves
        // Number 0 and is copied as it stands.
        if (!LeadingZero && Number >= 1 && Number <= Params.size()) {
            Result.append(QStringView(Text).mid(Pos, Percent - Pos));
            Result.append(u'\'');
            Result.append(Params[Number - 1]);
            Result.append(u'\'');
        } else {
            // Copies the text before the "%" together with the unmatched placeholder verbatim, so
            // nothing is lost.
            Result.append(QStringView(Text).mid(Pos, End - Pos));
        }
        Pos = End;
    }
    return Result;
}

void ShowMessageL(TMessageLevel Level, const QString& Text, const QStringList& Params) {
    // The log gets the filled-in text, while the dialog gets the raw text with its parameters,
    // since the presenter does its own replacing.
    MainLogAdd(ReplaceParams(Text, Params), Level);
    MsgDlg(Text, Params, {dbOK}, Level);
}

void ShowInformation(const QString& Text, const QStringList& Params) {
    ShowMessageL(mlInformation, Text, Params);
}

void ShowWarning(const QString& Text, const QStringList& Params) {
    ShowMessageL(mlWarning, Text, Params);
}

void ShowError(const QString& Text, const QStringList& Params) {
    ShowMessageL(mlError, Text, Params);
}

void ShowErrorCode(int ErrorCode) {
    // Code 0 means no error, so nothing is shown or logged.
    if (ErrorCode != 0)
        ShowError(ErrorCodeToStr(ErrorCode));
}

bool ErrorRetry(const QString& Text) {
    MainLogAdd(Text, mlError);
    // An unanswered question returns dbCancel, which is not dbRetry, so the result is false.
    return MsgDlg(Text, {}, {dbRetry, dbIgnore}, mlError) == dbRetry;
}

TDlgBtn Confirmation(const QString& Text, TDlgButtons Buttons) {
    return MsgDlg(Text, {}, Buttons, mlConfirmation);
}

void IOError(const QString& FileName, int ErrorCode) {
    ShowIOError(FileName, ErrorCode, {DlgBtnCaption(dbOK)}, false);
}

bool IOErrorRetry(const QString& FileName, int ErrorCode) {
    // Caption 0 is "&Retry", so only that choice gives true; -1 (unanswered) and 1 (Ignore) give
    // false.
    return ShowIOError(FileName, ErrorCode, {DlgBtnCaption(dbRetry), DlgBtnCaption(dbIgnore)},
                       true) == 0;
}

QString ErrorCodeToStr(int ErrorCode) {
    QString Message;
    // strerrordesc_np returns null for a code glibc does not know, leaving Message empty. The GNU
    // strerror_r returns the text pointer, which need not point into Buffer.
    if (strerrordesc_np(ErrorCode) != nullptr) {
        char Buffer[260];
        Message = QString::fromLocal8Bit(strerror_r(ErrorCode, Buffer, sizeof Buffer));
        // Anything at or below U+0020 counts as blank, so control characters such as a trailing
        // newline are trimmed too.
        const auto Blank = [](QChar C) {
            return C <= u' ';
        };
        while (!Message.isEmpty() && Blank(Message.back()))
            Message.chop(1);
        qsizetype Start = 0;
        while (Start < Message.size() && Blank(Message[Start]))
            ++Start;
        Message.remove(0, Start);
    }
    return QStringLiteral("Error Code ") + QString::number(ErrorCode) + QStringLiteral(" - ") +
           Message;
}

void LogException(const std::exception& E, const QObject* Sender) {
    QString Line = QString::fromUtf8(E.what());
    if (Sender != nullptr)
        Line += QStringLiteral(" in class '") +
                QString::fromLatin1(Sender->metaObject()->className()) + u'\'';
    MainLogAdd(Line, mlFatalError);
    // The flush makes the fatal entry reach the operating system even if the program ends right
    // after.
    MainLogFlush();
}
