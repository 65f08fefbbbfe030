/*
 * Decodes PNG files named by start() on worker threads and holds each result until take() collects
 * it. Jobs sit in a map keyed by normalised path, and in a queue until a worker claims one and
 * marks it running, then done, under the pool's lock. take() either waits on the condition
 * variable for a running job or pulls a waiting one off the queue and decodes it on the calling
 * thread.
 */
#include "platform/media/ImagePrefetch.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Files.h"
#include "platform/media/ImageFile.h"

namespace platform {

namespace {

struct Job {
    std::filesystem::path file;
    bool running = false;
    bool done = false;
    // Not a PNG: left to the load (the game's pictures are PNG files).
    bool skipped = false;
    std::optional<RgbaImage> image;
    std::string error;
};

struct Pool {
    std::mutex lock;
    std::condition_variable finished;
    std::deque<std::shared_ptr<Job>> waiting;
    std::map<std::string, std::shared_ptr<Job>> jobs;
    std::vector<std::thread> workers;

    ~Pool() { drop(); }

    void drop() {
        {
            std::lock_guard guard(lock);
            // The queue and map are emptied first, so each worker exits after its current file,
            // whose result is then dropped.
            waiting.clear();
            jobs.clear();
        }
        for (auto& worker : workers)
            if (worker.joinable()) worker.join();
        workers.clear();
    }
};

Pool& pool() {
    static Pool instance;
    return instance;
}

// A relative path becomes absolute against the current directory and is normalised, so
// "dir/../a.png" and "a.png" share a key. When making it absolute fails, the path is only
// normalised.
std::string keyOf(const std::filesystem::path& file) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
}

void decode(Job& job) {
    std::string reason;
    auto bytes = Files::readBytes(job.file, MAX_IMAGE_FILE_BYTES, &reason);
    if (!bytes) {
        job.error = "the file " + reason;
        return;
    }
    // A file that is not a PNG is marked skipped, so take() answers false and the load decodes it
    // itself.
    if (bytes->size() < 8 || std::memcmp(bytes->data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
        job.skipped = true;
        return;
    }
    job.image = decodeImage(*bytes, &job.error);
}

void work() {
    Pool& p = pool();
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard guard(p.lock);
            // A worker exits as soon as the queue is empty; a later start() makes new workers.
            if (p.waiting.empty()) return;
            job = p.waiting.front();
            p.waiting.pop_front();
            job->running = true;
        }
        decode(*job);
        {
            std::lock_guard guard(p.lock);
            job->done = true;
        }
        p.finished.notify_all();
    }
}

}  // namespace

void ImagePrefetch::start(const std::vector<std::filesystem::path>& files, int threads) {
    Pool& p = pool();
    std::size_t added = 0;
    {
        std::lock_guard guard(p.lock);
        for (const auto& file : files) {
            auto job = std::make_shared<Job>();
            job->file = file;
            if (p.jobs.emplace(keyOf(file), job).second) {
                p.waiting.push_back(job);
                ++added;
            }
        }
    }
    // One worker per new file at most, and at least one when any file was new: threads 4 with 2
    // new files gives 2 workers, threads 0 gives 1. With no new file, none starts.
    const std::size_t count = std::min<std::size_t>(std::max(threads, 1), added);
    for (std::size_t i = 0; i < count; ++i) p.workers.emplace_back(work);
}

bool ImagePrefetch::take(const std::filesystem::path& file, std::optional<RgbaImage>& image,
                         std::string* error) {
    Pool& p = pool();
    std::shared_ptr<Job> job;
    {
        std::unique_lock guard(p.lock);
        const auto it = p.jobs.find(keyOf(file));
        if (it == p.jobs.end()) return false;
        job = it->second;
        p.jobs.erase(it);
        if (!job->running) {
            // No worker has begun it: decoding it here is quicker than waiting.
            p.waiting.erase(std::find(p.waiting.begin(), p.waiting.end(), job));
        } else {
            // running and done are both set under this lock, so the wait cannot miss the worker's
            // notify.
            p.finished.wait(guard, [&] { return job->done; });
        }
    }
    // A job taken before any worker began it was removed from the queue under the lock, so only
    // this thread decodes it, outside the lock.
    if (!job->running) decode(*job);
    if (job->skipped) return false;
    image = std::move(job->image);
    if (error) *error = job->error;
    return true;
}

void ImagePrefetch::clear() {
    pool().drop();
}

}  // namespace platform
