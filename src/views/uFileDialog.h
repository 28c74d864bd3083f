#pragma once
// Choosing a file with the platform's file dialog, starting from and
// returning a stored path (relative to the program folder or with %NAME%
// references, as ExpandPath and ShortenPath handle them).

#include <QString>

class QFileDialog;

// Shows Dialog modally on FileName: its name part is preselected, in the
// nearest existing folder of FileName's folder (ExpandPath, RealPath, then
// ParentDir until a folder exists). When the user confirms a file, FileName
// becomes ShortenPath of it and the result is true; otherwise FileName stays.
bool ExecuteDialog(QFileDialog& Dialog, QString& FileName);
