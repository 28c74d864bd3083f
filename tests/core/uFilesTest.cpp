/*
 * Tests for the file and path helpers. PathsTest saves the global WorkDir and EnvironmentList
 * before each test and restores them afterwards, because InitPaths and most tests overwrite them.
 * Each test works inside a fresh TScratchFolder, records log lines in Log, and uses Presenter to
 * capture the error messages the helpers show. Several tests swap in a local TScriptedPresenter to
 * answer a dialog, then call SetMessagePresenter(&Presenter) to put the fixture's presenter back
 * before checking messages again.
 */
#include "core/uFiles.h"

#include "core/ScratchFolder.h"
#include "core/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Button indexes a TScriptedPresenter returns as answers, in the order the copy error offers them:
// &Retry, then &Ignore.
constexpr int32_t Retry = 0, Ignore = 1;

// Returns the permission bits plus the setuid, setgid and sticky bits, or 0 when stat fails, so a
// missing path never matches an expected 0700.
mode_t ModeOf(const QString& Path) {
    struct stat Info;
    return stat(Path.toLocal8Bit(), &Info) == 0 ? Info.st_mode & 07777 : 0;
}

// Sets environment variables for one test and restores them afterwards.
class TEnvironment {
public:
    ~TEnvironment() {
        // Restores in the destructor: a null saved value marks a variable that was unset before,
        // so it is removed again rather than set to empty.
        for (const auto& [Name, Value] : FSaved.asKeyValueRange()) {
            if (Value.isNull())
                qunsetenv(Name.constData());
            else
                qputenv(Name.constData(), Value);
        }
    }
    void Set(const QByteArray& Name, const QByteArray& Value) {
        // Only the first Set of a name records the old value, so setting the same variable twice
        // still restores the value from before the test.
        if (!FSaved.contains(Name))
            FSaved.insert(Name, qEnvironmentVariableIsSet(Name.constData())
                                    ? qgetenv(Name.constData())
                                    : QByteArray());
        qputenv(Name.constData(), Value);
    }

private:
    QHash<QByteArray, QByteArray> FSaved;
};

// Keeps the path globals of the process and restores them.
struct PathsTest : testing::Test {
    // Default member initialisers run when the fixture is built, before the test body, so these
    // hold the values from before the test.
    QString SavedWorkDir = WorkDir;
    QList<TStringPair> SavedEnvironment = EnvironmentList;
    ~PathsTest() override {
        WorkDir = SavedWorkDir;
        EnvironmentList = SavedEnvironment;
    }
    TScratchFolder Folder;
    TRecordingLog Log{mlDebug};
    TScriptedPresenter Presenter;
};

// Covers the per-user layout: the first run creates the private settings folder, a later run finds
// it, and an ini file next to the executable switches to portable mode.
TEST_F(PathsTest, PerUserInstallationFirstAndLaterRuns) {
    ASSERT_TRUE(QDir(Folder.Path()).mkpath("app") && QDir(Folder.Path()).mkpath("tmp"));
    const TPathSources Sources{Folder("start"),
                               Folder("app/vortel"),
                               {"HOME=" + Folder("home"), "TMPDIR=" + Folder("tmp")}};
    InitPaths(Sources);
    EXPECT_EQ(StartDir, Folder("start/"));
    EXPECT_EQ(ExeFileName, Folder("app/vortel"));
    EXPECT_EQ(WorkDir, Folder("app/"));
    EXPECT_EQ(GraphDir, Folder("app/Graphics/"));
    EXPECT_EQ(SoundsDir, Folder("app/Sounds/"));
    EXPECT_EQ(DataDir, Folder("app/Data/"));
    EXPECT_EQ(TempDir, Folder("tmp/"));
    // The application temp folder name ends in the user id, so users sharing TMPDIR get separate
    // folders.
    EXPECT_EQ(AppTempDir, Folder("tmp/_Vortel-") + QString::number(getuid()) + '/');
    EXPECT_EQ(AppDataDir, Folder("home/.config/"));
    EXPECT_EQ(LocalDir, Folder("home/.config/Kelbrin/Vortel/"));
    EXPECT_EQ(MainIniFile, LocalDir + "Vortel.ini");
    EXPECT_EQ(MainLogFile, LocalDir + "Log/Vortel.log");
    // The first call has to create LocalDir, and it gets 0700 permissions; the next InitPaths then
    // reports that it already existed.
    EXPECT_FALSE(LocalDirExisted());
    EXPECT_TRUE(QFileInfo(LocalDir).isDir());
    EXPECT_EQ(ModeOf(LocalDir), 0700u);

    InitPaths(Sources);
    EXPECT_TRUE(LocalDirExisted());

    // A settings file beside the executable makes a portable installation.
    WriteRaw(Folder("app/Vortel.ini"), "");
    InitPaths(Sources);
    EXPECT_EQ(MainIniFile, Folder("app/Vortel.ini"));
    EXPECT_EQ(MainLogFile, Folder("app/Log/Vortel.log"));

    // XDG_CONFIG_HOME counts only as an absolute path.
    const QString Tmp = "TMPDIR=" + Folder("tmp");
    // The executable name has no folder part here, so WorkDir falls back to the start folder;
    // HOME=/nowhere is not used because XDG_CONFIG_HOME is absolute.
    InitPaths(
        {Folder("start"), "vortel", {"XDG_CONFIG_HOME=" + Folder("cfg"), "HOME=/nowhere", Tmp}});
    EXPECT_EQ(AppDataDir, Folder("cfg/"));
    EXPECT_EQ(WorkDir, Folder("start/"));
    // "cfg" is relative, so it is ignored and the config root comes from HOME plus .config/.
    InitPaths({Folder("start"), "vortel", {"XDG_CONFIG_HOME=cfg", "HOME=" + Folder("h2/"), Tmp}});
    EXPECT_EQ(AppDataDir, Folder("h2/.config/"));
    // None of these runs may show a message.
    EXPECT_TRUE(Presenter.Shown.isEmpty());
}

