// A recording fake of the log writer's part of the seam: a settable clock,
// an in-memory file system, a console, waits that only count, and a
// question box with scripted answers.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LogWriter.h"
#include "Platform.h"

namespace vorbix {

class FakeLogPlatform : public virtual LogPlatform {
public:
    struct File {
        std::string bytes;
        LogStamp modified;  // year..second and weekday used
    };

    // The clock; `now` copies it, ids included, then moves it on by
    // tickMilliseconds (within the second: tests tick a few times only).
    LogStamp clock{2003, 2, 14, 9, 5, 7, 45, 6, 0x1A4, 0xF2C};
    std::int32_t tickMilliseconds = 0;
    std::map<std::string, File> files;
    std::set<std::string> directories;
    std::set<std::string> unopenable;     // appendToFile fails with EACCES and unopenableError
    std::uint32_t unopenableError = syserr::kSharingViolation;  // held by another program
    std::set<std::string> unwritable;     // opens, but the bytes are not written
    std::set<std::string> undeletable;    // removeFile fails with EACCES
    std::set<std::string> uncreatableDirectories;  // createDirectory fails with uncreatableError
    std::uint32_t uncreatableError = syserr::kAccessDenied;
    // Directories that refuse new files: appending to a file not yet there
    // fails with EACCES and kAccessDenied.
    std::set<std::string> refusingDirectories;
    std::set<std::string> readOnlyFiles;  // of `files`: pathKind says ReadOnlyFile
    std::uint32_t fileError = 0;          // what lastFileError reports
    // When set, an append fails with ENOENT unless the file's directory (the
    // text before its last "\\") is in `directories`.
    bool requireDirectories = false;
    std::string console;
    std::vector<unsigned> sleeps;
    std::deque<BoxAnswer> answers;        // empty: the box answers Failed
    std::vector<std::string> boxes;       // texts of the question boxes shown
    std::vector<std::string> notices;     // texts of the OK boxes shown
    std::set<std::string> protectedFolders;  // underProtectedFolder: within one of these
    std::vector<std::string> calls;       // file system calls in order, "op path"
    std::vector<std::string> appends;     // the bytes of each append that was written, in order

    void now(LogStamp& out) override {
        out = clock;
        clock.millisecond += tickMilliseconds;
    }
    // Sets the clock to seconds after its start, 09:05:07.
    void secondsAfterStart(int seconds) {
        const int total = 7 + seconds;
        clock.minute = 5 + total / 60;
        clock.second = total % 60;
    }
    // How many appends were tried, written or not.
    std::size_t appendsTried() const {
        std::size_t tried = 0;
        for (const std::string& call : calls) tried += call.rfind("append ", 0) == 0 ? 1 : 0;
        return tried;
    }
    // The ring's clock: tests move it by hand.
    std::uint32_t monotonic = 1000;
    std::uint32_t monotonicMs() override { return monotonic; }

    std::uint32_t fileSize(const char* path) override {
        auto it = files.find(path);
        return it == files.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(it->second.bytes.size());
    }

    DirResult createDirectory(const char* path) override {
        calls.push_back(std::string("mkdir ") + path);
        if (uncreatableDirectories.count(path)) {
            fileError = uncreatableError;
            return DirResult::Failed;
        }
        // As the system's: a file of that name is "already there".
        if (files.count(path)) return DirResult::Exists;
        return directories.insert(path).second ? DirResult::Created : DirResult::Exists;
    }

    int removeFile(const char* path) override {
        calls.push_back(std::string("remove ") + path);
        if (undeletable.count(path)) return EACCES;
        return files.erase(path) ? 0 : ENOENT;
    }

    int renameFile(const char* from, const char* to) override {
        calls.push_back(std::string("rename ") + from + " " + to);
        auto it = files.find(from);
        if (it == files.end()) return ENOENT;
        if (files.count(to)) return EEXIST;
        files[to] = it->second;
        files.erase(from);
        return 0;
    }

