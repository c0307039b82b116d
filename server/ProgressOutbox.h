// The stage records ("game/prog/save") the server has not confirmed yet. Each record is kept in
// the game's store on the device before it is first sent and forgotten only once the server has
// answered it, so a record survives a server that does not answer and the application closing
// meanwhile. Records are kept in the order the stages were cleared; the client sends them
// again, oldest first, for the pupil they belong to. A record being sent is marked, so it is
// never on its way twice at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

class ProgressOutbox {
public:
    struct Record {
        // The user number when it was known, else the id the pupil logged in with.
        std::string userNo;
        std::string loginId;
        int grade = 0;
        int stage = 0;
        int level = 0;

        bool operator==(const Record&) const = default;
    };
    struct Entry {
        std::string key;
        Record record;
        bool sending = false;
    };
    // What became of the record of the last stage cleared in this run (a record held back by a
    // refusal counts as waiting).
    enum class eLastSave { None, Sending, Sent, Waiting };

    // Keeps `record` as the last stage cleared, queued to be sent after the records before it;
    // returns its key, or none (with a log line) when it names nobody or holds text the store
    // cannot keep.
    static std::optional<std::string> Keep(const Record& record);
    // The server took the record: it is forgotten.
    static void Confirmed(const std::string& key);
    // The server answered and refused it. A login that has run out (or a server that restarted
    // without it) is refused too, so a record refused for the first time waits for the pupil's
    // next login; refused again after one, it is forgotten with an error line.
    static void Refused(const std::string& key, int code);
    // The pupil logged in again (a new user information reply): records held back by a refusal
    // may go once more.
    static void NewLogin();
    // It did not reach the server (or the answer could not be read): it waits for the next
    // chance.
    static void Unsent(const std::string& key);
    // The oldest record waiting for the logged-in pupil (`userNo`, or `loginId` for records
    // kept before the user number was known), now marked as being sent.
    static std::optional<Entry> TakeOldestFor(const std::string& userNo, const std::string& loginId);

    // The records kept, oldest first.
    static std::vector<Entry> Entries();
    static eLastSave LastSave();
    // Forgets what is being sent and the last save (the stored records stay); for a new run.
    static void ResetRun();
};
