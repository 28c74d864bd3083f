#pragma once
// Test doubles for the main log and the message functions: a log that records
// its entries and a presenter that answers from a script. Each installs itself
// while it lives.

#include "core/uLogger.h"
#include "core/uMsg.h"
#include "core/uNewThread.h"

#include <QList>
#include <QStringList>

struct TLogEntry {
    QString Line;
    TMessageLevel Level;
};

// Records the entries at or above its logging level.
class TRecordingLog : public TLogger {
public:
    explicit TRecordingLog(TMessageLevel Level = mlConfirmation) {
        SetLoggingLevel(Level);
        SetMainLog(this);
    }
    ~TRecordingLog() override { SetMainLog(nullptr); }

    void Add(const QString& Line, TMessageLevel Level) override {
        Add(QDateTime::currentDateTime(), Line, Level);
    }
    void Add(const QDateTime&, const QString& Line, TMessageLevel Level) override {
        if (Level >= LoggingLevel())
            Entries.append({Line, Level});
    }
    void Flush() override { ++Flushes; }

    QList<TLogEntry> Entries;
    int Flushes = 0;
};

struct TShownMessage {
    QString Text;
    QStringList Params;
    uint16_t TimeLeft;
    QStringList Buttons;
    TMessageLevel Level;
    bool Retry;
    bool OnMainThread;
};

// Answers each message with the next index of its script; -1 (unanswered)
// once the script is used up.
class TScriptedPresenter : public TMessagePresenter {
public:
    explicit TScriptedPresenter(QList<int32_t> Answers = {}) : FAnswers(std::move(Answers)) {
        SetMessagePresenter(this);
    }
    ~TScriptedPresenter() override { SetMessagePresenter(nullptr); }

    int32_t ShowDlg(const QString& Text, const QStringList& Params, uint16_t TimeLeft,
                    const QStringList& Buttons, TMessageLevel Level, bool Retry) override {
        Shown.append({Text, Params, TimeLeft, Buttons, Level, Retry, InMainThread()});
        return FAnswers.isEmpty() ? -1 : FAnswers.takeFirst();
    }

    QList<TShownMessage> Shown;

private:
    QList<int32_t> FAnswers;
};
