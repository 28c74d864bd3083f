/*
 * Fills the process path globals once from the current folder, the executable's location and the
 * environment, then builds on them: ExpandPath and ShortenPath convert between user-facing names
 * and absolute paths against WorkDir, and the folder, copy, rename, time and whole-file helpers
 * take such names. InitPaths must run before the other functions, since they read WorkDir and
 * EnvironmentList. Copies and cross-device renames go through a temporary file beside the
 * destination, which is synced and then renamed, so the destination is either wholly old or wholly
 * new. Failing system calls mostly go to IOError or the ErrorRetry prompt. File-dialog filters are
 * built as "description|patterns" strings and converted to Qt's form.
 */
#include "core/uFiles.h"

#include "core/uLogger.h"
#include "core/uMath.h"
#include "core/uMsg.h"
#include "core/uOutputFormat.h"
#include "core/uSorts.h"
#include "core/uStrings.h"
#include "core/uVersionInfo.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

// Set by InitPaths; WorkDir and the folders built from it end with '/', so file names can be
// appended directly.
QString StartDir;
QString ExeFileName;
QString WorkDir;
QString GraphDir;
QString SoundsDir;
QString DataDir;
QString TempDir;
QString AppTempDir;
QString AppDataDir;
QString LocalDir;
QString MainIniFile;
QString MainLogFile;
// The environment as captured by InitPaths, as name/value pairs; InitPaths and ShortenPath look
// names up here, whereas ExpandEnvVars reads the live environment.
QList<TStringPair> EnvironmentList;

