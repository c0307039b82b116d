/*
 * Exercises the KUtil file, folder, path and ini helpers against real files on disk. The fixture
 * gives each test a folder of its own, and its Read and Write use plain streams, so byte-exact
 * expectations do not depend on the helpers under test. Platform and folder settings are changed
 * through static Application calls and would carry over to the next test, so teardown resets them.
 * The environment variable, the working directory and the change listener are put back by the
 * tests that alter them.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KUtilFiles.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace Kavro {
namespace {

// A fresh folder per test, removed afterwards; the application's folders back to defaults.
class KUtilFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps the folders of different tests apart.
        root = fs::path(::testing::TempDir()) / (std::string("kutil-files-") + info->name());
        // Clears what an interrupted earlier run may have left under the same name.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        Application::ResetToDefaults();
        // With an error code, a failed cleanup does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string Path(const std::string& relative) const { return (root / relative).string(); }

    // Binary mode keeps "\r\n" visible to the comparisons. A file that cannot be opened reads as
    // empty text, so it shows up as a mismatch rather than an exception.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the file's content but creates no parent folders, so the folder must exist first.
    // The stream closes on return, which flushes the text before a helper reads it.
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    fs::path root;
};

TEST_F(KUtilFilesTest, DocumentsPathByPlatform) {
    Application::SetDataPath("/opt/sorvane/Data");
    Application::SetPersistentDataPath("/storage/emulated/0/Android/data/kr.sorvane/files");
    struct Case {
        AppPlatform platform;
        std::string expected;
    };
    // In both rows the last part of the base path gives way to the file name: "Data" is dropped
    // from the data path on desktop, "files" from the persistent path on Android.
    const std::vector<Case> cases = {
        {AppPlatform::Desktop, "/opt/sorvane/save.dat"},
        {AppPlatform::Android, "/storage/emulated/0/Android/data/kr.sorvane/save.dat"},
    };
    for (const Case& c : cases) {
        Application::SetPlatform(c.platform);
        EXPECT_EQ(KUtil::pathForDocumentsFile("save.dat"), c.expected);
    }
    // iOS: the last five characters go, then the last path part, then "Documents".
    Application::SetPlatform(AppPlatform::IOS);
    // The five characters are "/Data". Dropping them leaves a path ending in Sorvane.app; dropping
    // that part leaves ".../ABC", to which "Documents/save.dat" is added.
    Application::SetDataPath("/var/containers/Bundle/Application/ABC/Sorvane.app/Data");
    EXPECT_EQ(KUtil::pathForDocumentsFile("save.dat"),
              "/var/containers/Bundle/Application/ABC/Documents/save.dat");
}

TEST_F(KUtilFilesTest, ApplicationFoldersHaveDesktopDefaults) {
    Application::ResetToDefaults();
    EXPECT_EQ(Application::Platform(), AppPlatform::Desktop);
    fs::path data = Application::DataPath();
    EXPECT_EQ(data.filename(), "Data");
    // On Linux this link points to the running executable, so the default data folder is expected
    // right beside the test binary.
    EXPECT_EQ(data.parent_path(), fs::read_symlink("/proc/self/exe").parent_path());

    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the variable. An empty optional records that it was not set, which differs from set
    // to empty text.
    std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("XDG_DATA_HOME", "/home/pupil/.data", 1);
    // The reset follows setenv so that the default is worked out with the new value in place.
    Application::ResetToDefaults();
    EXPECT_EQ(Application::PersistentDataPath(), "/home/pupil/.data/Sorvane");
    if (saved)
        setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(KUtilFilesTest, CurrentDirectoryReadsAndWrites) {
    // The working directory belongs to the whole process, so it has to be restored before teardown
    // removes the folder it points to.
    std::string before = KUtil::CurrentDirectory();
    KUtil::SetCurrentDirectory(root.string());
    // The temporary folder may be reached through a symbolic link, while the system reports the
    // resolved path, hence the canonical form.
    EXPECT_EQ(fs::path(KUtil::CurrentDirectory()), fs::canonical(root));
    KUtil::SetCurrentDirectory(before);
    EXPECT_EQ(KUtil::CurrentDirectory(), before);
    EXPECT_THROW(KUtil::SetCurrentDirectory(Path("missing")), fs::filesystem_error);
}

TEST_F(KUtilFilesTest, FoldersAreCreatedCheckedAndDeleted) {
    std::string nested = Path("a/b/c");
    EXPECT_FALSE(KUtil::ExistsFolder(nested));
    KUtil::CreateFolder(nested);
    EXPECT_TRUE(KUtil::ExistsFolder(nested));
    EXPECT_NO_THROW(KUtil::CreateFolder(nested)); // already there

    Write(Path("a/b/c/file.txt"), "x");
    // A path that exists but is a file does not count as a folder.
    EXPECT_FALSE(KUtil::ExistsFolder(Path("a/b/c/file.txt")));
    // Without the recursive flag a folder that still has content is refused, and the next check
    // shows that nothing inside was lost.
    EXPECT_THROW(KUtil::DeleteFolder(Path("a"), false), fs::filesystem_error);
    EXPECT_TRUE(KUtil::ExistsFolder(nested));
    KUtil::DeleteFolder(Path("a"), true);
    EXPECT_FALSE(KUtil::ExistsFolder(Path("a")));
    EXPECT_NO_THROW(KUtil::DeleteFolder(Path("a"), true)); // gone already

    KUtil::CreateFolder(Path("empty"));
    KUtil::DeleteFolder(Path("empty"), false);
    EXPECT_FALSE(KUtil::ExistsFolder(Path("empty")));
}

TEST_F(KUtilFilesTest, FolderNamesAndCombinedPaths) {
    // The folder is what precedes the last slash, so "a/b/" gives "a/b", the part after that slash
    // being empty. "/a" keeps the root, while the root itself has no folder above it and gives
    // empty text.
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"a/b/c.txt", "a/b"}, {"c.txt", ""}, {"/a", "/"}, {"/", ""}, {"", ""}, {"a/b/", "a/b"},
    };
    for (const auto& [full, folder] : folders)
        EXPECT_EQ(KUtil::GetFolderName(full), folder) << full;

    EXPECT_EQ(KUtil::CombinePath("a", "b", "c.txt"), "a/b/c.txt");
    EXPECT_EQ(KUtil::CombinePath("a/", "b"), "a/b");
    // An absolute part discards what came before it, so "a" vanishes and joining goes on from
    // "/abs".
    EXPECT_EQ(KUtil::CombinePath("a", "/abs", "x"), "/abs/x");
    // Empty parts add neither text nor a stray separator.
    EXPECT_EQ(KUtil::CombinePath("", "a", ""), "a");
    EXPECT_EQ(KUtil::CombinePath(std::string("data"), std::string_view("quiz.bytes")), "data/quiz.bytes");
}

TEST_F(KUtilFilesTest, DirectoryCopyOfAMissingSourceFails) {
    std::string missing = Path("nothing");
    // Caught by hand because the message, with the missing path in it, is part of the check.
    try {
        KUtil::DirectoryCopy(missing, Path("out"), true);
        FAIL() << "no error";
    } catch (const KDirectoryNotFoundError& e) {
        EXPECT_EQ(std::string(e.what()), "Source directory does not exist or could not be found: " + missing);
    }
    // The source is checked before the destination is created, so a failed copy leaves no empty
    // folder behind.
    EXPECT_FALSE(KUtil::ExistsFolder(Path("out")));
}

TEST_F(KUtilFilesTest, DirectoryCopyWithAndWithoutSubfolders) {
    KUtil::CreateFolder(Path("src/sub/deeper"));
    Write(Path("src/top.txt"), "top");
    Write(Path("src/sub/mid.txt"), "mid");
    Write(Path("src/sub/deeper/low.txt"), "low");

    KUtil::DirectoryCopy(Path("src"), Path("flat"), false);
    EXPECT_EQ(Read(Path("flat/top.txt")), "top");
    EXPECT_FALSE(fs::exists(Path("flat/sub")));

    KUtil::CreateFolder(Path("deep"));
    // The destination already holds a file of the same name, so the copy has to overwrite it
    // instead of failing or skipping.
    Write(Path("deep/top.txt"), "old");
    KUtil::DirectoryCopy(Path("src"), Path("deep"), true);
    EXPECT_EQ(Read(Path("deep/top.txt")), "top"); // replaced
    EXPECT_EQ(Read(Path("deep/sub/mid.txt")), "mid");
    EXPECT_EQ(Read(Path("deep/sub/deeper/low.txt")), "low");
}

TEST_F(KUtilFilesTest, DirectoryCopyIntoItsOwnSubfolderEnds) {
    KUtil::CreateFolder(Path("src"));
    Write(Path("src/a.txt"), "a");
    // The destination lies inside the source. A copy that came across its own output while walking
    // the source would descend into copy/copy and further, so that folder must not exist
    // afterwards.
    KUtil::DirectoryCopy(Path("src"), Path("src/copy"), true);
    EXPECT_EQ(Read(Path("src/copy/a.txt")), "a");
    EXPECT_FALSE(fs::exists(Path("src/copy/copy")));
}

TEST_F(KUtilFilesTest, WholeTextFiles) {
    std::string file = Path("text.txt");
    KUtil::WriteAllText(file, "첫 줄\nsecond");
    EXPECT_EQ(KUtil::ReadAllText(file), "첫 줄\nsecond");
    // Shorter than the text before it, so leftover bytes would show if the file were not
    // truncated.
    KUtil::WriteAllText(file, "short");
    EXPECT_EQ(KUtil::ReadAllText(file), "short");

    // These three bytes are the UTF-8 byte order mark, which reading must strip from the text.
    Write(file, "\xEF\xBB\xBFmarked");
    EXPECT_EQ(KUtil::ReadAllText(file), "marked");

    EXPECT_THROW(KUtil::ReadAllText(Path("missing.txt")), fs::filesystem_error);
    EXPECT_THROW(KUtil::WriteAllText(Path("no/such/folder.txt"), "x"), fs::filesystem_error);
}

// Every change in the persistent folder reaches the platform (the browser saves that folder when
// told); changes elsewhere do not.
TEST_F(KUtilFilesTest, ChangesInThePersistentFolderTellThePlatform) {
    Application::SetPersistentDataPath(Path("keep"));
    // The folders and the source file are made before the listener is attached, so preparing them
    // is not counted.
    KUtil::CreateFolder(Path("keep"));
    KUtil::CreateFolder(Path("src"));
    Write(Path("src/a.txt"), "a");
    int told = 0;
    Application::SetPersistentDataListener([&] { ++told; });
    struct Case {
        const char* what;
        std::function<void()> change;
        bool tells;
    };
    // The rows run in order and build on one another: DeleteFolder removes the keep/copy folder
    // that the DirectoryCopy row created. The refused ini key targets the persistent folder too,
    // but changes nothing there and so must stay silent.
    const Case cases[] = {
        {"WriteAllText", [&] { KUtil::WriteAllText(Path("keep/a.txt"), "a"); }, true},
        {"WriteIniString", [&] { KUtil::WriteIniString("Sound", "Volume", "8", Path("keep/s.ini")); }, true},
        {"DirectoryCopy", [&] { KUtil::DirectoryCopy(Path("src"), Path("keep/copy"), false); }, true},
        {"DeleteFolder", [&] { KUtil::DeleteFolder(Path("keep/copy"), true); }, true},
        {"WriteAllText elsewhere", [&] { KUtil::WriteAllText(Path("src/b.txt"), "b"); }, false},
        {"DirectoryCopy elsewhere", [&] { KUtil::DirectoryCopy(Path("src"), Path("other"), false); }, false},
        {"a refused ini key", [&] { KUtil::WriteIniString("", "Volume", "8", Path("keep/s.ini")); }, false},
    };
    for (const Case& c : cases) {
        told = 0;
        c.change();
        // Only whether the platform was told matters; one change may notify it more than once.
        EXPECT_EQ(told > 0, c.tells) << c.what;
    }
    // The listener refers to the local counter, so it must be detached before that variable goes
    // out of scope.
    Application::SetPersistentDataListener(nullptr);
}

TEST_F(KUtilFilesTest, IniKeysAreWrittenAndReadBack) {
    std::string ini = Path("settings.ini");
    EXPECT_EQ(KUtil::ReadIniString("Sound", "Volume", "5", ini), "5"); // no file yet
    EXPECT_TRUE(KUtil::WriteIniString("Sound", "Volume", "8", ini));
    EXPECT_TRUE(KUtil::WriteIniString("Sound", "Muted", "false", ini));
    EXPECT_TRUE(KUtil::WriteIniString("Player", "Name", "민지", ini));
    // Sections and keys appear in the order they were first written, and a new file gets plain
    // "\n" line ends.
    EXPECT_EQ(Read(ini), "[Sound]\nVolume=8\nMuted=false\n[Player]\nName=민지\n");

    EXPECT_EQ(KUtil::ReadIniString("Sound", "Volume", "", ini), "8");
    EXPECT_EQ(KUtil::ReadIniString("sound", "VOLUME", "", ini), "8"); // names ignore case
    EXPECT_EQ(KUtil::ReadIniString("Player", "Name", "", ini), "민지");
    EXPECT_EQ(KUtil::ReadIniString("Player", "Volume", "none", ini), "none"); // other section
    EXPECT_EQ(KUtil::ReadIniString("Video", "Volume", "none", ini), "none");

    EXPECT_TRUE(KUtil::WriteIniString("sound", "volume", "3", ini));
    EXPECT_EQ(KUtil::ReadIniString("Sound", "Volume", "", ini), "3");
    // The differently cased names found the existing entry: its line is replaced in place and
    // takes the new key spelling, while the header stays "[Sound]".
    EXPECT_EQ(Read(ini), "[Sound]\nvolume=3\nMuted=false\n[Player]\nName=민지\n");
}

TEST_F(KUtilFilesTest, IniWritesKeepTheRestOfTheFile) {
    std::string ini = Path("kept.ini");
    // Mixes a comment, Windows line ends, spaces around "=", a blank line and a quoted value, so
    // that a write which normalised the file would be noticed.
    Write(ini, "; settings\r\n[A]\r\nx = 1\r\n\r\n[B]\r\ny=\"quoted value\"\r\n");
    EXPECT_EQ(KUtil::ReadIniString("A", "x", "", ini), "1");
    EXPECT_EQ(KUtil::ReadIniString("B", "y", "", ini), "quoted value");
    EXPECT_TRUE(KUtil::WriteIniString("A", "z", "2", ini));
    // The new key goes after the last key of its section, ahead of the blank line, and takes over
    // the file's "\r\n". The line "x = 1" keeps its spaces.
    EXPECT_EQ(Read(ini), "; settings\r\n[A]\r\nx = 1\r\nz=2\r\n\r\n[B]\r\ny=\"quoted value\"\r\n");
    EXPECT_EQ(KUtil::ReadIniString("A", "z", "", ini), "2");
    EXPECT_FALSE(fs::exists(ini + ".tmp"));
}

// The limit counts characters, not bytes: 255 Hangul syllables take 765 bytes in UTF-8, and a byte
// limit would cut the value to 85 of them. The second value sits exactly on the limit and must
// come back whole.
TEST_F(KUtilFilesTest, IniValuesAreReadUpTo255Characters) {
    std::string ini = Path("long.ini");
    std::string hangul;
    for (int i = 0; i < 300; ++i)
        hangul += "가";
    ASSERT_TRUE(KUtil::WriteIniString("S", "k", hangul, ini));
    std::string read = KUtil::ReadIniString("S", "k", "", ini);
    std::string expected;
    for (int i = 0; i < 255; ++i)
        expected += "가";
    EXPECT_EQ(read, expected);
    ASSERT_TRUE(KUtil::WriteIniString("S", "k", std::string(255, 'a'), ini));
    EXPECT_EQ(KUtil::ReadIniString("S", "k", "", ini), std::string(255, 'a'));
}

TEST_F(KUtilFilesTest, IniRefusesWhatItCannotWrite) {
    std::string ini = Path("bad.ini");
    // Has to exist before the calls below, since their errors are counted from its entries at the
    // end.
    LogCapture capture;
    EXPECT_FALSE(KUtil::WriteIniString("", "k", "v", ini));
    EXPECT_FALSE(KUtil::WriteIniString("S", "", "v", ini));
    // A "=" inside the key would move the point where key and value are split on reading; likewise
    // "]" would end the section header early and a line break would start a new line.
    EXPECT_FALSE(KUtil::WriteIniString("S", "k=j", "v", ini));
    EXPECT_FALSE(KUtil::WriteIniString("S]", "k", "v", ini));
    EXPECT_FALSE(KUtil::WriteIniString("S", "k", "two\nlines", ini));
    EXPECT_FALSE(KUtil::WriteIniString("S", "k", "v", Path("no/such/folder.ini")));
    EXPECT_FALSE(fs::exists(ini));
    int errors = 0;
    for (const LogEntry& e : capture.Entries())
        errors += e.level == LogLevel::Error ? 1 : 0;
    // Six refused calls, six errors: five for unusable names or values and one for the folder that
    // does not exist.
    EXPECT_EQ(errors, 6);
}

} // namespace
} // namespace Kavro
