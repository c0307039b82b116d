/*
 * Resolves storage paths, manages folders, and reads and writes whole text files and single INI
 * entries. An INI access loads the file into lines, parses each line on demand and searches one
 * section. A write then changes or inserts one line and passes the joined text to WriteAllText
 * under a temporary name before renaming it. Functions that change files or delete a folder report
 * the path to Application::FileWritten once the operation has succeeded, so a new writing function
 * should do the same. No state is kept between calls, but relative paths depend on the process's
 * working directory.
 */
#include "framework/util/KUtilFiles.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "framework/util/KLogger.h"
#include "framework/util/TextParsing.h"
#include "platform/core/Application.h"

namespace fs = std::filesystem;

namespace Kavro::KUtil {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Counted in characters by Truncate, so the returned text can be longer than 255 bytes.
constexpr std::size_t kIniValueLimit = 255;

// What is before the last "/" (nothing when there is none).
std::string BeforeLastSlash(std::string_view path) {
    // "a/b/c" gives "a/b", while a trailing slash costs only itself: "a/b/" gives "a/b" too.
    std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// The error code comes from errno, so call this straight after the failing stream operation,
// before anything else can overwrite it.
[[noreturn]] void ThrowFileError(const char* what, const std::string& path) {
    throw fs::filesystem_error(what, fs::path(path), std::error_code(errno, std::generic_category()));
}

// ---- INI text ------------------------------------------------------------------------------

using TextParsing::Trim;

// Section and key names match regardless of the case of ASCII letters.
bool SameName(std::string_view a, std::string_view b) {
    return TextParsing::EqualsIgnoringAsciiCase(a, b);
}

// The views point into the line that was parsed. They become invalid when that string is changed
// or destroyed, so use them before editing IniFile::lines.
struct IniLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string_view name;  // section or key
    std::string_view value; // key lines
};

// Blank lines, comments and lines without "=" come back as Other, which lets the searches pass
// over them and a write keep them. A comment is recognised only at the start of a line: "volume =
// 5 ; loud" has the value "5 ; loud".
IniLine ParseIniLine(std::string_view raw) {
    std::string_view line = Trim(raw);
    IniLine out;
    if (line.empty() || line[0] == ';' || line[0] == '#') return out;
    if (line[0] == '[') {
        // Text after "]" is ignored, and a header without "]" takes the rest of the line as its
        // name.
        std::size_t close = line.find(']');
        out.kind = IniLine::Kind::Section;
        out.name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return out;
    }
    // Splitting at the first "=" lets a value contain more of them: "a=b=c" is key "a" with value
    // "b=c".
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return out;
    out.kind = IniLine::Kind::Key;
    out.name = Trim(line.substr(0, eq));
    out.value = Trim(line.substr(eq + 1));
    return out;
}

// The lines are stored without their endings; the two flags hold what is needed to write the file
// back in its own format. One CRLF line is enough to set crlf, and a write then uses CRLF for
// every line.
struct IniFile {
    bool byteOrderMark = false;
    bool crlf = false;
    std::vector<std::string> lines;
};

bool LoadIni(const std::string& path, IniFile& ini) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.starts_with(kByteOrderMark)) {
        ini.byteOrderMark = true;
        text.erase(0, kByteOrderMark.size());
    }
    std::size_t start = 0;
    // A final line break adds no empty line: for "a\nb\n" start reaches the text's size after "b"
    // and the loop ends with two lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            ini.crlf = true;
        }
        ini.lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// The index of the section's header line, or -1.
long FindSection(const IniFile& ini, std::string_view section) {
    // The first matching header wins, so a later section of the same name is neither read nor
    // written.
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        IniLine l = ParseIniLine(ini.lines[i]);
        if (l.kind == IniLine::Kind::Section && SameName(l.name, section)) return static_cast<long>(i);
    }
    return -1;
}

// One past the section's last line (the next header, or the end of the file).
std::size_t SectionEnd(const IniFile& ini, std::size_t header) {
    std::size_t i = header + 1;
    while (i < ini.lines.size() && ParseIniLine(ini.lines[i]).kind != IniLine::Kind::Section)
        ++i;
    return i;
}