    // One call is one step: the real append's check, emptying and write
    // happen under one lock that every writer takes.
    int appendToFile(const char* path, const char* bytes, std::size_t length, const LogDate* keep) override {
        calls.push_back(std::string("append ") + path);
        if (unopenable.count(path)) {
            fileError = unopenableError;
            return EACCES;
        }
        if (unwritable.count(path)) return kAppendWriteFailed;
        const std::string name(path);
        const std::size_t slash = name.rfind('\\');
        const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash);
        if (requireDirectories && slash != std::string::npos && !directories.count(directory)) {
            fileError = syserr::kPathNotFound;
            return ENOENT;
        }
        if (refusingDirectories.count(directory) && !files.count(path)) {
            fileError = syserr::kAccessDenied;
            return EACCES;
        }
        const bool existed = files.count(path) != 0;
        File& f = files[path];
        if (existed && keep != nullptr && !keep->covers(f.modified.year, f.modified.month, f.modified.day)) {
            calls.push_back(std::string("empty ") + path);
            f.bytes.clear();
        }
        f.bytes.append(bytes, length);
        f.modified = clock;
        appends.emplace_back(bytes, length);
        return 0;
    }

    void consoleWrite(const char* text) override { console += text; }
    void sleepMilliseconds(unsigned milliseconds) override { sleeps.push_back(milliseconds); }

    BoxAnswer askYesNoCancel(const char* text, const char* caption) override {
        boxes.push_back(std::string(caption) + "|" + text);
        if (answers.empty()) return BoxAnswer::Failed;
        BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::uint32_t lastFileError() override { return fileError; }
    PathKind pathKind(const char* path) override {
        if (directories.count(path)) return PathKind::Directory;
        if (!files.count(path)) return PathKind::Absent;
        return readOnlyFiles.count(path) ? PathKind::ReadOnlyFile : PathKind::File;
    }
    // "text of N", so a test sees which code was explained.
    void systemErrorText(std::uint32_t code, char* out, std::size_t size) override {
        std::snprintf(out, size, "text of %u", static_cast<unsigned>(code));
    }
    void tell(const char* text, const char* caption) override { notices.push_back(std::string(caption) + "|" + text); }
    bool underProtectedFolder(const char* path) override {
        for (const std::string& folder : protectedFolders)
            if (isWithinFolder(path, folder.c_str())) return true;
        return false;
    }

    // The messages of the lines written to the console or a file, without
    // the 35-character time stamp and ids ("... 01A4-0F2C> ").
    static std::vector<std::string> messagesOf(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::size_t mark = line.find("> ");
            out.push_back(mark == std::string::npos ? line : line.substr(mark + 2));
            start = end + 1;
        }
        return out;
    }
};

// A writer of one process on a file system that another process's writer
// shares: clock, ids and console are its own, files and directories are the
// disk's. Before its n-th file system call it lets the other writer in.
class SharedDiskPlatform : public FakeLogPlatform {
public:
    explicit SharedDiskPlatform(FakeLogPlatform& disk) : disk_(disk) {}
    int cutInAt = -1;
    std::function<void()> cutIn;
    bool cutInRan = false;

    std::uint32_t fileSize(const char* path) override { return step(), disk_.fileSize(path); }
    DirResult createDirectory(const char* path) override { return step(), disk_.createDirectory(path); }
    int removeFile(const char* path) override { return step(), disk_.removeFile(path); }
    int renameFile(const char* from, const char* to) override { return step(), disk_.renameFile(from, to); }
    int appendToFile(const char* path, const char* bytes, std::size_t length, const LogDate* keep) override {
        step();
        disk_.clock = clock;  // the file's time is the writer's now
        return disk_.appendToFile(path, bytes, length, keep);
    }

private:
    void step() {
        if (calls_++ != cutInAt || !cutIn) return;
        cutInRan = true;
        cutIn();
    }
    FakeLogPlatform& disk_;
    int calls_ = 0;
};

}  // namespace vorbix
