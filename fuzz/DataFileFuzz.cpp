// libFuzzer target for the binary data file reader: the bytes are read as a data table
// manager shaped like the game's (quiz records in a map of lists, a fixed array of counters)
// and as an arbitrary object. Broken data must end in a KSerializationError, never a crash, a
// hang, a leak or an unbounded allocation; whatever reads must write and read back again.
//
// Built from the project's CMake (-DSORVANE_FUZZ=ON with clang-14) and run by scripts/fuzz.sh;
// CI runs it for 30 s.
// A seed corpus of valid files: ./datafile_fuzz -write_seeds=CORPUS_DIR (then exits).
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/data/KNetData.h"
#include "framework/data/KSerialization.h"

namespace Kavro::Fuzz {

enum class eFuzzQuizType : std::int32_t { PICK = 0, OX = 1, Max = 2 };

// Adds a middle level, so that a quiz record's fields are reached through two base classes.
class FuzzDataInfo : public KNetData {};

class FuzzQuiz : public FuzzDataInfo {
public:
    std::int32_t Key = 0;
    eFuzzQuizType QuizType = eFuzzQuizType::PICK;
    std::int32_t Grade = 0, Stage = 0, SubStage = 0, RewardGold = 0, RewardScore = 0;
    std::string Question, Answer, CustomParam1, CustomParam2, CustomParam3, CustomParam4;
    std::int32_t AnswerIndex = 0;
};

class FuzzManagerBase {
public:
    virtual ~FuzzManagerBase() = default;
};

class FuzzQuizManager : public FuzzManagerBase {
public:
    std::map<std::int32_t, std::vector<std::shared_ptr<FuzzQuiz>>> _quizDatas;
    std::array<std::int32_t, 4> _overlapQuizCount{};
};

// Every other kind of value, and objects that can refer to each other in cycles.
struct FuzzNode {
    // Makes the type polymorphic: a FuzzKinds can sit behind any FuzzNode pointer and is destroyed
    // correctly through it.
    virtual ~FuzzNode() = default;
    std::string name;
    // An owning pointer, so a cycle through it keeps itself alive; graphs of nodes have to go
    // through ReleaseGraph.
    std::shared_ptr<FuzzNode> next;
    std::vector<std::shared_ptr<FuzzNode>> children;
    std::unordered_map<std::string, std::shared_ptr<FuzzNode>> byName;
};
struct FuzzPoint {
    std::int16_t x = 0;
    // vector<bool> packs its values and has no bool elements to point at, unlike the other lists
    // here.
    std::vector<bool> bits;
};
struct FuzzKinds : FuzzNode {
    bool b = false;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    eFuzzQuizType type = eFuzzQuizType::OX;
    Vector2 v2;
    Vector3 v3;
    Quaternion q;
    Color color;
    Color32 color32;
    FuzzPoint point;
    std::vector<FuzzPoint> points;
    std::map<eFuzzQuizType, std::vector<std::string>> byType;
    std::array<Vector3, 2> corners{};
};

KAVRO_REGISTER_TYPE(eFuzzQuizType, "Kavro.Fuzz.eFuzzQuizType")
    .EnumMember("PICK", eFuzzQuizType::PICK)
    .EnumMember("OX", eFuzzQuizType::OX)
    .EnumMember("Max", eFuzzQuizType::Max);
KAVRO_REGISTER_TYPE(FuzzDataInfo, "Kavro.Fuzz.FuzzDataInfo").Base<KNetData>();
// The names and member pointers must be kept in step with the class when a field is added, renamed
// or removed.
KAVRO_REGISTER_TYPE(FuzzQuiz, "Kavro.Fuzz.FuzzQuiz")
    .Base<FuzzDataInfo>()
    .Field("Key", &FuzzQuiz::Key)
    .Field("QuizType", &FuzzQuiz::QuizType)
    .Field("Grade", &FuzzQuiz::Grade)
    .Field("Stage", &FuzzQuiz::Stage)
    .Field("SubStage", &FuzzQuiz::SubStage)
    .Field("RewardGold", &FuzzQuiz::RewardGold)
    .Field("RewardScore", &FuzzQuiz::RewardScore)
    .Field("Question", &FuzzQuiz::Question)
    .Field("Answer", &FuzzQuiz::Answer)
    .Field("CustomParam1", &FuzzQuiz::CustomParam1)
    .Field("CustomParam2", &FuzzQuiz::CustomParam2)
    .Field("CustomParam3", &FuzzQuiz::CustomParam3)
    .Field("CustomParam4", &FuzzQuiz::CustomParam4)
    .Field("AnswerIndex", &FuzzQuiz::AnswerIndex);
KAVRO_REGISTER_TYPE(FuzzManagerBase, "Kavro.Fuzz.FuzzManagerBase");
KAVRO_REGISTER_TYPE(FuzzQuizManager, "Kavro.Fuzz.FuzzQuizManager")
    .Base<FuzzManagerBase>()
    .Field("_quizDatas", &FuzzQuizManager::_quizDatas)
    .Field("_overlapQuizCount", &FuzzQuizManager::_overlapQuizCount);
KAVRO_REGISTER_TYPE(FuzzNode, "Kavro.Fuzz.FuzzNode")
    .Field("name", &FuzzNode::name)
    .Field("next", &FuzzNode::next)
    .Field("children", &FuzzNode::children)
    .Field("byName", &FuzzNode::byName);
KAVRO_REGISTER_TYPE(FuzzPoint, "Kavro.Fuzz.FuzzPoint")
    .Field("x", &FuzzPoint::x)
    .Field("bits", &FuzzPoint::bits);
KAVRO_REGISTER_TYPE(FuzzKinds, "Kavro.Fuzz.FuzzKinds")
    .Base<FuzzNode>()
    .Field("b", &FuzzKinds::b)
    .Field("i8", &FuzzKinds::i8)
    .Field("u8", &FuzzKinds::u8)
    .Field("u16", &FuzzKinds::u16)
    .Field("u32", &FuzzKinds::u32)
    .Field("i64", &FuzzKinds::i64)
    .Field("u64", &FuzzKinds::u64)
    .Field("f", &FuzzKinds::f)
    .Field("d", &FuzzKinds::d)
    .Field("type", &FuzzKinds::type)
    .Field("v2", &FuzzKinds::v2)
    .Field("v3", &FuzzKinds::v3)
    .Field("q", &FuzzKinds::q)
    .Field("color", &FuzzKinds::color)
    .Field("color32", &FuzzKinds::color32)
    .Field("point", &FuzzKinds::point)
    .Field("points", &FuzzKinds::points)
    .Field("byType", &FuzzKinds::byType)
    .Field("corners", &FuzzKinds::corners);

// What reads must write again, and the written bytes must read.
template <class G>
void CheckRewrite(const G& graph) {
    // Input can also read as a null object, which leaves nothing to write back.
    if (!graph) return;
    try {
        BinaryWriter writer;
        KSerialization::GetBinaryFormatter().Serialize(writer, graph);
        KObjectRef again = KSerialization::Deserialize(std::span<const std::uint8_t>(writer.Buffer()));
        // The second graph may hold the same cycles as the first, and dropping the last outside
        // reference would not free those.
        KBinaryFormatter::ReleaseGraph(again);
    } catch (const KSerializationError& e) {
        std::fprintf(stderr, "a graph that was read cannot be written and read again: %s\n", e.what());
        // The error must not leave this function: LLVMFuzzerTestOneInput swallows
        // KSerializationError as the normal end of broken input. Aborting turns a failed rewrite
        // into a crash that libFuzzer reports, together with the input.
        std::abort();
    }
}

std::vector<std::vector<std::uint8_t>> Seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    FuzzQuizManager manager;
    for (int i = 0; i < 6; ++i) {
        auto quiz = std::make_shared<FuzzQuiz>();
        quiz->Key = i;
        // Gives the grades 3, 4, 5, 6, 3, 4, so some lists hold two records and others one. Key 9
        // is never a grade, so its list holds exactly the six records, each already in another
        // list.
        quiz->Grade = 3 + i % 4;
        quiz->QuizType = i % 2 ? eFuzzQuizType::OX : eFuzzQuizType::PICK;
        // Korean text makes the byte length differ from the character count.
        quiz->Question = "문제 " + std::to_string(i);
        quiz->Answer = quiz->CustomParam1 = "답";
        manager._quizDatas[quiz->Grade].push_back(quiz);
        manager._quizDatas[9].push_back(quiz); // shared records
    }
    manager._overlapQuizCount = {1, 2, 3, 4};
    seeds.push_back(KSerialization::Serialize(manager));

