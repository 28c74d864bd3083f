/*
 * Drives ExecuteDialog with Qt's own non-native QFileDialog in a scratch folder where the program
 * sits at Work/vortel, so file names going in and out are relative to Work. Execute queues the
 * test's action on a zero-delay timer, which fires once the dialog's modal loop is running. That
 * action must accept or reject the dialog to end it.
 */
#include "views/uFileDialog.h"

#include "core/uFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Program paths in a scratch folder: the program at Work/vortel.
class FileDialog : public testing::Test {
protected:
    QTemporaryDir Root;
    QString Work = Root.path() + QStringLiteral("/Work/");

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Work + QStringLiteral("Sounds")));
        QFile(Work + QStringLiteral("Sounds/Click.wav")).open(QIODevice::WriteOnly);
        // The program path under Work makes Work the base that stored names are relative to.
        InitPaths(TPathSources{
            Root.path(), Work + QStringLiteral("vortel"), {QStringLiteral("HOME=") + Root.path()}});
    }

    // Runs ExecuteDialog; While runs on the shown dialog and ends it.
    bool Execute(QString& FileName, const std::function<void(QFileDialog&)>& While) {
        QFileDialog Dialog;
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        QTimer::singleShot(0, &Dialog, [&] { While(Dialog); });
        return ExecuteDialog(Dialog, FileName);
    }
};

TEST_F(FileDialog, StartsInTheNearestExistingFolderAndStoresTheChoiceShortened) {
    QString FileName = QStringLiteral("Sounds/Missing/Deeper/Click.wav");
    QString ShownDir;
    QStringList Preselected;
    EXPECT_TRUE(Execute(FileName, [&](QFileDialog& Dialog) {
        ShownDir = Dialog.directory().absolutePath();
        Preselected = Dialog.selectedFiles();
        Dialog.selectFile(Work + QStringLiteral("Sounds/Click.wav"));
        QMetaObject::invokeMethod(&Dialog, "accept");
    }));
    // Sounds/Missing/Deeper does not exist, so the dialog opens in Sounds, the nearest folder that
    // does, with the file name preselected.
    EXPECT_EQ(ShownDir, QDir(Work + QStringLiteral("Sounds")).canonicalPath());
    ASSERT_EQ(Preselected.size(), 1);
    EXPECT_TRUE(Preselected[0].endsWith(QStringLiteral("/Click.wav")));
    EXPECT_EQ(FileName, QStringLiteral("Sounds/Click.wav"));
}

TEST_F(FileDialog, CancelKeepsTheName) {
    QString FileName = QStringLiteral("Sounds/Click.wav");
    EXPECT_FALSE(Execute(FileName, [](QFileDialog& Dialog) { Dialog.reject(); }));
    EXPECT_EQ(FileName, QStringLiteral("Sounds/Click.wav"));
}

} // namespace
