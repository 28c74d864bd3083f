#pragma once
// Where the program's files live, and the file operations the rest of the
// program uses instead of calling the system: each writes a debug line to the
// log, reports a failure with the system's error text ("Error Code N - text"),
// and where a retry can help asks Retry or Ignore (an unanswered question is
// Ignore, so nothing loops).
//
// Paths: directories end in "/", an absolute path begins with "/". Stored paths
// may hold %NAME% references to environment variables. Names are compared
// exactly (the file systems here are case-sensitive). There are no drive
// letters, network paths, short names or file attributes; where the Windows
// rules used them, each function says what it does instead.
//
// The path globals, as InitPaths sets them:
//   StartDir     the current directory at start
//   ExeFileName  the real path of the running executable (/proc/self/exe)
//   WorkDir      the executable's folder (StartDir when the path has none)
//   GraphDir, SoundsDir, DataDir  WorkDir + "Graphics/", "Sounds/", "Data/"
//   TempDir      $TMPDIR when it is an absolute path, else "/tmp/"
//   AppTempDir   TempDir + "_" + internal name + "-" + user id + "/", a private
//                directory (mode 0700, owned by this user); when that name is
//                taken by anything else, a fresh private directory made by
//                mkdtemp from the same name
//   AppDataDir   $XDG_CONFIG_HOME when it is an absolute path, else
//                $HOME + "/.config/" (the account's home folder when HOME is
//                empty)
//   LocalDir     AppDataDir + company name + "/" + internal name + "/",
//                created with its missing parents (mode 0700)
//   MainIniFile  WorkDir + internal name + ".ini" when that file exists (a
//                portable installation), else LocalDir + internal name + ".ini"
//   MainLogFile  WorkDir + "Log/" + internal name + ".log" in a portable
//                installation, else LocalDir + "Log/" + internal name + ".log"
// The Windows system, Windows and program-files folders have no counterpart
// and no user here, so there are no such globals. The internal and company
// names are the version information's (core/uVersionInfo.h).

#include "core/uFile.h"
#include "core/uOutputFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// A name and its value (environment entries, INI keys).
struct TStringPair {
    QString Name;
    QString Value;
    bool operator==(const TStringPair&) const = default;
};

using TFileNames = QStringList;

extern QString StartDir;
extern QString ExeFileName;
extern QString WorkDir;
extern QString GraphDir;
extern QString SoundsDir;
extern QString DataDir;
extern QString TempDir;
extern QString AppTempDir;
extern QString AppDataDir;
extern QString LocalDir;
extern QString MainIniFile;
extern QString MainLogFile;

// The process environment at start, in the order of the environment block;
// each entry split at its first "=" (an entry without one is all name).
extern QList<TStringPair> EnvironmentList;

// What InitPaths computes the globals from.
struct TPathSources {
    QString CurrentDir;
    QString ExeFileName;
    // "NAME=value" entries in the order of the environment block.
    QStringList Environment;
};

// Sets every path global from the running process (once: nothing happens when
// ExeFileName is already set), and creates AppTempDir and LocalDir (failures
// are reported and start-up goes on).
void InitPaths();
// As InitPaths from the given sources, every time it is called (the entry
// tests use to place everything in a scratch folder). HOME, XDG_CONFIG_HOME
// and TMPDIR are taken from Sources.Environment.
void InitPaths(const TPathSources& Sources);
// Whether LocalDir existed before InitPaths; false means first run.
bool LocalDirExisted();

// A stored path made absolute: an empty path gives WorkDir; otherwise
// %NAME% references are expanded (ExpandEnvVars); a path that then begins
// with "/" is returned as it is, any other gets WorkDir in front.
QString ExpandPath(const QString& Path);
// The inverse, applied before a path the user chose is stored: a path that
// begins with WorkDir loses that prefix; then, for each entry of
// EnvironmentList in order whose value is an absolute path other than "/",
// the first occurrence of that value is replaced by "%" + name + "%". Entries
// with an empty name, and PWD and OLDPWD (which name the folder the program
// happened to start from), are skipped.
QString ShortenPath(const QString& Path);
// Expands %NAME% references from the current environment. Scanning from the
// left: the text after a "%" up to the next "%" is a name (no closing "%":
// scanning stops). A name with a non-empty value is replaced, with both signs,
// by the value, and scanning goes on after the value (which is never
// rescanned). Otherwise the name stays and scanning resumes at its closing
// "%", which may open the next reference.
QString ExpandEnvVars(const QString& Text);

