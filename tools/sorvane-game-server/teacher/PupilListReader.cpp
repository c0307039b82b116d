/*
 * Turns pasted or uploaded text into pupil rows and error messages. Read walks the text line by
 * line: SplitLine cuts a line into fields, IsHeading drops a heading, and LoginIdProblem and
 * ReadGrade check the cells. A bad line adds one error and the loop goes on, so rows and errors
 * can both be filled on return and the caller must look at the errors first.
 */
#include "tools/sorvane-game-server/teacher/PupilListReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>

#include "tools/sorvane-game-server/game/TextRules.h"

namespace SorvaneServer {

namespace {

// The fields of one line, or none when a quote is left open.
std::optional<std::vector<std::string>> SplitLine(std::string_view line) {
    std::vector<std::string> fields;
    // Tabs (cells copied from a spreadsheet) over commas over spaces, looking outside quotes only.
    bool quoted = false, tab = false, comma = false;
    for (char c : line) {
        // A doubled quote inside a quoted field flips this twice, so it leaves the state as it
        // was.
        if (c == '"') quoted = !quoted;
        if (!quoted) {
            tab = tab || c == '\t';
            comma = comma || c == ',';
        }
    }
    // The choice holds for the whole line: with a tab outside quotes, a comma is plain text in its
    // field.
    const char separator = tab ? '\t' : comma ? ',' : ' ';

    std::size_t at = 0;
    while (true) {
        // A run of spaces counts as one separator, so "kim   3" has two fields, while "kim,,3" has
        // an empty one in the middle.
        while (separator == ' ' && at < line.size() && line[at] == ' ')
            ++at;
        // Trailing spaces add no field, and a line of spaces gives no fields at all.
        if (separator == ' ' && at >= line.size()) break;
        std::string field;
        std::size_t start = at;
        // Blanks before an opening quote are skipped, but not a tab that is itself the separator,
        // as that would swallow an empty cell.
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t') && line[start] != separator)
            ++start;
        if (start < line.size() && line[start] == '"') {
            // A quoted field: "" inside stands for one quote.
            std::size_t pos = start + 1;
            bool closed = false;
            while (pos < line.size()) {
                if (line[pos] == '"') {
                    if (pos + 1 < line.size() && line[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    closed = true;
                    ++pos;
                    break;
                }
                field += line[pos++];
            }
            if (!closed) return std::nullopt;
            // Only blanks may stand between the closing quote and the next separator.
            const std::size_t next = line.find(separator, pos);
            if (!TextRules::TrimSpacesAndTabs(
                     line.substr(pos, next == std::string_view::npos ? line.size() - pos : next - pos))
                     .empty())
                return std::nullopt; // text after the closing quote
            fields.push_back(field);
            if (next == std::string_view::npos) break;
            at = next + 1;
        } else {
            const std::size_t next = line.find(separator, at);
            fields.emplace_back(TextRules::TrimSpacesAndTabs(
                line.substr(at, next == std::string_view::npos ? line.size() - at : next - at)));
            if (next == std::string_view::npos) break;
            // After a final comma or tab this equals the line's length, and one more round adds an
            // empty field: "kim,3," has three.
            at = next + 1;
        }
    }
    return fields;
}

std::string Lowered(std::string_view text) {
    std::string lowered;
    // std::tolower needs the value of an unsigned char; bytes of Korean text can be negative as
    // char.
    for (char c : text)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool IsHeading(const std::vector<std::string>& fields) {
    static constexpr std::string_view kIdNames[] = {"id", "아이디", "loginid", "login_id", "로그인 아이디"};
    // Needs at least one field; Read has skipped lines without any by then.
    const std::string first = Lowered(fields.front());
    return std::find(std::begin(kIdNames), std::end(kIdNames), first) != std::end(kIdNames);
}

std::optional<int> ReadGrade(std::string_view text) {
    text = TextRules::TrimSpacesAndTabs(text);
    static constexpr std::string_view kSuffix = "학년";
    // "3학년" is cut to "3". The suffix alone is not longer than itself, so it stays and fails as a
    // number.
    if (text.size() > kSuffix.size() && text.substr(text.size() - kSuffix.size()) == kSuffix)
        text = TextRules::TrimSpacesAndTabs(text.substr(0, text.size() - kSuffix.size()));
    int grade = 0;
    // The number must fill the whole text: "3a" stops early and is refused, as are 0 and 7.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), grade);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size() || grade < 1 || grade > 6)
        return std::nullopt;
    return grade;
}

} // namespace

std::string PupilListReader::LoginIdProblem(std::string_view loginId) {
    if (loginId.empty()) return "아이디가 비어 있습니다.";
    // Counted in bytes: a Korean syllable takes three, so 21 of them fit.
    if (loginId.size() > MaxLoginIdBytes) return "아이디가 너무 깁니다(64바이트까지).";
    if (!TextRules::IsValidUtf8(loginId) || TextRules::HasControlCharacter(loginId) ||
        loginId.find(' ') != std::string_view::npos)
        return "아이디에는 빈칸이나 제어 문자를 쓸 수 없습니다.";
    return {};
}

PupilList PupilListReader::Read(std::string_view text) {
    PupilList list;
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // Left in place, the mark would stick to the first field and a heading would not be
    // recognised.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    if (!TextRules::IsValidUtf8(text)) {
        list.errors.push_back({0, "UTF-8 글자가 아닙니다. 파일을 UTF-8 CSV로 저장해 주세요."});
        return list;
    }

    std::map<std::string, int, std::less<>> firstLineOfId;
    bool sawRow = false;
    int lineNo = 0;
    std::size_t at = 0;
    // With <= a last line without a line end is read too. A final line end gives one more, blank
    // line, which is skipped.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto error = [&list, lineNo](std::string message) {
            list.errors.push_back({lineNo, std::move(message)});
        };

        const std::optional<std::vector<std::string>> fields = SplitLine(line);
        if (!fields) {
            error("따옴표가 닫히지 않았습니다.");
            continue;
        }
        if (std::all_of(fields->begin(), fields->end(), [](const std::string& f) { return f.empty(); }))
            continue;
        // Only the first line that splits into a non-blank row can be a heading; later, "id" is an
        // ordinary login id.
        if (!sawRow) {
            sawRow = true;
            if (IsHeading(*fields)) continue;
        }
        if (fields->size() < 2) {
            error("아이디와 학년을 함께 적어 주세요.");
            continue;
        }
        if (fields->size() > 3) {
            error("칸이 너무 많습니다. 아이디, 학년, 비밀번호(없어도 됨) 세 칸까지 적어 주세요.");
            continue;
        }
        PupilRow row;
        row.line = lineNo;
        row.loginId = (*fields)[0];
        if (const std::string problem = LoginIdProblem(row.loginId); !problem.empty()) {
            error(problem);
            continue;
        }
        const std::optional<int> grade = ReadGrade((*fields)[1]);
        if (!grade) {
            error("학년은 1부터 6까지의 숫자로 적어 주세요.");
            continue;
        }
        row.grade = *grade;
        if (fields->size() == 3) row.password = (*fields)[2];
        if (row.password.size() > MaxPasswordBytes || TextRules::HasControlCharacter(row.password)) {
            error("비밀번호가 너무 길거나 쓸 수 없는 문자가 있습니다.");
            continue;
        }
        const auto [seen, added] = firstLineOfId.emplace(row.loginId, lineNo);
        if (!added) {
            error("같은 아이디가 " + std::to_string(seen->second) + "번째 줄에도 있습니다.");
            continue;
        }
        list.rows.push_back(std::move(row));
    }
    // The surplus rows stay in the list; the error is what tells the caller to refuse it.
    if (list.rows.size() > MaxPupils)
        list.errors.push_back({0, "한 번에 " + std::to_string(MaxPupils) + "명까지 추가할 수 있습니다."});
    // When each line was bad, their own errors already explain the empty result.
    if (list.rows.empty() && list.errors.empty()) list.errors.push_back({0, "추가할 학생이 없습니다."});
    return list;
}

} // namespace SorvaneServer
