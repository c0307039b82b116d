// One open file, text or binary, and whole-file reads and writes (also as operations that
// complete later, with the file work on a worker thread). A KFile belongs to one user and is
// not locked. Text is UTF-8 with "\n" line ends.
//
// The binary writer of a file opened for writing collects the bytes in memory; they go to
// the file when the writer is flushed (Flush, Stream) or closed. The binary reader of a file
// opened for reading reads the file's bytes, read whole when it was opened.
//
// Every write that ends well tells the platform through Application::FileWritten, which passes
// it on when the file lies in the persistent data folder.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/KBinaryFormatter.h"
#include "platform/core/Task.h"
#include "platform/io/BinaryReader.h"
#include "platform/io/BinaryWriter.h"

namespace Kavro {

class KFile {
public:
    using BinaryDataWriter = std::function<void(KBinaryFormatter& formatter, Kavro::BinaryWriter& stream)>;
    using BinaryDataReader = std::function<void(KBinaryFormatter& formatter, Kavro::BinaryReader& stream)>;

    KFile(const KFile&) = delete;
    KFile& operator=(const KFile&) = delete;
    // Disposes: the file is closed (write errors at that point are logged, not thrown).
    ~KFile();

    // The file's path.
    std::string _fullname;
    // Open in files made by OpenBinary, one of the two.
    std::unique_ptr<Kavro::BinaryWriter> _binary_writer;
    std::unique_ptr<Kavro::BinaryReader> _binary_reader;

    static bool Exists(const std::string& filename);

    // A file in the persistent data folder (Application::PersistentDataPath() + "/" + filename,
    // the folder made when missing).
    // With `read` a text reader is opened when the file exists (nothing is open otherwise);
    // without, a text writer over the file, created or emptied. Failing to create it is a
    // std::runtime_error.
    static std::unique_ptr<KFile> OpenText(const std::string& filename, bool read);
    // With `read`: null when the file does not exist, else a binary reader over its bytes.
    // Without: a binary writer over the file, created or emptied. `_fullname` is `filename`
    // unchanged. A file that cannot be opened is a std::runtime_error.
    static std::unique_ptr<KFile> OpenBinary(const std::string& filename, bool read);

    // A line through the open text writer; nothing when none is open.
    void WriteLine(std::string_view text);
    // The next line from the open text reader ("\r\n" ends taken off too); none at the end or
    // when none is open.
    std::optional<std::string> ReadLine();
    // The same, completing later: the line is written (read) at once, and with `main_thread`
    // the task then completes on the main thread.
    Task<void> WriteLineAsync(std::string text, bool main_thread);
    Task<std::optional<std::string>> ReadLineAsync(bool main_thread);

    // Whole-file text (UTF-8; a byte-order mark at the start is dropped on reading) and bytes.
    // Writing replaces the file. A file that cannot be opened, read or written is a
    // std::runtime_error.
    static void WriteAllText(const std::string& filepath, std::string_view text);
    static std::string ReadAllText(const std::string& filepath);
    static void WriteAllBytes(const std::string& filepath, std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> ReadAllBytes(const std::string& filepath);

    // The same with the file work on a worker thread. The read forms complete at once with none
    // when the file does not exist (no worker is started). With `main_thread` the task completes
    // on the engine's main thread (through the main-thread wait object), otherwise on the worker.
    // File errors fail the task.
    static Task<void> WriteAllTextAsync(std::string filepath, std::string text, bool main_thread);
    static Task<std::optional<std::string>> ReadAllTextAsync(std::string filepath, bool main_thread);
    static Task<void> WriteAllBytesAsync(std::string filepath, std::vector<std::uint8_t> bytes,
                                         bool main_thread);
    static Task<std::optional<std::vector<std::uint8_t>>> ReadAllBytesAsync(std::string filepath,
                                                                            bool main_thread);

    // Lets `fun_writer` write into an empty in-memory stream with a new binary formatter, then
    // writes exactly that stream's bytes as the whole file. When `fun_writer` fails the file is
    // not touched.
    static void WriteAllBinaryDatas(const std::string& filename, const BinaryDataWriter& fun_writer);
    // Reads the whole file (a missing file is a std::runtime_error) and lets `fun_reader` read
    // it with a new binary formatter. Returns true.
    static bool ReadAllBinaryDatas(const std::string& filename, const BinaryDataReader& fun_reader);

    std::fstream* StreamWriter() const { return _text_writer.get(); }
    std::fstream* StreamReader() const { return _text_reader.get(); }
    Kavro::BinaryWriter* BinaryWriter() const { return _binary_writer.get(); }
    Kavro::BinaryReader* BinaryReader() const { return _binary_reader.get(); }
    // The file stream under the first open one of: binary writer (its bytes flushed first),
    // binary reader, text writer, text reader; null when nothing is open.
    std::fstream* Stream();
    // Writes what the binary writer holds to the file.
    void Flush();

    // Closes and forgets, in this order, the text writer, the text reader, the binary writer
    // (its bytes written first; a failing write is a std::runtime_error) and the binary reader.
    void Close();
    // Close() the first time; later calls do nothing.
    void Dispose();
    bool IsDisposed() const { return disposedValue; }

private:
    KFile() = default;

    std::unique_ptr<std::fstream> _text_writer;
    std::unique_ptr<std::fstream> _text_reader;
    std::unique_ptr<std::fstream> binary_file_;
    std::vector<std::uint8_t> binary_data_; // the bytes under the binary reader
    bool disposedValue = false;
};

} // namespace Kavro
