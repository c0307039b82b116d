#include "framework/data/KFile.h"

#include <exception>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "framework/core/KMainThreadAwaiter.h"
#include "framework/data/KSerialization.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Kavro {
namespace {

// Builds the message from its parts: "Flush", a path p and "write" give "KFile.Flush: cannot write
// 'p'".
[[noreturn]] void Fail(const std::string& operation, const std::string& path, const char* what) {
    throw std::runtime_error("KFile." + operation + ": cannot " + what + " '" + path + "'");
}

// Completes `source` with the outcome of `work`; with `mainThread`, on the main thread.
template <class T, class Work>
void CompleteFrom(TaskSource<T> source, Work& work, bool mainThread) {
    std::function<void()> complete;
    try {
        if constexpr (std::is_void_v<T>) {
            work();
            complete = [source]() mutable { source.SetResult(); };
        } else {
            complete = [source, result = work()]() mutable { source.SetResult(std::move(result)); };
        }
    } catch (...) {
        complete = [source, error = std::current_exception()]() mutable { source.SetException(error); };
    }
    // Without an engine there is no main thread to go to: complete here rather than never.
    if (mainThread && Engine::Current())
        KMainThreadAwaiter(WaitForMainThread()).OnCompleted(std::move(complete));
    else
        complete();
}

// Runs `work` on a worker thread of its own.
template <class T, class Work>
Task<T> OnWorker(Work work, bool mainThread) {
    TaskSource<T> source;
    Task<T> task = source.GetTask();
#ifdef KAVRO_NO_THREADS
    // No threads in this build (the browser): the work runs here, and its completion still goes
    // to the main thread's queue.
    CompleteFrom<T>(source, work, mainThread);
#else
    std::thread([source, work = std::move(work), mainThread]() mutable {
        CompleteFrom<T>(source, work, mainThread);
    }).detach();
#endif
    return task;
}

template <class T>
Task<T> Completed(T value) {
    TaskSource<T> source;
    source.SetResult(std::move(value));
    return source.GetTask();
}

void WriteWhole(const std::string& operation, const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) Fail(operation, path, "open for writing");
    out.write(data, static_cast<std::streamsize>(size));
    out.close();
    if (!out) Fail(operation, path, "write");
    Application::FileWritten(path);
}

// The rest of the stream in one read when its size is known (files), else piece by piece.
template <class Bytes>
bool ReadRest(std::istream& in, Bytes& out) {
    std::istream::pos_type start = in.tellg();
    in.seekg(0, std::ios::end);
    std::istream::pos_type end = in.tellg();
    if (start != std::istream::pos_type(-1) && end != std::istream::pos_type(-1) && end >= start) {
        in.seekg(start);
        out.resize(static_cast<std::size_t>(end - start));
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return static_cast<std::size_t>(in.gcount()) == out.size();
    }
    in.clear();
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string ReadWhole(const std::string& operation, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(operation, path, "open for reading");
    std::string data;
    if (!ReadRest(in, data)) Fail(operation, path, "read");
    return data;
}

} // namespace

// An exception leaving a destructor would end the program, so a failed last write is only logged
// here. Call Close or Dispose first to receive it as an exception.
KFile::~KFile() {
    try {
        Dispose();
    } catch (const std::exception& e) {
        Log::Error(std::string("KFile: closing '") + _fullname + "' failed: " + e.what());
    }
}

// The error_code overload reports trouble as false instead of throwing; directories give false
// too.
bool KFile::Exists(const std::string& filename) {
    std::error_code ec;
    return std::filesystem::is_regular_file(filename, ec);
}