std::string Unquote(std::string_view value) {
    // The size check keeps a lone quote character from being taken as both ends of a pair. One
    // matching pair is removed; quotes that differ or stand at one end stay.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The first `limit` characters, never splitting a UTF-8 sequence.
std::string Truncate(std::string text, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. With limit 2, "aéb"
        // is cut when "b" is reached at byte 3, leaving the three bytes of "aé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == limit) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// The forbidden character is the one that would end the name early when the line is parsed again:
// "]" in a section, "=" in a key.
bool IniNameIsValid(std::string_view name, char forbidden) {
    return !Trim(name).empty() && name.find_first_of("\r\n") == std::string_view::npos &&
           name.find(forbidden) == std::string_view::npos;
}

} // namespace

std::string pathForDocumentsFile(std::string_view filename) {
    switch (Application::Platform()) {
    case AppPlatform::IOS: {
        std::string data = Application::DataPath();
        // Drops the last five characters, then the last path component. "/x/Game.app/Data" shrinks
        // to "/x/Game.app", then to "/x", and the result lies in "/x/Documents".
        data.resize(data.size() > 5 ? data.size() - 5 : 0);
        return CombinePath(BeforeLastSlash(data), "Documents", filename);
    }
    case AppPlatform::Android:
        return CombinePath(BeforeLastSlash(Application::PersistentDataPath()), filename);
    case AppPlatform::Desktop:
        break;
    }
    return CombinePath(BeforeLastSlash(Application::DataPath()), filename);
}

std::string CurrentDirectory() {
    return fs::current_path().string();
}

void SetCurrentDirectory(const std::string& path) {
    // Changes the directory for the whole process, so relative paths given to the other functions
    // resolve differently afterwards.
    fs::current_path(path);
}

void CreateFolder(const std::string& folder) {
    if (!ExistsFolder(folder)) fs::create_directories(folder);
}

bool ExistsFolder(const std::string& folder) {
    // The error_code overload makes a path that cannot be examined count as no folder instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

void DeleteFolder(const std::string& folder, bool recursive) {
    if (!ExistsFolder(folder)) return;
    if (recursive)
        fs::remove_all(folder);
    else
        fs::remove(folder);
    // Reached only after a removal that did not throw; a folder that was missing from the start is
    // not reported.
    Application::FileWritten(folder);
}

std::string GetFolderName(std::string_view fullname) {
    fs::path path(fullname);
    if (!path.has_relative_path()) return {}; // empty or a root
    return path.parent_path().string();
}

namespace internal {

std::string CombinePathParts(std::initializer_list<std::string_view> paths) {
    std::string out;
    for (std::string_view part : paths) {
        if (part.empty()) continue;
        // An absolute part discards what was gathered before it: "a", "/b", "c" gives "/b/c".
        if (part.front() == '/' || out.empty()) {
            out.assign(part);
            continue;
        }
        if (out.back() != '/') out += '/';
        out += part;
    }
    return out;
}

} // namespace internal

void DirectoryCopy(const std::string& sourceDirName, const std::string& destDirName, bool copySubDirs) {
    if (!ExistsFolder(sourceDirName))
        throw KDirectoryNotFoundError("Source directory does not exist or could not be found: " +
                                      sourceDirName);
    // Listed before the destination exists, so a destination inside the source is not copied into itself.
    std::vector<fs::path> files, folders;
    // Entries that are neither folders nor regular files are left out of the copy.
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceDirName)) {
        if (entry.is_directory())
            folders.push_back(entry.path());
        else if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    CreateFolder(destDirName);
    for (const fs::path& file : files) {
        const fs::path copy = fs::path(destDirName) / file.filename();
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        Application::FileWritten(copy.string());
    }
    if (!copySubDirs) return;
    // Each recursive call creates its own destination, so empty subfolders are copied as well.
    for (const fs::path& folder : folders)
        DirectoryCopy(folder.string(), (fs::path(destDirName) / folder.filename()).string(), true);
}

void WriteAllText(const std::string& filename, std::string_view text) {
    // Binary mode keeps line breaks exactly as passed, which WriteIniString relies on to preserve
    // CRLF or LF.
    std::ofstream out(filename, std::ios::binary | std::ios::trunc);
    if (!out) ThrowFileError("Could not open the file for writing", filename);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a failure such as a full disk may only show in the check
    // after it.
    out.close();
    if (!out) ThrowFileError("Could not write the file", filename);
    Application::FileWritten(filename);
}

std::string ReadAllText(const std::string& filename) {
    std::ifstream in(filename, std::ios::binary);
    if (!in) ThrowFileError("Could not open the file for reading", filename);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    return text;
}

bool WriteIniString(std::string_view section, std::string_view key, std::string_view val,
                    const std::string& filePath) {
    // Checked before the file is touched. A line break in any of the three would turn one entry
    // into several lines.
    if (!IniNameIsValid(section, ']') || !IniNameIsValid(key, '=') ||
        val.find_first_of("\r\n") != std::string_view::npos) {
        KLogger::WriteError(
            "KUtil.WriteIniString: cannot write [{0}] {1} to {2}: empty names and line breaks "
            "are not allowed.",
            section, key, filePath);
        return false;
    }
    IniFile ini;
    LoadIni(filePath, ini); // a missing file starts empty
    // The value is stored as given, but reading trims it and strips one pair of quotes, so outer
    // spaces survive only if the caller quotes the value.
    std::string entry = std::string(Trim(key)) + "=" + std::string(val);

    long header = FindSection(ini, Trim(section));
    if (header < 0) {
        ini.lines.push_back("[" + std::string(Trim(section)) + "]");
        ini.lines.push_back(entry);
    } else {
        std::size_t end = SectionEnd(ini, static_cast<std::size_t>(header));
        // Tracks the last non-blank line so that a new key goes before the blank lines closing the
        // section. With the header at 2, keys at 3 and 4, a blank at 5 and the next header at 6,
        // the entry is inserted at 5. In an empty section it lands right below the header.
        std::size_t lastContent = static_cast<std::size_t>(header);
        bool replaced = false;
        for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
            IniLine l = ParseIniLine(ini.lines[i]);
            if (l.kind == IniLine::Kind::Key && SameName(l.name, Trim(key))) {
                // Replaces the first match, the same one ReadIniString finds; later duplicates
                // stay as they are.
                ini.lines[i] = entry;
                replaced = true;
                break;
            }
            if (!Trim(ini.lines[i]).empty()) lastContent = i;
        }
        if (!replaced) ini.lines.insert(ini.lines.begin() + static_cast<long>(lastContent) + 1, entry);
    }

    std::string text = ini.byteOrderMark ? std::string(kByteOrderMark) : std::string();
    // Every line gets an ending, so a file that lacked a final line break gains one.
    const char* newline = ini.crlf ? "\r\n" : "\n";
    for (const std::string& line : ini.lines)
        text += line + newline;
    // Written beside the file and moved over it, so a failed write never leaves half a file.
    std::string temporary = filePath + ".tmp";
    std::error_code ec;
    // Two failure routes meet in ec: WriteAllText throws, while this rename overload fills ec
    // itself.
    try {
        WriteAllText(temporary, text);
        fs::rename(temporary, filePath, ec);
        if (!ec) Application::FileWritten(filePath);
    } catch (const fs::filesystem_error& e) {
        ec = e.code();
    }
    if (ec) {
        // Reuses ec, so the write's error code is lost here; the result is false whether or not
        // the removal works.
        fs::remove(temporary, ec);
        KLogger::WriteError("KUtil.WriteIniString: cannot write {0}.", filePath);
        return false;
    }
    return true;
}

std::string ReadIniString(std::string_view section, std::string_view key, std::string_view def,
                          const std::string& filePath) {
    IniFile ini;
    // The default is returned as passed, neither unquoted nor shortened.
    if (!LoadIni(filePath, ini)) return std::string(def);
    long header = FindSection(ini, Trim(section));
    if (header < 0) return std::string(def);
    std::size_t end = SectionEnd(ini, static_cast<std::size_t>(header));
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
        // Trimming comes first, then unquoting, then the length limit, so the quotes do not count
        // towards the 255 characters. A key with nothing after "=" gives an empty string, not the
        // default.
        IniLine l = ParseIniLine(ini.lines[i]);
        if (l.kind == IniLine::Kind::Key && SameName(l.name, Trim(key)))
            return Truncate(Unquote(l.value), kIniValueLimit);
    }
    return std::string(def);
}

} // namespace Kavro::KUtil