// The temp folder must be a real folder that only the user can reach, however the name was taken
// before.
TEST_F(PathsTest, TheApplicationTempFolderIsPrivateEvenWhenItsNameIsTaken) {
    const QString Base = Folder("tmp/_Vortel-") + QString::number(getuid());
    const TPathSources Sources{
        Folder.Path(), Folder("vortel"), {"HOME=" + Folder("home"), "TMPDIR=" + Folder("tmp")}};
    ASSERT_TRUE(QDir(Folder.Path()).mkpath("tmp"));
    InitPaths(Sources);
    EXPECT_EQ(AppTempDir, Base + '/');
    EXPECT_EQ(ModeOf(AppTempDir), 0700u);

    // Our own folder with open permissions is closed again.
    ASSERT_EQ(chmod(Base.toLocal8Bit(), 0755), 0);
    // Running InitPaths again on the existing 0755 folder sets it back to 0700 without choosing a
    // new name.
    InitPaths(Sources);
    EXPECT_EQ(AppTempDir, Base + '/');
    EXPECT_EQ(ModeOf(AppTempDir), 0700u);

    // A symbolic link planted under the name is not followed.
    ASSERT_TRUE(QDir(Base).removeRecursively());
    ASSERT_TRUE(QDir(Folder.Path()).mkpath("elsewhere"));
    ASSERT_EQ(symlink(Folder("elsewhere").toLocal8Bit(), Base.toLocal8Bit()), 0);
    InitPaths(Sources);
    // With a link under the expected name, a new name is used, formed by adding '-' and more to
    // the base name.
    EXPECT_TRUE(AppTempDir.startsWith(Base + '-'));
    EXPECT_TRUE(QFileInfo(AppTempDir).isDir());
    // chopped(1) drops the trailing slash, so the check looks at the entry itself and not at the
    // target of a link.
    EXPECT_FALSE(QFileInfo(AppTempDir.chopped(1)).isSymLink());
    EXPECT_EQ(ModeOf(AppTempDir), 0700u);
}

TEST_F(PathsTest, TheEnvironmentListSplitsAtTheFirstEqualsSign) {
    // Each entry splits at its first '=': "A=b=c" gives A and b=c, "=C:=C:\x" gives an empty name,
    // and "NOEQ" gives an empty value.
    InitPaths(
        {Folder.Path(),
         Folder("vortel"),
         {"A=b=c", "=C:=C:\\x", "NOEQ", "E=", "HOME=" + Folder.Path(), "TMPDIR=" + Folder.Path()}});
    const QList<TStringPair> Expected = {
        {"A", "b=c"}, {"", "C:=C:\\x"},        {"NOEQ", ""},
        {"E", ""},    {"HOME", Folder.Path()}, {"TMPDIR", Folder.Path()}};
    EXPECT_EQ(EnvironmentList, Expected);
}

