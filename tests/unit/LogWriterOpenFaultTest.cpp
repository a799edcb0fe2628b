// A log that cannot be opened, told apart by the system's error code: a
// folder that cannot take the log is said once, in one box naming it and the
// system's reason, and the lines go to the console; a file that is only held
// keeps the question, which names the file and the reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeLogPlatform.h"
#include "LogWriter.h"
#include "TextCodes.h"

namespace vorbix {
namespace {

using Kind = LogPlatform::PathKind;
using Lines = std::vector<std::string>;

constexpr char kDirectory[] = "C:\\x\\log";  // as the library configures it: beside the program
// The number is the fake clock's weekday, 6, because these tests configure the day-of-week basis.
constexpr char kFile[] = "C:\\x\\log\\log#06.txt";
// The fake's clock stands still here, so every line of a test carries this same stamp and whole
// outputs can be compared.
constexpr char kStamp[] = "2003-02-14 09:05:07.045 01A4-0F2C> ";

using textcodes::cp932;

// The reason has the system's text and then the number, so code 5 reads "text of 5 (error 5)". The
// code is the system's, not the errno of the console line.
std::string reasonOf(std::uint32_t code) {
    return "text of " + std::to_string(code) + " (error " + std::to_string(code) + ")";
}

// The folder box's causes and advice, as the user reads them.
constexpr char kInTheWay[] = "ログのフォルダーの場所に、同じ名前のファイルがあります。";
// Cause when the log file exists and access to it is denied. The box then names the file, not the
// folder.
constexpr char kFileDenied[] = "ログファイルに書き込めません。";
// Cause when access is denied to the folder itself, either in making it or in creating a file
// inside it.
constexpr char kFolderDenied[] = "ログのフォルダーに書き込む権限がありません。";
// Cause for a folder fault other than a file in the way or a denial, such as a write-protected
// medium.
constexpr char kUnusable[] = "ログを出力するフォルダーが使えません。";
// Advice to move or rename the file in the way. It stays the same under a protected folder,
// because moving the program would not be needed.
constexpr char kMoveFile[] = "ログを残すには、そのファイルを移すか名前を変えてください。";
// Advice to put the program in a writable folder outside Program Files. It replaces both kinds of
// permission advice when the path lies in a protected folder.
constexpr char kNotProtected[] =
    "ログを残すには、Hanetoki を書き込みのできるフォルダー（Program Files 以外）に置いてください。";
constexpr char kFileRights[] = "ログを残すには、ファイルの権限を確かめてください。";
// Advice for a denied folder outside the protected ones: check its permissions or move the
// program.
constexpr char kFolderRights[] =
    "ログを残すには、フォルダーの権限を確かめるか、Hanetoki を書き込みのできるフォルダーに置いてください。";
constexpr char kWritableFolder[] = "ログを残すには、Hanetoki を書き込みのできるフォルダーに置いてください。";

// label: "フォルダー" or "ファイル", before the path named.
std::string folderText(const char* cause, const char* then, const char* advice, const char* label,
                       const std::string& path, std::uint32_t code) {
    // Only the literals are converted from UTF-8. The path is already in the log's own byte
    // encoding and the reason is plain ASCII, so converting them as well could garble a
    // double-byte path.
    return cp932(std::string(cause) + "\r\n" + then + advice + "\r\n\r\n" + label + " : ") + path +
           cp932("\r\n理由 : ") + reasonOf(code) + "\r\n";
}

std::string folderBox(const char* cause, const char* advice, const char* label, const std::string& path,
                      std::uint32_t code) {
    return "Logging Error|" + folderText(cause, "原因がなくなるまでログは標準出力に出力し、なくなれば記録を自動で再開します。",
                                         advice, label, path, code);
}

// The line must be passed with its stamp, as the box quotes it complete. The file named is always
// kFile, so this fits only tests configured with kDirectory.
std::string question(const std::string& line, std::uint32_t code) {
    return "Logging Error|" + cp932("次のログが出力できませんでした。リトライしますか？\r\n\r\n内容 : ") + line +
           cp932("\r\nファイル : ") + kFile + cp932("\r\n理由 : ") + reasonOf(code) +
           cp932("\r\n\r\n処理を選択してください。\r\n[はい]\t : 再度リトライします。\r\n[いいえ]\t : "
                 "上記のログの出力をスキップします。\r\n[キャンセル]\t : "
                 "以後の出力先をファイルから標準出力に変更します。\r\n");
}

// Takes an errno value, not a system error code. There is no line break at the end because the
// console may add the change of output mode on the same line.
std::string openError(int error) { return "< Logfile open error : errno = " + std::to_string(error) + " >"; }

// The classification is a function of three values alone, so no writer or fake is needed. Folder
// leads to the single notice, while File keeps the question with its retries.
TEST(LogOpenFault, TheSystemsCodeTellsTheFolderFromTheFile) {
    struct Row {
        const char* name;
        std::uint32_t error;
        Kind directory;
        Kind file;
        OpenFault fault;
    };
    // Among these rows the two path kinds change the result only for access denied: a missing or
    // ordinary file puts the blame on the folder, a read-only file or a directory of that name on
    // the file. Network failures that may clear up are Passing, but a share that denies is a
    // Folder fault. Codes the function does not know, and 0, count as File.
    const Row rows[] = {
        {"the directory could not be made", syserr::kPathNotFound, Kind::Absent, Kind::Absent, OpenFault::Folder},
        {"a file where the directory should be", syserr::kPathNotFound, Kind::File, Kind::Absent, OpenFault::Folder},
        {"path not found in a directory that is there", syserr::kPathNotFound, Kind::Directory, Kind::Absent,
         OpenFault::Folder},
        {"a folder that refuses new files", syserr::kAccessDenied, Kind::Directory, Kind::Absent, OpenFault::Folder},
        {"a file that is there is denied: its folder's permissions", syserr::kAccessDenied, Kind::Directory,
         Kind::File, OpenFault::Folder},
        {"a read-only file is denied: the file", syserr::kAccessDenied, Kind::Directory, Kind::ReadOnlyFile,
         OpenFault::File},
        {"a directory of the file's name is denied: the file", syserr::kAccessDenied, Kind::Directory,
         Kind::Directory, OpenFault::File},
        {"a read-only medium", syserr::kWriteProtect, Kind::Directory, Kind::Absent, OpenFault::Folder},
        {"a drive that is not there", syserr::kInvalidDrive, Kind::Absent, Kind::Absent, OpenFault::Folder},
        {"a drive that is not ready", syserr::kNotReady, Kind::Directory, Kind::Absent, OpenFault::Folder},
        {"a network path that is gone", syserr::kBadNetPath, Kind::Directory, Kind::Absent, OpenFault::Passing},
        {"a network path that is gone, its folder not found", syserr::kBadNetPath, Kind::Absent, Kind::Absent,
         OpenFault::Passing},
        {"a network name deleted under the open", syserr::kNetNameDeleted, Kind::Directory, Kind::File,
         OpenFault::Passing},
        {"no network", syserr::kNoNetwork, Kind::Absent, Kind::Absent, OpenFault::Passing},
        {"a network share that denies", syserr::kNetworkAccessDenied, Kind::Directory, Kind::Absent,
         OpenFault::Folder},
        {"a share that is not there", syserr::kBadNetName, Kind::Directory, Kind::Absent, OpenFault::Passing},
        {"a name the system refuses", syserr::kInvalidName, Kind::Directory, Kind::Absent, OpenFault::Folder},
        {"a bad path", syserr::kBadPathname, Kind::Directory, Kind::Absent, OpenFault::Folder},
        {"a path too long", syserr::kFilenameTooLong, Kind::Directory, Kind::Absent, OpenFault::Folder},
        {"a directory name that is not one", syserr::kDirectoryName, Kind::Directory, Kind::Absent,
         OpenFault::Folder},
        {"a file that cannot be made", syserr::kCannotMake, Kind::Directory, Kind::Absent, OpenFault::Folder},
        {"held by another program", syserr::kSharingViolation, Kind::Directory, Kind::File, OpenFault::File},
        {"locked by another program", syserr::kLockViolation, Kind::Directory, Kind::File, OpenFault::File},
        {"held, the folder there", syserr::kSharingViolation, Kind::Directory, Kind::Absent, OpenFault::File},
        {"a disk that is full", 112, Kind::Directory, Kind::File, OpenFault::File},
        {"an error the writer does not know", 1234, Kind::Directory, Kind::File, OpenFault::File},
        {"no error code at all", 0, Kind::Directory, Kind::File, OpenFault::File},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(classifyOpenFailure(row.error, row.directory, row.file), row.fault);
    }
}

// Two program lines on a folder that cannot take the log: the first makes
// one attempt and gives the one box, which names the cause that is there,
// and both reach the console. The advice to move the program out of Program
// Files comes only where the folder is in a protected one.
TEST(LogOpenFault, AFolderThatCannotTakeTheLogIsToldOnceByItsCauseAndTheLinesGoToTheConsole) {
    constexpr char kProtected[] = "c:\\PROGRAM FILES";  // the system's spelling differs in case
    constexpr char kInstalled[] = "C:\\Program Files\\Hanetoki\\log";
    constexpr char kInstalledFile[] = "C:\\Program Files\\Hanetoki\\log\\log#06.txt";
    struct Row {
        const char* name;
        const char* directory;  // configured
        std::function<void(FakeLogPlatform&)> setUp;
        std::string box;
        int error;  // errno of the console line
    };
    const Row rows[] = {
        {"a file named log where the directory should be", kDirectory,
         [](FakeLogPlatform& f) {
             f.requireDirectories = true;
             f.files[kDirectory] = {};
         },
         folderBox(kInTheWay, kMoveFile, "フォルダー", kDirectory, syserr::kAlreadyExists), 2},
        {"a file named log in Program Files: still the file", kInstalled,
         [&](FakeLogPlatform& f) {
             f.requireDirectories = true;
             f.files[kInstalled] = {};
             f.protectedFolders.insert(kProtected);
         },
         folderBox(kInTheWay, kMoveFile, "フォルダー", kInstalled, syserr::kAlreadyExists), 2},
        {"the install folder refuses the directory", kDirectory,
         [](FakeLogPlatform& f) {
             f.requireDirectories = true;
             f.uncreatableDirectories.insert(kDirectory);
         },
         folderBox(kFolderDenied, kFolderRights, "フォルダー", kDirectory, syserr::kAccessDenied), 2},
        {"Program Files refuses the directory", kInstalled,
         [&](FakeLogPlatform& f) {
             f.requireDirectories = true;
             f.uncreatableDirectories.insert(kInstalled);
             f.protectedFolders.insert(kProtected);
         },
         folderBox(kFolderDenied, kNotProtected, "フォルダー", kInstalled, syserr::kAccessDenied), 2},
        {"a folder above it cannot be made", kDirectory,
         [](FakeLogPlatform& f) {
             f.requireDirectories = true;
             f.uncreatableDirectories.insert("C:\\x");
             f.uncreatableError = syserr::kWriteProtect;
         },
         folderBox(kUnusable, kWritableFolder, "フォルダー", "C:\\x", syserr::kWriteProtect), 2},
        {"the directory is there and refuses new files", kDirectory,
         [](FakeLogPlatform& f) { f.refusingDirectories.insert(kDirectory); },
         folderBox(kFolderDenied, kFolderRights, "フォルダー", kDirectory, syserr::kAccessDenied), 13},
        {"the log file that is there cannot be written", kDirectory,
         [](FakeLogPlatform& f) {
             f.files[kFile] = {};
             f.unopenable.insert(kFile);
             f.unopenableError = syserr::kAccessDenied;
         },
         folderBox(kFileDenied, kFileRights, "ファイル", kFile, syserr::kAccessDenied), 13},
        {"the log file in Program Files cannot be written", kInstalled,
         [&](FakeLogPlatform& f) {
             f.directories.insert(kInstalled);
             f.files[kInstalledFile] = {};
             f.unopenable.insert(kInstalledFile);
             f.unopenableError = syserr::kAccessDenied;
             f.protectedFolders.insert(kProtected);
         },
         folderBox(kFileDenied, kNotProtected, "ファイル", kInstalledFile, syserr::kAccessDenied), 13},
        {"a read-only medium", kDirectory,
         [](FakeLogPlatform& f) {
             f.unopenable.insert(kFile);
             f.unopenableError = syserr::kWriteProtect;
         },
         folderBox(kUnusable, kWritableFolder, "フォルダー", kDirectory, syserr::kWriteProtect), 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        row.setUp(fake);
        fake.answers = {LogPlatform::BoxAnswer::Yes};
        LogWriter writer(fake);
        writer.configure(DateRotated, row.directory, DayOfWeek);
        writer.write(1, "%s", "one");
        writer.write(1, "%s", "two");

        ASSERT_EQ(fake.notices.size(), 1u);
        EXPECT_EQ(textcodes::utf8(fake.notices[0]), textcodes::utf8(row.box));
        EXPECT_TRUE(fake.boxes.empty()) << "no question";
        EXPECT_EQ(fake.answers.size(), 1u);
        EXPECT_TRUE(fake.sleeps.empty()) << "no retry mends a folder";
        EXPECT_EQ(fake.console, openError(row.error) + " Retry in 1 minute\n" + kStamp + "one\n" + kStamp + "two\n");
        EXPECT_EQ(writer.destination(), DateRotated) << "tried again in a minute";
        char name[64] = "unchanged";
        writer.logName(name, sizeof name);
        EXPECT_STREQ(name, "");
    }
}

TEST(LogOpenFault, AProtectedFolderIsTheFolderOrBelowItWhateverTheCase) {
    struct Row {
        const char* path;
        const char* folder;
        bool within;
    };
    // A match must end at a separator or at the end of the path. "C:\Program Files (x86)" shares
    // all 16 characters of "C:\Program Files", but a blank follows, so it lies outside. A
    // separator at the end of the folder makes no difference, and an empty folder contains
    // nothing.
    const Row rows[] = {
        {"C:\\Program Files\\Hanetoki\\log", "C:\\Program Files", true},
        {"c:\\program files\\Hanetoki", "C:\\PROGRAM FILES", true},
        {"C:\\Program Files", "C:\\Program Files", true},
        {"C:\\Program Files\\x", "C:\\Program Files\\", true},
        {"C:\\Program Files (x86)\\x", "C:\\Program Files", false},
        {"C:\\Program", "C:\\Program Files", false},
        {"D:\\Tools\\Hanetoki\\log", "C:\\Program Files", false},
        {"C:\\x\\log", "", false},
        // "ソ" ends in the byte of "\\": a text cut inside it names no parent.
        {"C:\\\x83\x5c\\log", "C:\\\x83", false},
        {"C:\\\x83\x5c\\log", "C:\\\x83\x5c", true},
        // Trail bytes of double-byte characters are not letters to fold.
        {"C:\\\x83\x61\\log", "C:\\\x83\x41", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " in " + row.folder);
        EXPECT_EQ(isWithinFolder(row.path, row.folder), row.within);
    }
}

TEST(LogOpenFault, AFileThatIsOnlyHeldKeepsTheQuestionWithTheFileAndTheReason) {
    struct Row {
        const char* name;
        std::uint32_t error;
        bool readOnly;
    };
    // A read-only file belongs here despite its access-denied code, since its kind makes it a File
    // fault.
    const Row rows[] = {
        {"another program has the file open", syserr::kSharingViolation, false},
        {"another program locks the file", syserr::kLockViolation, false},
        {"a read-only file", syserr::kAccessDenied, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        fake.files[kFile] = {};
        // Without this mark the same code on an existing file would count as a Folder fault,
        // giving the notice in place of the question.
        if (row.readOnly) fake.readOnlyFiles.insert(kFile);
        fake.unopenable.insert(kFile);
        fake.unopenableError = row.error;
        // No skips this one line only, so the destination must still be the file afterwards.
        fake.answers = {LogPlatform::BoxAnswer::No};
        LogWriter writer(fake);
        writer.configure(DateRotated, kDirectory, DayOfWeek);
        writer.write(1, "%s", "one");

        EXPECT_TRUE(fake.notices.empty());
        ASSERT_EQ(fake.boxes.size(), 1u);
        EXPECT_EQ(fake.boxes[0], question(std::string(kStamp) + "one", row.error));
        // Five waits of 1000 ms, one between each two of the six attempts, come before the
        // question. The round brackets matter: braces would make a list of the two numbers 5 and
        // 1000.
        EXPECT_EQ(fake.sleeps, std::vector<unsigned>(5, 1000u));
        EXPECT_EQ(writer.destination(), DateRotated);
    }
}

// In every process the library's entry point logs first (one attempt, no
// box); in a hooked program every line is of that kind. Only the program's
// own lines may show the box, and then only once.
TEST(LogOpenFault, OnlyTheProgramsOwnLinesShowTheBoxAndOnlyOnce) {
    FakeLogPlatform fake;
    fake.requireDirectories = true;
    fake.files[kDirectory] = {};
    LogWriter writer(fake);
    writer.configure(DateRotated, kDirectory, DayOfWeek);
    writer.writeOnce(1, "%s", "attach");
    writer.writeOnce(1, "%s", "key");
    EXPECT_TRUE(fake.notices.empty());
    EXPECT_EQ(writer.destination(), DateRotated) << "a quiet line changes nothing";
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.console),
              (Lines{openError(2), "attach", openError(2), "key"}));

    fake.console.clear();
    writer.write(1, "%s", "program");
    writer.write(1, "%s", "program again");
    writer.writeOnce(1, "%s", "detach");
    EXPECT_EQ(fake.notices.size(), 1u);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(fake.console, openError(2) + " Retry in 1 minute\n" + kStamp + "program\n" + kStamp +
                                "program again\n" + kStamp + "detach\n");
}

}  // namespace
}  // namespace vorbix