    auto kinds = std::make_shared<FuzzKinds>();
    kinds->name = "kinds";
    // The second point has no bits, which puts an empty list into the seed.
    kinds->points = {{1, {true, false}}, {2, {}}};
    kinds->byType[eFuzzQuizType::OX] = {"o", "x"};
    auto child = std::make_shared<FuzzNode>();
    child->name = "child";
    child->next = kinds; // a cycle
    // The same child is held three times, twice here and once in byName, so the seed contains
    // repeated references as well as the cycle.
    kinds->children = {child, child};
    kinds->byName["c"] = child;
    // Passed as a pointer to the base, so the declared type is FuzzNode while the object is a
    // FuzzKinds.
    seeds.push_back(KSerialization::Serialize(std::shared_ptr<FuzzNode>(kinds)));
    // Has to follow Serialize, which needs the links whole, and come before the pointers go out of
    // scope, as the cycle would outlive them.
    KBinaryFormatter::ReleaseGraph(kinds);
    return seeds;
}

} // namespace Kavro::Fuzz

// libFuzzer calls this once before the first input. Without the seed flag it changes nothing and
// fuzzing goes on.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* flag = "-write_seeds=";
        if (std::strncmp((*argv)[i], flag, std::strlen(flag)) != 0) continue;
        // The rest of the argument is the folder: "-write_seeds=corpus" gives corpus/seed0 and
        // corpus/seed1. The folder must exist, since ofstream does not create one.
        std::string folder = (*argv)[i] + std::strlen(flag);
        int n = 0;
        for (const auto& seed : Kavro::Fuzz::Seeds()) {
            std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kavro;
    std::span<const std::uint8_t> bytes(data, size);
    // The same bytes are read twice, in separate try blocks, so that input refused as a
    // FuzzQuizManager still gets its turn as an arbitrary object. Only KSerializationError is
    // expected; any other exception escapes and ends the run as a finding.
    try {
        auto manager = KSerialization::Deserialize<Fuzz::FuzzQuizManager>(bytes);
        Fuzz::CheckRewrite(manager);
        // Runs after CheckRewrite, which still needs the graph. Without it, cycles built from the
        // input would remain allocated and show up as leaks.
        KBinaryFormatter::ReleaseGraph(manager);
    } catch (const KSerializationError&) {
    }
    try {
        KObjectRef any = KSerialization::Deserialize(bytes);
        Fuzz::CheckRewrite(any);
        KBinaryFormatter::ReleaseGraph(any);
    } catch (const KSerializationError&) {
    }
    return 0;
}
