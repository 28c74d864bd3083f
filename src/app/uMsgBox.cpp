/*
 * Presents the message functions' dialogs as modal QMessageBox boxes. The constructor registers
 * the presenter, and the destructor unregisters it only while it is still the registered one.
 * ShowDlg builds, runs and answers one box per call.
 */
#include "app/uMsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Debug, Information and None leave the switch and get the information icon, as does any value the
// cases do not list.
QMessageBox::Icon IconOf(TMessageLevel Level) {
    switch (Level) {
    case mlConfirmation:
        return QMessageBox::Question;
    case mlWarning:
        return QMessageBox::Warning;
    case mlError:
    case mlFatalError:
        return QMessageBox::Critical;
    case mlDebug:
    case mlInformation:
    case mlNone:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

TMsgBoxPresenter::TMsgBoxPresenter(QWidget* Parent) : FParent(Parent) {
    SetMessagePresenter(this);
}

TMsgBoxPresenter::~TMsgBoxPresenter() {
    // If a later presenter has replaced this one, it stays installed.
    if (MessagePresenter() == this)
        SetMessagePresenter(nullptr);
}

int32_t TMsgBoxPresenter::ShowDlg(const QString& Text, const QStringList& Params, uint16_t TimeLeft,
                                  const QStringList& Buttons, TMessageLevel Level, bool) {
    QWidget* Parent = FParent != nullptr && FParent->isVisible() ? FParent : nullptr;
    QMessageBox Box(IconOf(Level), QApplication::applicationDisplayName(),
                    ReplaceParams(Text, Params), QMessageBox::NoButton, Parent);
    // Every caption gets AcceptRole, so the answer comes from the button's position in Added, not
    // from its role.
    QList<QAbstractButton*> Added;
    for (const QString& Caption : Buttons)
        Added.append(Box.addButton(Caption, QMessageBox::AcceptRole));
    if (TimeLeft > 0)
        QTimer::singleShot(TimeLeft * 1000, &Box, &QMessageBox::reject);
    Box.exec();
    // A null clickedButton is not in Added, so the result is -1.
    return static_cast<int32_t>(Added.indexOf(Box.clickedButton()));
}