// InitPaths without arguments reads the real executable path and environment, and only the first
// such call reads them.
TEST_F(PathsTest, TheRealEntryPointUsesTheRunningProcessOnce) {
    TEnvironment Environment;
    Environment.Set("HOME", Folder("home").toLocal8Bit());
    // An empty XDG_CONFIG_HOME keeps the real config variable out of the way, so the config root
    // comes from HOME.
    Environment.Set("XDG_CONFIG_HOME", "");
    Environment.Set("TMPDIR", Folder.Path().toLocal8Bit());
    // Clears ExeFileName so that the check below can only pass if the call fills it in again.
    ExeFileName.clear();
    InitPaths();
    EXPECT_EQ(ExeFileName, QCoreApplication::applicationFilePath());
    EXPECT_EQ(LocalDir, Folder("home/.config/Kelbrin/Vortel/"));
    EXPECT_TRUE(EnvironmentList.contains(TStringPair{"HOME", Folder("home")}));
    // After HOME changes, the second call still gives the old LocalDir, which shows the process is
    // read only once.
    Environment.Set("HOME", Folder("other").toLocal8Bit());
    InitPaths();
    EXPECT_EQ(LocalDir, Folder("home/.config/Kelbrin/Vortel/"));
}

// ExpandPath makes a stored path absolute, and ExpandEnvVars replaces %NAME% with the value of a
// set variable that is not empty.
TEST_F(PathsTest, ExpandingStoredPaths) {
    TEnvironment Environment;
    Environment.Set("VT_DIR", "/data/x");
    Environment.Set("VT_REL", "rel");
    Environment.Set("VT_SELF", "%VT_DIR%");
    Environment.Set("VT_EMPTY", "");
    WorkDir = "/opt/vortel/";
    struct Case {
        QString Path, Expanded;
    };
    const Case Cases[] = {
        {"", "/opt/vortel/"},
        {"Sounds/a.wav", "/opt/vortel/Sounds/a.wav"},
        {"/abs/x.ini", "/abs/x.ini"},
        {"%VT_DIR%/f", "/data/x/f"},
        {"%VT_REL%/f", "/opt/vortel/rel/f"},
        {"%VT_UNSET%/f", "/opt/vortel/%VT_UNSET%/f"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ExpandPath(C.Path), C.Expanded) << C.Path.toStdString();

    const Case Texts[] = {
        {"100%", "100%"},
        {"a%VT_DIR", "a%VT_DIR"},
        {"%VT_UNSET%", "%VT_UNSET%"},
        {"%VT_EMPTY%", "%VT_EMPTY%"},
        {"%%", "%%"},
        {"%%VT_DIR%", "%/data/x"},
        {"%VT_DIR%%VT_DIR%", "/data/x/data/x"},
        {"%VT_UNSET%VT_DIR%", "%VT_UNSET/data/x"},
        {"%VT_SELF%", "%VT_DIR%"},
        {"a%%b", "a%%b"},
    };
    for (const Case& C : Texts)
        EXPECT_EQ(ExpandEnvVars(C.Path), C.Expanded) << C.Path.toStdString();
}

// ShortenPath turns an absolute path into the stored form, and ExpandPath must give back the same
// file.
TEST_F(PathsTest, ShorteningPathsForStorage) {
    TEnvironment Environment;
    Environment.Set("VT_HOME", "/home/u");
    WorkDir = "/opt/vortel/";
    // Only VT_HOME is substituted in the cases below. The PWD, OLDPWD, nameless, root and relative
    // entries are all passed over, even where they match the start of a path.
    EnvironmentList = {{"PWD", "/home/u/data"}, {"OLDPWD", "/home"}, {"", "/srv"},
                       {"ROOT", "/"},           {"REL", "rel"},      {"VT_HOME", "/home/u"}};
    struct Case {
        QString Path, Short;
    };
    const Case Cases[] = {
        {"/opt/vortel/Sounds/a.wav", "Sounds/a.wav"},
        {"/opt/Vortel/Sounds/a.wav", "/opt/Vortel/Sounds/a.wav"},
        {"/home/u/data/f.csv", "%VT_HOME%/data/f.csv"},
        {"/srv/rel/x", "/srv/rel/x"},
        {"relative/x", "relative/x"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ShortenPath(C.Path), C.Short) << C.Path.toStdString();
        // Round trip: expanding the short form must name the same path as expanding the original.
        EXPECT_EQ(ExpandPath(ShortenPath(C.Path)), ExpandPath(C.Path)) << C.Path.toStdString();
    }
}

// The extension starts at the last dot in the last path segment. A leading dot of a hidden name is
// not one, and a trailing dot alone is the extension ".". AddAfterName inserts its text before the
// extension.
TEST(FileNames, ExtensionsAndParents) {
    struct Case {
        QString Name, Ext, WithoutExt, WithSuffix;
    };
    const Case Cases[] = {
        {"a/b.txt", ".txt", "a/b", "a/b_1.txt"},
        {"a.b/c", "", "a.b/c", "a.b/c_1"},
        {"/x/.profile", "", "/x/.profile", "/x/.profile_1"},
        {"/x/.cfg.ini", ".ini", "/x/.cfg", "/x/.cfg_1.ini"},
        {"x.tar.gz", ".gz", "x.tar", "x.tar_1.gz"},
        {"dot.", ".", "dot", "dot_1."},
        {"", "", "", "_1"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ExtractFileExt(C.Name), C.Ext) << C.Name.toStdString();
        EXPECT_EQ(DelFileExt(C.Name), C.WithoutExt) << C.Name.toStdString();
        EXPECT_EQ(AddAfterName(C.Name, "_1"), C.WithSuffix) << C.Name.toStdString();
    }

    struct Parent {
        QString Dir;
        bool Found;
        QString Result;
    };
    const Parent Parents[] = {
        {"/a/b/", true, "/a/"}, {"/a/b", true, "/a/"}, {"/a/", true, "/"}, {"/", false, "/"},
        {"a/b/", true, "a/"},   {"a/", false, "a/"},   {"a", false, "a"},  {"", false, ""},
    };
    for (const Parent& P : Parents) {
        QString Dir = P.Dir;
        EXPECT_EQ(ParentDir(Dir), P.Found) << P.Dir.toStdString();
        EXPECT_EQ(Dir, P.Result) << P.Dir.toStdString();
    }
}

// RealPath resolves links, "." and "..", and keeps a trailing slash. A path that does not exist is
// returned unchanged, which SameFileName relies on to compare two names for one file.
TEST_F(PathsTest, RealPathsResolveLinksAndSameFileNameComparesThem) {
    ASSERT_TRUE(QDir(Folder.Path()).mkpath("real"));
    WriteRaw(Folder("real/f"), "x");
    ASSERT_EQ(symlink("real", Folder("link").toLocal8Bit()), 0);
    const QString Real = QFileInfo(Folder("real/f")).canonicalFilePath();
    EXPECT_EQ(RealPath(Folder("link/f")), Real);
    EXPECT_EQ(RealPath(Folder("real/../link/./f")), Real);
    EXPECT_EQ(RealPath(Folder("link/")), QFileInfo(Folder("real")).canonicalFilePath() + '/');
    EXPECT_EQ(RealPath(Folder("missing/x")), Folder("missing/x"));
    EXPECT_EQ(RealPath(""), "");
    EXPECT_TRUE(SameFileName(Folder("link/f"), Folder("real/f")));
    EXPECT_FALSE(SameFileName(Folder("real/f"), Folder("real/g")));

    // Relative names are looked up under WorkDir. FileExistsEx is false for a folder, and
    // DirectoryExistsEx("") checks WorkDir itself.
    WorkDir = Folder.Path();
    EXPECT_TRUE(FileExistsEx("real/f"));
    EXPECT_TRUE(FileExistsEx("link/f"));
    EXPECT_FALSE(FileExistsEx("real"));
    EXPECT_TRUE(DirectoryExistsEx("real"));
    EXPECT_TRUE(DirectoryExistsEx(""));
    EXPECT_FALSE(DirectoryExistsEx("real/f"));
}

TEST_F(PathsTest, ReadDirListsFiltersSortsAndDescends) {
    for (const char* Name :
         {"b.CSV", "a.csv", "c.txt", ".hidden.csv", "sub/d.csv", "sub/deeper/e.csv", "sub/f.txt"}) {
        ASSERT_TRUE(QDir(Folder.Path()).mkpath(QFileInfo(Folder(Name)).path()));
        WriteRaw(Folder(Name), "");
    }
    // A link back to the parent folder, to check that descending cannot loop.
    ASSERT_EQ(symlink("..", Folder("sub/up").toLocal8Bit()), 0);

    TFileNames Names;
    int32_t Count = 0;
    // Compared as a set, so the order of this first listing is not checked; only the direct files
    // of sub are returned.
    ReadDir(Names, Count, Folder("sub"), false, false, false, true, {});
    EXPECT_EQ(QSet<QString>(Names.begin(), Names.end()), QSet<QString>({"d.csv", "f.txt"}));
    EXPECT_EQ(Count, 2);

    Names = {"kept"};
    Count = 1;
    // The results are appended after "kept" and Count grows from 1 to 4. The filter matches b.CSV,
    // so extension case is ignored, and the hidden file is listed but c.txt is not.
    ReadDir(Names, Count, Folder.Path(), true, false, false, true, {"csv", "wav"});
    EXPECT_EQ(Names, QStringList({"kept", ".hidden.csv", "a.csv", "b.CSV"}));
    EXPECT_EQ(Count, 4);
    // The log line reports the total count, including the entry that was already there.
    EXPECT_EQ(Log.Entries.back().Line, "4 files found in folder " + Folder.Path() + '.');

    Names.clear();
    Count = 0;
    // With all flags on, folders appear with a trailing slash and their contents are listed by
    // path relative to sub.
    ReadDir(Names, Count, Folder("sub/"), true, true, true, true, {});
    // The link back up is listed as a folder but not entered.
    EXPECT_EQ(Names, QStringList({"d.csv", "deeper/", "deeper/e.csv", "f.txt", "up/"}));

    Names.clear();
    Count = 0;
    // A missing folder gives an empty list and shows no message.
    ReadDir(Names, Count, Folder("missing"), true, true, true, true, {});
    EXPECT_TRUE(Names.isEmpty());
    EXPECT_EQ(Count, 0);
    EXPECT_TRUE(Presenter.Shown.isEmpty());
}

TEST_F(PathsTest, CreatingFolders) {
    // CreateDirEx creates every missing level, with or without a trailing slash, and CreateDir
    // accepts a folder that already exists.
    EXPECT_TRUE(CreateDirEx(Folder("x/y/z/")));
    EXPECT_TRUE(QFileInfo(Folder("x/y/z")).isDir());
    EXPECT_TRUE(CreateDir(Folder("x/y/z/")));
    EXPECT_TRUE(CreateDirEx(Folder("p/q")));
    EXPECT_TRUE(QFileInfo(Folder("p/q")).isDir());
    EXPECT_FALSE(CreateDir(""));
    EXPECT_TRUE(Presenter.Shown.isEmpty());

    // CreateDir does not create missing parents, so it fails with ENOENT and passes the path as
    // the message parameter.
    EXPECT_FALSE(CreateDir(Folder("no/such/")));
    WriteRaw(Folder("file"), "");
    // Making a folder below a plain file fails, and the message names the file as the level that
    // could not be created.
    EXPECT_FALSE(CreateDirEx(Folder("file/sub/")));
    ASSERT_EQ(Presenter.Shown.size(), 2);
    EXPECT_TRUE(Presenter.Shown[0].Text.startsWith("Error Code " + QString::number(ENOENT)));
    EXPECT_EQ(Presenter.Shown[0].Params, QStringList({Folder("no/such/")}));
    EXPECT_EQ(Presenter.Shown[1].Params, QStringList({Folder("file/")}));
}

TEST_F(PathsTest, DeletingCopyingAndRenaming) {
    WriteRaw(Folder("src"), "source");
    ASSERT_EQ(chmod(Folder("src").toLocal8Bit(), 0640), 0);
    // The copy keeps the source's 0640 mode, and the operation is logged.
    EXPECT_TRUE(CopyFileEx(Folder("src"), Folder("dst"), true));
    EXPECT_EQ(ReadRaw(Folder("dst")), "source");
    EXPECT_EQ(ModeOf(Folder("dst")), 0640u);
    EXPECT_EQ(Log.Entries.back().Line,
              "Copy file \"" + Folder("src") + "\" to \"" + Folder("dst") + '"');

    WriteRaw(Folder("src"), "newer");
    {
        // The first answer retries and hits EEXIST again, and the second ignores it, so the dialog
        // appears twice and the copy returns false.
        TScriptedPresenter Script({Retry, Ignore});
        EXPECT_FALSE(CopyFileEx(Folder("src"), Folder("dst"), true));
        ASSERT_EQ(Script.Shown.size(), 2);
        EXPECT_EQ(Script.Shown[0].Text, ErrorCodeToStr(EEXIST) + "\nDuring copying file \n" +
                                            Folder("src") + "\nto\n" + Folder("dst"));
        EXPECT_EQ(Script.Shown[0].Buttons, QStringList({"&Retry", "&Ignore"}));
    }
    SetMessagePresenter(&Presenter);
    // The refused copy left the old content in place.
    EXPECT_EQ(ReadRaw(Folder("dst")), "source");
    // With false as the last argument the existing target is overwritten; a missing source fails
    // and leaves the target as it was.
    EXPECT_TRUE(CopyFileEx(Folder("src"), Folder("dst"), false));
    EXPECT_EQ(ReadRaw(Folder("dst")), "newer");
    EXPECT_FALSE(CopyFileEx(Folder("missing"), Folder("dst"), false));
    EXPECT_EQ(ReadRaw(Folder("dst")), "newer");

    EXPECT_TRUE(RenameFileEx(Folder("src"), Folder("dst")));
    EXPECT_FALSE(QFileInfo::exists(Folder("src")));
    EXPECT_EQ(ReadRaw(Folder("dst")), "newer");
    {
        TScriptedPresenter Script;
        // Renaming a source that is gone shows the error text followed by both names.
        EXPECT_FALSE(RenameFileEx(Folder("src"), Folder("dst")));
        ASSERT_EQ(Script.Shown.size(), 1);
        EXPECT_EQ(Script.Shown[0].Text,
                  ErrorCodeToStr(ENOENT) + '\n' + Folder("src") + '\n' + Folder("dst"));
    }
    SetMessagePresenter(&Presenter);

    EXPECT_TRUE(DeleteFileEx(Folder("dst")));
    EXPECT_EQ(Log.Entries.back().Line, "Delete file \"" + Folder("dst") + '"');
    // A second delete fails and names the file in the message.
    EXPECT_FALSE(DeleteFileEx(Folder("dst")));
    EXPECT_EQ(Presenter.Shown.back().Params, QStringList({Folder("dst")}));
    // Only the one file of each name is left; no temporary files.
    EXPECT_TRUE(Folder.Names().isEmpty());
}

TEST_F(PathsTest, SizesAndTimes) {
    {
        TScriptedPresenter Script;
        // An invalid handle gives -1 and an EBADF message.
        EXPECT_EQ(GetFileSizeU(-1), -1);
        ASSERT_EQ(Script.Shown.size(), 1);
        EXPECT_EQ(Script.Shown[0].Text, ErrorCodeToStr(EBADF));
    }
    SetMessagePresenter(&Presenter);
    WriteRaw(Folder("t"), "12345");
    const int Handle = open(Folder("t").toLocal8Bit(), O_RDONLY);
    EXPECT_EQ(GetFileSizeU(Handle), 5);
    close(Handle);

    // Access time 1'000'000'000 s + 5 ns and modify time 1'300'000'000 s + 250'000'000 ns.
    // TFileTime counts nanoseconds, giving 1'000'000'000'000'000'005 and
    // 1'300'000'000'250'000'000.
    const timespec Times[2] = {{1'000'000'000, 5}, {1'300'000'000, 250'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, Folder("t").toLocal8Bit(), Times, 0), 0);
    TFileTime Created = -1, Accessed = -1, Modified = -1;
    EXPECT_TRUE(GetFileTimes(Folder("t"), Created, Accessed, Modified));
    EXPECT_EQ(Accessed, 1'000'000'000'000'000'005);
    EXPECT_EQ(Modified, 1'300'000'000'250'000'000);
    // Only a value of at least zero is checked, because file systems differ in what they report as
    // the creation time.
    EXPECT_GE(Created, 0);
    TFileTime Time = 0;
    EXPECT_TRUE(GetFileModified(Folder.Path(), Time));
    EXPECT_GT(Time, 0);
    // 1'300'000'000'250'000'000 ns is 1'300'000'000'250 ms, so both conversions must give the same
    // date value.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(Modified),
                     DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(1'300'000'000'250)));

    // On failure every output is set to 0, and each of the two failing calls shows one message.
    EXPECT_FALSE(GetFileTimes(Folder("missing"), Created, Accessed, Modified));
    EXPECT_EQ(Created + Accessed + Modified, 0);
    EXPECT_FALSE(GetFileModified(Folder("missing"), Time));
    EXPECT_EQ(Time, 0);
    EXPECT_EQ(Presenter.Shown.size(), 2);
}

TEST_F(PathsTest, WholeFileBytes) {
    const QByteArray Bytes("\xEF\xBB\xBF\x00\x01binary", 11);
    // Fills the file with 300000 bytes first, so the check shows that writing 11 bytes truncates
    // it and does not overwrite in place.
    WriteRaw(Folder("b.bin"), QByteArray(300000, 'x'));
    EXPECT_TRUE(WriteBufferToFile(Folder("b.bin"), Bytes));
    EXPECT_EQ(ReadRaw(Folder("b.bin")), Bytes);
    QByteArray Read;
    // Bytes come back unchanged, with the leading mark kept, unlike ReadStringFromFile.
    EXPECT_TRUE(ReadBufferFromFile(Folder("b.bin"), Read));
    EXPECT_EQ(Read, Bytes);
    EXPECT_FALSE(ReadBufferFromFile(Folder("missing"), Read));
    EXPECT_TRUE(Read.isEmpty());
    EXPECT_EQ(Presenter.Shown.size(), 1);
}

TEST_F(PathsTest, WholeFileText) {
    const QString Text = QString::fromUtf8("Žluťoučký kůň\r\n€");
    struct Case {
        QByteArray Content;
        QString Text;
    };
    // The encoding follows the leading mark: UTF-8, UTF-16 little-endian, or none. The mark is not
    // part of the text, and an empty file gives an empty string.
    const Case Cases[] = {
        {"\xEF\xBB\xBF" + Text.toUtf8(), Text},
        {QByteArray("\xFF\xFEz\x00\xAC\x20", 6), QString::fromUtf8("z€")},
        {"plain ascii", "plain ascii"},
        {"", ""},
    };
    for (const Case& C : Cases) {
        WriteRaw(Folder("t.txt"), C.Content);
        // "stale" must be replaced entirely, not appended to.
        QString Read = "stale";
        EXPECT_TRUE(ReadStringFromFile(Folder("t.txt"), Read));
        EXPECT_EQ(Read, C.Text);
    }
    QString Read = "stale";
    EXPECT_FALSE(ReadStringFromFile(Folder("missing"), Read));
    EXPECT_TRUE(Read.isEmpty());
}

TEST_F(PathsTest, WriteStringToFileWritesOnlyWhatChanged) {
    const QString Name = Folder("s.ini");
    const QString Text = QString::fromUtf8("[Options]\r\nCrumb=30\r\nName=Žofie\r\n");
    // UTF-8 output begins with the mark.
    EXPECT_TRUE(WriteStringToFile(Name, Text, false, fcUTF8));
    EXPECT_EQ(ReadRaw(Name), "\xEF\xBB\xBF" + Text.toUtf8());

    // Sets an old modify time, leaves the access time alone, and records the write count, so both
    // checks can show the rewrite below left the file untouched.
    const timespec Old[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Name.toLocal8Bit(), Old, 0), 0);
    const uint32_t Writes = FileStatistics.WriteCount;
    EXPECT_TRUE(WriteStringToFile(Name, Text, false, fcUTF8));
    TFileTime Modified = 0;
    ASSERT_TRUE(GetFileModified(Name, Modified));
    EXPECT_EQ(Modified, 1'000'000'000'000'000'000);
    EXPECT_EQ(FileStatistics.WriteCount, Writes);

    // Appending adds no second mark, but a new file created by an append does get one.
    EXPECT_TRUE(WriteStringToFile(Name, "x", true, fcUTF8));
    EXPECT_EQ(ReadRaw(Name), "\xEF\xBB\xBF" + Text.toUtf8() + "x");
    EXPECT_TRUE(WriteStringToFile(Folder("new.txt"), "a", true, fcUTF8));
    EXPECT_EQ(ReadRaw(Folder("new.txt")), "\xEF\xBB\xBF"
                                          "a");
    // UTF-16LE writes its own mark and two bytes per character, while fcAnsi writes bare bytes.
    EXPECT_TRUE(WriteStringToFile(Folder("le.txt"), "ab", false, fcUTF16LE));
    EXPECT_EQ(ReadRaw(Folder("le.txt")), QByteArray("\xFF\xFE"
                                                    "a\0b\0",
                                                    6));
    EXPECT_TRUE(WriteStringToFile(Folder("le.txt"), "ab", false, fcAnsi));
    EXPECT_EQ(ReadRaw(Folder("le.txt")), "ab");
    EXPECT_TRUE(Presenter.Shown.isEmpty());

    for (bool Append : {false, true}) {
        // An unsupported charset fails before touching the file, in both modes, and shows
        // "Unsupported charset.".
        EXPECT_FALSE(WriteStringToFile(Name, "other", Append, fcUTF32BE));
        EXPECT_EQ(ReadRaw(Name), "\xEF\xBB\xBF" + Text.toUtf8() + "x");
        EXPECT_EQ(Presenter.Shown.back().Text, "Unsupported charset.");
    }
    // A missing folder is not created.
    EXPECT_FALSE(WriteStringToFile(Folder("no/such/file"), "x", false, fcUTF8));
    EXPECT_FALSE(QFileInfo::exists(Folder("no")));
}