// The extension of the last path component: from its last "." on (dot
// included), or empty. A dot that begins the component (".profile") starts
// no extension.
QString ExtractFileExt(const QString& FileName);
// FileName without its extension.
QString DelFileExt(const QString& FileName);
// Text inserted between the name and its extension.
QString AddAfterName(const QString& FileName, const QString& Text);
// Cuts Dir after the "/" that precedes its last component ("/a/b/" and
// "/a/b" give "/a/"; "/a/" gives "/"); false, Dir unchanged, when there is no
// such "/" ("/", "a/", "a").
bool ParentDir(QString& Dir);
// The on-disk form of an existing file or directory: the absolute path with
// every symbolic link, "." and ".." resolved (realpath), with the trailing "/"
// of Path kept. Any other path is returned unchanged.
QString RealPath(const QString& Path);
// Whether the RealPath forms of A and B are equal.
bool SameFileName(const QString& A, const QString& B);
// Whether ExpandPath(Path) is an existing file (not a directory) / directory;
// symbolic links are followed.
bool FileExistsEx(const QString& Path);
bool DirectoryExistsEx(const QString& Path);

// Appends entries of the folder ExpandPath(Path) to FileNames and raises Count
// by their number. "." and ".." are never listed; other names beginning with
// "." are. Files lists files; Dirs lists directories, their names ending in
// "/"; SubDirs descends into every subdirectory (not through symbolic links),
// appending each subtree right after its directory, the names then carrying
// the path relative to Path. Exts lists extensions without dot (empty: all
// files); a file is listed when its extension equals one of them without
// regard to case. Sorted orders the entries of Path itself by the user's
// locale (subtrees keep the order of the file system). With debug logging on,
// logs Count + " files found in folder " + Path + ".". A folder that cannot be
// read lists nothing.
void ReadDir(TFileNames& FileNames, int32_t& Count, const QString& Path, bool Sorted, bool SubDirs,
             bool Dirs, bool Files, const QStringList& Exts = {});
// True for an existing directory; otherwise creates it (its parent must exist)
// with Mode less the process umask; a failure is reported with IOError and
// gives false. An empty name gives false.
bool CreateDir(const QString& Dir, uint32_t Mode = 0777);
// Creates, from left to right, every missing folder of Dir with CreateDir;
// false at the first failure.
bool CreateDirEx(const QString& Dir, uint32_t Mode = 0777);

// Logs "Delete file " + quoted name at debug level and deletes the file; a
// failure is reported with IOError. True on success.
bool DeleteFileEx(const QString& FileName);
// Logs "Copy file " + quoted Source + " to " + quoted Dest at debug level and
// copies content and permission bits. Dest is written under a temporary name
// beside it and renamed into place, so it is either the old or the complete
// new file; with FailIfExists an existing Dest is left alone and the copy
// fails. On failure asks ErrorRetry with the system error text, LF,
// "During copying file ", LF, Source, LF, "to", LF, Dest, and repeats on
// Retry. True on success.
bool CopyFileEx(const QString& Source, const QString& Dest, bool FailIfExists);
// Moves Source to Dest, replacing an existing Dest (across file systems by
// copying and deleting). On failure asks ErrorRetry with the system error
// text, LF, Source, LF, Dest, and repeats on Retry. True on success.
bool RenameFileEx(const QString& Source, const QString& Dest);
// The size of the open file Handle; on failure asks ErrorRetry with the system
// error text and repeats on Retry; -1 after Ignore.
int64_t GetFileSizeU(int Handle);

