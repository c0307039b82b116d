/*
 * Turns a type and a path into a shared, cached object by choosing a loader, finding a file under
 * the roots, reading it and decoding it. LoadAs does this on the calling thread. LoadAsAsync plans
 * on the main thread, reads on a worker and leaves the bytes in an inbox, which ResourceLoadSystem
 * empties at the start of the next frame to decode them and complete the tasks. Loaders, roots and
 * cache share one mutex, which is not held while files are read or decoded.
 */
#include "platform/resources/Resources.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/resources/TextAsset.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/scene/SceneFile.h"

namespace Kavro {
namespace fs = std::filesystem;

namespace {

// How one asset type is loaded. `cast` turns an Asset pointer into a pointer to the loader's own
// type before it becomes void*, since the two addresses may differ.
struct LoaderEntry {
    // A type_index has no default constructor, so void stands for "not set yet".
    std::type_index type = typeid(void);
    std::vector<std::string> extensions;
    // Receives the file's bytes and its path relative to the root; a null result or an exception
    // counts as a failed decode.
    std::function<std::shared_ptr<Asset>(std::vector<std::uint8_t>, const std::string&)> decode;
    void* (*cast)(Asset*) = nullptr;
};

using CacheKey = std::pair<std::type_index, std::string>;

// State shared by all loads; its members are read and written with the mutex held.
struct State {
    std::mutex mutex;
    bool rootsSet = false;
    std::vector<fs::path> roots;
    std::vector<LoaderEntry> loaders;
    // Keyed by the loader's type, not the requested one, so a request for a base type finds the
    // object that a request for the derived type cached.
    std::map<CacheKey, std::shared_ptr<Asset>> cache;
    // Bumped when the roots change, so that a read started before does not fill the new cache.
    std::uint64_t generation = 0;
};

State& S() {
    // Made on first use, so it also exists for code that registers loaders during static
    // initialisation.
    static State state;
    return state;
}

std::vector<fs::path> DefaultRoots() {
    std::vector<fs::path> roots;
    // The variable holds a colon-separated list in which empty parts are skipped: "/a::/b" gives
    // /a and /b. A list of nothing but colons falls through to the default below.
    if (const char* env = std::getenv("SORVANE_ASSETS"); env && *env) {
        std::string_view list(env);
        while (!list.empty()) {
            auto colon = list.find(':');
            std::string_view part = list.substr(0, colon);
            if (!part.empty()) roots.emplace_back(std::string(part));
            list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        }
        if (!roots.empty()) return roots;
    }
    std::error_code ec;
    // The default is the assets directory beside the executable, or one relative to the working
    // directory when the link cannot be read.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    roots.push_back(ec ? fs::path("assets") : exe.parent_path() / "assets");
    return roots;
}

// The caller holds the mutex. A second loader for a type replaces the first in its place, so the
// order in which loaders are tried for a base type does not change.
void AddLoaderLocked(State& s, LoaderEntry entry) {
    for (LoaderEntry& e : s.loaders)
        if (e.type == entry.type) {
            e = std::move(entry);
            return;
        }
    s.loaders.push_back(std::move(entry));
}

template <class T>
LoaderEntry MakeEntry(std::vector<std::string> extensions,
                      std::shared_ptr<Asset> (*decode)(std::vector<std::uint8_t>, const std::string&)) {
    LoaderEntry e;
    e.type = typeid(T);
    e.extensions = std::move(extensions);
    e.decode = decode;
    // Without captures the lambda converts to the plain function pointer that LoaderEntry stores.
    e.cast = [](Asset* a) -> void* { return static_cast<T*>(a); };
    return e;
}

// The loaders that need nothing but the standard library; the SDL services add theirs.
void EnsureBuiltIns() {
    static std::once_flag once;
    // Concurrent first callers wait here until the loaders are in place. The callback takes the
    // state's mutex, so EnsureBuiltIns must be called before locking it.
    std::call_once(once, [] {
        State& s = S();
        std::lock_guard lock(s.mutex);
        AddLoaderLocked(s, MakeEntry<TextAsset>({".txt", ".json", ".bytes", ".csv", ".xml"},
                                                [](std::vector<std::uint8_t> b, const std::string&) {
                                                    return std::shared_ptr<Asset>(
                                                        std::make_shared<TextAsset>(std::move(b)));
                                                }));
        // ".json" also belongs to TextAsset; the requested type decides between them. A request
        // for plain Asset tries the loaders in order of registration.
        AddLoaderLocked(s, MakeEntry<NodeTemplate>({".template", ".json"}, [](std::vector<std::uint8_t> b,
                                                                              const std::string& file) {
                            return std::shared_ptr<Asset>(NodeTemplate::Decode(b, file));
                        }));
        AddLoaderLocked(
            s, MakeEntry<SceneFile>({".scene"}, [](std::vector<std::uint8_t> b, const std::string& file) {
                return std::shared_ptr<Asset>(SceneFile::Decode(b, file));
            }));
    });
}

// "./Sound\\BGM//18. InGame" -> "Sound/BGM/18. InGame"; none for empty paths and paths that
// climb out of the roots.
std::optional<std::string> NormalisePath(std::string_view path) {
    std::string out;
    std::string_view rest = path;
    while (!rest.empty()) {
        // Both separators split the path, and a leading one vanishes as an empty part. The result
        // is therefore relative, which matters because joining a root with an absolute path would
        // discard the root.
        auto slash = rest.find_first_of("/\\");
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        // A ".." is refused wherever it stands, even in "a/../b", which would stay inside.
        if (part == "..") return std::nullopt;
        if (!out.empty()) out += '/';
        out += part;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

struct Request {
    LoaderEntry entry;
    std::string key;          // the path without the loader's extension
    std::string preferredExt; // the extension the caller wrote, if it was one of the loader's
};

// Strips just the extensions this loader knows, so the dot in "18. InGame" remains part of the
// name. For text, "Notes/A.txt" gives the key "Notes/A" with ".txt" preferred, and shares its
// cache entry with "Notes/A".
Request MakeRequest(const LoaderEntry& entry, const std::string& normalised) {
    Request r{entry, normalised, {}};
    for (const std::string& ext : entry.extensions)
        // The extension alone is not a name with that extension.
        if (normalised.size() > ext.size() && normalised.ends_with(ext)) {
            r.key = normalised.substr(0, normalised.size() - ext.size());
            r.preferredExt = ext;
            break;
        }
    return r;
}

struct Located {
    fs::path file;
    std::string relative; // "Prefabs/Block.template"
    fs::path root;
};

std::optional<Located> LocateFile(const Request& r, const std::vector<fs::path>& roots) {
    // The written extension is tried first, but it is a preference: the loader's other extensions
    // follow in their own order.
    std::vector<std::string> exts;
    if (!r.preferredExt.empty()) exts.push_back(r.preferredExt);
    for (const std::string& e : r.entry.extensions)
        if (e != r.preferredExt) exts.push_back(e);
    // Roots come before extensions. With roots A and B, a file in A wins over one in B even if B's
    // has the preferred extension.
    for (const fs::path& root : roots)
        for (const std::string& ext : exts) {
            std::string relative = r.key + ext;
            fs::path file = root / relative;
            std::error_code ec;
            // The error_code form makes a path that cannot be examined count as absent instead of
            // throwing.
            if (fs::is_regular_file(file, ec)) return Located{file, relative, root};
        }
    return std::nullopt;
}

// The loaders that can serve `type`: its own, else those of registered types derived from it.
std::vector<LoaderEntry> CandidatesLocked(State& s, std::type_index type) {
    // The caller holds the mutex. Entries are copied out so that they can be used after it is
    // released.
    std::vector<LoaderEntry> out;
    for (const LoaderEntry& e : s.loaders)
        if (e.type == type) return {e};
    const TypeInfo* wanted = TypeRegistry::Find(type);
    for (const LoaderEntry& e : s.loaders) {
        // Every loader makes some Asset, so this case needs no registry entry for the loader's
        // type.
        if (type == typeid(Asset)) {
            out.push_back(e);
            continue;
        }
        const TypeInfo* t = TypeRegistry::Find(e.type);
        if (wanted && t && t->IsSubclassOf(wanted)) out.push_back(e);
    }
    return out;
}

// The object as the requested type (null when the registry cannot make the step).
void* AsRequested(const LoaderEntry& e, const std::shared_ptr<Asset>& asset, std::type_index requested) {
    if (!asset) return nullptr;
    if (requested == typeid(Asset)) return asset.get();
    void* typed = e.cast(asset.get());
    if (e.type == requested) return typed;
    const TypeInfo* from = TypeRegistry::Find(e.type);
    const TypeInfo* to = TypeRegistry::Find(requested);
    return from && to ? from->Upcast(typed, to) : nullptr;
}

void LogBroken(const Request& r, const Located& at, std::string_view problem) {
    Log::Error("Resources: cannot load \"" + r.key + "\" (" + at.relative + " in " + at.root.string() +
               "): " + std::string(problem));
}

// Either the bytes, a file that vanished, or an error text. An empty file is a success with an
// empty vector, which is why the bytes are optional.
struct ReadOutcome {
    std::optional<std::vector<std::uint8_t>> bytes;
    bool vanished = false; // the file went away after it was found: a missing path
    std::string error;
};

ReadOutcome ReadFile(const fs::path& file) {
    ReadOutcome out;
    std::error_code ec;
    // Checked again because time passes between planning and reading, more so for a queued read.
    // Callers treat a vanished file as missing and log nothing.
    if (!fs::is_regular_file(file, ec)) {
        out.vanished = true;
        return out;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out.error = "the file cannot be opened";
        return out;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal here, so the bad bit alone counts as a failure.
    if (in.bad()) {
        out.error = "the file cannot be read";
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}

std::shared_ptr<Asset> Decode(const Request& r, const Located& at, std::vector<std::uint8_t> bytes) {
    // Decoder exceptions end here as a logged error and a null asset, so a broken file does not
    // unwind through the frame that completes an asynchronous load.
    try {
        std::shared_ptr<Asset> asset = r.entry.decode(std::move(bytes), at.relative);
        if (!asset)
            LogBroken(r, at, "the file could not be decoded as " + TypeRegistry::ReadableName(r.entry.type));
        return asset;
    } catch (const std::exception& e) {
        LogBroken(r, at, e.what());
    } catch (...) {
        LogBroken(r, at, "the decoder failed");
    }
    return nullptr;
}

// Puts a freshly decoded object in the cache, unless one got there first (then that one is
// the result, so one path and type always give one shared object).
std::shared_ptr<Asset> Remember(const Request& r, std::shared_ptr<Asset> asset, std::uint64_t generation) {
    if (!asset) return nullptr;
    asset->SetPath(r.key);
    State& s = S();
    std::lock_guard lock(s.mutex);
    // The roots changed after this load was planned. The caller still gets the object, but caching
    // it would let later loads see a file from the old roots.
    if (s.generation != generation) return asset;
    // An existing entry is left alone and returned, so two overlapping loads of one path may both
    // decode, yet both receive the same object.
    auto [it, inserted] = s.cache.try_emplace(CacheKey{r.entry.type, r.key}, asset);
    return it->second;
}

// Finds what a load needs: the candidates' cached object, or the file to read.
struct Plan {
    std::optional<Request> request;
    std::shared_ptr<Asset> cached;
    std::optional<Located> file;
    std::uint64_t generation = 0;
};

// Ends in one of three ways: a cached object, a file to read, or neither for a bad path, no loader
// or no file. `request` is set in the first two, so callers may use it once they have checked
// `cached` or `file`.
Plan MakePlan(std::type_index type, std::string_view path) {
    EnsureBuiltIns();
    Plan plan;
    std::optional<std::string> normalised = NormalisePath(path);
    if (!normalised) return plan;
    std::vector<LoaderEntry> candidates;
    std::vector<fs::path> roots;
    {
        State& s = S();
        std::lock_guard lock(s.mutex);
        if (!s.rootsSet) {
            s.roots = DefaultRoots();
            s.rootsSet = true;
        }
        candidates = CandidatesLocked(s, type);
        roots = s.roots;
        // Taken under the same lock as the roots, so Remember can tell whether those roots are
        // still current.
        plan.generation = s.generation;
        // The cache is checked for all candidates before the disk, so an object already loaded
        // wins over an unread file of an earlier candidate.
        for (const LoaderEntry& e : candidates) {
            Request r = MakeRequest(e, *normalised);
            if (auto it = s.cache.find(CacheKey{e.type, r.key}); it != s.cache.end()) {
                plan.request = r;
                plan.cached = it->second;
                return plan;
            }
        }
    }
    // Works on copies with the mutex released, so slow disk lookups do not hold up other threads.
    for (const LoaderEntry& e : candidates) {
        Request r = MakeRequest(e, *normalised);
        if (auto found = LocateFile(r, roots)) {
            plan.request = r;
            plan.file = found;
            return plan;
        }
    }
    return plan;
}

// ---- reading on a worker thread ------------------------------------------------------------

#ifdef KAVRO_NO_THREADS
// A build without threads (the browser) reads on the main thread; the result still waits in the
// inbox for the next frame, so a load completes later there as everywhere.
class ReadWorker {
public:
    void Post(std::function<void()> job) { job(); }
    // Post has already run its job by the time it returns, so there is nothing to wait for.
    void WaitIdle() {}
};
#else
// One thread that runs jobs in the order they were posted. The mutex guards the queue, the busy
// count and the stop flag.
class ReadWorker {
public:
    ReadWorker() : thread_([this] { Run(); }) {}
    // The job in progress finishes before the join returns; jobs still queued are dropped unrun.
    ~ReadWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    void WaitIdle() {
        std::unique_lock lock(mutex_);
        // The running job has already left the queue, so an empty queue alone does not mean idle.
        idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
            // The job runs unlocked, so Post can queue more work during a slow read.
            lock.unlock();
            job();
            lock.lock();
            --busy_;
            if (jobs_.empty() && busy_ == 0) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    int busy_ = 0;
    bool stop_ = false;
    // Declared last so that it starts after the members Run uses have been constructed.
    std::thread thread_;
};
#endif

ReadWorker& Worker() {
    static ReadWorker worker;
    return worker;
}

// Carries all that is needed to complete a load later on the main thread, including the type the
// caller asked for, which may be a base of the loader's type.
struct FinishedRead {
    Request request;
    Located file;
    std::uint64_t generation = 0;
    std::type_index requested = typeid(void);
    ReadOutcome outcome;
    TaskSource<Resources::LoadedAsset> source;
};

// Reads finished by the worker wait here until the engine's next frame picks them up.
struct Inbox {
    std::mutex mutex;
    std::vector<FinishedRead> done;
};

// Runs on the main thread and sets the result in each case. A vanished, unreadable or undecodable
// file completes the task with a null asset, so whoever awaits it goes on.
void Finish(FinishedRead& read) {
    Resources::LoadedAsset result;
    if (read.outcome.bytes) {
        std::shared_ptr<Asset> asset = Remember(
            read.request, Decode(read.request, read.file, std::move(*read.outcome.bytes)), read.generation);
        result = {asset, AsRequested(read.request.entry, asset, read.requested)};
    } else if (!read.outcome.vanished) {
        LogBroken(read.request, read.file, read.outcome.error);
    }
    read.source.SetResult(result);
}

// Completes the reads of one engine on its main thread, at the start of each frame.
class ResourceLoadSystem final : public EngineSystem {
public:
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();

    void BeginFrame(Engine&) override {
        std::vector<FinishedRead> done;
        {
            // Swapping under the lock keeps it brief: the worker can deliver more while these are
            // decoded, and what arrives meanwhile waits for the next frame.
            std::lock_guard lock(inbox->mutex);
            done.swap(inbox->done);
        }
        for (FinishedRead& read : done)
            Finish(read);
    }
};

} // namespace

void Resources::SetRoots(std::vector<fs::path> roots) {
    State& s = S();
    // Declared outside the locked block so that the old objects are destroyed after the mutex is
    // released; a destructor that called back into Resources would otherwise lock it twice.
    // Objects held elsewhere live on, but the next load reads a new one.
    std::map<CacheKey, std::shared_ptr<Asset>> dropped;
    {
        std::lock_guard lock(s.mutex);
        // An empty list restores the default roots.
        s.roots = roots.empty() ? DefaultRoots() : std::move(roots);
        s.rootsSet = true;
        ++s.generation;
        dropped.swap(s.cache);
    }
}

namespace {
// Atomic, so files can be noted from any thread without the state's mutex.
std::atomic<std::uint64_t> g_filesAdded{0};
} // namespace

void Resources::NoteFilesAdded() {
    ++g_filesAdded;
}

std::uint64_t Resources::FilesAddedCount() {
    return g_filesAdded.load();
}

std::vector<fs::path> Resources::Roots() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.rootsSet) {
        s.roots = DefaultRoots();
        s.rootsSet = true;
    }
    return s.roots;
}

void Resources::AddLoader(
    std::type_index type, std::vector<std::string> extensions,
    std::function<std::shared_ptr<Asset>(std::vector<std::uint8_t>, const std::string&)> decode,
    void* (*cast)(Asset*)) {
    // Built-ins go in first, so a custom loader for one of their types replaces the built-in
    // instead of being overwritten by it later.
    EnsureBuiltIns();
    State& s = S();
    std::lock_guard lock(s.mutex);
    AddLoaderLocked(s, LoaderEntry{type, std::move(extensions), std::move(decode), cast});
}

bool Resources::HasLoader(std::type_index type) {
    EnsureBuiltIns();
    State& s = S();
    std::lock_guard lock(s.mutex);
    return !CandidatesLocked(s, type).empty();
}

std::optional<fs::path> Resources::Locate(std::type_index type, std::string_view path) {
    Plan plan = MakePlan(type, path);
    if (plan.file) return plan.file->file;
    // A cached plan names no file, so the roots are searched again. The result may be none if the
    // file has gone since, although the object still loads from the cache.
    if (plan.cached && plan.request) {
        if (auto found = LocateFile(*plan.request, Roots())) return found->file;
    }
    return std::nullopt;
}

// Failures give an empty result and are not cached, so a later call looks at the disk again. The
// asset can be set while the typed pointer is null, when the registry offers no step to the
// requested type.
Resources::LoadedAsset Resources::LoadAs(std::type_index type, std::string_view path) {
    Plan plan = MakePlan(type, path);
    if (plan.cached) return {plan.cached, AsRequested(plan.request->entry, plan.cached, type)};
    if (!plan.file) return {};
    ReadOutcome read = ReadFile(plan.file->file);
    if (!read.bytes) {
        if (!read.vanished) LogBroken(*plan.request, *plan.file, read.error);
        return {};
    }
    std::shared_ptr<Asset> asset =
        Remember(*plan.request, Decode(*plan.request, *plan.file, std::move(*read.bytes)), plan.generation);
    return {asset, AsRequested(plan.request->entry, asset, type)};
}

Task<Resources::LoadedAsset> Resources::LoadAsAsync(std::type_index type, std::string_view path) {
    Engine* engine = Engine::Current();
    TaskSource<LoadedAsset> source;
    // Off the main thread, or without an engine, no frame can be relied on to complete the task,
    // so the load happens here and the task is returned finished.
    if (!engine || !engine->IsMainThread()) {
        source.SetResult(LoadAs(type, path));
        return source.GetTask();
    }
    // The file is located now and the plan keeps its own copies, so `path` need not outlive this
    // call.
    Plan plan = MakePlan(type, path);
    if (plan.cached) {
        source.SetResult(LoadedAsset{plan.cached, AsRequested(plan.request->entry, plan.cached, type)});
        return source.GetTask();
    }
    if (!plan.file) {
        source.SetResult(LoadedAsset{});
        return source.GetTask();
    }
    auto* system = engine->GetSystem<ResourceLoadSystem>();
    // Added on the first load that needs it; later loads of this engine share its inbox.
    if (!system) system = engine->AddSystem(std::make_unique<ResourceLoadSystem>());
    // The weak pointer lets a queued read outlive the engine without keeping its inbox alive.
    std::weak_ptr<Inbox> inbox = system->inbox;
    FinishedRead pending{*plan.request, *plan.file, plan.generation, type, {}, source};
    Worker().Post([inbox, pending = std::move(pending)]() mutable {
        // The worker does no more than read; decoding and caching are left to Finish.
        pending.outcome = ReadFile(pending.file.file);
        // An engine that went away meanwhile takes its reads with it.
        if (auto box = inbox.lock()) {
            std::lock_guard lock(box->mutex);
            box->done.push_back(std::move(pending));
        }
    });
    return source.GetTask();
}

int Resources::UnloadUnusedAssets() {
    State& s = S();
    int count = 0;
    for (;;) {
        // Dropping one object may release others it held (a sprite its texture): repeat.
        std::vector<std::shared_ptr<Asset>> dropped;
        {
            std::lock_guard lock(s.mutex);
            for (auto it = s.cache.begin(); it != s.cache.end();) {
                // A count of one means that the cache is the sole owner. With the mutex held no
                // load can hand out another reference in between.
                if (it->second.use_count() == 1) {
                    dropped.push_back(std::move(it->second));
                    it = s.cache.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (dropped.empty()) return count;
        // `dropped` is destroyed here, unlocked and before the next pass. If a cached sprite alone
        // holds a cached texture, pass one drops the sprite, pass two the texture, and pass three
        // finds nothing and returns 2.
        count += static_cast<int>(dropped.size());
    }
}

void Resources::WaitForPendingReads() {
    // Waits for the reads, not for their results: the tasks complete when the engine's next frame
    // begins.
    Worker().WaitIdle();
}

} // namespace Kavro
