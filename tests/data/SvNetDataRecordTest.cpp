/*
 * Checks the net data records and stage enums from two sides: as the type registry describes them
 * and as objects that are cloned, read and written. The registry tests compare names, bases, field
 * order, value kinds and enum members with literal tables, then build a record purely through its
 * TypeInfo. The clone tests show which parts of a copy are its own and which stay shared. The
 * tests share no objects, but the registry ones need the types registered before they run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/SvNetData.h"
#include "data/SvNetData_LevelInfo.h"
#include "data/SvNetData_StageInfo.h"
#include "data/SvNetData_User.h"
#include "data/SvStageEnums.h"
#include "framework/data/KNetData.h"
#include "platform/core/TypeRegistry.h"
#include "platform/io/BinaryReader.h"
#include "platform/io/BinaryWriter.h"

namespace Kavro::Sorvane {
namespace {

// Keeps the order in which AllFields yields the fields. The caller compares whole vectors, so a
// field that is moved, added or dropped fails just as a renamed one does.
std::vector<std::string> FieldNames(const TypeInfo& type) {
    std::vector<std::string> names;
    for (const FieldInfo* f : type.AllFields())
        names.push_back(f->name);
    return names;
}

TEST(SvNetDataRegistryTest, RecordsRegisterTheirBaseAndFieldsInOrder) {
    struct Case {
        const TypeInfo* type;
        std::string fullName;
        // The direct base only, empty for a type without one. SvNetData_User names SvNetData here,
        // and the IsSubclassOf check covers the rest of the way up to KNetData.
        std::string baseName;
        std::vector<std::string> fields; // bases' fields first
    };
    const std::vector<Case> cases{
        {TypeRegistry::Find<KNetData>(), "Kavro.KNetData", "", {"Guid"}},
        {TypeRegistry::Find<SvNetData>(), "Kavro.Sorvane.SvNetData", "Kavro.KNetData", {"Guid"}},
        {TypeRegistry::Find<SvNetData_User>(),
         "Kavro.Sorvane.SvNetData_User",
         "Kavro.Sorvane.SvNetData",
         {"Guid", "UserID", "Password", "SchoolName", "Grade", "UserName"}},
        {TypeRegistry::Find<SvNetData_StageInfo>(),
         "Kavro.Sorvane.SvNetData_StageInfo",
         "Kavro.Sorvane.SvNetData",
         {"Guid", "IsLock", "MainStage", "SubStage", "StarCount", "LevelInfo"}},
        {TypeRegistry::Find<SvNetData_LevelInfo>(),
         "Kavro.Sorvane.SvNetData_LevelInfo",
         "Kavro.Sorvane.SvNetData",
         {"Guid", "Width", "Height", "Offset", "UseFruitCount", "MinDestroyCount", "StoneCount",
          "StoneSpawnRate", "DestroyScore", "StarGoalScores", "MaxGaugeScore"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.type, nullptr) << c.fullName;
        EXPECT_EQ(c.type->FullName(), c.fullName);
        // Compares addresses: lookup by type and lookup by name must lead to the same TypeInfo
        // object.
        EXPECT_EQ(TypeRegistry::FindByFullName(c.fullName), c.type);
        EXPECT_EQ(c.type->Base() ? c.type->Base()->FullName() : "", c.baseName) << c.fullName;
        // KNetData is itself one of the cases, so a type has to count as a subclass of itself.
        EXPECT_TRUE(c.type->IsSubclassOf(TypeRegistry::Find<KNetData>())) << c.fullName;
        EXPECT_FALSE(c.type->IsAbstract()) << c.fullName;
        EXPECT_EQ(FieldNames(*c.type), c.fields) << c.fullName;
    }
}

TEST(SvNetDataRegistryTest, FieldTypesAreVisibleToGenericCode) {
    const TypeInfo* stage = TypeRegistry::Find<SvNetData_StageInfo>();
    const TypeInfo* level = TypeRegistry::Find<SvNetData_LevelInfo>();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(level, nullptr);

    // Guid is declared in the base, so this lookup also shows that FindField searches inherited
    // fields.
    EXPECT_EQ(stage->FindField("Guid")->type->kind, ValueKind::Int64);
    EXPECT_EQ(stage->FindField("IsLock")->type->kind, ValueKind::Bool);
    const TypeDesc* levelRef = stage->FindField("LevelInfo")->type;
    EXPECT_EQ(levelRef->kind, ValueKind::SharedPointer);
    // Target leads from the pointer's description to the registered type it points at, which lets
    // generic code follow the reference into the level.
    EXPECT_EQ(levelRef->Target(), level);

    EXPECT_EQ(level->FindField("Offset")->type->kind, ValueKind::Vector2);
    const TypeDesc* stars = level->FindField("StarGoalScores")->type;
    EXPECT_EQ(stars->kind, ValueKind::Array);
    // The length belongs to the type description, so generic code can learn that there are three
    // goals without an object at hand.
    EXPECT_EQ(stars->fixedLength, 3u);
    EXPECT_EQ(stars->element->kind, ValueKind::Int32);
    EXPECT_EQ(TypeRegistry::Find<SvNetData_User>()->FindField("UserID")->type->kind, ValueKind::String);

    // Fields set through the registry land in the record, Guid reached through the base.
    void* raw = level->Create();
    ASSERT_NE(raw, nullptr);
    // std::any_cast matches the stored type exactly, so the integers are given their exact width;
    // a bare 42 would be stored as int, not as std::int64_t.
    level->FindField("Width")->set(raw, std::any(std::int32_t{13}));
    // The setter of an inherited field works on the object that declares it, so the pointer is
    // first converted to its KNetData part.
    level->FindField("Guid")->set(level->Upcast(raw, TypeRegistry::Find<KNetData>()),
                                  std::any(std::int64_t{42}));
    // Casting back from void* is valid because Create made exactly this type and raw is still the
    // unadjusted pointer.
    auto* record = static_cast<SvNetData_LevelInfo*>(raw);
    EXPECT_EQ(record->Width, 13);
    EXPECT_EQ(record->Guid, 42);
    EXPECT_EQ(record->StarGoalScores, (std::array<std::int32_t, 3>{0, 0, 0}));
    // The test owns the raw object and has to release it through the type that created it. The
    // checks since the null test are EXPECTs, so this line is reached even when one fails.
    level->Destroy(raw);
}

// The values double as catalogue indices: the first real member is 0, and Max equals the number of
// real members, 6 for grades and main stages but 5 for sub-stages. None, at -1, exists for the two
// stage enums and not for eGrade.
TEST(SvNetDataRegistryTest, StageEnumsRegisterEveryMemberWithItsFixedValue) {
    struct Case {
        const TypeInfo* type;
        std::string fullName;
        std::vector<EnumMember> members;
    };
    const std::vector<Case> cases{
        {TypeRegistry::Find<eGrade>(),
         "Kavro.Sorvane.eGrade",
         {{"Es1", 0}, {"Es2", 1}, {"Es3", 2}, {"Es4", 3}, {"Es5", 4}, {"Es6", 5}, {"Max", 6}}},
        {TypeRegistry::Find<eMainStage>(),
         "Kavro.Sorvane.eMainStage",
         {{"None", -1},
          {"Stage1", 0},
          {"Stage2", 1},
          {"Stage3", 2},
          {"Stage4", 3},
          {"Stage5", 4},
          {"Stage6", 5},
          {"Max", 6}}},
        {TypeRegistry::Find<eSubStage>(),
         "Kavro.Sorvane.eSubStage",
         {{"None", -1},
          {"Stage1", 0},
          {"Stage2", 1},
          {"Stage3", 2},
          {"Stage4", 3},
          {"Stage5", 4},
          {"Max", 5}}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.type, nullptr) << c.fullName;
        EXPECT_TRUE(c.type->IsEnum());
        EXPECT_EQ(c.type->FullName(), c.fullName);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(c.type->EnumMembers().size(), c.members.size()) << c.fullName;
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            EXPECT_EQ(c.type->EnumMembers()[i].name, c.members[i].name) << c.fullName;
            EXPECT_EQ(c.type->EnumMembers()[i].value, c.members[i].value)
                << c.fullName << "." << c.members[i].name;
        }
    }
}

TEST(SvNetDataCloneTest, CloneCopiesEveryFieldIntoARecordOfTheSameType) {
    // Each field gets a non-empty or non-zero value, so one that Clone skipped would show up as a
    // blank in the copy.
    SvNetData_User user;
    user.Guid = 7;
    user.UserID = "pupil01";
    user.Password = "pw";
    user.SchoolName = "햇살초등학교";
    user.Grade = 4;
    user.UserName = "김하늘";
    // Clone returns a base pointer. The cast gives null if only the base part was copied, so the
    // ASSERT guards the real type as well as the dereferences below.
    auto userCopy = std::dynamic_pointer_cast<SvNetData_User>(user.Clone());
    ASSERT_NE(userCopy, nullptr);
    EXPECT_EQ(userCopy->Guid, 7);
    EXPECT_EQ(userCopy->UserID, "pupil01");
    EXPECT_EQ(userCopy->Password, "pw");
    EXPECT_EQ(userCopy->SchoolName, "햇살초등학교");
    EXPECT_EQ(userCopy->Grade, 4);
    EXPECT_EQ(userCopy->UserName, "김하늘");
    // Editing the copy and rereading the source shows that the two don't share their text.
    userCopy->UserName = "changed";
    EXPECT_EQ(user.UserName, "김하늘");

    SvNetData_LevelInfo level;
    level.Guid = 9;
    level.Width = 13;
    level.Height = 10;
    level.Offset = {0.5f, -1.0f};
    level.UseFruitCount = 6;
    level.MinDestroyCount = 3;
    level.StoneCount = 7;
    level.StoneSpawnRate = 3;
    level.DestroyScore = 100;
    level.StarGoalScores = {1, 2, 3};
    level.MaxGaugeScore = 50000;
    auto levelCopy = std::dynamic_pointer_cast<SvNetData_LevelInfo>(level.Clone());
    ASSERT_NE(levelCopy, nullptr);
    EXPECT_EQ(levelCopy->Guid, 9);
    EXPECT_EQ(levelCopy->Width, 13);
    EXPECT_EQ(levelCopy->Height, 10);
    EXPECT_EQ(levelCopy->Offset, Vector2(0.5f, -1.0f));
    EXPECT_EQ(levelCopy->UseFruitCount, 6);
    EXPECT_EQ(levelCopy->MinDestroyCount, 3);
    EXPECT_EQ(levelCopy->StoneCount, 7);
    EXPECT_EQ(levelCopy->StoneSpawnRate, 3);
    EXPECT_EQ(levelCopy->DestroyScore, 100);
    EXPECT_EQ(levelCopy->StarGoalScores, (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(levelCopy->MaxGaugeScore, 50000);
    levelCopy->StarGoalScores[0] = 99; // the array is a value, not shared
    EXPECT_EQ(level.StarGoalScores[0], 1);

    // The plain bases clone as themselves too.
    SvNetData base;
    base.Guid = 3;
    std::shared_ptr<KNetData> baseCopy = base.Clone();
    // typeid on the dereferenced pointer gives the exact dynamic type, which is stricter than a
    // dynamic_cast that would also accept a derived record.
    EXPECT_EQ(typeid(*baseCopy), typeid(SvNetData));
    EXPECT_EQ(baseCopy->Guid, 3);
    KNetData root;
    EXPECT_EQ(typeid(*root.Clone()), typeid(KNetData));
}

TEST(SvNetDataCloneTest, StageCloneSharesItsLevelAndClonesThroughTheBase) {
    auto level = std::make_shared<SvNetData_LevelInfo>();
    SvNetData_StageInfo stage;
    stage.Guid = 11;
    stage.IsLock = true;
    stage.MainStage = 5;
    stage.SubStage = 4;
    stage.StarCount = 2;
    // The clone copies this pointer, not the level behind it. An edit to the level through either
    // stage is therefore seen by both, unlike the star goals array, which each level holds by
    // value.
    stage.LevelInfo = level;

    // Calling through a const base reference proves that Clone picks the real type at run time and
    // doesn't need a mutable source.
    const KNetData& asBase = stage;
    auto copy = std::dynamic_pointer_cast<SvNetData_StageInfo>(asBase.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), &stage);
    EXPECT_EQ(copy->Guid, 11);
    EXPECT_TRUE(copy->IsLock);
    EXPECT_EQ(copy->MainStage, 5);
    EXPECT_EQ(copy->SubStage, 4);
    EXPECT_EQ(copy->StarCount, 2);
    EXPECT_EQ(copy->LevelInfo, level);
}

TEST(KNetDataTest, NewRecordsHaveNoIdAndTheBaseReadsAndWritesNothing) {
    SvNetData_StageInfo stage;
    EXPECT_EQ(stage.Guid, 0);
    EXPECT_FALSE(stage.IsLock);
    EXPECT_EQ(stage.StarCount, 0);
    EXPECT_EQ(stage.LevelInfo, nullptr);
    EXPECT_EQ(SvNetData_LevelInfo().StarGoalScores, (std::array<std::int32_t, 3>{0, 0, 0}));
    EXPECT_TRUE(SvNetData_User().UserID.empty());

    BinaryWriter w;
    stage.Write(w);
    EXPECT_EQ(w.Size(), 0u);
    // Three bytes are on offer, so a position of 0 means Read took nothing, not that the input had
    // run out.
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    BinaryReader r(bytes);
    stage.Read(r);
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_EQ(stage.Guid, 0);
}

} // namespace
} // namespace Kavro::Sorvane