// The name is taken relative to the persistent folder, unlike in OpenBinary. A missing file opened
// for reading still gives a handle, whose ReadLine returns nullopt at once.
std::unique_ptr<KFile> KFile::OpenText(const std::string& filename, bool read) {
    std::unique_ptr<KFile> file(new KFile());
    file->_fullname = Application::PersistentDataPath() + "/" + filename;
    if (read) {
        if (Exists(file->_fullname)) {
            auto stream = std::make_unique<std::fstream>(file->_fullname, std::ios::in | std::ios::binary);
            if (*stream) file->_text_reader = std::move(stream);
        }
    } else {
        // The persistent folder belongs to the application; on a fresh install it may not exist yet.
        std::error_code ec;
        // The error code is not looked at: if the folder could not be made, opening the file fails
        // next and reports it.
        std::filesystem::create_directories(Application::PersistentDataPath(), ec);
        auto stream = std::make_unique<std::fstream>(file->_fullname,
                                                     std::ios::out | std::ios::trunc | std::ios::binary);
        if (!*stream) Fail("OpenText", file->_fullname, "open for writing");
        file->_text_writer = std::move(stream);
    }
    return file;
}

std::unique_ptr<KFile> KFile::OpenBinary(const std::string& filename, bool read) {
    if (read && !Exists(filename)) return nullptr;
    std::unique_ptr<KFile> file(new KFile());
    file->_fullname = filename;
    if (read) {
        auto stream = std::make_unique<std::fstream>(filename, std::ios::in | std::ios::binary);
        if (!*stream) Fail("OpenBinary", filename, "open for reading");
        if (!ReadRest(*stream, file->binary_data_)) Fail("OpenBinary", filename, "read");
        file->binary_file_ = std::move(stream);
        file->_binary_reader = std::make_unique<Kavro::BinaryReader>(file->binary_data_);
    } else {
        auto stream =
            std::make_unique<std::fstream>(filename, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!*stream) Fail("OpenBinary", filename, "open for writing");
        file->binary_file_ = std::move(stream);
        file->_binary_writer = std::make_unique<Kavro::BinaryWriter>();
    }
    return file;
}

// Without a text writer this does nothing. A write error stays in the stream's state and is thrown
// by Close.
void KFile::WriteLine(std::string_view text) {
    if (!_text_writer) return;
    _text_writer->write(text.data(), static_cast<std::streamsize>(text.size()));
    _text_writer->put('\n');
}

