// Reads the list of pupils a teacher pastes or uploads: one pupil a line, "id, grade[, password]",
// separated by commas (a CSV file), tabs (cells copied from a spreadsheet) or spaces (typed by
// hand). A UTF-8 byte order mark, Windows line ends, quoted CSV fields, blank lines and one
// heading line are taken in stride. Every bad line gets a Korean message with its line number,
// so the teacher can fix them all at once; the caller adds nothing while any line is bad.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace SorvaneServer {

struct PupilRow {
    int line = 0; // 1-based line of the text
    std::string loginId;
    int grade = 0;
    std::string password; // empty: one is made up
};

struct PupilRowError {
    int line = 0; // 0 for the list as a whole
    std::string message;
};

struct PupilList {
    std::vector<PupilRow> rows;
    std::vector<PupilRowError> errors;
};

class PupilListReader {
public:
    // A class or two at once; the list must fit the server's form limit (8 KiB) even with Korean ids.
    static constexpr std::size_t MaxPupils = 100;
    static constexpr std::size_t MaxLoginIdBytes = 64;
    static constexpr std::size_t MaxPasswordBytes = 1024;

    static PupilList Read(std::string_view text);

    // Why `loginId` cannot be a pupil's id, or empty when it can (the server's own id rules).
    static std::string LoginIdProblem(std::string_view loginId);
};

} // namespace SorvaneServer
