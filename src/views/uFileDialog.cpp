/*
 * Opens a file dialog on a stored path's folder, walking up to the nearest existing one, and
 * writes the chosen file back shortened.
 */
#include "views/uFileDialog.h"

#include "core/uFiles.h"

#include <QFileDialog>

bool ExecuteDialog(QFileDialog& Dialog, QString& FileName) {
    const QString Expanded = ExpandPath(FileName);
    // With no "/", Slash is -1: the folder part is empty and the whole text is preselected.
    const qsizetype Slash = Expanded.lastIndexOf(u'/');
    QString Dir = RealPath(Expanded.left(Slash + 1));
    while (!DirectoryExistsEx(Dir) && ParentDir(Dir)) {
    }
    Dialog.setDirectory(Dir);
    Dialog.selectFile(Expanded.mid(Slash + 1));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    FileName = ShortenPath(Dialog.selectedFiles().constFirst());
    return true;
}