// An empty line is an empty string, while nullopt means the end or no reader. The files are opened
// in binary mode, so the '\r' of a "\r\n" ending is removed by hand: "abc\r\n" gives "abc".
std::optional<std::string> KFile::ReadLine() {
    if (!_text_reader) return std::nullopt;
    std::string line;
    if (!std::getline(*_text_reader, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

Task<void> KFile::WriteLineAsync(std::string text, bool main_thread) {
    TaskSource<void> source;
    Task<void> task = source.GetTask();
    // Capturing this and a reference to text is enough, because CompleteFrom runs the work before
    // it returns. The line is written on the calling thread; only the completion may come later.
    auto work = [this, &text] { WriteLine(text); };
    CompleteFrom<void>(source, work, main_thread);
    return task;
}

Task<std::optional<std::string>> KFile::ReadLineAsync(bool main_thread) {
    TaskSource<std::optional<std::string>> source;
    Task<std::optional<std::string>> task = source.GetTask();
    auto work = [this] { return ReadLine(); };
    CompleteFrom<std::optional<std::string>>(source, work, main_thread);
    return task;
}

void KFile::WriteAllText(const std::string& filepath, std::string_view text) {
    WriteWhole("WriteAllText", filepath, text.data(), text.size());
}

std::string KFile::ReadAllText(const std::string& filepath) {
    std::string text = ReadWhole("ReadAllText", filepath);
    // Drops the three-byte UTF-8 byte order mark, which would otherwise become part of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

void KFile::WriteAllBytes(const std::string& filepath, std::span<const std::uint8_t> bytes) {
    WriteWhole("WriteAllBytes", filepath, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> KFile::ReadAllBytes(const std::string& filepath) {
    std::string data = ReadWhole("ReadAllBytes", filepath);
    // Converts char by char to unsigned values, so a char of -1 becomes 255. Both copies are in
    // memory for a moment.
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

Task<void> KFile::WriteAllTextAsync(std::string filepath, std::string text, bool main_thread) {
    return OnWorker<void>(
        [filepath = std::move(filepath), text = std::move(text)] { WriteAllText(filepath, text); },
        main_thread);
}

Task<std::optional<std::string>> KFile::ReadAllTextAsync(std::string filepath, bool main_thread) {
    // Checked on the calling thread. A file that disappears between this check and the read fails
    // the task with an exception instead of giving nullopt.
    if (!Exists(filepath)) return Completed<std::optional<std::string>>(std::nullopt);
    return OnWorker<std::optional<std::string>>(
        [filepath = std::move(filepath)] { return std::optional<std::string>(ReadAllText(filepath)); },
        main_thread);
}

Task<void> KFile::WriteAllBytesAsync(std::string filepath, std::vector<std::uint8_t> bytes,
                                     bool main_thread) {
    return OnWorker<void>(
        [filepath = std::move(filepath), bytes = std::move(bytes)] { WriteAllBytes(filepath, bytes); },
        main_thread);
}

Task<std::optional<std::vector<std::uint8_t>>> KFile::ReadAllBytesAsync(std::string filepath,
                                                                        bool main_thread) {
    using Result = std::optional<std::vector<std::uint8_t>>;
    if (!Exists(filepath)) return Completed<Result>(std::nullopt);
    return OnWorker<Result>([filepath = std::move(filepath)] { return Result(ReadAllBytes(filepath)); },
                            main_thread);
}

void KFile::WriteAllBinaryDatas(const std::string& filename, const BinaryDataWriter& fun_writer) {
    std::unique_ptr<KBinaryFormatter> formatter = KSerialization::MakeBinaryFormatter();
    Kavro::BinaryWriter stream;
    // Everything is collected in memory first, so a writer callback that throws leaves an existing
    // file untouched.
    fun_writer(*formatter, stream);
    WriteAllBytes(filename, stream.Buffer());
}

// The result is true whenever the call returns; a missing file or a failing callback shows up as
// an exception.
bool KFile::ReadAllBinaryDatas(const std::string& filename, const BinaryDataReader& fun_reader) {
    std::vector<std::uint8_t> bytes = ReadAllBytes(filename);
    std::unique_ptr<KBinaryFormatter> formatter = KSerialization::MakeBinaryFormatter();
    Kavro::BinaryReader stream(bytes);
    fun_reader(*formatter, stream);
    return true;
}

std::fstream* KFile::Stream() {
    if (_binary_writer) {
        Flush();
        return binary_file_.get();
    }
    if (_binary_reader) return binary_file_.get();
    if (_text_writer) return _text_writer.get();
    if (_text_reader) return _text_reader.get();
    return nullptr;
}

void KFile::Flush() {
    if (!_binary_writer || !binary_file_) return;
    std::vector<std::uint8_t> pending = _binary_writer->TakeBuffer();
    binary_file_->write(reinterpret_cast<const char*>(pending.data()),
                        static_cast<std::streamsize>(pending.size()));
    binary_file_->flush();
    if (!*binary_file_) Fail("Flush", _fullname, "write");
    Application::FileWritten(_fullname);
}

void KFile::Close() {
    if (_text_writer) {
        _text_writer->close();
        bool failed = _text_writer->fail();
        _text_writer.reset();
        if (failed) Fail("Close", _fullname, "write");
        Application::FileWritten(_fullname);
    }
    _text_reader.reset();
    if (_binary_writer) {
        // The writer and the file are forgotten even when the last write fails.
        std::unique_ptr<Kavro::BinaryWriter> writer = std::move(_binary_writer);
        std::unique_ptr<std::fstream> stream = std::move(binary_file_);
        std::vector<std::uint8_t> pending = writer->TakeBuffer();
        stream->write(reinterpret_cast<const char*>(pending.data()),
                      static_cast<std::streamsize>(pending.size()));
        stream->close();
        if (stream->fail()) Fail("Close", _fullname, "write");
        Application::FileWritten(_fullname);
    }
    if (_binary_reader) {
        _binary_reader.reset();
        binary_data_.clear();
        binary_data_.shrink_to_fit();
        binary_file_.reset();
    }
}

void KFile::Dispose() {
    if (disposedValue) return;
    // Set before Close, so that when Close throws, the destructor does not try again.
    disposedValue = true;
    Close();
}

} // namespace Kavro