namespace {

// Whether LocalDir was already a folder before InitPaths created it; LocalDirExisted returns it.
bool FLocalDirExisted = false;

QByteArray Native(const QString& Path) {
    return QFile::encodeName(Path);
}

bool IsDirectory(const QString& Path) {
    struct stat Info;
    return stat(Native(Path).constData(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

void DebugLine(const QString& Line) {
    MainLogAdd(Line, mlDebug);
}

// The given HOME value; without one, the account's home folder from the password database; failing
// both, "/".
QString HomeDir(const QString& FromEnvironment) {
    if (!FromEnvironment.isEmpty())
        return FromEnvironment;
    if (const passwd* Account = getpwuid(getuid()); Account && Account->pw_dir)
        return QFile::decodeName(Account->pw_dir);
    return QStringLiteral("/");
}

// A folder only this user can enter: Base itself when it is free or already
// such a folder of this user, else a fresh one made by mkdtemp.
QString PrivateDir(const QString& Base) {
    // mkdir with mode 0700 succeeds only when nothing is at Base yet; errno is read right after
    // it.
    const QByteArray Name = Native(Base);
    if (mkdir(Name.constData(), 0700) == 0)
        return Base + u'/';
    struct stat Info;
    // lstat rather than stat, so a symbolic link at Base is never accepted; a folder of this user
    // with group or other bits is tightened to 0700 before use.
    if (errno == EEXIST && lstat(Name.constData(), &Info) == 0 && S_ISDIR(Info.st_mode) &&
        Info.st_uid == getuid() &&
        ((Info.st_mode & 077) == 0 || chmod(Name.constData(), 0700) == 0))
        return Base + u'/';
    // Fallback: a new unique folder such as Base + "-" + six random characters; on failure the
    // error is reported and Base is returned anyway.
    QByteArray Template = Name + "-XXXXXX";
    if (mkdtemp(Template.data()))
        return QFile::decodeName(Template) + u'/';
    IOError(Base, errno);
    return Base + u'/';
}

// errno of a copy of Source's content and permission bits to Dest through a
// temporary file beside Dest; 0 on success.
int CopyOnce(const QString& Source, const QString& Dest, bool FailIfExists) {
    const int From = open(Native(Source).constData(), O_RDONLY | O_CLOEXEC);
    if (From < 0)
        return errno;
    struct stat Info;
    // A folder as source fails with EISDIR instead of being copied.
    const int StatError = fstat(From, &Info) != 0 ? errno : S_ISDIR(Info.st_mode) ? EISDIR : 0;
    if (StatError != 0) {
        close(From);
        return StatError;
    }
    struct stat DestInfo;
    // lstat, so even a dangling link at Dest counts as existing.
    if (FailIfExists && lstat(Native(Dest).constData(), &DestInfo) == 0) {
        close(From);
        return EEXIST;
    }
    // A link as Dest is followed: the file it points to is replaced and the link itself stays.
    const QString Target = FollowLink(Dest);
    QString Temp;
    const int To = CreateTempFileBeside(Target, Temp);
    if (To < 0) {
        const int Error = errno;
        close(From);
        return Error;
    }
    int Error = 0;
    // The temporary file gets the source's permission bits, special bits included, before any data
    // arrives.
    if (fchmod(To, Info.st_mode & 07777) != 0)
        Error = errno;
    if (Error == 0)
        Error = CopyDescriptorContent(From, To);
    close(From);
    if (Error == 0 && fsync(To) != 0)
        Error = errno;
    // An EINTR from close is not an error, since the descriptor is released either way; an earlier
    // error is kept rather than overwritten.
    if (close(To) != 0 && Error == 0 && errno != EINTR)
        Error = errno;
    if (Error == 0 && FailIfExists &&
        renameat2(AT_FDCWD, Native(Temp).constData(), AT_FDCWD, Native(Target).constData(),
                  RENAME_NOREPLACE) != 0) {
        // File systems without the no-replace rename get a check and a rename.
        Error = errno;
        // EINVAL or ENOSYS means the no-replace rename is unavailable: an existing target becomes
        // EEXIST, otherwise a plain rename is tried.
        if ((Error == EINVAL || Error == ENOSYS) &&
            lstat(Native(Target).constData(), &DestInfo) == 0)
            Error = EEXIST;
        else if (Error == EINVAL || Error == ENOSYS)
            Error = rename(Native(Temp).constData(), Native(Target).constData()) == 0 ? 0 : errno;
    } else if (Error == 0 && !FailIfExists &&
               rename(Native(Temp).constData(), Native(Target).constData()) != 0) {
        Error = errno;
    }
    // On any failure the temporary file is removed and Dest is untouched; on success the folder is
    // synced so the rename survives a crash.
    if (Error != 0)
        unlink(Native(Temp).constData());
    else
        SyncParentDir(Target);
    return Error;
}

struct TDirEntry {
    QString Name;
    bool Directory;
    bool Link;
};

// Entries in readdir order, without "." and "..". Where the file system reports no type, or the
// entry is a link, lstat tells whether the entry itself is a link and stat whether its target is a
// folder.
std::vector<TDirEntry> ListFolder(const QString& Dir) {
    std::vector<TDirEntry> Entries;
    DIR* Folder = opendir(Native(Dir).constData());
    if (!Folder)
        return Entries;
    while (const dirent* Entry = readdir(Folder)) {
        if (std::strcmp(Entry->d_name, ".") == 0 || std::strcmp(Entry->d_name, "..") == 0)
            continue;
        TDirEntry Item{QFile::decodeName(Entry->d_name), Entry->d_type == DT_DIR,
                       Entry->d_type == DT_LNK};
        if (Entry->d_type == DT_UNKNOWN || Entry->d_type == DT_LNK) {
            struct stat Info;
            const QByteArray Path = Native(Dir + Item.Name);
            if (lstat(Path.constData(), &Info) == 0)
                Item.Link = S_ISLNK(Info.st_mode);
            Item.Directory = stat(Path.constData(), &Info) == 0 && S_ISDIR(Info.st_mode);
        }
        Entries.push_back(std::move(Item));
    }
    closedir(Folder);
    return Entries;
}

// Exts are given without a dot and compared ignoring case: "a.TXT" gives "TXT", which matches
// "txt". A name without an extension matches only an empty entry; an empty list matches every
// name.
bool ExtensionListed(const QString& Name, const QStringList& Exts) {
    if (Exts.isEmpty())
        return true;
    const QString Ext = ExtractFileExt(Name).mid(1);
    return std::any_of(Exts.begin(), Exts.end(), [&](const QString& Wanted) {
        return Ext.compare(Wanted, Qt::CaseInsensitive) == 0;
    });
}

// Prefix is the path relative to the top folder. Folder names get a trailing '/'. Only the top
// level is sorted, since recursion passes Sorted false. A linked folder is listed but not entered,
// so link loops cannot recurse forever.
void ReadFolder(TFileNames& FileNames, const QString& Dir, const QString& Prefix, bool Sorted,
                bool SubDirs, bool Dirs, bool Files, const QStringList& Exts) {
    const std::vector<TDirEntry> Entries = ListFolder(Dir);
    std::vector<uint32_t> Order(Entries.size());
    FillOrder(Order.data(), Order.size());
    if (Sorted) {
        std::vector<QString> Names;
        for (const TDirEntry& Entry : Entries)
            Names.push_back(Entry.Name);
        SortStr(Order.data(), Names.data(), int32_t(Order.size()), false);
    }
    for (const uint32_t Index : Order) {
        const TDirEntry& Entry = Entries[Index];
        if (!Entry.Directory) {
            if (Files && ExtensionListed(Entry.Name, Exts))
                FileNames.append(Prefix + Entry.Name);
            continue;
        }
        const QString Name = Entry.Name + u'/';
        if (Dirs)
            FileNames.append(Prefix + Name);
        if (SubDirs && !Entry.Link)
            ReadFolder(FileNames, Dir + Name, Prefix + Name, false, true, Dirs, Files, Exts);
    }
}

// Nanoseconds since the epoch.
int64_t NanosecondsOf(const statx_timestamp& Time) {
    return int64_t(Time.tv_sec) * 1'000'000'000 + Time.tv_nsec;
}

} // namespace

// Runs once: a non-empty ExeFileName means paths were already set.
void InitPaths() {
    if (!ExeFileName.isEmpty())
        return;
    TPathSources Sources;
    char Buffer[PATH_MAX];
    if (getcwd(Buffer, sizeof(Buffer)))
        Sources.CurrentDir = QFile::decodeName(Buffer);
    // readlink adds no terminator, so exactly Length bytes are taken; Qt's application path is the
    // fallback.
    const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
    if (Length > 0)
        Sources.ExeFileName = QFile::decodeName(QByteArray(Buffer, Length));
    else if (QCoreApplication::instance())
        Sources.ExeFileName = QCoreApplication::applicationFilePath();
    for (char** Entry = environ; Entry && *Entry; ++Entry)
        Sources.Environment.append(QFile::decodeName(*Entry));
    InitPaths(Sources);
}

// WorkDir is the executable's folder, or StartDir when ExeFileName has no '/'.
void InitPaths(const TPathSources& Sources) {
    const QString InternalName = QString::fromUtf8(VersionInternalName);
    const QString CompanyName = QString::fromUtf8(VersionCompanyName);

    StartDir = CorrectDirCopy(Sources.CurrentDir);
    ExeFileName = Sources.ExeFileName;
    const qsizetype Slash = ExeFileName.lastIndexOf(u'/');
    WorkDir = Slash >= 0 ? ExeFileName.left(Slash + 1) : StartDir;
    GraphDir = WorkDir + "Graphics/";
    SoundsDir = WorkDir + "Sounds/";
    DataDir = WorkDir + "Data/";

    EnvironmentList.clear();
    for (const QString& Entry : Sources.Environment) {
        // Split at the first '=': "A=b=c" gives name "A" and value "b=c"; an entry without '='
        // gets an empty value.
        const qsizetype Equals = Entry.indexOf(u'=');
        EnvironmentList.append(Equals < 0 ? TStringPair{Entry, {}}
                                          : TStringPair{Entry.left(Equals), Entry.mid(Equals + 1)});
    }
    // The first entry with this name wins; a missing name gives an empty string.
    const auto Variable = [](QStringView Name) {
        for (const TStringPair& Pair : EnvironmentList)
            if (Pair.Name == Name)
                return Pair.Value;
        return QString();
    };
    // Only absolute values count; a relative TMPDIR or XDG_CONFIG_HOME is ignored.
    const auto AbsoluteDir = [&](QStringView Name) {
        const QString Value = Variable(Name);
        return Value.startsWith(u'/') ? CorrectDirCopy(Value) : QString();
    };

    TempDir = AbsoluteDir(u"TMPDIR");
    if (TempDir.isEmpty())
        TempDir = QStringLiteral("/tmp/");
    // One private temporary folder per user id: with TempDir "/tmp/", internal name X and uid 1000
    // the base is "/tmp/_X-1000".
    AppTempDir = PrivateDir(TempDir + u'_' + InternalName + u'-' + QString::number(getuid()));

    AppDataDir = AbsoluteDir(u"XDG_CONFIG_HOME");
    if (AppDataDir.isEmpty())
        AppDataDir = CorrectDirCopy(HomeDir(Variable(u"HOME"))) + ".config/";
    LocalDir = AppDataDir + CompanyName + u'/' + InternalName + u'/';
    FLocalDirExisted = IsDirectory(LocalDir);
    if (!FLocalDirExisted)
        CreateDirEx(LocalDir, 0700);

    const QString IniName = InternalName + ".ini";
    const QString LogName = "Log/" + InternalName + ".log";
    struct stat Info;
    // An ini file beside the executable selects portable use: the ini and the log then live under
    // WorkDir instead of LocalDir.
    if (stat(Native(WorkDir + IniName).constData(), &Info) == 0 && !S_ISDIR(Info.st_mode)) {
        MainIniFile = WorkDir + IniName;
        MainLogFile = WorkDir + LogName;
    } else {
        MainIniFile = LocalDir + IniName;
        MainLogFile = LocalDir + LogName;
    }
}

bool LocalDirExisted() {
    return FLocalDirExisted;
}

// An empty path gives WorkDir; %NAME% references are expanded first, and a relative result is
// taken relative to WorkDir, not the current folder: "data/x" becomes WorkDir + "data/x".
QString ExpandPath(const QString& Path) {
    if (Path.isEmpty())
        return WorkDir;
    const QString Expanded = ExpandEnvVars(Path);
    return Expanded.startsWith(u'/') ? Expanded : WorkDir + Expanded;
}

// Strips a leading WorkDir, then replaces the first occurrence of each absolute variable value of
// two or more characters with %NAME%, in environment order, so earlier variables take precedence.
// PWD and OLDPWD are skipped because they change with the current folder.
QString ShortenPath(const QString& Path) {
    QString Result = Path;
    if (!WorkDir.isEmpty() && Result.startsWith(WorkDir))
        Result.remove(0, WorkDir.size());
    for (const TStringPair& Pair : EnvironmentList) {
        if (Pair.Name.isEmpty() || Pair.Name == "PWD" || Pair.Name == "OLDPWD" ||
            Pair.Value.size() < 2 || !Pair.Value.startsWith(u'/'))
            continue;
        const qsizetype At = Result.indexOf(Pair.Value);
        if (At >= 0)
            Result.replace(At, Pair.Value.size(), u'%' + Pair.Name + u'%');
    }
    return Result;
}

// Scans %...% pairs; an unknown or empty variable is left as written and scanning resumes at its
// closing '%'. For "100%% %HOME%": pair 3..4 has an empty name, pair 4..6 names " ", which is
// unset, and pair 6..11 is replaced with HOME's value. A substituted value is not scanned again.
QString ExpandEnvVars(const QString& Text) {
    QString Result = Text;
    qsizetype From = 0;
    for (;;) {
        const qsizetype Open = Result.indexOf(u'%', From);
        if (Open < 0)
            break;
        const qsizetype Close = Result.indexOf(u'%', Open + 1);
        if (Close < 0)
            break;
        const QString Name = Result.mid(Open + 1, Close - Open - 1);
        const QString Value =
            Name.isEmpty() ? QString() : qEnvironmentVariable(Native(Name).constData());
        if (Value.isEmpty()) {
            From = Close;
        } else {
            Result.replace(Open, Close - Open + 1, Value);
            From = Open + Value.size();
        }
    }
    return Result;
}

// Returns the extension with its dot; only a dot inside the last name after its first character
// counts, so ".bashrc" and "a.b/c" have none.
QString ExtractFileExt(const QString& FileName) {
    const qsizetype NameStart = FileName.lastIndexOf(u'/') + 1;
    const qsizetype Dot = FileName.lastIndexOf(u'.');
    return Dot > NameStart ? FileName.mid(Dot) : QString();
}

QString DelFileExt(const QString& FileName) {
    return FileName.left(FileName.size() - ExtractFileExt(FileName).size());
}

QString AddAfterName(const QString& FileName, const QString& Text) {
    return DelFileExt(FileName) + Text + ExtractFileExt(FileName);
}

// Dir is expected to end with '/': "/a/b/" becomes "/a/". "/" and "a/" have no parent and give
// false.
bool ParentDir(QString& Dir) {
    if (Dir.size() < 2)
        return false;
    const qsizetype Slash = Dir.lastIndexOf(u'/', Dir.size() - 2);
    if (Slash < 0)
        return false;
    Dir.truncate(Slash + 1);
    return true;
}

// Resolves links, "." and ".." of an existing path; when that fails, for example for a missing
// file, Path comes back unchanged. A trailing '/' is kept.
QString RealPath(const QString& Path) {
    if (Path.isEmpty())
        return Path;
    char Resolved[PATH_MAX];
    if (!realpath(Native(Path).constData(), Resolved))
        return Path;
    QString Result = QFile::decodeName(Resolved);
    if (Path.endsWith(u'/') && !Result.endsWith(u'/'))
        Result += u'/';
    return Result;
}

// Names that cannot be resolved are compared as given.
bool SameFileName(const QString& A, const QString& B) {
    return RealPath(A) == RealPath(B);
}

bool FileExistsEx(const QString& Path) {
    struct stat Info;
    return stat(Native(ExpandPath(Path)).constData(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool DirectoryExistsEx(const QString& Path) {
    return IsDirectory(ExpandPath(Path));
}

// Count is a running total: it grows by the number of names appended, and the log reports that
// total.
void ReadDir(TFileNames& FileNames, int32_t& Count, const QString& Path, bool Sorted, bool SubDirs,
             bool Dirs, bool Files, const QStringList& Exts) {
    const qsizetype Before = FileNames.size();
    ReadFolder(FileNames, CorrectDirCopy(ExpandPath(Path)), QString(), Sorted, SubDirs, Dirs, Files,
               Exts);
    Count += int32_t(FileNames.size() - Before);
    if (LogLevelEnabled(mlDebug))
        DebugLine(Int64ToText(ofIOGrouped, Count) + " files found in folder " + Path + u'.');
}

// An EEXIST from mkdir still succeeds when a folder appeared there in the meantime.
bool CreateDir(const QString& Dir, uint32_t Mode) {
    if (Dir.isEmpty())
        return false;
    if (IsDirectory(Dir))
        return true;
    if (mkdir(Native(Dir).constData(), Mode) == 0)
        return true;
    const int Error = errno;
    if (Error == EEXIST && IsDirectory(Dir))
        return true;
    IOError(Dir, Error);
    return false;
}

// Creates every ancestor, then Dir itself: for "/a/b/" first "/a/", then "/a/b/". The search
// starts at index 1 to skip the root slash and stops before a trailing '/'.
bool CreateDirEx(const QString& Dir, uint32_t Mode) {
    for (qsizetype Slash = Dir.indexOf(u'/', 1); Slash >= 0 && Slash < Dir.size() - 1;
         Slash = Dir.indexOf(u'/', Slash + 1))
        if (!CreateDir(Dir.left(Slash + 1), Mode))
            return false;
    return CreateDir(Dir, Mode);
}

bool DeleteFileEx(const QString& FileName) {
    if (LogLevelEnabled(mlDebug))
        DebugLine("Delete file " + QuoteText(FileName));
    if (unlink(Native(FileName).constData()) == 0)
        return true;
    IOError(FileName, errno);
    return false;
}

// Repeats the whole copy until it succeeds or the user declines the retry.
bool CopyFileEx(const QString& Source, const QString& Dest, bool FailIfExists) {
    if (LogLevelEnabled(mlDebug))
        DebugLine("Copy file " + QuoteText(Source) + " to " + QuoteText(Dest));
    for (;;) {
        const int Error = CopyOnce(Source, Dest, FailIfExists);
        if (Error == 0)
            return true;
        if (!ErrorRetry(ErrorCodeToStr(Error) + "\nDuring copying file \n" + Source + "\nto\n" +
                        Dest))
            return false;
    }
}

// Across file systems (EXDEV) the file is copied and the source is then removed; when only the
// removal fails, a retry repeats the copy as well.
bool RenameFileEx(const QString& Source, const QString& Dest) {
    if (LogLevelEnabled(mlDebug))
        DebugLine("Rename file " + QuoteText(Source) + " to " + QuoteText(Dest));
    for (;;) {
        int Error = 0;
        if (rename(Native(Source).constData(), Native(Dest).constData()) == 0)
            return true;
        Error = errno;
        if (Error == EXDEV) {
            Error = CopyOnce(Source, Dest, false);
            if (Error == 0 && unlink(Native(Source).constData()) == 0)
                return true;
            if (Error == 0)
                Error = errno;
        }
        if (!ErrorRetry(ErrorCodeToStr(Error) + u'\n' + Source + u'\n' + Dest))
            return false;
    }
}

// The size in bytes, or -1 after the user declined a retry.
int64_t GetFileSizeU(int Handle) {
    for (;;) {
        struct stat Info;
        if (fstat(Handle, &Info) == 0)
            return Info.st_size;
        if (!ErrorRetry(ErrorCodeToStr(errno)))
            return -1;
    }
}

// All three are nanoseconds since the epoch; Created is 0 where the file system gives no birth
// time, and all three are 0 after a failure.
bool GetFileTimes(const QString& FileName, TFileTime& Created, TFileTime& Accessed,
                  TFileTime& Modified) {
    struct statx Info;
    if (statx(AT_FDCWD, Native(FileName).constData(), 0, STATX_BTIME | STATX_ATIME | STATX_MTIME,
              &Info) != 0) {
        Created = Accessed = Modified = 0;
        IOError(FileName, errno);
        return false;
    }
    Created = (Info.stx_mask & STATX_BTIME) ? NanosecondsOf(Info.stx_btime) : 0;
    Accessed = NanosecondsOf(Info.stx_atime);
    Modified = NanosecondsOf(Info.stx_mtime);
    return true;
}

bool GetFileModified(const QString& FileName, TFileTime& Time) {
    TFileTime Created, Accessed;
    return GetFileTimes(FileName, Created, Accessed, Time);
}

// Precision below one millisecond is dropped.
TDateTime FileTimeToDateTime(TFileTime FileTime) {
    return DateTimeFromQDateTime(
        QDateTime::fromMSecsSinceEpoch(FileTime / 1'000'000, Qt::LocalTime));
}

// Only a symbolic link is resolved; a dangling one comes back unchanged, because RealPath then
// fails.
QString FollowLink(const QString& Path) {
    struct stat Info;
    if (lstat(Native(Path).constData(), &Info) == 0 && S_ISLNK(Info.st_mode))
        return RealPath(Path);
    return Path;
}

// The name is "." + at most 128 characters of the target's name + "." + 8 random letters or digits
// + ".tmp", in the target's folder. O_EXCL guarantees a new file; a name clash draws new letters,
// and any other error returns -1 with errno set. The caller owns the returned descriptor.
int CreateTempFileBeside(const QString& Target, QString& TempName) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 Generator{std::random_device{}()};
    const qsizetype Slash = Target.lastIndexOf(u'/');
    const QString Prefix = Target.left(Slash + 1) + u'.' + Target.mid(Slash + 1).left(128) + u'.';
    struct stat Info;
    // Permissions are copied only from an existing regular file; otherwise the new file gets 0666
    // reduced by the umask.
    const bool Exists = stat(Native(Target).constData(), &Info) == 0 && S_ISREG(Info.st_mode);
    for (;;) {
        QString Random(8, u'0');
        for (QChar& C : Random)
            C = QChar(Letters[Generator() % (sizeof(Letters) - 1)]);
        TempName = Prefix + Random + ".tmp";
        const int Handle =
            open(Native(TempName).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Handle >= 0) {
            if (Exists)
                fchmod(Handle, Info.st_mode & 07777);
            return Handle;
        }
        if (errno != EEXIST)
            return -1;
    }
}

// A name without '/' syncs the current folder; failures are silently ignored.
void SyncParentDir(const QString& Path) {
    const qsizetype Slash = Path.lastIndexOf(u'/');
    const QString Dir = Slash < 0 ? QStringLiteral(".") : Path.left(Slash + 1);
    const int Handle = open(Native(Dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Handle >= 0) {
        fsync(Handle);
        close(Handle);
    }
}

// Copies from both descriptors' current positions to the end of From; EINTR is retried, short
// writes are continued, and a write of 0 bytes gives EIO.
int CopyDescriptorContent(int From, int To) {
    const std::unique_ptr<char[]> Block(new char[FileBufferSize]);
    for (;;) {
        const ssize_t Read = read(From, Block.get(), FileBufferSize);
        if (Read == 0)
            return 0;
        if (Read < 0) {
            if (errno != EINTR)
                return errno;
            continue;
        }
        for (ssize_t Done = 0; Done < Read;) {
            const ssize_t Written = write(To, Block.get() + Done, Read - Done);
            if (Written > 0)
                Done += Written;
            else if (Written == 0)
                return EIO;
            else if (errno != EINTR)
                return errno;
        }
    }
}

// ffNoCharsetMark: a byte-order mark is read as data, so the buffer holds the whole file. On
// failure the buffer is left empty.
bool ReadBufferFromFile(const QString& FileName, QByteArray& Buffer) {
    Buffer.clear();
    TFile File;
    if (!File.Open(FileName, fmReadOnly, ffSequentialScan | ffNoCharsetMark))
        return false;
    Buffer.resize(File.FileSize());
    const bool Ok = File.BlockRead(Buffer.data(), Buffer.size());
    File.Close();
    if (!Ok)
        Buffer.clear();
    return Ok;
}

// fcAnsi writes no mark. fmRewrite is protected by default, so when the write fails, Close
// abandons the rewrite and the old file stays.
bool WriteBufferToFile(const QString& FileName, QByteArrayView Buffer) {
    TFile File;
    File.SetCharset(fcAnsi);
    if (!File.Open(FileName, fmRewrite))
        return false;
    const bool Ok = File.BlockWrite(Buffer.data(), Buffer.size());
    return File.Close() && Ok;
}

// The mark is detected and skipped, since FileSize counts data only; data in an unsupported
// charset is decoded as fcAnsi.
bool ReadStringFromFile(const QString& FileName, QString& Text) {
    Text.clear();
    TFile File;
    if (!File.Open(FileName, fmReadOnly))
        return false;
    QByteArray Bytes(File.FileSize(), Qt::Uninitialized);
    const bool Ok = File.BlockRead(Bytes.data(), Bytes.size());
    File.Close();
    if (!Ok)
        return false;
    Text = DecodeFileText(Bytes, CharsetSupported(File.Charset()) ? File.Charset() : fcAnsi);
    return true;
}

bool WriteStringToFile(const QString& FileName, const QString& Text, bool Append,
                       TFileCharset Charset) {
    if (!CharsetSupported(Charset)) {
        ShowWarning(QStringLiteral("Unsupported charset."));
        return false;
    }
    const QByteArray Bytes = EncodeFileText(Text, Charset);
    // Unchanged content is not rewritten, so the file and its modification time stay as they are.
    if (!Append && SameFileContent(FileName, Bytes))
        return true;
    const bool Existed = FileExistsEx(FileName);
    TFile File;
    File.SetCharset(Charset);
    if (!File.Open(FileName, Append ? fmAppend : fmRewrite))
        return false;
    const int64_t Start = File.FilePos();
    bool Ok = File.BlockWrite(Bytes.data(), Bytes.size());
    // A failed append is cut back to where it started, removing partial text.
    if (!Ok && Append && File.Seek(Start))
        File.Truncate();
    Ok = File.Close() && Ok;
    // A file that this failed append itself created is removed again.
    if (!Ok && Append && !Existed)
        DeleteFileEx(File.TempFileName());
    return Ok;
}

// Checked first so that a missing file gives false without a prompt from Open. Sizes are compared
// before any read, then the content in blocks of FileBufferSize, stopping at the first difference.
bool SameFileContent(const QString& FileName, QByteArrayView Bytes) {
    if (!FileExistsEx(FileName))
        return false;
    TFile File;
    if (!File.Open(FileName, fmReadOnly))
        return false;
    bool Same = File.FileSize() == Bytes.size();
    const std::unique_ptr<char[]> Block(new char[FileBufferSize]);
    for (int64_t Pos = 0; Same && Pos < Bytes.size(); Pos += FileBufferSize) {
        const int64_t Piece = std::min<int64_t>(FileBufferSize, Bytes.size() - Pos);
        Same = File.BlockRead(Block.get(), Piece) &&
               std::memcmp(Block.get(), Bytes.data() + Pos, Piece) == 0;
    }
    File.Close();
    return Same;
}

// Extensions without '.' or '*' become "*." patterns: "Text" with {"txt", "*.log"} gives "Text
// (*.txt;*.log)|*.txt;*.log".
QString FilterEntry(const QString& Description, const QStringList& Exts) {
    QStringList Patterns;
    for (const QString& Ext : Exts)
        Patterns.append(Ext.contains(u'.') || Ext.contains(u'*') ? Ext : "*." + Ext);
    const QString Joined = Patterns.join(u';');
    return Description + " (" + Joined + ")|" + Joined;
}

QString AllFilesFilter() {
    return FilterEntry(QStringLiteral("All Files"), {QStringLiteral("*")});
}

QString SoundWaveFilter() {
    return FilterEntry(QStringLiteral("Sound Wave"), {QStringLiteral("wav")});
}

// With two or more extensions, an "Any" entry comes first, such as "Any (wav, mp3)|*.wav;*.mp3|".
// Every entry ends with '|' except the final all-files one, and a missing description becomes
// empty.
QString MakeFilter(const QStringList& Exts, const QStringList& Descriptions, bool AllFiles) {
    QString Result;
    if (Exts.size() >= 2) {
        QStringList Patterns;
        for (const QString& Ext : Exts)
            Patterns.append("*." + Ext);
        Result = "Any (" + Exts.join(", ") + ")|" + Patterns.join(u';') + u'|';
    }
    for (qsizetype I = 0; I < Exts.size(); ++I)
        Result += Descriptions.value(I) + " (*." + Exts[I] + ")|*." + Exts[I] + u'|';
    if (AllFiles)
        Result += AllFilesFilter();
    return Result;
}

// Reads description|patterns pairs and ignores an unpaired trailing part. A description that
// already ends in its own " (patterns)" loses it before the patterns are appended again with
// spaces: "Sound Wave (*.wav)|*.wav" gives "Sound Wave (*.wav)".
QString FilterToQt(const QString& Filter) {
    const QStringList Parts = Filter.split(u'|');
    QStringList Entries;
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QString Description = Parts[I];
        const QString Own = " (" + Parts[I + 1] + u')';
        if (Description.endsWith(Own))
            Description.chop(Own.size());
        Entries.append(Description + " (" +
                       Parts[I + 1].split(u';', Qt::SkipEmptyParts).join(u' ') + u')');
    }
    return Entries.join(";;");
}
