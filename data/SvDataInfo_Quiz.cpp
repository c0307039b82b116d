/*
 * Describes the quiz record and its type enumeration to the type registry, by field name and by
 * spreadsheet column. The column list ties each field to a 0-based column, from Key at 0 (A) to
 * CustomParam4 at 12 (M).
 */
#include "data/SvDataInfo_Quiz.h"

#include "framework/data/KDataColumns.h"
#include "framework/data/KDataTable.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

// SvQuizTableDump looks these names up by value for its QuizType column, so renaming a member here
// changes the dump.
KAVRO_REGISTER_TYPE(eQuizType, "Kavro.Sorvane.eQuizType")
    .EnumMember("PICK", eQuizType::PICK)
    .EnumMember("OX", eQuizType::OX)
    .EnumMember("Max", eQuizType::Max);

// AnswerIndex is a field without a column, since ImportExcelDatas works it out from Answer and the
// choices after the row is read.
KAVRO_REGISTER_TYPE(SvDataInfo_Quiz, "Kavro.Sorvane.SvDataInfo_Quiz")
    .Base<KDataInfo>()
    .Field("Key", &SvDataInfo_Quiz::Key)
    .Field("QuizType", &SvDataInfo_Quiz::QuizType)
    .Field("Grade", &SvDataInfo_Quiz::Grade)
    .Field("Stage", &SvDataInfo_Quiz::Stage)
    .Field("SubStage", &SvDataInfo_Quiz::SubStage)
    .Field("RewardGold", &SvDataInfo_Quiz::RewardGold)
    .Field("RewardScore", &SvDataInfo_Quiz::RewardScore)
    .Field("Question", &SvDataInfo_Quiz::Question)
    .Field("Answer", &SvDataInfo_Quiz::Answer)
    .Field("CustomParam1", &SvDataInfo_Quiz::CustomParam1)
    .Field("CustomParam2", &SvDataInfo_Quiz::CustomParam2)
    .Field("CustomParam3", &SvDataInfo_Quiz::CustomParam3)
    .Field("CustomParam4", &SvDataInfo_Quiz::CustomParam4)
    .Field("AnswerIndex", &SvDataInfo_Quiz::AnswerIndex)
    .Attribute(KDataTable{{0}})
    .Attribute(KDataColumns{{{"Key", 0},
                             {"QuizType", 1},
                             {"Grade", 2},
                             {"Stage", 3},
                             {"SubStage", 4},
                             {"RewardGold", 5},
                             {"RewardScore", 6},
                             {"Question", 7},
                             {"Answer", 8},
                             {"CustomParam1", 9},
                             {"CustomParam2", 10},
                             {"CustomParam3", 11},
                             {"CustomParam4", 12}}});

} // namespace Kavro::Sorvane
