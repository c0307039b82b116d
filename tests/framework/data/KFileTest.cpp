// KFile: opening text and binary files, whole-file reads and writes, the operations that
// complete later (on a worker, then optionally on the main thread), binary data files.
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "framework/data/KFile.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "tests/framework/data/DataTestFolder.h"
#include "tests/framework/data/StandInDataInfoManager.h"

namespace Kavro {
namespace {

using KFileTest = Tests::DataTestFolder;

// Waits for a worker's task (no engine: it completes on the worker).
template <class T>
void WaitFor(const Task<T>& task) {
    // Polls up to 5000 times with a pause of at least 1 ms, so a task that never finishes ends the
    // wait after five seconds or more instead of hanging the run.
    for (int i = 0; i < 5000 && !task.IsCompleted(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A fatal assertion needs a void function and leaves just this one: after a timeout the
    // calling test still goes on to its next statement.
    ASSERT_TRUE(task.IsCompleted());
}

// One path is taken through its states in order: missing, created, written, read back, filled by
// hand and emptied again. Each block relies on what the block before it left on disk.
TEST_F(KFileTest, OpenBinaryReadsOnlyExistingFilesAndWritingCreatesThem) {
    std::string path = Path("data.bin");
    EXPECT_EQ(KFile::OpenBinary(path, true), nullptr) << "a missing file opens as none";

    auto writing = KFile::OpenBinary(path, false);
    ASSERT_NE(writing, nullptr);
    EXPECT_EQ(writing->_fullname, path);
    EXPECT_TRUE(KFile::Exists(path)) << "created";
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << "and empty";
    EXPECT_EQ(writing->BinaryReader(), nullptr);
    writing->BinaryWriter()->WriteInt32(0x01020304);
    writing->BinaryWriter()->WriteString("끝");
    EXPECT_EQ(writing->Stream(), writing->Stream()) << "the file stream, flushed";
    // 4 bytes for the integer, 3 for the UTF-8 form of the one Hangul syllable, and 1 more that
    // WriteString adds: 8. The count is right only because Stream() was called first and pushed
    // out what was written so far.
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
    // Written after the size check, so it is left to Close to bring it to disk; the ReadBool below
    // proves that it got there.
    writing->BinaryWriter()->WriteBool(true);
    writing->Close();
    EXPECT_EQ(writing->BinaryWriter(), nullptr);
    EXPECT_EQ(writing->Stream(), nullptr);

    auto reading = KFile::OpenBinary(path, true);
    ASSERT_NE(reading, nullptr);
    // The reads repeat the types and the order of the writes above.
    EXPECT_EQ(reading->BinaryReader()->ReadInt32(), 0x01020304);
    EXPECT_EQ(reading->BinaryReader()->ReadString(), "끝");
    EXPECT_TRUE(reading->BinaryReader()->ReadBool());
    EXPECT_NE(reading->Stream(), nullptr);

    Put(path, "old contents");
    // Nothing is written between opening and Dispose, so the size of 0 comes from the opening
    // alone.
    KFile::OpenBinary(path, false)->Dispose();
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << "opening for writing empties the file";
}

TEST_F(KFileTest, DisposeTwiceClosesOnce) {
    std::string path = Path("once.bin");
    auto file = KFile::OpenBinary(path, false);
    file->BinaryWriter()->WriteUInt8(7);
    file->Dispose();
    EXPECT_TRUE(file->IsDisposed());
    EXPECT_EQ(Contents(path), std::string(1, '\x07'));
    // The file is changed behind the closed object's back: a second close that wrote or emptied
    // anything would show up in the contents.
    Put(path, "changed since");
    file->Dispose();
    // Drops the pointer now, so that the destructor runs before the last check rather than at the
    // end of the test, where nothing would notice its effect.
    file.reset();
    EXPECT_EQ(Contents(path), "changed since")
        << "a second Dispose (and the destructor) leaves the file alone";
}

TEST_F(KFileTest, TextFilesLiveInThePersistentFolderLineByLine) {
    // OpenText takes a name relative to the persistent folder, while OpenBinary above was given a
    // full path.
    auto writer = KFile::OpenText("notes.txt", false);
    EXPECT_EQ(writer->_fullname, Path("notes.txt"));
    ASSERT_NE(writer->StreamWriter(), nullptr);
    EXPECT_EQ(writer->StreamReader(), nullptr);
    EXPECT_FALSE(writer->ReadLine().has_value()) << "no reader is open";
    writer->WriteLine("첫 줄");
    writer->WriteLine("");
    Task<void> written = writer->WriteLineAsync("last", false);
    EXPECT_TRUE(written.IsCompleted());
    writer->Dispose();
    EXPECT_EQ(Contents(Path("notes.txt")), "첫 줄\n\nlast\n");

    auto reader = KFile::OpenText("notes.txt", true);
    EXPECT_EQ(reader->ReadLine(), "첫 줄");
    // An empty line is a value that holds "", which differs from the end of the file, where
    // ReadLine gives no value at all.
    EXPECT_EQ(reader->ReadLine(), "");
    Task<std::optional<std::string>> line = reader->ReadLineAsync(false);
    ASSERT_TRUE(line.IsCompleted());
    EXPECT_EQ(line.Result(), "last");
    EXPECT_FALSE(reader->ReadLine().has_value());
    reader->WriteLine("ignored: no writer is open");

    auto missing = KFile::OpenText("missing.txt", true);
    // Unlike OpenBinary, which returns null for a missing file, OpenText returns an object without
    // a stream. Callers tell the two apart by Stream() or by the first ReadLine.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Stream(), nullptr);
    EXPECT_FALSE(missing->ReadLine().has_value());
}

TEST_F(KFileTest, WholeFileReadsAndWrites) {
    std::string path = Path("whole.txt");
    // The "\r\n" has to come back as it went in, so neither direction may translate line ends.
    KFile::WriteAllText(path, "가나다\r\nabc");
    EXPECT_EQ(KFile::ReadAllText(path), "가나다\r\nabc");
    Put(path, "\xEF\xBB\xBFmarked");
    EXPECT_EQ(KFile::ReadAllText(path), "marked") << "a byte-order mark is dropped";

    // 10, 13 and 26 are the bytes a Windows text mode stream would translate or stop at; they
    // survive only if both directions are binary.
    std::vector<std::uint8_t> bytes{0, 255, 10, 13, 26};
    KFile::WriteAllBytes(Path("whole.bin"), bytes);
    EXPECT_EQ(KFile::ReadAllBytes(Path("whole.bin")), bytes);

    EXPECT_THROW(KFile::ReadAllText(Path("missing.txt")), std::runtime_error);
    EXPECT_THROW(KFile::ReadAllBytes(Path("missing.bin")), std::runtime_error);
    EXPECT_THROW(KFile::WriteAllText(Path("no/such/folder/x.txt"), "x"), std::runtime_error);
}

// The platform hears of every file written in the persistent folder (the browser keeps that
// folder in memory and copies it to lasting storage when told), of no other, and of no failure.
TEST_F(KFileTest, WritesInThePersistentFolderTellThePlatform) {
    // The persistent folder is moved one level down, so that Path("outside.txt") is still in the
    // test's own folder but no longer in the persistent one.
    const std::string folder = Path("keep");
    Application::SetPersistentDataPath(folder);
    // Writing does not create missing folders, as the "no/such" case shows, so this one must exist
    // before the cases run.
    std::filesystem::create_directories(folder);
    int told = 0;
    Application::SetPersistentDataListener([&] { ++told; });
    struct Case {
        const char* what;
        std::function<void()> write;
        int told;
    };
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    // The order matters: "reading" needs the a.txt that the first case wrote. In the text case the
    // opened file is a temporary, closed at the end of its statement, and that close is the one
    // call counted.
    const Case cases[] = {
        {"WriteAllText", [&] { KFile::WriteAllText(folder + "/a.txt", "a"); }, 1},
        {"WriteAllBytes", [&] { KFile::WriteAllBytes(folder + "/a.bin", bytes); }, 1},
        {"a text file closed", [&] { KFile::OpenText("notes.txt", false)->WriteLine("x"); }, 1},
        {"a binary file flushed, then closed",
         [&] {
             // Flush reports the first byte. The second is reported when the file goes out of
             // scope at the end of the lambda and closes, which makes 2.
             auto file = KFile::OpenBinary(folder + "/b.bin", false);
             file->BinaryWriter()->WriteUInt8(1);
             file->Flush();
             file->BinaryWriter()->WriteUInt8(2);
         },
         2},
        {"a file outside the folder", [&] { KFile::WriteAllText(Path("outside.txt"), "o"); }, 0},
        {"a failed write", [&] { EXPECT_ANY_THROW(KFile::WriteAllText(folder + "/no/such/x.txt", "x")); }, 0},
        {"reading", [&] { KFile::ReadAllText(folder + "/a.txt"); }, 0},
    };
    for (const Case& c : cases) {
        told = 0;
        c.write();
        EXPECT_EQ(told, c.told) << c.what;
    }
    // The last case leaves the count at 0, so it needs no reset here. It is read only after the
    // wait, when the worker is done.
    Task<void> later = KFile::WriteAllTextAsync(folder + "/later.txt", "l", false);
    WaitFor(later);
    EXPECT_EQ(told, 1) << "a write on a worker tells too";
    // The listener holds a reference to the local counter, so it must be gone before this test
    // returns.
    Application::SetPersistentDataListener(nullptr);
}

TEST_F(KFileTest, ReadAsyncOfAMissingFileCompletesAtOnceWithNone) {
    // Asks for completion on the main thread although no engine exists; the binary read below asks
    // for the worker. Neither choice may delay the answer for a missing file.
    Task<std::optional<std::string>> text = KFile::ReadAllTextAsync(Path("missing.txt"), true);
    ASSERT_TRUE(text.IsCompleted()) << "completed before returning: no worker was started";
    EXPECT_FALSE(text.Result().has_value());
    Task<std::optional<std::vector<std::uint8_t>>> bytes =
        KFile::ReadAllBytesAsync(Path("missing.bin"), false);
    ASSERT_TRUE(bytes.IsCompleted());
    EXPECT_FALSE(bytes.Result().has_value());
}

TEST_F(KFileTest, AsyncOperationsWorkOnAWorkerAndFailWithFileErrors) {
    Task<void> write = KFile::WriteAllTextAsync(Path("async.txt"), "worker", false);
    WaitFor(write);
    // Result() on a task without a value is called for its failure: it throws what the worker
    // threw, so a failed write stops the test here.
    write.Result();
    Task<std::optional<std::string>> read = KFile::ReadAllTextAsync(Path("async.txt"), false);
    WaitFor(read);
    EXPECT_EQ(read.Result(), "worker");

    Task<void> bytes = KFile::WriteAllBytesAsync(Path("async.bin"), {1, 2, 3}, false);
    WaitFor(bytes);
    Task<std::optional<std::vector<std::uint8_t>>> back = KFile::ReadAllBytesAsync(Path("async.bin"), false);
    WaitFor(back);
    EXPECT_EQ(back.Result(), (std::vector<std::uint8_t>{1, 2, 3}));

    Task<void> failing = KFile::WriteAllTextAsync(Path("no/such/folder/x.txt"), "x", false);
    // A failed task counts as completed too, so the wait ends normally and the failure shows only
    // in IsFaulted and Result.
    WaitFor(failing);
    EXPECT_TRUE(failing.IsFaulted());
    EXPECT_THROW(failing.Result(), std::runtime_error);
}

TEST_F(KFileTest, AsyncOperationAskedForTheMainThreadCompletesThere) {
    // The engine must exist before the write starts, since its main thread queue is where the
    // completion goes.
    Engine engine;
    Task<void> write = KFile::WriteAllBytesAsync(Path("main.bin"), {4, 5}, true);
    // The worker is done once its completion waits in the main thread's queue.
    for (int i = 0; i < 5000 && engine.MainThread().Empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(engine.MainThread().Empty());
    EXPECT_FALSE(write.IsCompleted()) << "not before the main thread's turn";
    // The bytes are already on disk while the task is still open: the worker does the writing, and
    // only the completion waits for the main thread.
    EXPECT_EQ(KFile::ReadAllBytes(Path("main.bin")), (std::vector<std::uint8_t>{4, 5}));
    engine.Step(0.016f);
    EXPECT_TRUE(write.IsCompleted());
    write.Result();
}

TEST_F(KFileTest, BinaryDataFilesRoundTripAndFailingWritersLeaveTheFile) {
    std::string path = Path("tables.dat");
    Tests::StandInQuizManager manager = Tests::MakeStandInManager(5);
    Tests::StandInOtherManager other;
    other._names = {"b"};
    // Two managers go into one file back to back; the reader below must take them out in the same
    // order to end exactly at the end of the stream.
    KFile::WriteAllBinaryDatas(path, [&](KBinaryFormatter& formatter, BinaryWriter& stream) {
        formatter.Serialize(stream, manager);
        formatter.Serialize(stream, other);
    });

    std::shared_ptr<Tests::StandInQuizManager> first;
    std::shared_ptr<Tests::StandInOtherManager> second;
    EXPECT_TRUE(KFile::ReadAllBinaryDatas(path, [&](KBinaryFormatter& formatter, BinaryReader& stream) {
        first = formatter.Deserialize<Tests::StandInQuizManager>(stream);
        second = formatter.Deserialize<Tests::StandInOtherManager>(stream);
        EXPECT_TRUE(stream.IsAtEnd());
    }));
    Tests::ExpectSameManager(manager, *first);
    EXPECT_EQ(second->_names, other._names);

    std::string before = Contents(path);
    // The callback fails after one manager has been serialized, so there is partial output at that
    // moment, and the comparison below shows that none of it reached the file.
    EXPECT_THROW(KFile::WriteAllBinaryDatas(path,
                                            [&](KBinaryFormatter& formatter, BinaryWriter& stream) {
                                                formatter.Serialize(stream, manager);
                                                throw std::runtime_error("writer failed");
                                            }),
                 std::runtime_error);
    EXPECT_EQ(Contents(path), before) << "the file is not touched when the writer fails";
    EXPECT_THROW(KFile::ReadAllBinaryDatas(Path("missing.dat"), [](KBinaryFormatter&, BinaryReader&) {}),
                 std::runtime_error);
}

} // namespace
} // namespace Kavro
