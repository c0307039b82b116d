// The HTML of the teacher's page, from the templates in the teacher's files folder (ctemplate,
// with HTML auto-escaping: every value a teacher or pupil typed is escaped by the template
// engine, never by hand). Loaded once at start-up and frozen, so rendering is safe from many
// threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/sorvane-game-server/teacher/PupilListReader.h"
#include "tools/sorvane-game-server/teacher/TeacherRecords.h"

namespace ctemplate {
class TemplateCache;
class TemplateDictionary;
} // namespace ctemplate

namespace SorvaneServer {

// What every page shows around its content.
struct PageFrame {
    std::string title;
    std::string teacherName; // empty before login
    std::string logoutToken;
};

// A pupil's login card, with the password the pupil is given (shown this once).
struct LoginCard {
    std::string loginId;
    int grade = 0;
    std::string password;
};

struct ClassPage {
    ClassInfo klass;
    std::vector<RosterPupil> pupils;
    std::string addToken;
    std::string addText; // the list the teacher sent, kept when it had bad lines
    std::vector<PupilRowError> errors;
    std::string notice;
};

struct PupilPage {
    ClassInfo klass;
    RosterPupil pupil;
    std::vector<ClassInfo> otherClasses;
    std::string passwordToken, lockToken, moveToken, removeToken;
};

class TeacherViews {
public:
    // Loads every template of `folder`; throws std::runtime_error naming what is missing or broken.
    explicit TeacherViews(const std::string& folder);
    ~TeacherViews();

    std::string Login(const std::string& loginId, const std::string& error) const;
    std::string Classes(const PageFrame& frame, const std::vector<ClassInfo>& classes,
                        const std::string& addToken, const std::string& error) const;
    std::string Class(const PageFrame& frame, const ClassPage& page) const;
    // The new passwords, once, with printable cards that carry the game's address as a QR code.
    std::string Cards(const PageFrame& frame, const ClassInfo& klass, const std::vector<LoginCard>& cards,
                      const std::string& gameAddress) const;
    std::string Pupil(const PageFrame& frame, const PupilPage& page) const;
    std::string ConfirmRemove(const PageFrame& frame, const ClassInfo& klass, const RosterPupil& pupil,
                              const std::string& token) const;
    std::string Message(const PageFrame& frame, const std::string& heading, const std::string& text) const;

    // The style sheets and script the pages link, by file name; null for any other name.
    const std::string* Asset(const std::string& name) const;

    // "1시간 5분", "12분", "0분".
    static std::string FormatMinutes(std::int64_t minutes);
    // Local "2027-01-04 10:30", or "없음" for 0.
    static std::string FormatTime(std::int64_t seconds);
    // The start of the local week (Monday 00:00) that holds `now`.
    static std::int64_t WeekStart(std::int64_t now);

private:
    struct Page {
        std::unique_ptr<ctemplate::TemplateDictionary> root;
        ctemplate::TemplateDictionary* content = nullptr;
    };
    // The frame's dictionary with the content template `file` included in it.
    static Page Begin(const PageFrame& frame, const char* file);
    std::string Finish(const Page& page) const;

    std::unique_ptr<ctemplate::TemplateCache> _cache;
    std::vector<std::pair<std::string, std::string>> _assets;
};

} // namespace SorvaneServer