TEST_F(PathsTest, SameFileContentComparesDataAfterTheMarkInBlocks) {
    // The data is two buffers plus 7 bytes, so the comparison spans three blocks. Changing the
    // last byte or the first byte of the second block must both be found.
    QByteArray Data(FileBufferSize * 2 + 7, 'd');
    WriteRaw(Folder("c.txt"), "\xEF\xBB\xBF" + Data);
    EXPECT_TRUE(SameFileContent(Folder("c.txt"), Data));
    QByteArray Other = Data;
    Other[Other.size() - 1] = 'e';
    EXPECT_FALSE(SameFileContent(Folder("c.txt"), Other));
    Other = Data;
    Other[qsizetype(FileBufferSize)] = 'e';
    EXPECT_FALSE(SameFileContent(Folder("c.txt"), Other));
    // Data one byte shorter than the file also compares unequal.
    EXPECT_FALSE(SameFileContent(Folder("c.txt"), Data.chopped(1)));
    // A missing file never matches, even empty data, and none of these calls shows a message.
    EXPECT_FALSE(SameFileContent(Folder("missing"), ""));
    WriteRaw(Folder("empty"), "");
    EXPECT_TRUE(SameFileContent(Folder("empty"), ""));
    EXPECT_TRUE(Presenter.Shown.isEmpty());
}