// A file time: nanoseconds since 1970-01-01 00:00 UTC; 0 means none.
using TFileTime = int64_t;
// The creation (birth), last access and last write times of a file or
// directory; the creation time is 0 where the file system does not keep it.
// On failure all three are 0, the failure is reported with IOError and the
// result is false.
bool GetFileTimes(const QString& FileName, TFileTime& Created, TFileTime& Accessed,
                  TFileTime& Modified);
// Only the last write time (0 on failure, which is reported).
bool GetFileModified(const QString& FileName, TFileTime& Time);
// The file time as a local date-time value (milliseconds kept).
TDateTime FileTimeToDateTime(TFileTime FileTime);

// The whole file's bytes (no byte-order mark is taken off). False when the
// file cannot be opened or read (reported).
bool ReadBufferFromFile(const QString& FileName, QByteArray& Buffer);
// Replaces the file's content by Buffer (no byte-order mark) with a protected
// rewrite. False, the file unchanged, when that fails.
bool WriteBufferToFile(const QString& FileName, QByteArrayView Buffer);
// The whole file as text: a detected UTF-8 or UTF-16LE mark selects that
// charset, otherwise the locale's charset is used. False when the file cannot
// be opened or read (reported); Text is then empty.
bool ReadStringFromFile(const QString& FileName, QString& Text);
// Writes Text in Charset (fcAnsi, fcUTF8 or fcUTF16LE; a new or rewritten
// file begins with the charset's mark). Unless Append, a file that already
// holds exactly these bytes after its mark is left untouched (and its time
// too). Otherwise the file is rewritten (protected) or appended to. False
// when anything failed: the file is then as it was (an append is cut back).
// Another charset warns "Unsupported charset." and changes nothing.
bool WriteStringToFile(const QString& FileName, const QString& Text, bool Append,
                       TFileCharset Charset);
// Whether the file's content after its byte-order mark equals Bytes. False
// (and no question asked) when the file does not exist.
bool SameFileContent(const QString& FileName, QByteArrayView Bytes);

// Building blocks of a replacement that is never seen half-done: write a
// temporary file beside the target, then rename it over the target.
//
// The file that replacing Path should replace: Path itself, or, when Path is a
// symbolic link that resolves, the file it points to (so the link stays).
QString FollowLink(const QString& Path);
// Creates a new empty file (read and write, close-on-exec) in the folder of
// Target under the unique name "." + Target's name + "." + random letters +
// ".tmp", with Target's permission bits when Target is an existing file and
// 0666 less the umask otherwise. Returns the descriptor and sets TempName; -1
// with errno set on failure.
int CreateTempFileBeside(const QString& Target, QString& TempName);
// Flushes the changed entries of the folder that holds Path to disk.
void SyncParentDir(const QString& Path);
// Copies what the descriptor From reads, up to its end, to To at To's current
// position, in blocks of FileBufferSize. Returns 0, or the errno of the first
// failure (EIO when To takes no more bytes).
int CopyDescriptorContent(int From, int To);

// File dialog filters: entries "Description (patterns)|patterns", joined by
// "|". FilterToQt gives the form QFileDialog takes.
//
// Description + " (" + patterns joined by ";" + ")|" + the same patterns; an
// extension holding "." or "*" is its own pattern, any other becomes "*." + it.
QString FilterEntry(const QString& Description, const QStringList& Exts);
// "All Files (*)|*".
QString AllFilesFilter();
// "Sound Wave (*.wav)|*.wav".
QString SoundWaveFilter();
// With two or more extensions first "Any (" + Exts joined by ", " + ")|" +
// "*." + each joined by ";" + "|"; then for each extension Descriptions[i] +
// " (*." + ext + ")|*." + ext + "|"; AllFiles appends AllFilesFilter. Exts and
// Descriptions have the same length.
QString MakeFilter(const QStringList& Exts, const QStringList& Descriptions, bool AllFiles = false);
// A filter in QFileDialog's form: entries joined by ";;", each the
// description followed by its patterns in parentheses, separated by blanks
// ("Sound (*.wav);;All Files (*)"). A description that already ends with its
// own pattern list in parentheses loses that copy.
QString FilterToQt(const QString& Filter);
