#pragma once
// A scratch folder for file tests, with raw helpers that read and write files
// without going through the code under test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Lets test failures show texts as texts.
inline void PrintTo(const QString& Text, std::ostream* Stream) {
    *Stream << '"' << Text.toStdString() << '"';
}

class TScratchFolder {
public:
    TScratchFolder() { EXPECT_TRUE(FDir.isValid()); }

    // The folder's path, ending in "/".
    QString Path() const { return FDir.path() + u'/'; }
    QString operator()(const QString& Name) const { return Path() + Name; }

    // Every name in the folder, hidden ones included.
    QStringList Names() const {
        return QDir(FDir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir FDir;
};

inline QByteArray ReadRaw(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return File.readAll();
}

inline void WriteRaw(const QString& Path, const QByteArray& Bytes) {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(File.write(Bytes), Bytes.size());
}
