#include "LogFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Cp932.h"

namespace vorbix {

namespace {

constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;
constexpr std::uint32_t kDefaultSizeLimit = 102400;
constexpr int kWaitedAttempts = 5;
constexpr unsigned kRetryWaitMs = 1000;
constexpr std::int64_t kFolderRetrySeconds = 60;

constexpr char kBoxCaption[] = "Logging Error";
// The first line that reaches the file after a fault of its folder held the
// lines on the console, and the notice that says so.
constexpr char kWrittenAgain[] = "LOG FILE       -> WRITTEN AGAIN";
constexpr char kResumedTitle[] = "Hanetoki";
// ログの記録を再開しました。
constexpr char kResumed[] = "\x83\x8d\x83O\x82\xcc\x8bL\x98^\x82\xf0\x8d\xc4\x8aJ\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81""B";
static_assert(sizeof kResumed - 1 == 26, "26 bytes of code page 932");

// 次のログが出力できませんでした。リトライしますか？\r\n\r\n内容 :
constexpr char kBoxHead[] =
    "\x8e\x9f\x82\xcc\x83\x8d\x83O\x82\xaa\x8fo\x97\xcd\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82"
    "\xb5\x82\xbd\x81"
    "B\x83\x8a\x83g\x83\x89\x83"
    "C\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81H\r\n\r\n\x93\xe0\x97"
    "e : ";
// \r\n\r\n処理を選択してください。\r\n
// [はい]\t : 再度リトライします。\r\n
// [いいえ]\t : 上記のログの出力をスキップします。\r\n
// [キャンセル]\t : 以後の出力先をファイルから標準出力に変更します。\r\n
constexpr char kBoxTail[] =
    "\r\n\r\n\x8f\x88\x97\x9d\x82\xf0\x91I\x91\xf0\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B\r\n"
    "[\x82\xcd\x82\xa2]\t : \x8d\xc4\x93x\x83\x8a\x83g\x83\x89\x83"
    "C\x82\xb5\x82\xdc\x82\xb7\x81"
    "B\r\n"
    "[\x82\xa2\x82\xa2\x82\xa6]\t : \x8f\xe3\x8bL\x82\xcc\x83\x8d\x83O\x82\xcc\x8fo\x97\xcd\x82\xf0\x83X\x83L"
    "\x83"
    "b\x83v\x82\xb5\x82\xdc\x82\xb7\x81"
    "B\r\n"
    "[\x83L\x83\x83\x83\x93\x83Z\x83\x8b]\t : \x88\xc8\x8c\xe3\x82\xcc\x8fo\x97\xcd\x90\xe6\x82\xf0\x83t\x83@"
    "\x83"
    "C\x83\x8b\x82\xa9\x82\xe7\x95W\x8f\x80\x8fo\x97\xcd\x82\xc9\x95\xcf\x8dX\x82\xb5\x82\xdc\x82\xb7\x81"
    "B\r\n";

static_assert(sizeof kBoxHead - 1 == 61, "box head is 61 bytes of code page 932");
static_assert(sizeof kBoxTail - 1 == 176, "box tail is 176 bytes of code page 932");

// The box of a folder that cannot take the log: the cause, what the writer
// does now, what the user can do, then the folder (or file) and the
// system's reason. The first lines are what a balloon has room for.
//
// ログのフォルダーの場所に、同じ名前のファイルがあります。\r\n
constexpr char kCauseFileInTheWay[] =
    "\x83\x8d\x83O\x82\xcc\x83t\x83H\x83\x8b\x83_\x81[\x82\xcc\x8f\xea\x8f\x8a\x82\xc9\x81""A\x93\xaf\x82\xb6\x96"
    "\xbc\x91O\x82\xcc\x83t\x83@\x83""C\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81""B\r\n";
static_assert(sizeof kCauseFileInTheWay - 1 == 58, "58 bytes of code page 932");
// ログファイルに書き込めません。\r\n
constexpr char kCauseFileDenied[] =
    "\x83\x8d\x83O\x83t\x83@\x83""C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81""B\r\n";
static_assert(sizeof kCauseFileDenied - 1 == 32, "32 bytes of code page 932");
// ログのフォルダーに書き込む権限がありません。\r\n
constexpr char kCauseFolderDenied[] =
    "\x83\x8d\x83O\x82\xcc\x83t\x83H\x83\x8b\x83_\x81[\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xde\x8c\xa0\x8c\xc0"
    "\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81""B\r\n";
static_assert(sizeof kCauseFolderDenied - 1 == 46, "46 bytes of code page 932");
// ログのフォルダーにいま接続できません。\r\n
constexpr char kCauseUnreachable[] =
    "\x83\x8d\x83O\x82\xcc\x83t\x83H\x83\x8b\x83_\x81[\x82\xc9\x82\xa2\x82\xdc\x90\xda\x91\xb1\x82\xc5\x82\xab"
    "\x82\xdc\x82\xb9\x82\xf1\x81""B\r\n";
static_assert(sizeof kCauseUnreachable - 1 == 40, "40 bytes of code page 932");
// ログを出力するフォルダーが使えません。\r\n
constexpr char kCauseUnusable[] =
    "\x83\x8d\x83O\x82\xf0\x8fo\x97\xcd\x82\xb7\x82\xe9\x83t\x83H\x83\x8b\x83_\x81[\x82\xaa\x8eg\x82\xa6\x82"
    "\xdc\x82\xb9\x82\xf1\x81""B\r\n";
static_assert(sizeof kCauseUnusable - 1 == 40, "40 bytes of code page 932");
// 原因がなくなるまでログは標準出力に出力し、なくなれば記録を自動で再開します。
constexpr char kUntilResumed[] =
    "\x8c\xb4\x88\xf6\x82\xaa\x82\xc8\x82\xad\x82\xc8\x82\xe9\x82\xdc\x82\xc5\x83\x8d\x83O\x82\xcd\x95W\x8f"
    "\x80\x8fo\x97\xcd\x82\xc9\x8fo\x97\xcd\x82\xb5\x81""A\x82\xc8\x82\xad\x82\xc8\x82\xea\x82\xce\x8bL\x98^"
    "\x82\xf0\x8e\xa9\x93\xae\x82\xc5\x8d\xc4\x8aJ\x82\xb5\x82\xdc\x82\xb7\x81""B";
static_assert(sizeof kUntilResumed - 1 == 76, "76 bytes of code page 932");
// ネットワークの接続を確かめてください。
constexpr char kAdviceNetwork[] =
    "\x83l\x83""b\x83g\x83\x8f\x81[\x83N\x82\xcc\x90\xda\x91\xb1\x82\xf0\x8am\x82\xa9\x82\xdf\x82\xc4\x82\xad"
    "\x82\xbe\x82\xb3\x82\xa2\x81""B";
static_assert(sizeof kAdviceNetwork - 1 == 38, "38 bytes of code page 932");
// ログを残すには、そのファイルを移すか名前を変えてください。
constexpr char kAdviceMoveFile[] =
    "\x83\x8d\x83O\x82\xf0\x8e""c\x82\xb7\x82\xc9\x82\xcd\x81""A\x82\xbb\x82\xcc\x83t\x83@\x83""C\x83\x8b\x82"
    "\xf0\x88\xda\x82\xb7\x82\xa9\x96\xbc\x91O\x82\xf0\x95\xcf\x82\xa6\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82"
    "\xa2\x81""B";
static_assert(sizeof kAdviceMoveFile - 1 == 58, "58 bytes of code page 932");
// ログを残すには、Hanetoki を書き込みのできるフォルダー（Program Files 以外）に置いてください。
constexpr char kAdviceNotProtected[] =
    "\x83\x8d\x83O\x82\xf0\x8e""c\x82\xb7\x82\xc9\x82\xcd\x81""AHanetoki \x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82"
    "\xdd\x82\xcc\x82\xc5\x82\xab\x82\xe9\x83t\x83H\x83\x8b\x83_\x81[\x81iProgram Files \x88\xc8\x8aO\x81j\x82"
    "\xc9\x92u\x82\xa2\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81""B";
static_assert(sizeof kAdviceNotProtected - 1 == 93, "93 bytes of code page 932");
// ログを残すには、ファイルの権限を確かめてください。
constexpr char kAdviceFileRights[] =
    "\x83\x8d\x83O\x82\xf0\x8e""c\x82\xb7\x82\xc9\x82\xcd\x81""A\x83t\x83@\x83""C\x83\x8b\x82\xcc\x8c\xa0\x8c"
    "\xc0\x82\xf0\x8am\x82\xa9\x82\xdf\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81""B";
static_assert(sizeof kAdviceFileRights - 1 == 50, "50 bytes of code page 932");
// ログを残すには、フォルダーの権限を確かめるか、Hanetoki を書き込みのできるフォルダーに置いてください。
constexpr char kAdviceFolderRights[] =
    "\x83\x8d\x83O\x82\xf0\x8e""c\x82\xb7\x82\xc9\x82\xcd\x81""A\x83t\x83H\x83\x8b\x83_\x81[\x82\xcc\x8c\xa0"
    "\x8c\xc0\x82\xf0\x8am\x82\xa9\x82\xdf\x82\xe9\x82\xa9\x81""AHanetoki \x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82"
    "\xdd\x82\xcc\x82\xc5\x82\xab\x82\xe9\x83t\x83H\x83\x8b\x83_\x81[\x82\xc9\x92u\x82\xa2\x82\xc4\x82\xad\x82"
    "\xbe\x82\xb3\x82\xa2\x81""B";
static_assert(sizeof kAdviceFolderRights - 1 == 101, "101 bytes of code page 932");
// ログを残すには、Hanetoki を書き込みのできるフォルダーに置いてください。
constexpr char kAdviceWritableFolder[] =
    "\x83\x8d\x83O\x82\xf0\x8e""c\x82\xb7\x82\xc9\x82\xcd\x81""AHanetoki \x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82"
    "\xdd\x82\xcc\x82\xc5\x82\xab\x82\xe9\x83t\x83H\x83\x8b\x83_\x81[\x82\xc9\x92u\x82\xa2\x82\xc4\x82\xad\x82"
    "\xbe\x82\xb3\x82\xa2\x81""B";
static_assert(sizeof kAdviceWritableFolder - 1 == 71, "71 bytes of code page 932");
// フォルダー :
constexpr char kFolderLabel[] =
    "\x83t\x83H\x83\x8b\x83_\x81[ : ";
static_assert(sizeof kFolderLabel - 1 == 13, "13 bytes of code page 932");
// ファイル :
constexpr char kFileLabel[] =
    "\x83t\x83@\x83"
    "C\x83\x8b : ";
static_assert(sizeof kFileLabel - 1 == 11, "11 bytes of code page 932");
// \r\n理由 :
constexpr char kReasonLabel[] =
    "\r\n\x97\x9d\x97R : ";
static_assert(sizeof kReasonLabel - 1 == 9, "9 bytes of code page 932");

// Appends text to out (capacity bytes, NUL kept); false when it does not fit.
bool appendText(char* out, std::size_t capacity, std::size_t& used, const char* text) {
    const std::size_t n = std::strlen(text);
    if (used + n + 1 > capacity) return false;
    std::memcpy(out + used, text, n + 1);
    used += n;
    return true;
}

// Raised when a line could not be written to a file that opened.
struct WriteFailed {};

using cp932::characterLength;

// The first separator at or after p, or the end of the text.
const char* findSeparator(const char* p) {
    while (*p != 0 && *p != '\\') p += characterLength(p);
    return p;
}

// Whether the last character of text (length bytes) is c.
bool endsWith(const char* text, std::size_t length, char c) {
    std::size_t last = length, i = 0;
    while (i < length) {
        last = i;
        i += characterLength(text + i);
    }
    return last + 1 == length && text[last] == c;
}

// Seconds of a local stamp since a fixed day: days from the civil date
// (proleptic Gregorian), so that a minute across midnight or a month's end
// counts as a minute.
std::int64_t secondsOf(const LogStamp& t) {
    const std::int64_t y = t.year - (t.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = t.month > 2 ? t.month - 3 : t.month + 9;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + t.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

OpenFault classifyOpenFailure(std::uint32_t error, LogPlatform::PathKind directory, LogPlatform::PathKind file) {
    using PathKind = LogPlatform::PathKind;
    if (isPassingFault(error)) return OpenFault::Passing;
    // The directory could not be made, or a file of its name is in the way.
    if (directory != PathKind::Directory) return OpenFault::Folder;
    switch (error) {
    case syserr::kPathNotFound:
    case syserr::kInvalidDrive:
    case syserr::kWriteProtect:
    case syserr::kNotReady:
    case syserr::kNetworkAccessDenied:
    case syserr::kCannotMake:
    case syserr::kInvalidName:
    case syserr::kBadPathname:
    case syserr::kFilenameTooLong:
    case syserr::kDirectoryName:
        return OpenFault::Folder;
    case syserr::kAccessDenied:
        // Denied a new file, or a file without the read-only attribute: the
        // folder's permissions, which its files inherit (a protected install
        // folder, also one where an elevated copy made the log). Denied a
        // read-only file, or a directory of the file's name: that file.
        return file == PathKind::Absent || file == PathKind::File ? OpenFault::Folder : OpenFault::File;
    default:
        return OpenFault::File;
    }
}

bool isPassingFault(std::uint32_t error) {
    switch (error) {
    case syserr::kRemoteNotListening:
    case syserr::kBadNetPath:
    case syserr::kNetworkBusy:
    case syserr::kUnexpectedNetError:
    case syserr::kNetNameDeleted:
    case syserr::kBadNetName:
    case syserr::kNoNetOrBadPath:
    case syserr::kNoNetwork:
    case syserr::kNetworkUnreachable:
    case syserr::kHostUnreachable:
        return true;
    default:
        return false;
    }
}

bool isWithinFolder(const char* path, const char* folder) {
    if (path == nullptr || folder == nullptr || *folder == 0) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const char* p = path;
    const char* f = folder;
    while (*f != 0) {
        // A double-byte character is compared whole: its trail byte may
        // look like a letter or a separator.
        if (characterLength(p) != characterLength(f)) return false;
        if (characterLength(f) == 2) {
            if (p[0] != f[0] || p[1] != f[1]) return false;
            p += 2;
            f += 2;
            continue;
        }
        if (lower(*p) != lower(*f)) return false;
        ++p;
        ++f;
    }
    return *p == 0 || *p == '\\' || f[-1] == '\\';
}
void FaultTeller::setNotice(LogNotice notice, void* context) noexcept {
    if (notice != nullptr) noticeContext_.store(context, std::memory_order_relaxed);
    notice_.store(notice, std::memory_order_release);
}

bool FaultTeller::takeTelling(const LogFile* file) noexcept {
    const LogFile* none = nullptr;
    return teller_.compare_exchange_strong(none, file, std::memory_order_acq_rel);
}

void FaultTeller::endRun(const LogFile* file) noexcept {
    const LogFile* expected = file;
    teller_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

LogFile::LogFile(LogPlatform& platform, FaultTeller* teller)
    : platform_(platform), teller_(teller != nullptr ? *teller : ownTeller_) {}

void LogFile::configure(std::int32_t kind, const char* path, std::int32_t value) {
    switch (kind) {
    case SizeRotated:
        destination_ = SizeRotated;
        rotation_ = (value >= 100 && value <= 10000) ? static_cast<std::uint32_t>(value) * 1024u : kDefaultSizeLimit;
        break;
    case DateRotated:
        destination_ = DateRotated;
        rotation_ = (value >= 0 && value <= 2) ? static_cast<std::uint32_t>(value) : DayOfWeek;
        break;
    default:
        // Unknown kinds write to the console: a file destination always has a prefix.
        destination_ = Console;
        rotation_ = 0;
        break;
    }
    hasPrefix_ = false;
    namePrefix_[0] = 0;
    appended_ = false;
    folderHeld_ = false;
    teller_.endRun(this);
    resumeDue_ = false;
    hasCurrent_ = false;
    hasPrevious_ = false;
    if (destination_ == Console) return;

    char text[kPathBytes] = {};
    std::size_t length = 0;
    if (path != nullptr) length = cp932::append(text, kPathBytes, 0, path, strnlen(path, kPathBytes));
    // Trailing blanks and control characters (a tab, a CR from a settings
    // file) would make a different, invisible file name.
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) >= 0x01 &&
           static_cast<unsigned char>(text[length - 1]) <= 0x20) {
        --length;
    }
    text[length] = 0;

    std::size_t used = 0;
    bool fits = appendText(namePrefix_, kNameBytes, used, text);
    if (destination_ == SizeRotated) {
        if (length == 0 || endsWith(text, length, '\\'))
            fits = fits && appendText(namePrefix_, kNameBytes, used, "log#");
        else if (!endsWith(text, length, '#'))
            fits = fits && appendText(namePrefix_, kNameBytes, used, "#");
    } else {
        if (length == 0)
            fits = fits && appendText(namePrefix_, kNameBytes, used, "log\\log#");
        else if (endsWith(text, length, '\\'))
            fits = fits && appendText(namePrefix_, kNameBytes, used, "log#");
        else
            fits = fits && appendText(namePrefix_, kNameBytes, used, "\\log#");
    }
    // 255 path bytes plus the longest stem and "NN.txt" fit kNameBytes; the
    // check keeps that true should the sizes ever change.
    fits = fits && used + sizeof "NN.txt" <= kNameBytes;
    hasPrefix_ = fits;
    if (!fits) {
        namePrefix_[0] = 0;
        destination_ = Console;
        rotation_ = 0;
    }
}

const char* LogFile::fileNames(const LogStamp& date) {
    hasCurrent_ = false;
    hasPrevious_ = false;
    if (!hasPrefix_ || destination_ == Console) return emptyName_;

    // The prefix leaves room for the longest suffix (configure checks it).
    std::size_t used = 0;
    if (destination_ == SizeRotated) {
        appendText(currentFile_, kNameBytes, used, namePrefix_);
        appendText(currentFile_, kNameBytes, used, "1.txt");
        used = 0;
        appendText(previousFile_, kNameBytes, used, namePrefix_);
        appendText(previousFile_, kNameBytes, used, "2.txt");
        hasPrevious_ = true;
    } else {
        std::int32_t number = date.weekday;
        if (rotation_ == DayOfMonth) number = date.day;
        if (rotation_ == Month) number = date.month;
        char suffix[24];
        if (number >= 0 && number <= 99) {
            suffix[0] = static_cast<char>('0' + number / 10);
            suffix[1] = static_cast<char>('0' + number % 10);
            std::memcpy(suffix + 2, ".txt", 5);
        } else {
            std::snprintf(suffix, sizeof suffix, "%2.2d.txt", static_cast<int>(number));
        }
        appendText(currentFile_, kNameBytes, used, namePrefix_);
        if (!appendText(currentFile_, kNameBytes, used, suffix)) return emptyName_;
    }
    hasCurrent_ = true;
    return currentFile_;
}

bool LogFile::makeDirectories(const char* path) {
    directoryFailed_ = false;
    if (path == nullptr) return false;
    char built[kNameBytes];
    std::size_t used = 0;
    const char* p = path;
    // Leading separators stay: "\dir\file" names a directory at the root,
    // not one below the current directory.
    while (*p == '\\') {
        if (used + 1 >= kNameBytes) return false;
        built[used++] = *p++;
    }
    bool first = true;
    // "\\server\share" is the root of a network path: neither the server
    // nor the share can be created, so their two pieces are only copied.
    int rootPieces = used >= 2 ? 2 : 0;
    for (;;) {
        while (*p == '\\') ++p;
        if (*p == 0) return true;
        const std::size_t pieceLength = static_cast<std::size_t>(findSeparator(p) - p);
        const char* rest = p + pieceLength;
        while (*rest == '\\') ++rest;
        const bool last = (*rest == 0);
        if (last) return true;  // the file name itself is not created
        const std::size_t needed = pieceLength + (first ? 0 : 1);
        if (used + needed + 1 > kNameBytes) return false;
        if (!first) built[used++] = '\\';
        std::memcpy(built + used, p, pieceLength);
        used += pieceLength;
        built[used] = 0;
        first = false;
        p = rest;
        if (rootPieces > 0) {
            --rootPieces;
            continue;
        }
        if (platform_.createDirectory(built) == LogPlatform::DirResult::Failed) {
            directoryError_ = platform_.lastFileError();
            std::memcpy(failedDirectory_, built, used + 1);
            directoryFailed_ = true;
            return false;
        }
    }
}

std::uint32_t LogFile::fileSize(const char* path) {
    if (path == nullptr) return kAbsent;
    return platform_.fileSize(path);
}

void LogFile::rotateBySize(std::size_t lineLength) {
    const std::uint32_t size = platform_.fileSize(currentFile_);
    if (size == kAbsent) return;
    if (static_cast<std::uint64_t>(size) + lineLength + 1 < rotation_) return;
    int error = platform_.removeFile(previousFile_);
    if (error != 0 && error != ENOENT) consoleLine("< Logfile delete error ! : errno = %d >\n", error);
    error = platform_.renameFile(currentFile_, previousFile_);
    if (error != 0) consoleLine("< Logfile rename error ! : errno = %d >\n", error);
}

void LogFile::consoleLine(const char* format, int number) {
    char text[96];
    std::snprintf(text, sizeof text, format, number);
    platform_.consoleWrite(text);
}

std::size_t LogFile::explain(char* out, std::size_t size, const char* label, const char* path,
                               std::uint32_t error) {
    char text[256] = {};
    platform_.systemErrorText(error, text, sizeof text);
    text[sizeof text - 1] = 0;
    // The buffers hold the longest name and system text: nothing is cut.
    std::snprintf(out, size, "%s%s%s%s%s(error %u)", label, path, kReasonLabel, text, text[0] != 0 ? " " : "",
                  static_cast<unsigned>(error));
    return std::strlen(out);
}

void LogFile::sayFolderFault() {
    const LogNotice notice = teller_.notice();
    if (notice == nullptr) {
        platform_.tell(box_, kBoxCaption);
        return;
    }
    platform_.consoleWrite(box_);
    notice(teller_.noticeContext(), kBoxCaption, box_, false);
}

std::size_t LogFile::writtenAgainLine(char (&out)[96]) {
    LogStamp stamp;
    platform_.now(stamp);
    const std::size_t stampLength = logline::formatStamp(out, stamp);
    if (stampLength == 0) return 0;
    static_assert(logline::kStampBytes + sizeof kWrittenAgain + 2 <= sizeof out, "the stamp, the text and CR LF fit");
    std::memcpy(out + stampLength, kWrittenAgain, sizeof kWrittenAgain - 1);
    std::size_t length = stampLength + sizeof kWrittenAgain - 1;
    out[length++] = '\r';
    out[length++] = '\n';
    return length;
}

LogFile::Start LogFile::begin(const LogStamp& date, std::size_t firstLine) {
    // Directories and the stale-file check cost more system calls than
    // the append itself; they are needed again only when the name or the
    // date changed since the last lines this file appended, or when the
    // append finds a directory gone. A file appended to on this date is of
    // this date for every other writer as well: none of them empties it.
    const bool known = appended_ && date.year == appendedYear_ && date.month == appendedMonth_ &&
                       date.day == appendedDay_ && std::strcmp(appendedFile_, currentFile_) == 0;
    if (!known) makeDirectories(currentFile_);
    if (destination_ == SizeRotated) rotateBySize(firstLine);
    Start start;
    start.date = date;
    start.directoriesMade = !known;
    start.checkDate = destination_ == DateRotated && !known;
    return start;
}

LogFile::Appended LogFile::appendOfDate(char* bytes, std::size_t length, std::uint32_t date, Attempts attempts) {
    LogStamp stamp;
    stamp.now(platform_);
    const std::int64_t today = secondsOf(stamp) / 86400;
    unpackDate(date, stamp);
    const std::int64_t lineDay = secondsOf(stamp) / 86400;
    fileNames(stamp);
    // The writer's zone may be ahead of this process's or behind it
    // (a hooked program in New Zealand, the drain by Japan's clock): a
    // line within a day either way goes to the file of its own date, as
    // it did when its writer wrote it. A date further off (left in the
    // ring by a drain that was killed and drained days later, or a word
    // another program wrote) could name a file of a later date, which
    // its date check would empty: the console has it.
    if (destination_ == Console || !hasCurrent_ || today - lineDay > 1 || lineDay - today > 1 || holds(stamp)) {
        toConsole(bytes, length);
        return Appended::Console;
    }
    return append(bytes, length, begin(stamp, length), attempts);
}

int LogFile::appendOnce(const char* data, std::size_t length, const Start& start, bool& directoriesMade) {
    // Date rotation: the stale file is emptied by the append itself, on
    // the opened file; deleting it by name first would also delete a line
    // that another process appended between the check and the delete.
    const LogDate day{start.date.year, start.date.month, rotation_ == Month ? 0 : start.date.day};
    const LogDate* keep = start.checkDate ? &day : nullptr;
    int result = platform_.appendToFile(currentFile_, data, length, keep);
    if (result == ENOENT && !directoriesMade) {
        // A directory went away since the last line: make it as every
        // line's first attempt would have.
        directoriesMade = true;
        makeDirectories(currentFile_);
        result = platform_.appendToFile(currentFile_, data, length, keep);
    }
    return result;
}

int LogFile::resumeFirst(const Start& start, bool& directoriesMade) {
    char resumed[96];
    const std::size_t length = writtenAgainLine(resumed);
    if (length == 0) return 0;
    const int error = appendOnce(resumed, length, start, directoriesMade);
    if (error == 0) resumedAfterFault();
    return error;
}

void LogFile::wrote(const Start& start) {
    appended_ = true;
    folderHeld_ = false;
    teller_.endRun(this);
    std::memcpy(appendedFile_, currentFile_, std::strlen(currentFile_) + 1);
    appendedYear_ = start.date.year;
    appendedMonth_ = start.date.month;
    appendedDay_ = start.date.day;
}

void LogFile::holdFolder(char* bytes, std::size_t length, const Start& start, bool tell, FolderFinding& found,
                         std::uint32_t error, bool passing) {
    folderHeld_ = true;
    resumeDue_ = true;
    folderHeldSince_ = start.date;
    platform_.consoleWrite(" Retry in 1 minute\n");
    if (tell && teller_.takeTelling(this)) {
        if (passing) found = findFolderFault(error, true);
        describe(found);
        sayFolderFault();
    }
    toConsole(bytes, length);
}

LogPlatform::BoxAnswer LogFile::ask(const char* quoted, std::size_t quotedLength, std::uint32_t error) {
    // The line between the fixed texts is cut so that the file, the
    // reason and the button explanations at the end always show.
    char why[kNameBytes + 320];
    const std::size_t whyLength = explain(why, sizeof why, kFileLabel, currentFile_, error);
    std::size_t used = 0;
    appendText(box_, kBoxBytes, used, kBoxHead);
    used = cp932::append(box_, kBoxBytes - 2 - whyLength - (sizeof kBoxTail - 1), used, quoted, quotedLength);
    appendText(box_, kBoxBytes, used, "\r\n");
    appendText(box_, kBoxBytes, used, why);
    appendText(box_, kBoxBytes, used, kBoxTail);
    return platform_.askYesNoCancel(box_, kBoxCaption);
}

LogFile::Appended LogFile::append(char* bytes, std::size_t length, const Start& start, Attempts attempts,
                                  const char* quoted, std::size_t quotedLength) {
    appended_ = false;
    bool directoriesMade = start.directoriesMade;
    for (int attempt = 0;; ++attempt) {
        // After a fault of the folder the lines went to the console: the
        // line that says the file is written again is the attempt, and the
        // bytes follow it.
        int error = resumeDue_ ? resumeFirst(start, directoriesMade) : 0;
        if (error == 0) error = appendOnce(bytes, length, start, directoriesMade);
        const std::uint32_t systemError = error != 0 ? platform_.lastFileError() : 0;
        directoriesMade = true;
        // Opened, but not written: a failure while writing, not an open
        // error to retry (a retry could append part of the line twice).
        if (error == LogPlatform::kAppendWriteFailed) throw WriteFailed();
        if (error == 0) {
            wrote(start);
            return Appended::Written;
        }
        // A folder held for a minute, tried again and still not there.
        const bool retried = folderHeld_;
        if (attempts == Attempts::Hold) {
            if (retried) folderHeldSince_ = start.date;
            return Appended::Held;
        }
        consoleLine("< Logfile open error : errno = %d >", error);
        // Once the exit is decided, a retry under way waits no more.
        const bool quiet = attempts != Attempts::RetryAndAsk || waitsEnded();
        // A folder that is away for a while, in any process, and a folder
        // that cannot take the log, in the program's own lines (a quiet line
        // does not ask what is at fault): these lines go to the console, the
        // fault is said once, and no line tries the file again for a minute
        // (an open on a network path that is gone may itself take long; no
        // retry under way mends a folder, the user does).
        const bool passing = isPassingFault(systemError) || (directoryFailed_ && isPassingFault(directoryError_));
        FolderFinding found;
        if (!passing && !quiet) found = findFolderFault(systemError, false);
        if (passing || (quiet ? retried : found.fault == OpenFault::Folder)) {
            holdFolder(bytes, length, start, !quiet, found, systemError, passing);
            return Appended::Console;
        }
        if (quiet) {
            // These lines alone go to the console; the next one tries the
            // file again.
            platform_.consoleWrite("\n");
            toConsole(bytes, length);
            return Appended::Console;
        }
        if (attempt < kWaitedAttempts) {
            platform_.consoleWrite(" Retry, Wait 1 second\n");
            platform_.sleepMilliseconds(kRetryWaitMs);
            continue;
        }
        const LogPlatform::BoxAnswer answer = ask(quoted, quotedLength, systemError);
        if (answer == LogPlatform::BoxAnswer::No) {
            platform_.consoleWrite(" Skip\n");
            return Appended::Skipped;
        }
        // A box that cannot be shown counts as Cancel: asking again would
        // fail again, and a process without a desktop would otherwise wait
        // five seconds on every later line.
        if (answer == LogPlatform::BoxAnswer::Cancel || answer == LogPlatform::BoxAnswer::Failed) {
            switchToConsole(bytes, length);
            return Appended::Switched;
        }
        platform_.consoleWrite(" Retry\n");
    }
}

void LogFile::switchToConsole(char* bytes, std::size_t length) {
    platform_.consoleWrite(" Output mode change : CONSOLE\n");
    destination_ = Console;
    hasCurrent_ = false;
    hasPrevious_ = false;
    // The lines that were not written go where every later line goes.
    toConsole(bytes, length);
}

void LogFile::toConsole(char* bytes, std::size_t length) {
    // Undoes the file form: the CR before every LF goes again. Every line
    // ends in CR LF, so the NUL finds room.
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\r' && i + 1 < length && bytes[i + 1] == '\n') continue;
        bytes[used++] = bytes[i];
    }
    bytes[used] = 0;
    platform_.consoleWrite(bytes);
}

LogFile::FolderFinding LogFile::findFolderFault(std::uint32_t error, bool passing) {
    using PathKind = LogPlatform::PathKind;
    FolderFinding found;
    // The file's directory: the text before its last separator.
    const char* separator = cp932::findLast(currentFile_, '\\');
    const std::size_t cut = separator != nullptr ? static_cast<std::size_t>(separator - currentFile_) : 0;
    char directory[kNameBytes] = {};
    std::memcpy(directory, currentFile_, cut);
    const PathKind directoryKind = cut == 0 ? PathKind::Directory : platform_.pathKind(directory);
    const PathKind fileKind = platform_.pathKind(currentFile_);
    found.fault = passing ? OpenFault::Passing : classifyOpenFailure(error, directoryKind, fileKind);
    if (found.fault == OpenFault::File) return found;

    // The folder to name, and what the system said of it.
    const char* named = directory;
    found.reason = error;
    if (directoryKind == PathKind::Absent && directoryFailed_) {
        named = failedDirectory_;
        found.reason = directoryError_;
    } else if (directoryKind == PathKind::File) {
        found.reason = syserr::kAlreadyExists;  // what making the directory there meets
    }
    if (found.fault == OpenFault::Passing) {
        found.cause = FolderCause::Unreachable;
    } else if (directoryKind == PathKind::File) {
        found.cause = FolderCause::FileInTheWay;
    } else if (found.reason == syserr::kAccessDenied && fileKind != PathKind::Absent) {
        found.cause = FolderCause::FileDenied;
        found.file = true;
        named = currentFile_;
    } else if (found.reason == syserr::kAccessDenied) {
        found.cause = FolderCause::FolderDenied;
    }
    std::memcpy(found.named, named, std::strlen(named) + 1);
    // Moving the program is the advice only where the system protects the
    // folder: elsewhere it would send the user after the wrong cause.
    found.protectedFolder = (found.cause == FolderCause::FileDenied || found.cause == FolderCause::FolderDenied ||
                             found.cause == FolderCause::Unusable) &&
                            platform_.underProtectedFolder(found.named);
    return found;
}

void LogFile::describe(const FolderFinding& found) {
    const char* head = kCauseUnusable;
    const char* advice = kAdviceWritableFolder;
    switch (found.cause) {
    case FolderCause::FileInTheWay:
        head = kCauseFileInTheWay;
        advice = kAdviceMoveFile;
        break;
    case FolderCause::FileDenied:
        head = kCauseFileDenied;
        advice = kAdviceFileRights;
        break;
    case FolderCause::FolderDenied:
        head = kCauseFolderDenied;
        advice = kAdviceFolderRights;
        break;
    case FolderCause::Unreachable:
        head = kCauseUnreachable;
        advice = kAdviceNetwork;
        break;
    case FolderCause::Unusable:
        break;
    }
    if (found.protectedFolder) advice = kAdviceNotProtected;

    char why[kNameBytes + 320];
    explain(why, sizeof why, found.file ? kFileLabel : kFolderLabel, found.named, found.reason);
    std::size_t used = 0;
    appendText(box_, kBoxBytes, used, head);
    appendText(box_, kBoxBytes, used, kUntilResumed);
    appendText(box_, kBoxBytes, used, advice);
    appendText(box_, kBoxBytes, used, "\r\n\r\n");
    appendText(box_, kBoxBytes, used, why);
    appendText(box_, kBoxBytes, used, "\r\n");
}

void LogFile::resumedAfterFault() {
    resumeDue_ = false;
    // Only a fault that was said (in its box or its notice) is said to be
    // over, and only by the notice: good news takes no focus.
    if (!teller_.toldBy(this)) return;
    if (const LogNotice notice = teller_.notice()) notice(teller_.noticeContext(), kResumedTitle, kResumed, true);
}

bool LogFile::folderRetryDue(const LogStamp& now) const {
    const std::int64_t since = secondsOf(folderHeldSince_);
    const std::int64_t at = secondsOf(now);
    // A clock set back would hold the file for as long: try it then too.
    return at - since >= kFolderRetrySeconds || at < since;
}

}  // namespace vorbix
