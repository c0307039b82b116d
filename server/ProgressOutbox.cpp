/*
 * Keeps stage records in the device store under numbered keys until a server answer settles them.
 * Keep stores a record, TakeOldestFor hands out the oldest one that fits the pupil and marks it,
 * and the caller reports the outcome under the same key through Confirmed, Refused or Unsent. The
 * records live in the store, while the marks for sending, held and retried keys are file-level
 * sets that start empty with the process. A held record is passed over until NewLogin releases it.
 */
#include "server/ProgressOutbox.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "app/SvDeviceStore.h"
#include "platform/core/Log.h"

using Kavro::Sorvane::SvDeviceStore;

namespace {

// Stored as "<prefix><number>=<userNo>|<grade>|<stage>|<level>|<loginId>": the login id comes
// last, so it may hold the separator itself.
constexpr std::string_view kKeyPrefix = "ProgSave.";
constexpr char kSeparator = '|';

std::set<std::string> s_sending;
// Refused once: held back until the next login. Then allowed once more: refused again, dropped.
std::set<std::string> s_held;
// Filled by NewLogin from s_held. A key found here has used its second chance, so Refused drops
// it.
std::set<std::string> s_retryAfterLogin;
std::string s_lastKey;
ProgressOutbox::eLastSave s_lastSave = ProgressOutbox::eLastSave::None;

bool IsRecordKey(const std::string& key) {
    return key.size() > kKeyPrefix.size() && key.compare(0, kKeyPrefix.size(), kKeyPrefix) == 0;
}

// Refuses line breaks; Keep turns such text away before it reaches the store.
bool Storable(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; });
}

// The whole text has to be a number that fits an int: "12" gives 12, while "", "12a" and " 12"
// give none.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<ProgressOutbox::Record> Parse(std::string_view value) {
    ProgressOutbox::Record record;
    std::string_view rest = value;
    // Cuts the text before the next separator off the front of `rest`; none when no separator is
    // left.
    auto piece = [&]() -> std::optional<std::string_view> {
        std::size_t at = rest.find(kSeparator);
        if (at == std::string_view::npos) return std::nullopt;
        std::string_view out = rest.substr(0, at);
        rest.remove_prefix(at + 1);
        return out;
    };
    auto userNo = piece();
    auto grade = piece();
    auto stage = piece();
    auto level = piece();
    // "7|3|2|1|a|b" reads as user 7, grade 3, stage 2, level 1 and login id "a|b". Four separators
    // are required, but the user number may be empty.
    if (!userNo || !grade || !stage || !level) return std::nullopt;
    auto g = Number(*grade), s = Number(*stage), l = Number(*level);
    if (!g || !s || !l) return std::nullopt;
    record.userNo = std::string(*userNo);
    record.grade = *g;
    record.stage = *s;
    record.level = *l;
    record.loginId = std::string(rest);
    return record;
}

std::string Format(const ProgressOutbox::Record& r) {
    return r.userNo + kSeparator + std::to_string(r.grade) + kSeparator + std::to_string(r.stage) +
           kSeparator + std::to_string(r.level) + kSeparator + r.loginId;
}

// The marks go together with the stored record because Keep can hand the same number out again
// once the highest one is gone; a leftover mark would then hold back the new record.
void Forget(const std::string& key) {
    s_sending.erase(key);
    s_held.erase(key);
    s_retryAfterLogin.erase(key);
    SvDeviceStore::Data().Remove(key);
    SvDeviceStore::Save();
    if (key == s_lastKey) s_lastSave = ProgressOutbox::eLastSave::Sent;
}

} // namespace

