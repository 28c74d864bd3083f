/*
 * Turns the text of /proc/consoles into names and device numbers. A missing number is filled from
 * a character device /dev/<name>. 5:0 and 5:1 count as consoles whatever the list says.
 */
#include "motor/uConsoles.h"

#include <QList>

#include <sys/sysmacros.h>

namespace {

// "major:minor" as a device number, 0 when Field is not of that form.
dev_t ParseDevice(const QByteArray& Field) {
    const qsizetype Colon = Field.indexOf(':');
    // A missing colon or an empty major gives 0; "4:64" gives makedev(4, 64).
    if (Colon <= 0)
        return 0;
    bool MajorOk = false, MinorOk = false;
    const uint Major = Field.left(Colon).toUInt(&MajorOk, 10);
    const uint Minor = Field.mid(Colon + 1).toUInt(&MinorOk, 10);
    return MajorOk && MinorOk ? makedev(Major, Minor) : 0;
}

} // namespace

std::vector<TConsole> ParseConsoles(const QByteArray& Text) {
    std::vector<TConsole> Consoles;
    for (const QByteArray& Line : Text.split('\n')) {
        // simplified collapses runs of blanks, so fields split at single spaces; a blank line
        // yields one empty field.
        const QList<QByteArray> Fields = Line.simplified().split(' ');
        if (Fields.front().isEmpty())
            continue;
        const dev_t Device = Fields.size() > 1 ? ParseDevice(Fields.back()) : 0;
        Consoles.push_back({Fields.front(), Device});
    }
    return Consoles;
}

std::optional<std::vector<TConsole>> ReadConsoles(TSystemCalls& Sys) {
    const std::optional<QByteArray> Text = Sys.ReadFile("/proc/consoles");
    if (!Text)
        return std::nullopt;
    std::vector<TConsole> Consoles = ParseConsoles(*Text);
    for (TConsole& Console : Consoles) {
        // Only plain names are joined to /dev/: none containing "/" or starting with ".", so the
        // path stays directly inside /dev.
        if (Console.Device != 0 || Console.Name.contains('/') || Console.Name.startsWith('.'))
            continue;
        struct stat Info {};
        if (Sys.Stat(("/dev/" + Console.Name).constData(), &Info) == 0 && S_ISCHR(Info.st_mode))
            Console.Device = Info.st_rdev;
    }
    return Consoles;
}

bool IsConsoleAlias(dev_t Device) {
    return Device == makedev(5, 0) || Device == makedev(5, 1);
}
