#pragma once
// A plain message-box presenter for the message functions: shows each
// message in a modal box with the offered captions, until a later dialog of
// the program's own replaces it.

#include "core/uMsg.h"

class QWidget;

class TMsgBoxPresenter : public TMessagePresenter {
public:
    // Boxes are centred on Parent when it is visible (nullptr: the screen).
    // Installs itself as the presenter while it lives.
    explicit TMsgBoxPresenter(QWidget* Parent = nullptr);
    ~TMsgBoxPresenter() override;
    TMsgBoxPresenter(const TMsgBoxPresenter&) = delete;
    TMsgBoxPresenter& operator=(const TMsgBoxPresenter&) = delete;

    // Shows Text with Params filled in (ReplaceParams), an icon by Level and
    // one button per caption; closes itself unanswered after TimeLeft
    // seconds (0: never). Returns the index of the chosen caption, -1 when
    // the box closed without one.
    int32_t ShowDlg(const QString& Text, const QStringList& Params, uint16_t TimeLeft,
                    const QStringList& Buttons, TMessageLevel Level, bool Retry) override;

private:
    QWidget* FParent;
};