TEST(FileFilters, Texts) {
    // Each entry reads "text (patterns)|patterns". A name without a wildcard, such as a full file
    // name, is used as written.
    EXPECT_EQ(FilterEntry("Pictures", {"png", "jpg"}), "Pictures (*.png;*.jpg)|*.png;*.jpg");
    EXPECT_EQ(FilterEntry("Log", {"Vortel.log"}), "Log (Vortel.log)|Vortel.log");
    EXPECT_EQ(AllFilesFilter(), "All Files (*)|*");
    EXPECT_EQ(SoundWaveFilter(), "Sound Wave (*.wav)|*.wav");
    // With more than one extension an "Any" entry comes first; each entry ends with '|', and true
    // adds an all-files entry at the end.
    const QString Filter = MakeFilter({"wav", "mp3"}, {"Sound", "Music"});
    EXPECT_EQ(Filter, "Any (wav, mp3)|*.wav;*.mp3|Sound (*.wav)|*.wav|Music (*.mp3)|*.mp3|");
    EXPECT_EQ(MakeFilter({"wav", "mp3"}, {"Sound", "Music"}, true), Filter + "All Files (*)|*");
    // With a single extension there is no "Any" entry.
    EXPECT_EQ(MakeFilter({"csv"}, {"Table"}), "Table (*.csv)|*.csv|");
    // FilterToQt joins entries with ";;", separates patterns with spaces, and drops the empty
    // entry after the trailing '|'.
    EXPECT_EQ(FilterToQt(MakeFilter({"wav", "mp3"}, {"Sound", "Music"}, true)),
              "Any (wav, mp3) (*.wav *.mp3);;Sound (*.wav);;Music (*.mp3);;All Files (*)");
    EXPECT_EQ(FilterToQt(FilterEntry("Pictures", {"png", "jpg"})), "Pictures (*.png *.jpg)");
}

} // namespace
