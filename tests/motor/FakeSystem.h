#pragma once
// System calls of a pretend machine: device nodes, /proc and /sys files and
// I/O ports that exist only in memory, with every call recorded and any of
// them made to fail. No real device or port is touched.

#include "motor/uSystemCalls.h"

#include <cerrno>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <vector>

struct TFakeNode {
    mode_t Mode = S_IFCHR | 0660;
    dev_t Device = 0;
    bool Terminal = true;
};

struct TFakeIoctl {
    int Fd;
    unsigned long Request;
    int Arg; // value passed in, -1 without an argument
    bool operator==(const TFakeIoctl&) const = default;
};

struct TFakePortIo {
    char Kind; // 'w' word out, 'b' byte out, 'i' byte in
    uint16_t Port;
    uint16_t Value;
    bool operator==(const TFakePortIo&) const = default;
};

struct TFakeIoperm {
    unsigned long From, Count;
    int TurnOn;
    pid_t Thread;
    bool operator==(const TFakeIoperm&) const = default;
};

class TFakeSystem : public TSystemCalls {
public:
    std::map<std::string, TFakeNode> Nodes;   // by path
    std::map<std::string, QByteArray> Files;  // ReadFile contents
    std::map<std::string, int> OpenErrors;    // path -> errno of Open
    std::map<unsigned long, int> IoctlErrors; // request -> errno
    int ModemLines = 0;                       // what TIOCMGET reports
    dev_t SwapDeviceOnOpen = 0;               // Fstat reports this instead when set
    int TcsetattrError = 0;
    std::vector<std::pair<std::string, int>> Opens; // path, flags
    std::vector<int> Closes;
    std::vector<TFakeIoctl> Ioctls;
    std::vector<tcflag_t> ControlFlagsSet; // c_cflag of every Tcsetattr
    tcflag_t ControlFlags = CS8 | CREAD;   // c_cflag Tcgetattr reports
    bool PortIo = true;
    int IopermError = 0;
    pid_t Thread = 100;
    std::vector<TFakeIoperm> Ioperms;
    std::vector<TFakePortIo> PortIos;
    std::map<uint16_t, uint8_t> PortValues; // what InByte reads

    TFakeSystem() { Files["/proc/consoles"] = "ttyS0                -W- (EC  p a)    4:64\n"; }

    // A character device at Path with device number Major:Minor.
    void AddDevice(const std::string& Path, unsigned Major, unsigned Minor, bool Terminal = true) {
        Nodes[Path] = {S_IFCHR | 0660, makedev(Major, Minor), Terminal};
    }

    int Open(const char* Path, int Flags) override {
        Opens.emplace_back(Path, Flags);
        if (auto Error = OpenErrors.find(Path); Error != OpenErrors.end())
            return Fail(Error->second);
        if (!Nodes.count(Path))
            return Fail(ENOENT);
        FOpenPath[NextFd] = Path;
        return NextFd++;
    }
    int Close(int Fd) override {
        Closes.push_back(Fd);
        FOpenPath.erase(Fd);
        return 0;
    }
    int Ioctl(int Fd, unsigned long Request, int* Arg) override {
        Ioctls.push_back({Fd, Request, Arg ? *Arg : -1});
        if (auto Error = IoctlErrors.find(Request); Error != IoctlErrors.end())
            return Fail(Error->second);
        if (Request == TIOCMGET)
            *Arg = ModemLines;
        return 0;
    }
    int Stat(const char* Path, struct stat* Buffer) override {
        const auto Node = Nodes.find(Path);
        if (Node == Nodes.end())
            return Fail(ENOENT);
        *Buffer = {};
        Buffer->st_mode = Node->second.Mode;
        Buffer->st_rdev = Node->second.Device;
        return 0;
    }
    int Fstat(int Fd, struct stat* Buffer) override {
        const auto Open = FOpenPath.find(Fd);
        if (Open == FOpenPath.end())
            return Fail(EBADF);
        Stat(Open->second.c_str(), Buffer);
        if (SwapDeviceOnOpen)
            Buffer->st_rdev = SwapDeviceOnOpen;
        return 0;
    }
    int Tcgetattr(int Fd, termios* Settings) override {
        const auto Open = FOpenPath.find(Fd);
        if (Open == FOpenPath.end() || !Nodes[Open->second].Terminal)
            return Fail(ENOTTY);
        *Settings = {};
        Settings->c_cflag = ControlFlags;
        return 0;
    }
    int Tcsetattr(int, const termios* Settings) override {
        ControlFlagsSet.push_back(Settings->c_cflag);
        return TcsetattrError ? Fail(TcsetattrError) : 0;
    }
    std::optional<QByteArray> ReadFile(const char* Path) override {
        const auto File = Files.find(Path);
        if (File == Files.end())
            return std::nullopt;
        return File->second;
    }
    bool HasPortIo() const override { return PortIo; }
    int Ioperm(unsigned long From, unsigned long Count, int TurnOn) override {
        Ioperms.push_back({From, Count, TurnOn, Thread});
        return IopermError ? Fail(IopermError) : 0;
    }
    void OutWord(uint16_t Value, uint16_t Port) override { PortIos.push_back({'w', Port, Value}); }
    void OutByte(uint8_t Value, uint16_t Port) override { PortIos.push_back({'b', Port, Value}); }
    uint8_t InByte(uint16_t Port) override {
        const uint8_t Value = PortValues[Port];
        PortIos.push_back({'i', Port, Value});
        return Value;
    }
    pid_t ThreadId() override { return Thread; }

private:
    static int Fail(int Error) {
        errno = Error;
        return -1;
    }
    int NextFd = 3;
    std::map<int, std::string> FOpenPath;
};
