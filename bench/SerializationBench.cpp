// The binary data file of a data table manager with 10,000 quiz records: writing it, reading
// it back (the start-up load) and the same through a file. Bytes per second is the data
// file's size over the time of one operation.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/data/KNetData.h"
#include "framework/data/KSerialization.h"
#include "framework/data/KUtilSerialization.h"

namespace Kavro::Bench {

enum class eBenchQuizType : std::int32_t { PICK = 0, OX = 1, Max = 2 };

// Adds no data; it puts a second level between the record and KNetData, so the base chain has two
// steps.
class BenchDataInfo : public KNetData {};

// Eight 32-bit values and six strings, besides the Guid inherited from KNetData.
class BenchQuiz : public BenchDataInfo {
public:
    std::int32_t Key = 0;
    eBenchQuizType QuizType = eBenchQuizType::PICK;
    std::int32_t Grade = 0, Stage = 0, SubStage = 0, RewardGold = 0, RewardScore = 0;
    std::string Question, Answer, CustomParam1, CustomParam2, CustomParam3, CustomParam4;
    std::int32_t AnswerIndex = 0;
};

// The read benchmarks hold the rebuilt manager through this type, so the virtual destructor is
// needed for the derived maps and records to be released properly.
class BenchManagerBase {
public:
    virtual ~BenchManagerBase() = default;
};

class BenchQuizManager : public BenchManagerBase {
public:
    // Keyed by grade; the records are held by shared pointers, so each is an object of its own on
    // the heap.
    std::map<std::int32_t, std::vector<std::shared_ptr<BenchQuiz>>> _quizDatas;
    std::array<std::int32_t, 4> _overlapQuizCount{};
};

KAVRO_REGISTER_TYPE(eBenchQuizType, "Kavro.Bench.eBenchQuizType")
    .EnumMember("PICK", eBenchQuizType::PICK)
    .EnumMember("OX", eBenchQuizType::OX)
    .EnumMember("Max", eBenchQuizType::Max);
KAVRO_REGISTER_TYPE(BenchDataInfo, "Kavro.Bench.BenchDataInfo").Base<KNetData>();
// Members are listed by hand, under the names given as strings, so a member added to the class
// needs its own line here as well.
KAVRO_REGISTER_TYPE(BenchQuiz, "Kavro.Bench.BenchQuiz")
    .Base<BenchDataInfo>()
    .Field("Key", &BenchQuiz::Key)
    .Field("QuizType", &BenchQuiz::QuizType)
    .Field("Grade", &BenchQuiz::Grade)
    .Field("Stage", &BenchQuiz::Stage)
    .Field("SubStage", &BenchQuiz::SubStage)
    .Field("RewardGold", &BenchQuiz::RewardGold)
    .Field("RewardScore", &BenchQuiz::RewardScore)
    .Field("Question", &BenchQuiz::Question)
    .Field("Answer", &BenchQuiz::Answer)
    .Field("CustomParam1", &BenchQuiz::CustomParam1)
    .Field("CustomParam2", &BenchQuiz::CustomParam2)
    .Field("CustomParam3", &BenchQuiz::CustomParam3)
    .Field("CustomParam4", &BenchQuiz::CustomParam4)
    .Field("AnswerIndex", &BenchQuiz::AnswerIndex);
KAVRO_REGISTER_TYPE(BenchManagerBase, "Kavro.Bench.BenchManagerBase");
// The benchmarks write a BenchQuizManager but ask for a BenchManagerBase when reading; the
// registered base connects the two.
KAVRO_REGISTER_TYPE(BenchQuizManager, "Kavro.Bench.BenchQuizManager")
    .Base<BenchManagerBase>()
    .Field("_quizDatas", &BenchQuizManager::_quizDatas)
    .Field("_overlapQuizCount", &BenchQuizManager::_overlapQuizCount);

constexpr int kQuizCount = 10000;

// Built once, on first use, and the same on every run because nothing in it is random. The
// benchmarks share it and only read it.
const BenchQuizManager& Manager() {
    static const BenchQuizManager manager = [] {
        static const char* const words[] = {"받침", "맞춤법", "띄어쓰기", "낱말", "문장", "뜻풀이"};
        BenchQuizManager m;
        for (int i = 0; i < kQuizCount; ++i) {
            auto q = std::make_shared<BenchQuiz>();
            // Distinct for each record, from 0 to 7919 * 9,999 = 79,182,081.
            q->Guid = 7919LL * i;
            q->Key = i + 1;
            // A remainder of zero gives OX, so 3,334 records are OX and 6,666 are PICK.
            q->QuizType = i % 3 ? eBenchQuizType::PICK : eBenchQuizType::OX;
            // Cycles through grades 3 to 6, which gives four lists of 2,500 records.
            q->Grade = 3 + i % 4;
            q->Stage = 1 + i % 6;
            q->SubStage = 1 + i % 5;
            q->RewardGold = 10;
            q->RewardScore = 100;
            q->Question = std::string("다음 중 ") + words[i % 6] + "이(가) 바르게 쓰인 것을 고르세요. (" +
                          std::to_string(i) + ")";
            // Four consecutive words out of six, wrapping round, so a record's choices never
            // repeat: i = 4 takes words 4, 5, 0 and 1.
            q->CustomParam1 = words[i % 6];
            q->CustomParam2 = words[(i + 1) % 6];
            q->CustomParam3 = words[(i + 2) % 6];
            q->CustomParam4 = words[(i + 3) % 6];
            // The answer is the second choice, and the index beside it counts from 1. OX records
            // are filled the same way.
            q->Answer = q->CustomParam2;
            q->AnswerIndex = 2;
            // The first record of a grade creates that grade's list.
            m._quizDatas[q->Grade].push_back(q);
        }
        return m;
    }();
    return manager;
}

// Serialized once and kept: the input of the in-memory read, and the size behind all three byte
// rates.
const std::vector<std::uint8_t>& DataFile() {
    static const std::vector<std::uint8_t> bytes = KSerialization::Serialize(Manager());
    return bytes;
}

void BM_DataFile_Write(benchmark::State& state) {
    const BenchQuizManager& manager = Manager();
    for (auto _ : state) {
        // A new writer each time, so growing its buffer from the start is part of the measured
        // cost.
        BinaryWriter writer;
        KSerialization::Serialize(writer, manager);
        benchmark::DoNotOptimize(writer.Buffer().data());
    }
    // DataFile() is first needed here, after the loop, so making it does not count as writing
    // time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(DataFile().size()));
    state.counters["file_bytes"] = static_cast<double>(DataFile().size());
}
BENCHMARK(BM_DataFile_Write)->Unit(benchmark::kMillisecond);

void BM_DataFile_Read(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = DataFile();
    for (auto _ : state) {
        // The manager is destroyed at the end of each iteration, so freeing its 10,000 records is
        // timed along with building them.
        auto manager = KSerialization::Deserialize<BenchManagerBase>(bytes);
        benchmark::DoNotOptimize(manager.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DataFile_Read)->Unit(benchmark::kMillisecond);

// The start-up load as the game does it: the whole data file from disk, rebuilt.
void BM_DataFile_LoadFromFile(benchmark::State& state) {
    std::string path = (std::filesystem::temp_directory_path() / "kavro-bench-quiz-table.bytes").string();
    // Written once before the loop; only the loads are timed. The file was just written, so the
    // system may well serve it from its cache rather than the disk.
    KUtil::SerializeBinary(path, Manager());
    for (auto _ : state) {
        auto manager = KUtil::DeserializeBinary<BenchManagerBase>(path);
        benchmark::DoNotOptimize(manager.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(DataFile().size()));
    // The library may call this function several times while it settles the iteration count; each
    // call writes the file anew and removes it here.
    std::filesystem::remove(path);
}
BENCHMARK(BM_DataFile_LoadFromFile)->Unit(benchmark::kMillisecond);

} // namespace Kavro::Bench
