/*
 * Renders the teacher's page as HTML strings by filling ctemplate dictionaries and expanding them
 * against a template cache. The constructor loads the templates, freezes the cache and reads the
 * style sheets and script into memory, throwing on the first one it cannot load. After that, a
 * page method calls Begin for the outer frame and its included content dictionary, fills the
 * content through the Set helpers, and hands the result to Finish for expansion. The dictionaries
 * belong to a single call, so calls share just the cache and the assets, which no page method
 * changes.
 */
#include "tools/sorvane-game-server/teacher/TeacherViews.h"

#include <ctemplate/template.h>
#include <ctemplate/template_cache.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/sorvane-game-server/teacher/LoginCardCode.h"

namespace SorvaneServer {

namespace {

using ctemplate::TemplateDictionary;

// A file passed to Begin must be listed here: Finish expands without loading, so an unlisted
// template would make rendering throw.
constexpr const char* kTemplates[] = {"page.tpl",  "login.tpl", "classes.tpl",        "class.tpl",
                                      "cards.tpl", "pupil.tpl", "confirm-remove.tpl", "message.tpl"};
constexpr const char* kAssets[] = {"teacher.css", "print.css", "teacher.js"};
// Bounds of the grid on the pupil's page, counted from 1: 6 x 6 x 5 = 180 boxes. A cleared record
// outside these ranges gets no box.
constexpr int kGrades = 6, kMainStages = 6, kSubStages = 5;

// Throws only when the file cannot be opened; an empty file gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the teacher's page cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Grade 0 stands for no stage at all. Grade 3, stageNum 2, level 4 gives "3학년 2-4".
std::string StageName(const ProgressRecord& stage) {
    if (stage.grade == 0) return "-";
    return std::to_string(stage.grade) + "학년 " + std::to_string(stage.stageNum) + "-" +
           std::to_string(stage.level);
}

std::string ClassName(const ClassInfo& klass) {
    return std::to_string(klass.schoolYear) + "학년도 " + klass.name;
}

// Fills whichever dictionary it is given: the content of a page about one class, or a single CLASS
// row in the list of classes.
void SetClass(TemplateDictionary& dict, const ClassInfo& klass) {
    dict.SetValue("CLASS_ID", std::to_string(klass.classId));
    dict.SetValue("CLASS_NAME", ClassName(klass));
    dict.SetIntValue("PUPIL_COUNT", klass.pupilCount);
}

// The grade x main stage x sub stage grid of one pupil's cleared stages.
void SetGrid(TemplateDictionary& dict, const RosterPupil& pupil) {
    // A set of {grade, main, sub} answers each of the 180 lookups without rescanning the list, and
    // a stage recorded twice still fills one box.
    std::set<std::array<int, 3>> cleared;
    for (const ProgressRecord& record : pupil.cleared)
        cleared.insert({record.grade, record.stageNum, record.level});
    // The heads run over the same range as the cells of each row below, which keeps the columns
    // lined up.
    for (int main = 1; main <= kMainStages; ++main)
        dict.AddSectionDictionary("STAGE_HEAD")->SetIntValue("MAIN", main);
    for (int grade = 1; grade <= kGrades; ++grade) {
        TemplateDictionary* row = dict.AddSectionDictionary("GRADE_ROW");
        // On the pupil's page the parent dictionary already holds GRADE, the pupil's own grade
        // from SetPupilRow. Setting it on the row hides that value inside the row only.
        row->SetIntValue("GRADE", grade);
        for (int main = 1; main <= kMainStages; ++main) {
            TemplateDictionary* cell = row->AddSectionDictionary("CELL");
            int count = 0;
            for (int sub = 1; sub <= kSubStages; ++sub) {
                const bool on = cleared.contains({grade, main, sub});
                count += on ? 1 : 0;
                TemplateDictionary* box = cell->AddSectionDictionary("SUB");
                box->SetValue("STATE", on ? "on" : "off");
                box->SetValue("LABEL", std::to_string(grade) + "학년 " + std::to_string(main) + "-" +
                                           std::to_string(sub) + (on ? " 깼음" : " 아직"));
            }
            // Set after the inner loop, once the count for this main stage is complete, from 0 to
            // 5.
            cell->SetIntValue("COUNT", count);
        }
    }
}

// Used for one PUPIL row in Class, and directly on the page content in Pupil and ConfirmRemove, so
// these templates share the same marker names.
void SetPupilRow(TemplateDictionary& row, const RosterPupil& pupil) {
    row.SetValue("USER_NO", std::to_string(pupil.userNo));
    row.SetValue("LOGIN_ID", pupil.loginId);
    row.SetValue("NAME", pupil.name);
    row.SetIntValue("GRADE", pupil.grade);
    row.SetValue("STATE", pupil.isLocked ? "잠김" : "사용 중");
    row.SetValue("STATE_CLASS", pupil.isLocked ? "locked" : "open");
    row.SetValue("LAST_PLAYED", TeacherViews::FormatTime(pupil.lastPlayedAt));
    row.SetValue("WEEK", TeacherViews::FormatMinutes(pupil.minutesThisWeek));
    row.SetValue("ALL", TeacherViews::FormatMinutes(pupil.minutesInAll));
    // Counts the records as listed, without the merging or the range limits of the grid.
    row.SetIntValue("CLEARED", static_cast<long>(pupil.cleared.size()));
    row.SetValue("LAST_CLEARED", StageName(pupil.lastCleared));
}

} // namespace

TeacherViews::TeacherViews(const std::string& folder) : _cache(std::make_unique<ctemplate::TemplateCache>()) {
    const std::filesystem::path root(folder);
    // Checked first, so that a wrong folder is reported as such and not as a missing first
    // template.
    if (!std::filesystem::is_directory(root))
        throw std::runtime_error("the teacher's page's files are not at " + folder);
    _cache->SetTemplateRootDirectory(root.string());
    // Names are resolved against the root directory set above. The cache keeps a template per name
    // and strip mode, so the mode here must match the one in Finish.
    for (const char* name : kTemplates)
        if (!_cache->LoadTemplate(name, ctemplate::STRIP_WHITESPACE))
            throw std::runtime_error("the teacher's page's template " + (root / name).string() +
                                     " is missing or broken");
    // Must follow the last LoadTemplate: a frozen cache takes in no new templates and reloads
    // none.
    _cache->Freeze();
    for (const char* name : kAssets)
        _assets.emplace_back(name, ReadFile(root / name));
}

// Defined here because the header only forward-declares TemplateCache, and unique_ptr needs the
// complete type to delete it.
TeacherViews::~TeacherViews() = default;

// The name is compared with the loaded entries and never used as a path. The pointer stays valid
// as long as this object, since _assets is filled only in the constructor.
const std::string* TeacherViews::Asset(const std::string& name) const {
    for (const auto& [file, text] : _assets)
        if (file == name) return &text;
    return nullptr;
}

// Hours are not turned into days, and a zero remainder is dropped: 125 gives "2시간 5분", 120 gives
// "2시간", 1500 gives "25시간".
std::string TeacherViews::FormatMinutes(std::int64_t minutes) {
    if (minutes < 60) return std::to_string(minutes) + "분";
    const std::int64_t rest = minutes % 60;
    return std::to_string(minutes / 60) + "시간" + (rest ? " " + std::to_string(rest) + "분" : "");
}

// Negative values also give "없음". The time zone is that of the server process.
std::string TeacherViews::FormatTime(std::int64_t seconds) {
    if (seconds <= 0) return "없음";
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::int64_t TeacherViews::WeekStart(std::int64_t now) {
    const auto time = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&time, &local);
    // tm_wday counts from Sunday = 0; the shift makes Monday 0 and Sunday 6, so a Sunday belongs
    // to the week that began six days earlier.
    const int daysSinceMonday = (local.tm_wday + 6) % 7;
    // May drop below 1, which mktime normalises. Friday 2027-01-01 has tm_wday 5, so 4 days are
    // taken off, and day -3 of January becomes Monday 2026-12-28.
    local.tm_mday -= daysSinceMonday;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Lets mktime work out daylight saving for Monday itself. The flag copied from `now` could be
    // wrong after a change within the week and move the result by an hour.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// The root dictionary owns the content dictionary, so the raw `content` pointer is valid while
// `root` lives, also after the Page is moved to the caller.
TeacherViews::Page TeacherViews::Begin(const PageFrame& frame, const char* file) {
    Page page;
    page.root = std::make_unique<TemplateDictionary>("page");
    page.root->SetValue("TITLE", frame.title);
    // Without a teacher name the SIGNED_IN section is never added, so its name and logout token do
    // not appear.
    if (!frame.teacherName.empty()) {
        TemplateDictionary* teacher = page.root->AddSectionDictionary("SIGNED_IN");
        teacher->SetValue("TEACHER_NAME", frame.teacherName);
        teacher->SetValue("LOGOUT_TOKEN", frame.logoutToken);
    }
    page.content = page.root->AddIncludeDictionary("CONTENT");
    page.content->SetFilename(file);
    return page;
}

// ExpandNoLoad uses only what the frozen cache holds and returns false on failure; throwing then
// keeps a partly expanded page from being returned.
std::string TeacherViews::Finish(const Page& page) const {
    std::string html;
    if (!_cache->ExpandNoLoad("page.tpl", ctemplate::STRIP_WHITESPACE, page.root.get(), nullptr, &html))
        throw std::runtime_error("the teacher's page could not be rendered");
    return html;
}

// The empty teacher name leaves out the signed-in part of the frame. The login id is put back into
// the form, so a failed attempt need not retype it.
std::string TeacherViews::Login(const std::string& loginId, const std::string& error) const {
    Page page = Begin({"선생님 로그인", "", ""}, "login.tpl");
    page.content->SetValue("LOGIN_ID", loginId);
    if (!error.empty()) page.content->SetValueAndShowSection("ERROR", error, "HAS_ERROR");
    return Finish(page);
}

std::string TeacherViews::Classes(const PageFrame& frame, const std::vector<ClassInfo>& classes,
                                  const std::string& addToken, const std::string& error) const {
    Page page = Begin(frame, "classes.tpl");
    // Each class gets its own child dictionary; writing them all to the content itself would leave
    // only the last one's values.
    for (const ClassInfo& klass : classes)
        SetClass(*page.content->AddSectionDictionary("CLASS"), klass);
    if (classes.empty()) page.content->ShowSection("NO_CLASS");
    page.content->SetValue("ADD_TOKEN", addToken);
    if (!error.empty()) page.content->SetValueAndShowSection("ERROR", error, "HAS_ERROR");
    return Finish(page);
}

std::string TeacherViews::Class(const PageFrame& frame, const ClassPage& classPage) const {
    Page page = Begin(frame, "class.tpl");
    TemplateDictionary& dict = *page.content;
    SetClass(dict, classPage.klass);
    // Totals are summed in raw minutes and formatted once: pupils with 50 and 30 minutes give 80,
    // shown as "1시간 20분".
    std::int64_t week = 0, all = 0, cleared = 0;
    for (const RosterPupil& pupil : classPage.pupils) {
        SetPupilRow(*dict.AddSectionDictionary("PUPIL"), pupil);
        week += pupil.minutesThisWeek;
        all += pupil.minutesInAll;
        cleared += static_cast<std::int64_t>(pupil.cleared.size());
    }
    if (classPage.pupils.empty()) dict.ShowSection("NO_PUPIL");
    dict.SetIntValue("TOTAL_PUPILS", static_cast<long>(classPage.pupils.size()));
    dict.SetValue("TOTAL_WEEK", FormatMinutes(week));
    dict.SetValue("TOTAL_ALL", FormatMinutes(all));
    dict.SetValue("TOTAL_CLEARED", std::to_string(cleared));
    dict.SetValue("ADD_TOKEN", classPage.addToken);
    dict.SetValue("ADD_TEXT", classPage.addText);
    if (!classPage.notice.empty()) dict.SetValueAndShowSection("NOTICE", classPage.notice, "HAS_NOTICE");
    if (!classPage.errors.empty()) {
        TemplateDictionary* errors = dict.AddSectionDictionary("HAS_ERRORS");
        for (const PupilRowError& error : classPage.errors)
            errors->AddSectionDictionary("ROW_ERROR")
                ->SetValue("TEXT",
                           (error.line > 0 ? std::to_string(error.line) + "번째 줄: " : std::string()) +
                               error.message);
    }
    return Finish(page);
}

std::string TeacherViews::Cards(const PageFrame& frame, const ClassInfo& klass,
                                const std::vector<LoginCard>& cards, const std::string& gameAddress) const {
    Page page = Begin(frame, "cards.tpl");
    TemplateDictionary& dict = *page.content;
    SetClass(dict, klass);
    dict.SetValue("GAME_ADDRESS", gameAddress);
    // Generated from the server's own setting, not from request text; inserted unescaped.
    const std::string code = LoginCardCodeSvg(gameAddress);
    // The code is built once before the loop because every card carries the same address.
    for (const LoginCard& card : cards) {
        TemplateDictionary* entry = dict.AddSectionDictionary("CARD");
        entry->SetValue("LOGIN_ID", card.loginId);
        entry->SetIntValue("GRADE", card.grade);
        entry->SetValue("PASSWORD", card.password);
        entry->SetValue("CLASS_NAME", ClassName(klass));
        entry->SetValue("GAME_ADDRESS", gameAddress);
        entry->SetValue("QR_SVG", code);
    }
    dict.SetIntValue("CARD_COUNT", static_cast<long>(cards.size()));
    return Finish(page);
}

std::string TeacherViews::Pupil(const PageFrame& frame, const PupilPage& pupilPage) const {
    Page page = Begin(frame, "pupil.tpl");
    TemplateDictionary& dict = *page.content;
    SetClass(dict, pupilPage.klass);
    SetPupilRow(dict, pupilPage.pupil);
    SetGrid(dict, pupilPage.pupil);
    dict.SetValue("PASSWORD_TOKEN", pupilPage.passwordToken);
    dict.SetValue("LOCK_TOKEN", pupilPage.lockToken);
    dict.SetValue("MOVE_TOKEN", pupilPage.moveToken);
    dict.SetValue("REMOVE_TOKEN", pupilPage.removeToken);
    // The state the button asks for, the opposite of the present one: a locked pupil gets "0" and
    // the unlock label. This value and LOCK_LABEL must change together.
    dict.SetValue("LOCK_TO", pupilPage.pupil.isLocked ? "0" : "1");
    dict.SetValue("LOCK_LABEL", pupilPage.pupil.isLocked ? "잠금 풀기" : "잠그기");
    for (const ClassInfo& other : pupilPage.otherClasses) {
        TemplateDictionary* option = dict.AddSectionDictionary("OTHER_CLASS");
        option->SetValue("OTHER_ID", std::to_string(other.classId));
        option->SetValue("OTHER_NAME", ClassName(other));
    }
    // With no other class to go to, the move section stays hidden.
    if (!pupilPage.otherClasses.empty()) dict.ShowSection("CAN_MOVE");
    return Finish(page);
}

std::string TeacherViews::ConfirmRemove(const PageFrame& frame, const ClassInfo& klass,
                                        const RosterPupil& pupil, const std::string& token) const {
    Page page = Begin(frame, "confirm-remove.tpl");
    SetClass(*page.content, klass);
    SetPupilRow(*page.content, pupil);
    page.content->SetValue("REMOVE_TOKEN", token);
    return Finish(page);
}

std::string TeacherViews::Message(const PageFrame& frame, const std::string& heading,
                                  const std::string& text) const {
    Page page = Begin(frame, "message.tpl");
    page.content->SetValue("HEADING", heading);
    page.content->SetValue("TEXT", text);
    return Finish(page);
}

} // namespace SorvaneServer
