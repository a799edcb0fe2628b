#include "LogWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Cp932.h"
#include "LogRing.h"

namespace vorbix {

namespace {

constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;
constexpr std::uint32_t kDefaultSizeLimit = 102400;
constexpr int kWaitedAttempts = 5;
constexpr unsigned kRetryWaitMs = 1000;
constexpr std::int64_t kFolderRetrySeconds = 60;

constexpr char kFormatError[] = "< There is an error in the message ! >";
constexpr char kEditError[] = "[VorbixDll]: LOG EDIT ERROR!";
constexpr char kException[] = "< Exception occurrence at the time of message writing ! >\n";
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
bool append(char* out, std::size_t capacity, std::size_t& used, const char* text) {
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

// Zero-filled decimal of exactly `digits` digits (value < 10^digits).
char* putDecimal(char* out, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// Upper-case hexadecimal, at least four digits, as "%4.4X".
char* putHex(char* out, std::uint32_t value) {
    int digits = 4;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    return out + digits;
}

// Bytes of a line in the file: each LF becomes CR LF, and CR LF ends it.
std::size_t fileLengthOf(const char* line, std::size_t length) {
    std::size_t bytes = length + 2;
    for (std::size_t i = 0; i < length; ++i) bytes += line[i] == '\n';
    return bytes;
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

void LogStamp::now(LogPlatform& platform) { platform.now(*this); }

LogWriter::LogWriter(LogPlatform& platform) : platform_(platform) { stamp_.now(platform_); }

void LogWriter::configure(std::int32_t kind, const char* path, std::int32_t value) {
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
    faultTold_ = false;
    resumeDue_ = false;
    batchLength_ = 0;
    batchWaiting_.store(false, std::memory_order_relaxed);
    toFile_.store(false, std::memory_order_relaxed);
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
    bool fits = append(namePrefix_, kNameBytes, used, text);
    if (destination_ == SizeRotated) {
        if (length == 0 || endsWith(text, length, '\\'))
            fits = fits && append(namePrefix_, kNameBytes, used, "log#");
        else if (!endsWith(text, length, '#'))
            fits = fits && append(namePrefix_, kNameBytes, used, "#");
    } else {
        if (length == 0)
            fits = fits && append(namePrefix_, kNameBytes, used, "log\\log#");
        else if (endsWith(text, length, '\\'))
            fits = fits && append(namePrefix_, kNameBytes, used, "log#");
        else
            fits = fits && append(namePrefix_, kNameBytes, used, "\\log#");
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
    // Only date rotation goes through the ring: a size-rotated file is
    // rotated by the size its own writer sees.
    toFile_.store(destination_ == DateRotated, std::memory_order_relaxed);
}

void LogWriter::setLevel(std::int32_t level) {
    if (level >= 0 && level <= 999) level_.store(level, std::memory_order_relaxed);
}

const char* LogWriter::fileNames(bool refresh) {
    hasCurrent_ = false;
    hasPrevious_ = false;
    if (!hasPrefix_ || destination_ == Console) return emptyName_;
    if (refresh) stamp_.now(platform_);

    // The prefix leaves room for the longest suffix (configure checks it).
    std::size_t used = 0;
    if (destination_ == SizeRotated) {
        append(currentFile_, kNameBytes, used, namePrefix_);
        append(currentFile_, kNameBytes, used, "1.txt");
        used = 0;
        append(previousFile_, kNameBytes, used, namePrefix_);
        append(previousFile_, kNameBytes, used, "2.txt");
        hasPrevious_ = true;
    } else {
        std::int32_t number = stamp_.weekday;
        if (rotation_ == DayOfMonth) number = stamp_.day;
        if (rotation_ == Month) number = stamp_.month;
        char suffix[24];
        if (number >= 0 && number <= 99) {
            putDecimal(suffix, static_cast<unsigned>(number), 2);
            std::memcpy(suffix + 2, ".txt", 5);
        } else {
            std::snprintf(suffix, sizeof suffix, "%2.2d.txt", static_cast<int>(number));
        }
        append(currentFile_, kNameBytes, used, namePrefix_);
        if (!append(currentFile_, kNameBytes, used, suffix)) return emptyName_;
    }
    hasCurrent_ = true;
    return currentFile_;
}

bool LogWriter::makeDirectories(const char* path) {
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

std::uint32_t LogWriter::fileSize(const char* path) {
    if (path == nullptr) return kAbsent;
    return platform_.fileSize(path);
}

void LogWriter::write(std::int32_t level, const char* format, ...) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    va_list args;
    va_start(args, format);
    writeV(level, format, args);
    va_end(args);
}

void LogWriter::writeOnce(std::int32_t level, const char* format, ...) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    va_list args;
    va_start(args, format);
    writeV(level, format, args, {Attempts::Once, Flush::Now});
    va_end(args);
}

void LogWriter::writeV(std::int32_t level, const char* format, va_list args, WritePolicy policy) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    char message[kMessageBytes];
    int n = format != nullptr ? std::vsnprintf(message, kMessageBytes, format, args) : -1;
    std::size_t length;
    if (n < 0) {
        std::memcpy(message, kFormatError, sizeof kFormatError);
        length = sizeof kFormatError - 1;
    } else {
        // A longer result was cut by vsnprintf; cut it again so no half
        // double-byte character is left at the end.
        length = cp932::cut(message, static_cast<std::size_t>(n), kMessageBytes - 1);
    }
    emit(message, length, policy);
}

void LogWriter::writeText(std::int32_t level, const char* text) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    if (text == nullptr) text = "";
    emit(text, cp932::cut(text, strnlen(text, kMessageBytes), kMessageBytes - 1), {Attempts::RetryAndAsk, Flush::Now});
}

void LogWriter::logPrintfV(std::int32_t level, const char* format, va_list args) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    char text[kMessageBytes];
    int n = format != nullptr ? std::vsnprintf(text, kMessageBytes, format, args) : -1;
    if (n < 0) {
        writeText(level, kEditError);
        return;
    }
    text[cp932::cut(text, static_cast<std::size_t>(n), kMessageBytes - 1)] = 0;
    writeText(level, text);
}

void LogWriter::logName(char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = 0;
    try {
        const LogLockGuard guard(lock_);
        // While a fault of the folder holds the lines on the console, no
        // file is written.
        if (!folderHeld_) cp932::append(out, size, 0, fileNames(false));
    } catch (...) {
        out[0] = 0;
    }
}

// At detach, under the loader lock: one attempt.
LogWriter::~LogWriter() { endBatch(Attempts::Once); }

void LogWriter::endBatch(Attempts attempts) noexcept { emit(nullptr, 0, {attempts, Flush::Now}); }

void LogWriter::emit(const char* message, std::size_t length, WritePolicy policy) noexcept {
    // The end of a batch with nothing in it (every call of the hook
    // procedure, whose lines went to the ring) takes no lock.
    const bool waiting = batchWaiting_.load(std::memory_order_acquire);
    if (message == nullptr && !waiting) return;
    // In a process that another one drains for, the line goes to the ring,
    // before any lock: the process's lines waiting in its batch go first.
    if (message != nullptr && !waiting && toFile_.load(std::memory_order_relaxed)) {
        if (LogRing* ring = ring_.load(std::memory_order_relaxed))
            if (putInRing(*ring, message, length)) return;
    }
    if (waitsEnded()) policy.attempts = Attempts::NoWait;
    if (message != nullptr)
        if (const BeforeDirectLine before = before_.load(std::memory_order_acquire))
            before(beforeContext_.load(std::memory_order_relaxed), policy.attempts != Attempts::NoWait);
    try {
        const LogLockGuard guard(lock_, policy.attempts == Attempts::NoWait ? LogLockGuard::Mode::TryOnly
                                                                            : LogLockGuard::Mode::Wait);
        if (guard.entered())
            emitLocked(message, length, policy);
        else if (message != nullptr)
            writeUnlockedToConsole(message, length);
    } catch (...) {
        try {
            platform_.consoleWrite(kException);
        } catch (...) {
        }
    }
}

bool LogWriter::putInRing(LogRing& ring, const char* message, std::size_t length) noexcept {
    LogStamp stamp;
    platform_.now(stamp);
    char prefix[48];
    const std::size_t prefixLength = formatStamp(prefix, stamp);
    if (prefixLength == 0) return false;
    const ring::LineParts line{prefix, prefixLength, message, length,
                               ring::packDate(stamp.year, stamp.month, stamp.day, stamp.weekday)};
    std::uint32_t end = 0;
    if (ring::put(ring, stamp.processId, platform_.monotonicMs(), line, &end) != ring::PutResult::Put) return false;
    ringEnd_.store(end, std::memory_order_relaxed);
    ringUsed_.store(true, std::memory_order_release);
    return true;
}

void LogWriter::awaitRingTaken(unsigned waitMs) noexcept {
    LogRing* ring = ring_.load(std::memory_order_relaxed);
    if (ring == nullptr || !ringUsed_.load(std::memory_order_acquire)) return;
    constexpr unsigned kStepMs = 5;
    try {
        for (unsigned waited = 0; waited < waitMs; waited += kStepMs) {
            if (ring::drainedUpTo(*ring, ringEnd_.load(std::memory_order_relaxed))) return;
            platform_.sleepMilliseconds(kStepMs);
        }
    } catch (...) {
    }
}

bool LogWriter::appendDrained(char* bytes, std::size_t length, std::uint32_t date, bool hold) noexcept {
    if (bytes == nullptr || length == 0) return true;
    try {
        const LogLockGuard guard(lock_);
        stamp_.now(platform_);
        const std::int64_t today = secondsOf(stamp_) / 86400;
        ring::unpackDate(date, stamp_);
        const std::int64_t lineDay = secondsOf(stamp_) / 86400;
        fileNames(false);
        // The writer's zone may be ahead of this process's or behind it
        // (a hooked program in New Zealand, the drain by Japan's clock): a
        // line within a day either way goes to the file of its own date, as
        // it did when its writer wrote it. A date further off (left in the
        // ring by a drain that was killed and drained days later, or a word
        // another program wrote) could name a file of a later date, which
        // its date check would empty: the console has it.
        if (destination_ == Console || !hasCurrent_ || today - lineDay > 1 || lineDay - today > 1 ||
            (folderHeld_ && !folderRetryDue())) {
            writeBatchToConsole(bytes, length);
            return true;
        }
        if (batchLength_ > 0) flushBatch(Attempts::Once);
        startBatch(length);
        return !appendStarted(bytes, length, hold ? Attempts::Hold : Attempts::Once);
    } catch (...) {
        try {
            platform_.consoleWrite(kException);
        } catch (...) {
        }
        return true;
    }
}

std::size_t LogWriter::buildLine(const char* message, std::size_t length) {
    return formatLine(line_, stamp_, message, length);
}

void LogWriter::writeUnlockedToConsole(const char* message, std::size_t length) {
    LogStamp stamp;
    platform_.now(stamp);
    char line[kLineBytes];
    const std::size_t lineLength = formatLine(line, stamp, message, length);
    line[lineLength] = '\n';
    line[lineLength + 1] = 0;
    platform_.consoleWrite(line);
}

std::size_t LogWriter::formatStamp(char* out, const LogStamp& t) {
    if (!(t.year >= 0 && t.year <= 9999 && t.month >= 0 && t.month <= 99 && t.day >= 0 && t.day <= 99 &&
          t.hour >= 0 && t.hour <= 99 && t.minute >= 0 && t.minute <= 99 && t.second >= 0 && t.second <= 99 &&
          t.millisecond >= 0 && t.millisecond <= 999))
        return 0;
    // The stamp by hand: formatting it costs as much as the message's own
    // formatting, on every traced keystroke. At most 43 bytes.
    char* p = out;
    p = putDecimal(p, static_cast<unsigned>(t.year), 4);
    *p++ = '-';
    p = putDecimal(p, static_cast<unsigned>(t.month), 2);
    *p++ = '-';
    p = putDecimal(p, static_cast<unsigned>(t.day), 2);
    *p++ = ' ';
    p = putDecimal(p, static_cast<unsigned>(t.hour), 2);
    *p++ = ':';
    p = putDecimal(p, static_cast<unsigned>(t.minute), 2);
    *p++ = ':';
    p = putDecimal(p, static_cast<unsigned>(t.second), 2);
    *p++ = '.';
    p = putDecimal(p, static_cast<unsigned>(t.millisecond), 3);
    *p++ = ' ';
    p = putHex(p, t.processId);
    *p++ = '-';
    p = putHex(p, t.threadId);
    *p++ = '>';
    *p++ = ' ';
    return static_cast<std::size_t>(p - out);
}

std::size_t LogWriter::formatLine(char* line, const LogStamp& t, const char* message, std::size_t length) {
    // Room for the line end ("\r\n" or "\n") and the NUL behind the line.
    constexpr std::size_t kRoom = kLineBytes - 2;
    if (const std::size_t stampLength = formatStamp(line, t)) {
        // A 4095-byte message always fits behind the longest stamp.
        std::memcpy(line + stampLength, message, length);
        line[stampLength + length] = 0;
        return stampLength + length;
    }
    // "%4.4X" prints what the documented "%04.4X" prints (the 0 flag is
    // ignored beside a precision) without the compiler's warning.
    int n = std::snprintf(line, kRoom, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d.%3.3d %4.4X-%4.4X> %.*s",
                          static_cast<int>(t.year), static_cast<int>(t.month),
                          static_cast<int>(t.day), static_cast<int>(t.hour),
                          static_cast<int>(t.minute), static_cast<int>(t.second),
                          static_cast<int>(t.millisecond), static_cast<unsigned>(t.processId),
                          static_cast<unsigned>(t.threadId), static_cast<int>(length), message);
    if (n < 0) {
        line[0] = 0;
        return 0;
    }
    if (static_cast<std::size_t>(n) < kRoom) return static_cast<std::size_t>(n);
    return cp932::cut(line, static_cast<std::size_t>(n), kRoom - 1);
}

void LogWriter::consoleLine(const char* format, int number) {
    char text[96];
    std::snprintf(text, sizeof text, format, number);
    platform_.consoleWrite(text);
}

void LogWriter::emitLocked(const char* message, std::size_t length, WritePolicy policy) {
    // Published however the line ends, a failure too.
    struct Publish {
        LogWriter& writer;
        ~Publish() { writer.batchWaiting_.store(writer.batchLength_ > 0, std::memory_order_release); }
    } publish{*this};
    emitBatched(message, length, policy);
}

void LogWriter::emitBatched(const char* message, std::size_t length, WritePolicy policy) {
    const Attempts attempts = policy.attempts;
    if (message == nullptr) {
        flushBatch(attempts);
        return;
    }
    stamp_.now(platform_);
    // A line of another date may belong to another file, or to one that must
    // be checked first: the waiting lines go before it, to their own file.
    if (batchLength_ > 0 && (stamp_.year != batchStamp_.year || stamp_.month != batchStamp_.month ||
                             stamp_.day != batchStamp_.day))
        flushBatch(attempts);
    const std::size_t lineLength = buildLine(message, length);
    lineLength_ = lineLength;
    fileNames(false);
    if (destination_ == Console) {
        writeLineToConsole(lineLength);
        return;
    }
    if (!hasCurrent_) return;
    // A folder that is away: no attempt until a minute has gone.
    if (folderHeld_ && !folderRetryDue()) {
        writeLineToConsole(lineLength);
        return;
    }
    if (batchLength_ > 0 && batchLength_ + fileLengthOf(line_, lineLength) > kBatchBytes) flushBatch(attempts);
    if (batchLength_ == 0) startBatch(lineLength);
    addFileLine(lineLength);
    // Size rotation decides line by line, on the file's size: no line waits.
    if (policy.flush == Flush::Now || attempts == Attempts::NoWait || destination_ != DateRotated) flushBatch(attempts);
}

void LogWriter::startBatch(std::size_t lineLength) {
    // Directories and the stale-file check cost more system calls than
    // the append itself; they are needed again only when the name or the
    // date changed since the last line this writer appended, or when the
    // append finds a directory gone. A file this writer appended to on
    // this date is of this date for every other writer as well: none of
    // them empties it.
    const bool known = appended_ && stamp_.year == appendedYear_ && stamp_.month == appendedMonth_ &&
                       stamp_.day == appendedDay_ && std::strcmp(appendedFile_, currentFile_) == 0;
    if (!known) makeDirectories(currentFile_);
    if (destination_ == SizeRotated) rotateBySize(lineLength);
    batchStamp_ = stamp_;
    batchDirectoriesMade_ = !known;
    batchCheck_ = destination_ == DateRotated && !known;
}

void LogWriter::flushBatch(Attempts attempts) {
    if (batchLength_ == 0) return;
    const std::size_t length = batchLength_;
    batchLength_ = 0;
    appendStarted(batch_, length, attempts);
}

bool LogWriter::appendStarted(char* bytes, std::size_t length, Attempts attempts) {
    // Date rotation: the stale file is emptied by the append itself, on
    // the opened file; deleting it by name first would also delete a line
    // that another process appended between the check and the delete.
    const LogDate day{batchStamp_.year, batchStamp_.month, rotation_ == Month ? 0 : batchStamp_.day};
    return appendWithRetries(bytes, length, batchDirectoriesMade_, batchCheck_ ? &day : nullptr, attempts);
}

void LogWriter::writeLineToConsole(std::size_t lineLength) {
    line_[lineLength] = '\n';
    line_[lineLength + 1] = 0;
    platform_.consoleWrite(line_);
}

void LogWriter::writeBatchToConsole(char* bytes, std::size_t batchLength) {
    // Undoes addFileLine: the CR it put before every LF goes again. Every
    // line ends in CR LF, so the NUL finds room.
    std::size_t used = 0;
    for (std::size_t i = 0; i < batchLength; ++i) {
        if (bytes[i] == '\r' && i + 1 < batchLength && bytes[i + 1] == '\n') continue;
        bytes[used++] = bytes[i];
    }
    bytes[used] = 0;
    platform_.consoleWrite(bytes);
}

void LogWriter::rotateBySize(std::size_t lineLength) {
    const std::uint32_t size = platform_.fileSize(currentFile_);
    if (size == kAbsent) return;
    if (static_cast<std::uint64_t>(size) + lineLength + 1 < rotation_) return;
    int error = platform_.removeFile(previousFile_);
    if (error != 0 && error != ENOENT) consoleLine("< Logfile delete error ! : errno = %d >\n", error);
    error = platform_.renameFile(currentFile_, previousFile_);
    if (error != 0) consoleLine("< Logfile rename error ! : errno = %d >\n", error);
}

void LogWriter::addFileLine(std::size_t lineLength) {
    // The file is a text-mode file: every line end, also one inside a
    // message, is CR LF there.
    std::size_t used = batchLength_;
    for (std::size_t i = 0; i < lineLength; ++i) {
        if (line_[i] == '\n') batch_[used++] = '\r';
        batch_[used++] = line_[i];
    }
    batch_[used++] = '\r';
    batch_[used++] = '\n';
    batchLength_ = used;
}

bool LogWriter::appendWithRetries(char* bytes, std::size_t fileLength, bool directoriesMade, const LogDate* keep,
                                  Attempts attempts) {
    appended_ = false;
    const auto appendOnce = [&](const char* data, std::size_t length) {
        int result = platform_.appendToFile(currentFile_, data, length, keep);
        if (result == ENOENT && !directoriesMade) {
            // A directory went away since the last line: make it as every
            // line's first attempt would have.
            directoriesMade = true;
            makeDirectories(currentFile_);
            result = platform_.appendToFile(currentFile_, data, length, keep);
        }
        return result;
    };
    for (int attempt = 0;; ++attempt) {
        // After a fault of the folder the lines went to the console: the
        // line that says the file is written again is the attempt, and the
        // bytes follow it.
        int error = 0;
        if (resumeDue_) {
            char resumed[96];
            if (const std::size_t length = writtenAgainLine(resumed)) {
                error = appendOnce(resumed, length);
                if (error == 0) resumedAfterFault();
            }
        }
        if (error == 0) error = appendOnce(bytes, fileLength);
        const std::uint32_t systemError = error != 0 ? platform_.lastFileError() : 0;
        directoriesMade = true;
        // Opened, but not written: a failure while writing, not an open
        // error to retry (a retry could append part of the line twice).
        if (error == LogPlatform::kAppendWriteFailed) throw WriteFailed();
        if (error == 0) {
            appended_ = true;
            folderHeld_ = false;
            faultTold_ = false;
            std::memcpy(appendedFile_, currentFile_, std::strlen(currentFile_) + 1);
            appendedYear_ = batchStamp_.year;
            appendedMonth_ = batchStamp_.month;
            appendedDay_ = batchStamp_.day;
            break;
        }
        // A folder held for a minute, tried again and still not there.
        const bool retried = folderHeld_;
        if (attempts == Attempts::Hold) {
            if (retried) folderHeldSince_ = batchStamp_;
            return true;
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
        const bool held = passing || (quiet ? retried : folderFault(systemError, false) == OpenFault::Folder);
        if (held) {
            folderHeld_ = true;
            resumeDue_ = true;
            folderHeldSince_ = batchStamp_;
            platform_.consoleWrite(" Retry in 1 minute\n");
            if (!quiet && !faultTold_) {
                faultTold_ = true;
                if (passing) folderFault(systemError, true);
                sayFolderFault();
            }
            writeBatchToConsole(bytes, fileLength);
            break;
        }
        if (quiet) {
            // These lines alone go to the console; the next one tries the
            // file again.
            platform_.consoleWrite("\n");
            writeBatchToConsole(bytes, fileLength);
            break;
        }
        if (attempt < kWaitedAttempts) {
            platform_.consoleWrite(" Retry, Wait 1 second\n");
            platform_.sleepMilliseconds(kRetryWaitMs);
            continue;
        }
        // The line between the fixed texts is cut so that the file, the
        // reason and the button explanations at the end always show.
        char why[kNameBytes + 320];
        const std::size_t whyLength = explain(why, sizeof why, kFileLabel, currentFile_, systemError);
        std::size_t used = 0;
        append(box_, kBoxBytes, used, kBoxHead);
        used = cp932::append(box_, kBoxBytes - 2 - whyLength - (sizeof kBoxTail - 1), used, line_, lineLength_);
        append(box_, kBoxBytes, used, "\r\n");
        append(box_, kBoxBytes, used, why);
        append(box_, kBoxBytes, used, kBoxTail);

        const LogPlatform::BoxAnswer answer = platform_.askYesNoCancel(box_, kBoxCaption);
        if (answer == LogPlatform::BoxAnswer::No) {
            platform_.consoleWrite(" Skip\n");
            break;
        }
        // A box that cannot be shown counts as Cancel: asking again would
        // fail again, and a process without a desktop would otherwise wait
        // five seconds on every later line.
        if (answer == LogPlatform::BoxAnswer::Cancel || answer == LogPlatform::BoxAnswer::Failed) {
            switchToConsole(bytes, fileLength);
            break;
        }
        platform_.consoleWrite(" Retry\n");
    }
    return false;
}

void LogWriter::switchToConsole(char* bytes, std::size_t batchLength) {
    platform_.consoleWrite(" Output mode change : CONSOLE\n");
    toConsole(bytes, batchLength);
}

void LogWriter::toConsole(char* bytes, std::size_t batchLength) {
    destination_ = Console;
    toFile_.store(false, std::memory_order_relaxed);
    hasCurrent_ = false;
    hasPrevious_ = false;
    // The lines that were not written go where every later line goes.
    writeBatchToConsole(bytes, batchLength);
}

std::size_t LogWriter::explain(char* out, std::size_t size, const char* label, const char* path,
                               std::uint32_t error) {
    char text[256] = {};
    platform_.systemErrorText(error, text, sizeof text);
    text[sizeof text - 1] = 0;
    // The buffers hold the longest name and system text: nothing is cut.
    std::snprintf(out, size, "%s%s%s%s%s(error %u)", label, path, kReasonLabel, text, text[0] != 0 ? " " : "",
                  static_cast<unsigned>(error));
    return std::strlen(out);
}

OpenFault LogWriter::folderFault(std::uint32_t error, bool passing) {
    using PathKind = LogPlatform::PathKind;
    // The file's directory: the text before its last separator.
    const char* separator = cp932::findLast(currentFile_, '\\');
    const std::size_t cut = separator != nullptr ? static_cast<std::size_t>(separator - currentFile_) : 0;
    char directory[kNameBytes] = {};
    std::memcpy(directory, currentFile_, cut);
    const PathKind directoryKind = cut == 0 ? PathKind::Directory : platform_.pathKind(directory);
    const PathKind fileKind = platform_.pathKind(currentFile_);
    const OpenFault fault = passing ? OpenFault::Passing : classifyOpenFailure(error, directoryKind, fileKind);
    if (fault == OpenFault::File) return fault;

    // The folder to name, and what the system said of it.
    const char* label = kFolderLabel;
    const char* named = directory;
    std::uint32_t reason = error;
    if (directoryKind == PathKind::Absent && directoryFailed_) {
        named = failedDirectory_;
        reason = directoryError_;
    } else if (directoryKind == PathKind::File) {
        reason = syserr::kAlreadyExists;  // what making the directory there meets
    }
    FolderCause cause = FolderCause::Unusable;
    if (fault == OpenFault::Passing) {
        cause = FolderCause::Unreachable;
    } else if (directoryKind == PathKind::File) {
        cause = FolderCause::FileInTheWay;
    } else if (reason == syserr::kAccessDenied && fileKind != PathKind::Absent) {
        cause = FolderCause::FileDenied;
        label = kFileLabel;
        named = currentFile_;
    } else if (reason == syserr::kAccessDenied) {
        cause = FolderCause::FolderDenied;
    }

    const char* head = kCauseUnusable;
    const char* advice = kAdviceWritableFolder;
    switch (cause) {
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
    // Moving the program is the advice only where the system protects the
    // folder: elsewhere it would send the user after the wrong cause.
    if ((cause == FolderCause::FileDenied || cause == FolderCause::FolderDenied || cause == FolderCause::Unusable) &&
        platform_.underProtectedFolder(named))
        advice = kAdviceNotProtected;

    char why[kNameBytes + 320];
    explain(why, sizeof why, label, named, reason);
    std::size_t used = 0;
    append(box_, kBoxBytes, used, head);
    append(box_, kBoxBytes, used, kUntilResumed);
    append(box_, kBoxBytes, used, advice);
    append(box_, kBoxBytes, used, "\r\n\r\n");
    append(box_, kBoxBytes, used, why);
    append(box_, kBoxBytes, used, "\r\n");
    return fault;
}

void LogWriter::sayFolderFault() {
    const LogNotice notice = notice_.load(std::memory_order_acquire);
    if (notice == nullptr) {
        platform_.tell(box_, kBoxCaption);
        return;
    }
    platform_.consoleWrite(box_);
    notice(noticeContext_.load(std::memory_order_relaxed), kBoxCaption, box_, false);
}

std::size_t LogWriter::writtenAgainLine(char (&out)[96]) {
    LogStamp stamp;
    platform_.now(stamp);
    const std::size_t stampLength = formatStamp(out, stamp);
    if (stampLength == 0) return 0;
    static_assert(48 + sizeof kWrittenAgain + 2 <= sizeof out, "the stamp, the text and CR LF fit");
    std::memcpy(out + stampLength, kWrittenAgain, sizeof kWrittenAgain - 1);
    std::size_t length = stampLength + sizeof kWrittenAgain - 1;
    out[length++] = '\r';
    out[length++] = '\n';
    return length;
}

void LogWriter::resumedAfterFault() {
    resumeDue_ = false;
    // Only a fault that was said (in its box or its notice) is said to be
    // over, and only by the notice: good news takes no focus.
    if (!faultTold_) return;
    if (const LogNotice notice = notice_.load(std::memory_order_acquire))
        notice(noticeContext_.load(std::memory_order_relaxed), kResumedTitle, kResumed, true);
}

void LogWriter::setBeforeDirectLine(BeforeDirectLine before, void* context) noexcept {
    if (before != nullptr) beforeContext_.store(context, std::memory_order_relaxed);
    before_.store(before, std::memory_order_release);
}

void LogWriter::setNotice(LogNotice notice, void* context) noexcept {
    if (notice != nullptr) noticeContext_.store(context, std::memory_order_relaxed);
    notice_.store(notice, std::memory_order_release);
}

bool LogWriter::folderRetryDue() const {
    const std::int64_t since = secondsOf(folderHeldSince_);
    const std::int64_t now = secondsOf(stamp_);
    // A clock set back would hold the file for as long: try it then too.
    return now - since >= kFolderRetrySeconds || now < since;
}

}  // namespace vorbix
