/*
 * Checks one HTTP request step by step and passes its fields to the matching GameServer call. Path
 * and method come first and fail as HTTP errors; content type, form and fields follow and fail as
 * code -1 under HTTP 200. A FieldReader made for the request remembers the first problem, so
 * several fields can be read in a row and checked once before the server is called.
 */
#include "tools/sorvane-game-server/game/GameRequestHandler.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "tools/sorvane-game-server/game/FormFields.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/game/GameTexts.h"
#include "tools/sorvane-game-server/game/HttpErrorBody.h"

namespace SorvaneServer {

namespace {

ApiReply FromGame(const GameReply& reply) {
    return {200, reply.body, reply.Code(), reply.userNo};
}

ApiReply Refuse(std::string error, std::int64_t userNo = 0) {
    return FromGame(GameReply::Failure(-1, std::move(error), userNo));
}

bool IsFormContentType(std::string_view contentType) {
    // "application/x-www-form-urlencoded", perhaps with parameters such as "; charset=UTF-8".
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    // Letter case and blanks do not count, so "Application/X-WWW-Form-Urlencoded ; charset=UTF-8"
    // matches too.
    std::string lowered;
    for (char c : type)
        if (c != ' ' && c != '\t') lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered == "application/x-www-form-urlencoded";
}

// Reads the fields of one form in order; the first problem becomes the reply.
class FieldReader {
public:
    explicit FieldReader(const FormFields& form) : _form(form) {}

    std::string Text(std::string_view name) {
        // After a problem, further reads give an empty text and leave the first problem in place.
        if (_problem) return {};
        const std::string* value = _form.Find(name);
        if (!value) {
            _problem = GameTexts::MissingField(name);
            return {};
        }
        return *value;
    }

    template <typename Number>
    Number Whole(std::string_view name) {
        const std::string text = Text(name);
        // Text has already reported a missing field; without this return the empty text would turn
        // that into a bad-field problem.
        if (_problem) return 0;
        Number value = 0;
        const char* end = text.data() + text.size();
        auto [stop, error] = std::from_chars(text.data(), end, value);
        // The whole text must be one number that fits: "12x" stops before the end, "+5" and " 5"
        // do not parse, and a value too large for Number sets an error. "-5" passes for the signed
        // types used here, as no range is checked.
        if (text.empty() || error != std::errc() || stop != end) {
            _problem = GameTexts::BadField(name);
            return 0;
        }
        return value;
    }

    // The game number comes first in every form; a form for another game is refused before
    // its other fields are looked at.
    bool GameNumber() {
        const int gameNo = Whole<int>("gameNo");
        // A failed read returns 0, so `_problem` is tested first to keep a missing or malformed
        // number from being reported as another game.
        if (!_problem && gameNo != GameServer::GameNo) _problem = GameTexts::WrongGame;
        return !_problem;
    }

    const std::optional<std::string>& Problem() const { return _problem; }

private:
    // Held by reference, so the form must outlive the reader.
    const FormFields& _form;
    std::optional<std::string> _problem;
};

} // namespace

ApiReply GameRequestHandler::Handle(std::string_view method, std::string_view path,
                                    std::string_view contentType, std::string_view body,
                                    std::string_view clientAddress) const {
    static constexpr std::string_view kPaths[] = {"/api/game/login", "/api/game/userInfo",
                                                  "/api/game/prog/save", "/api/game/over"};
    if (std::find(std::begin(kPaths), std::end(kPaths), path) == std::end(kPaths))
        return {404, MakeHttpErrorBody(404, path), std::nullopt, 0};
    // Tested after the path, so an unknown path is a 404 whatever its method.
    if (method != "POST") return {405, MakeHttpErrorBody(405, path), std::nullopt, 0};
    // A request without a content type is let through, and the form parser decides.
    if (!contentType.empty() && !IsFormContentType(contentType)) return Refuse(GameTexts::BadForm);
    std::optional<FormFields> form = FormFields::Parse(body);
    if (!form) return Refuse(GameTexts::BadForm);

    FieldReader read(*form);
    if (path == "/api/game/login") {
        // GameNumber returns false only with a problem set, so Problem() can be dereferenced here.
        if (!read.GameNumber()) return Refuse(*read.Problem());
        const std::string loginId = read.Text("loginId");
        const std::string loginPw = read.Text("loginPw");
        if (read.Problem()) return Refuse(*read.Problem());
        return FromGame(server_.Login(GameServer::GameNo, loginId, loginPw, clientAddress));
    }
    if (path == "/api/game/userInfo") {
        if (!read.GameNumber()) return Refuse(*read.Problem());
        const std::string uuid = read.Text("uuid");
        if (read.Problem()) return Refuse(*read.Problem());
        return FromGame(server_.UserInfo(GameServer::GameNo, uuid));
    }
    // "game/prog/save" and "game/over" name the user before the game.
    const auto userNo = read.Whole<std::int64_t>("userNo");
    // No user number could be read, so this refusal carries 0; the later ones carry the number for
    // the log.
    if (read.Problem()) return Refuse(*read.Problem());
    if (!read.GameNumber()) return Refuse(*read.Problem(), userNo);
    if (path == "/api/game/prog/save") {
        const int grade = read.Whole<int>("grade");
        const int stageNum = read.Whole<int>("stageNum");
        const int level = read.Whole<int>("level");
        if (read.Problem()) return Refuse(*read.Problem(), userNo);
        // The login the save belongs to; without it the save is refused like any without a live
        // login (the server decides, so the reply tells nothing more).
        const std::string* uuid = form->Find("uuid");
        return FromGame(server_.SaveProgress(userNo, GameServer::GameNo, grade, stageNum, level,
                                             uuid ? *uuid : std::string()));
    }
    // Only game/over gets here: the other three paths have returned. Unlike in a save, a missing
    // uuid is refused as a missing field.
    const std::string uuid = read.Text("uuid");
    if (read.Problem()) return Refuse(*read.Problem(), userNo);
    return FromGame(server_.GameOver(userNo, GameServer::GameNo, uuid));
}

} // namespace SorvaneServer