std::optional<std::string> ProgressOutbox::Keep(const Record& record) {
    // Cleared first, so a record turned away below leaves None instead of the outcome of the stage
    // before.
    s_lastKey.clear();
    s_lastSave = eLastSave::None;
    if (record.userNo.empty() && record.loginId.empty()) {
        Kavro::Log::Warning("ProgressOutbox.Keep: the stage record names no pupil; it cannot be sent.");
        return std::nullopt;
    }
    // A separator in the user number would shift the fields that Parse reads after it. The login
    // id is checked for line breaks only.
    if (record.userNo.find(kSeparator) != std::string::npos || !Storable(record.userNo) ||
        !Storable(record.loginId)) {
        Kavro::Log::Error(
            "ProgressOutbox.Keep: the user number or login id holds a character the store cannot "
            "keep; the stage record is sent once and not kept.");
        return std::nullopt;
    }
    Kavro::SimpleDictionary& data = SvDeviceStore::Data();
    // One above the highest stored number, so gaps are not filled: keys 2 and 5 give 6. An empty
    // store gives 1.
    long long next = 1;
    for (const std::string& key : data.keys)
        if (IsRecordKey(key))
            if (auto n = Number(std::string_view(key).substr(kKeyPrefix.size())); n && *n >= next)
                next = *n + 1LL;
    std::string key = std::string(kKeyPrefix) + std::to_string(next);
    data.Set(key, Format(record));
    SvDeviceStore::Save();
    s_lastKey = key;
    // Set to Sending while the key is merely queued; TakeOldestFor adds it to s_sending.
    s_lastSave = eLastSave::Sending;
    return key;
}

void ProgressOutbox::Confirmed(const std::string& key) {
    Forget(key);
}

void ProgressOutbox::Refused(const std::string& key, int code) {
    if (s_retryAfterLogin.count(key) == 0) {
        Kavro::Log::Warning("ProgressOutbox: the server refused a stage record (code " +
                            std::to_string(code) + "); it waits for the next login.");
        s_sending.erase(key);
        s_held.insert(key);
        if (key == s_lastKey) s_lastSave = eLastSave::Waiting;
        return;
    }
    Kavro::Log::Error("ProgressOutbox: the server refused a stage record again after a new login (code " +
                      std::to_string(code) + "); it is not sent again.");
    Forget(key);
}

void ProgressOutbox::NewLogin() {
    s_retryAfterLogin.insert(s_held.begin(), s_held.end());
    s_held.clear();
}

void ProgressOutbox::Unsent(const std::string& key) {
    s_sending.erase(key);
    // Records go one after the other: when one does not get through, the ones queued behind it
    // (the last stage's among them) wait too.
    if (s_lastSave == eLastSave::Sending && s_sending.count(s_lastKey) == 0) s_lastSave = eLastSave::Waiting;
}

std::optional<ProgressOutbox::Entry> ProgressOutbox::TakeOldestFor(const std::string& userNo,
                                                                   const std::string& loginId) {
    for (Entry& entry : Entries()) {
        if (entry.sending || s_held.count(entry.key) > 0) continue;
        const Record& r = entry.record;
        // A stored user number decides alone. Without one the login ids must match, and an empty
        // login id matches nothing.
        bool mine = r.userNo.empty() ? (!loginId.empty() && r.loginId == loginId) : r.userNo == userNo;
        if (!mine) continue;
        s_sending.insert(entry.key);
        entry.sending = true;
        if (entry.key == s_lastKey) s_lastSave = eLastSave::Sending;
        return entry;
    }
    return std::nullopt;
}

std::vector<ProgressOutbox::Entry> ProgressOutbox::Entries() {
    std::vector<Entry> out;
    Kavro::SimpleDictionary& data = SvDeviceStore::Data();
    std::vector<std::string> broken;
    for (std::size_t i = 0; i < data.keys.size() && i < data.values.size(); ++i) {
        if (!IsRecordKey(data.keys[i])) continue;
        if (std::optional<Record> record = Parse(data.values[i]))
            out.push_back({data.keys[i], *record, s_sending.count(data.keys[i]) > 0});
        else
            broken.push_back(data.keys[i]);
    }
    // A damaged line can never be sent; it is dropped once, with a line saying so.
    for (const std::string& key : broken) {
        Kavro::Log::Warning("ProgressOutbox: the stored record " + key + " cannot be read; it is dropped.");
        data.Remove(key);
    }
    if (!broken.empty()) SvDeviceStore::Save();
    // Oldest first: by the number in the key, whatever order the file was written in.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        auto na = Number(std::string_view(a.key).substr(kKeyPrefix.size()));
        auto nb = Number(std::string_view(b.key).substr(kKeyPrefix.size()));
        return na.value_or(0) < nb.value_or(0);
    });
    return out;
}

ProgressOutbox::eLastSave ProgressOutbox::LastSave() {
    return s_lastSave;
}

void ProgressOutbox::ResetRun() {
    s_sending.clear();
    s_held.clear();
    s_retryAfterLogin.clear();
    s_lastKey.clear();
    s_lastSave = eLastSave::None;
}
