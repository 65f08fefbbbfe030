/*
 * Sends each request to the backend as a JSON envelope posted to mUrl, carrying the real method,
 * the URL, the headers and a zlib-deflated, Base64-encoded body. Answers are parsed on one
 * background worker and picked up by the main loop on a later timer tick; errors reach onError,
 * and successes update the persistent cache before onComplete runs. Queued requests live in a
 * persistent queue and are sent one at a time from its head, with mProcessingQueue marking one in
 * flight. A direct request made while the queue is busy waits for the next QUEUE_PROCESSED event.
 * An unreadable answer keeps the head and schedules a retry whose delay doubles each time.
 */
#include "backend/RestService.h"

#include <zlib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

#include "backend/Backend.h"
#include "backend/HttpStatus.h"
#include "backend/StoreUpkeep.h"
#include "backend/utils/Base64.h"
#include "backend/utils/Callbacks.h"
#include "backend/utils/DateUtil.h"
#include "backend/utils/JsonNumbers.h"
#include "backend/utils/Records.h"
#include "backend/utils/Url.h"
#include "backend/utils/Values.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/net/HttpLoader.h"
#include "platform/store/OutsideJson.h"

namespace backend {

using entities::Authentication;
using Json = RestService::Json;

namespace {

// compressBound gives the worst-case output size, and compress2 rewrites size to the bytes
// actually written, so the resize trims the buffer to the real deflated length.
std::vector<uint8_t> deflateZlib(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw platform::Error("Could not compress the request body");
    out.resize(size);
    return out;
}

// Inflates at most MAX_BODY_BYTES: a small answer may inflate to any size.
std::string inflateZlib(const std::vector<uint8_t>& bytes) {
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocators.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw platform::Error("Could not inflate the body");
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char chunk[16384];
    int result = Z_OK;
    // Each pass inflates into a 16 KiB chunk and appends what that pass produced. The size cap is
    // checked after every chunk, so at most one chunk past MAX_BODY_BYTES is held before the
    // throw. Any result other than Z_OK ends the loop, and only Z_STREAM_END counts as a complete
    // body; a truncated or corrupt stream ends in "Invalid zlib body".
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
        if (out.size() > RestService::MAX_BODY_BYTES) {
            inflateEnd(&stream);
            throw platform::Error("The body is larger than " +
                                  std::to_string(RestService::MAX_BODY_BYTES) +
                                  " bytes when inflated");
        }
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) throw platform::Error("Invalid zlib body");
    return out;
}

// The status of an answer envelope: a JSON number or decimal text. Anything
// else makes the answer invalid: nothing confirmed the request.
int readStatus(const Json& envelope) {
    // A numeric status must fit in 32 bits. Text may have surrounding blanks, a sign and at most
    // nine digits, so " 404 " gives 404, while "1e3", "4.0" or a ten-digit number are rejected.
    if (!envelope.contains("status")) throw platform::Error("Missing status");
    const Json& status = envelope["status"];
    if (status.is_number()) {
        if (auto value = utils::jsonInt32(status)) return *value;
        throw platform::Error("Invalid status");
    }
    if (status.is_string()) {
        static const std::regex decimal(R"(\s*[+-]?\d{1,9}\s*)");
        const std::string text = status.get<std::string>();
        if (std::regex_match(text, decimal))
            if (auto value = platform::exactInt32(platform::parseNumber(text))) return *value;
    }
    throw platform::Error("Invalid status");
}

// Calls an error callback; a failure inside it is logged, never thrown into
// the main loop.
void callError(const platform::Function& onError, const std::string& error, int status,
               const Json& cached) {
    // Only exceptions derived from std::exception are caught and traced here.
    try {
        utils::execute(onError, error, status, cached);
    } catch (const std::exception& e) {
        platform::trace(std::string("[Error] Request error handler failed: ") + e.what());
    }
}

// The one worker that reads answers, in the order they arrive: a thread of
// its own for each answer would cost the main thread its creation. Never
// destroyed: jobs touch only what they were given, and the thread ends with
// the process.
class AnswerWorker {
public:
    // The worker is allocated once and never deleted, so the detached thread's this pointer stays
    // valid through static destruction. Function-local static initialisation is thread-safe in
    // C++11.
    static AnswerWorker& instance() {
        static auto* worker = new AnswerWorker;
        return *worker;
    }
    // The lock covers only the push, and the notify comes after it is released, so the woken
    // thread does not wait on the mutex.
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mMutex);
            mJobs.push_back(std::move(job));
        }
        mWake.notify_one();
    }

private:
    AnswerWorker() {
        std::thread([this] { run(); }).detach();
    }
    [[noreturn]] void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mMutex);
                // The predicate guards against spurious wakeups. A job is taken out under the lock
                // but run outside it, so post() never blocks while a job runs. Jobs run one at a
                // time, in the order posted.
                mWake.wait(lock, [this] { return !mJobs.empty(); });
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            job();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
};

}  // namespace

// The queue and the cache are named after the game id, so different games keep separate stores.
// Creating the cache also sets aside any index entries that do not name a value store.
RestService::RestService(std::string url, std::string gameID, std::string gameKey)
    : mUrl(std::move(url)),
      mGameID(std::move(gameID)),
      mGameKey(std::move(gameKey)),
      mQueue(std::make_unique<PersistentQueue>("Backend.RestService.queue." + mGameID)),
      mCache(std::make_unique<PersistentStore>("Backend.RestService.cache." + mGameID)) {
    // Start-up: value stores that a crash left without an index entry go.
    StoreUpkeep::removeOrphanedValueStores();
}

// The retry timer's callback holds only a weak pointer, so clearing it here just stops a retry
// that is no longer needed.
RestService::~RestService() {
    if (mRetryTimer != 0) platform::clearTimeout(mRetryTimer);
}

// The authentication is taken when the caller calls, not when a busy queue later lets the request
// go.
void RestService::request(const std::string& method, const std::string& path, const Json& data,
                          const platform::Function& onComplete, const platform::Function& onError) {
    auto current = Backend::authentication();
    auto authentication = current ? current->clone() : nullptr;
    // processQueue returns true when a queued request is outstanding, including one this very call
    // has just started.
    if (processQueue()) {
        // Never overtake the queue: wait until it has drained or stopped.
        auto self = shared_from_this();
        // The listener must remove itself, so it reads its own Function through holder. Capturing
        // holder forms a cycle, which is broken once the listener fires.
        auto holder = std::make_shared<platform::Function>();
        *holder = platform::Function([self, holder, method, path, data, authentication, onComplete,
                                      onError](QueueEvent* event) {
            self->removeEventListener(QueueEvent::QUEUE_PROCESSED, *holder);
            // A missing event counts as a failure with status 0.
            const bool success = event && event->success();
            const int status = event ? event->httpStatus() : 0;
            const std::string error = event ? event->error() : "";
            // The local copy keeps the running closure and its captures alive after *holder is
            // cleared on the next line.
            auto keep = *holder;
            *holder = platform::Function();  // breaks the cycle through the capture
            if (success) {
                self->requestWithAuthentication(method, path, data, authentication, onComplete,
                                                onError);
            } else {
                // A failed GET passes the cached value for this path and data, looked up with the
                // same key send builds, so the caller can fall back to it.
                callError(onError, error, status,
                          method == HttpMethod::GET ? self->getFromCache(path, data) : Json());
            }
        });
        addEventListener(QueueEvent::QUEUE_PROCESSED, *holder);
    } else {
        requestWithAuthentication(method, path, data, authentication, onComplete, onError);
    }
}

// No onUnreadable is passed, so an answer that is not the service's reaches the caller's onError.
void RestService::requestWithAuthentication(const std::string& method, std::string path, Json data,
                                            std::shared_ptr<Authentication> authentication,
                                            const platform::Function& onComplete,
                                            const platform::Function& onError) {
    send(method, std::move(path), std::move(data), std::move(authentication), onComplete, onError,
         nullptr);
}

// One request from the call until its answer has been handled.
struct RestService::Pending {
    std::string method;
    std::string path;
    Json data;
    platform::Function onComplete;
    platform::Function onError;
    // Hears of answers that are not the service's; without it, onError does.
    platform::Function onUnreadable;
    // Set only when the cache holds a string eTag for the path; otherwise it stays null.
    Json eTag;
    // The cached value for a GET or PUT path. It is handed to every error callback, and a GET
    // answered with 304 returns it.
    Json cachedResult;
    // -1 until the loader reports a transport status, 200 for a service envelope.
    int httpStatus = 0;

    void fail(const std::string& error, int status) const {
        callError(onError, error, status, cachedResult);
    }
    // Reports with the transport status, because the envelope's own status could not be read.
    void failUnreadable(const std::string& error) const {
        callError(onUnreadable ? onUnreadable : onError, error, httpStatus, cachedResult);
    }
};

// The parts of an answer envelope the client uses.
struct RestService::Answer {
    // The status inside the envelope, not the transport status.
    int status = 0;
    Json headers;
    Json body;
};

void RestService::send(const std::string& method, std::string path, Json data,
                       std::shared_ptr<Authentication> authentication,
                       const platform::Function& onComplete, const platform::Function& onError,
                       const platform::Function& onUnreadable) {
    // Without authentication, onError runs on a 1 ms timer with FORBIDDEN, never inside the
    // caller's own call.
    if (!authentication) {
        utils::setTimeout(
            [onError] {
                callError(onError, "Cannot make request while login is in process",
                          HttpStatus::FORBIDDEN, Json());
            },
            1);
        return;
    }
    // GET data moves into the query, so it becomes part of the cache key. For example, path
    // "scores" with {"top":10} becomes "scores?top=10", which matches the key getFromCache builds.
    if (method == HttpMethod::GET && utils::isTruthy(data)) {
        path.append("?").append(encodeForUri(data));
        data = nullptr;
    }
    auto pending = std::make_shared<Pending>();
    pending->method = method;
    pending->path = std::move(path);
    pending->data = std::move(data);
    pending->onComplete = onComplete;
    pending->onError = onError;
    pending->onUnreadable = onUnreadable;

    // The headers are built first because useCachedValue adds the conditional header to them.
    Json headers = requestHeaders(*authentication);
    useCachedValue(*pending, headers);
    // The forced failure also goes through a timer and reports status 0, without loading anything.
    if (mAlwaysFail) {
        utils::setTimeout([pending] { pending->fail("forced failure", 0); }, 1);
        return;
    }
    startLoading(pending, std::move(headers));
}

// authId and authToken are sent as null when absent. dispatchTime is the moment the headers are
// built, and bodyCompression tells the server that the body is zlib.
Json RestService::requestHeaders(const Authentication& authentication) const {
    Json xBackend = Json::object();
    xBackend["sdk"] = Json{{"type", "as3"}, {"version", Backend::VERSION}};
    xBackend["player"] =
        Json{{"id", authentication.playerId},
             {"authType", authentication.type},
             {"authId", authentication.id ? Json(*authentication.id) : Json()},
             {"authToken", authentication.token ? Json(*authentication.token) : Json()}};
    xBackend["gameKey"] = mGameKey;
    xBackend["bodyCompression"] = "zlib";
    xBackend["dispatchTime"] = utils::DateUtil::toString(utils::DateUtil::now());
    Json headers = Json::object();
    headers["Content-Type"] = "application/json";
    headers["X-Backend"] = std::move(xBackend);
    return headers;
}

// Only GET and PUT use the cache: GET sends If-None-Match and PUT sends If-Match, and only when a
// truthy cached value exists. With no string eTag stored, that header carries null.
void RestService::useCachedValue(Pending& pending, Json& headers) {
    const bool get = pending.method == HttpMethod::GET;
    if (!(get || pending.method == HttpMethod::PUT) || !mCache->containsKey(pending.path)) return;
    Json tag = mCache->getMetaData(pending.path, "eTag");
    if (tag.is_string()) pending.eTag = tag;
    pending.cachedResult = mCache->getObject(pending.path);
    if (utils::isTruthy(pending.cachedResult))
        headers[get ? "If-None-Match" : "If-Match"] = pending.eTag;
}

// The body is always encoded, so null data goes as deflated "null".
void RestService::startLoading(const std::shared_ptr<Pending>& pending, Json headers) {
    Json envelope = Json::object();
    envelope["method"] = pending->method;
    envelope["url"] = utils::createURL({"/api/games", mGameID, pending->path});
    envelope["headers"] = std::move(headers);
    envelope["body"] = encode(pending->data);

    auto loader = platform::HttpLoader::create();
    // An answer over this size ends in an IO error, where answerTooLarge() tells it apart.
    loader->setMaxAnswerBytes(MAX_ANSWER_BYTES);
    // Resetting to -1 lets an IO error that comes before any status report -1.
    pending->httpStatus = -1;
    auto self = shared_from_this();
    // The IO-error callback is owned by the loader, so a strong capture of it would keep the
    // loader alive through itself.
    std::weak_ptr<platform::HttpLoader> weakLoader = loader;
    loader->onHttpStatus([pending](int status) { pending->httpStatus = status; });
    // An oversized answer counts as unreadable, so a queued request stays at the head. Any other
    // IO failure is an ordinary failure with the last transport status.
    loader->onIOError([pending, weakLoader](const std::string& text) {
        auto loader = weakLoader.lock();
        if (loader && loader->answerTooLarge())
            pending->failUnreadable(
                "Invalid response from Backend server: The answer is larger than " +
                std::to_string(MAX_ANSWER_BYTES) + " bytes");
        else
            pending->fail("IO " + text, pending->httpStatus);
    });
    // Capturing self keeps the service alive until the answer is handled.
    loader->onComplete(
        [self, pending](const std::string& text) { self->handleAnswer(pending, text); });
    // Every request goes as a POST of the envelope; the real method travels inside it.
    loader->post(mUrl, envelope.dump());
}

// Runs on the worker thread and uses only its arguments. Any throw marks the answer invalid.
RestService::Answer RestService::readAnswer(const std::string& method, const std::string& text) {
    const Json response = platform::parseOutsideJson(text);
    if (!response.is_object()) throw platform::Error("The answer is no JSON object");
    Answer answer;
    // The body is decoded before the status is read, so a bad compression or zlib body fails even
    // an error answer.
    answer.body = getBodyFromResponse(response);
    answer.status = readStatus(response);
    answer.headers = response.contains("headers") ? response["headers"] : Json();
    // What a successful answer must carry for the cache.
    const bool cached = (method == HttpMethod::GET && answer.status != HttpStatus::NOT_MODIFIED) ||
                        method == HttpMethod::PUT;
    if (answer.status < 400 && cached && !answer.headers.is_object())
        throw platform::Error("Missing response headers");
    if (answer.status < 400 && method == HttpMethod::PUT && answer.body.is_null())
        throw platform::Error("Missing response body");
    return answer;
}

// An answer read off the main thread: the envelope, or why it is invalid.
struct RestService::Reading {
    std::optional<Answer> answer;
    std::string error;
};

void RestService::handleAnswer(const std::shared_ptr<Pending>& pending, const std::string& text) {
    // Only a transport status of exactly 200 carries the service's envelope. A 502 from a proxy,
    // for instance, counts as unreadable.
    if (pending->httpStatus != HttpStatus::OK) {
        // Not the service's envelope: whatever stands in between answered.
        pending->failUnreadable("Backend Server unreachable");
        return;
    }
    // Reading an answer (parsing it, inflating its body up to the cap) can
    // take tens of milliseconds: a worker does it, and the main loop takes
    // the result at the first frame after it is ready.
    auto task = std::make_shared<std::packaged_task<Reading()>>([method = pending->method, text] {
        Reading result;
        try {
            result.answer = readAnswer(method, text);
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        return result;
    });
    auto reading = std::make_shared<std::future<Reading>>(task->get_future());
    AnswerWorker::instance().post([task] { (*task)(); });
    awaitReading(pending, std::move(reading));
}

// Polls on 0 ms timers, one check per frame, until the future is ready. A fixed-step run blocks in
// get() instead.
void RestService::awaitReading(const std::shared_ptr<Pending>& pending,
                               std::shared_ptr<std::future<Reading>> reading) {
    auto self = shared_from_this();
    utils::setTimeout(
        [self, pending, reading] {
            // A fixed-step run waits for the worker: the answer then lands on
            // the same frame however fast the machine reads it.
            if (!platform::Clock::isFixedStep() &&
                reading->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                self->awaitReading(pending, reading);
                return;
            }
            Reading result = reading->get();
            if (result.answer)
                self->useAnswer(*pending, *result.answer);
            else
                pending->failUnreadable("Invalid response from Backend server: " + result.error);
        },
        0);
}

// For status 400 and up, the error text is the body's truthy "message", else "unknown". On
// success, a throw from updateCache or from the onComplete call is reported to onError as an
// invalid response, with the transport status.
void RestService::useAnswer(const Pending& pending, const Answer& answer) {
    if (answer.status >= 400) {
        const Json& body = answer.body;
        std::string error = "unknown";
        if (body.is_object() && body.contains("message") && utils::isTruthy(body["message"]))
            error = utils::toText(body["message"]);
        pending.fail(error, answer.status);
        return;
    }
    try {
        const Json result = updateCache(pending, answer);
        utils::execute(pending.onComplete, result, answer.status);
    } catch (const std::exception& e) {
        pending.fail(std::string("Invalid response from Backend server: ") + e.what(),
                     pending.httpStatus);
    }
}

// A GET answered with 304 returns the cached value and writes nothing. Any other GET stores the
// body with the answer's ETag, or null if there is none. PUT stores the data that was sent, not
// the answer body; e.g. {"score":5} and an answer with createdAt "a" and updatedAt "b" stores
// {"score":5,"createdAt":"a","updatedAt":"b"}. DELETE removes the entry, and POST leaves the cache
// alone. The answer body is always returned.
RestService::Json RestService::updateCache(const Pending& pending, const Answer& answer) {
    auto header = [&](const char* name) {
        return answer.headers.contains(name) ? answer.headers[name] : Json();
    };
    const std::string& method = pending.method;
    if (method == HttpMethod::GET) {
        if (answer.status == HttpStatus::NOT_MODIFIED) return pending.cachedResult;
        mCache->setObject(pending.path, answer.body, Json{{"eTag", header("ETag")}});
    } else if (method == HttpMethod::PUT) {
        Json stored = pending.data;
        const Json& body = answer.body;
        if (body.is_object() && body.contains("createdAt") && body.contains("updatedAt") &&
            stored.is_object()) {
            stored["createdAt"] = body["createdAt"];
            stored["updatedAt"] = body["updatedAt"];
        }
        mCache->setObject(pending.path, stored, Json{{"eTag", header("ETag")}});
    } else if (method == HttpMethod::DELETE) {
        mCache->removeObject(pending.path);
    }
    return answer.body;
}

void RestService::requestQueued(const std::string& method, const std::string& path) {
    requestQueued(method, path, Json());
}

// A queued PUT is written to the cache at once, so getFromCache sees it before the server does.
// Its queue meta "PUT#path" identifies waiting PUTs to the same path.
void RestService::requestQueued(const std::string& method, const std::string& path,
                                const Json& data) {
    Json meta;
    if (method == HttpMethod::PUT) {
        mCache->setObject(path, data);
        meta = "PUT#" + path;
        // n is read before the new record is enqueued.
        const int n = mQueue->length();
        // A newer PUT of the same path replaces the waiting ones; the head
        // may be in flight and stays.
        mQueue->filter([&](int index, const Json& m) { return index == n - 1 || m != meta; });
    }
    auto authentication = Backend::authentication();
    Json record = Json::object();
    record["method"] = method;
    record["path"] = path;
    record["data"] = data;
    // The authentication is stored as a record, so the request is replayed later with the login
    // current at queuing time, or null if there was none.
    record["authentication"] = authentication ? utils::writeRecord(*authentication) : Json();
    mQueue->enqueue(record, meta);
    processQueue();
}

// Returns whether a queued request is outstanding. While one is, it returns true and touches
// nothing, so only one request from the queue is in flight at a time. An empty queue sends a
// success event with OK, which releases direct requests waiting on it.
bool RestService::processQueue() {
    if (mProcessingQueue) return true;
    Json head = mQueue->peek();
    // A queued request that cannot be read is set aside; the next one goes.
    for (std::string problem; !head.is_null() && !(problem = queuedRecordProblem(head)).empty();
         head = mQueue->peek())
        mQueue->setAsideHead(problem);
    if (head.is_null()) {
        mProcessingQueue = false;
        QueueEvent event(QueueEvent::QUEUE_PROCESSED, HttpStatus::OK, "");
        dispatchEvent(event);
        return false;
    }
    // Set before send, so requests made before the answer wait behind the head.
    mProcessingQueue = true;
    auto self = shared_from_this();
    // After queuedRecordProblem has passed the head, method and path are strings; a missing key
    // reads as empty text.
    auto text = [&](const char* key) {
        return head.is_object() && head.contains(key) && head[key].is_string()
                   ? head[key].get<std::string>()
                   : std::string();
    };
    auto authentication = utils::readRecordAs<Authentication>(
        head.is_object() && head.contains("authentication") ? head["authentication"] : Json());
    // The head is dequeued only after success, so a request cut short by a crash is sent again on
    // a later run.
    platform::Function onComplete([self] {
        self->mProcessingQueue = false;
        self->resetRetry();
        self->mQueue->dequeue();
        self->processQueue();
    });
    // A transient failure leaves the head queued and schedules nothing. The queue resumes only on
    // the next processQueue call, for example from a new request or requestQueued.
    auto stop = [self](const std::string& error, int status) {
        Backend::logInfo("Backend Server not reachable (device probably offline). HttpStatus: {0}",
                         {std::to_string(status)});
        QueueEvent event(QueueEvent::QUEUE_PROCESSED, status, error);
        self->dispatchEvent(event);
    };
    // An answer that is not the service's (a captive portal's page, a broken
    // proxy's text) refuses nothing: the request stays at the head and is
    // tried again after a delay that grows with every such answer.
    platform::Function onUnreadable([self, stop](std::string error, int status) {
        self->mProcessingQueue = false;
        if (HttpStatus::isTransientError(status)) {
            stop(error, status);
            return;
        }
        self->scheduleRetry(error, status);
        QueueEvent event(QueueEvent::QUEUE_PROCESSED, status, error, true);
        self->dispatchEvent(event);
    });
    // A non-transient status is taken as the service refusing the request: the head is dropped
    // with a warning and the next one goes. A transient status keeps it.
    platform::Function onError([self, stop](std::string error, int status) {
        self->mProcessingQueue = false;
        if (HttpStatus::isTransientError(status)) {
            stop(error, status);
        } else {
            self->resetRetry();
            Backend::logWarning("Backend service queue request failed: {0}, HttpStatus: {1}",
                                {error, std::to_string(status)});
            self->mQueue->dequeue();
            self->processQueue();
        }
    });
    send(text("method"), text("path"),
         head.is_object() && head.contains("data") ? head["data"] : Json(), authentication,
         onComplete, onError, onUnreadable);
    // True while the head's request is outstanding.
    return mProcessingQueue;
}

// An empty result means the record can be sent. Any other text is the reason setAsideHead records.
// A null authentication is accepted here.
std::string RestService::queuedRecordProblem(const Json& record) {
    if (!record.is_object()) return "not a request record";
    const Json method = record.contains("method") ? record["method"] : Json();
    if (method != HttpMethod::GET && method != HttpMethod::POST && method != HttpMethod::PUT &&
        method != HttpMethod::DELETE)
        return "no request method";
    if (!record.contains("path") || !record["path"].is_string()) return "no request path";
    const Json authentication =
        record.contains("authentication") ? record["authentication"] : Json();
    if (!authentication.is_null() && !utils::readRecordAs<Authentication>(authentication))
        return "unreadable authentication";
    return "";
}

// The delay starts at FIRST_RETRY_DELAY and doubles with each unreadable answer up to
// MAX_RETRY_DELAY; it is in milliseconds, so the log shows it divided by 1000. Any earlier timer
// is cleared, so at most one retry is pending. The weak pointer means a pending retry does not
// keep the service alive.
void RestService::scheduleRetry(const std::string& error, int status) {
    mRetryDelay = mRetryDelay > 0 ? std::min(mRetryDelay * 2, MAX_RETRY_DELAY) : FIRST_RETRY_DELAY;
    Backend::logWarning(
        "Backend service queue request kept after an unreadable answer: {0}, HttpStatus: {1}; "
        "next try in {2} s",
        {error, std::to_string(status), std::to_string(static_cast<int>(mRetryDelay / 1000))});
    if (mRetryTimer != 0) platform::clearTimeout(mRetryTimer);
    std::weak_ptr<RestService> weak = weak_from_this();
    mRetryTimer = utils::setTimeout(
        [weak] {
            if (auto self = weak.lock()) {
                self->mRetryTimer = 0;
                self->processQueue();
            }
        },
        mRetryDelay);
}

// Called after an answer the service gave, so the next unreadable answer starts again at the first
// delay.
void RestService::resetRetry() {
    mRetryDelay = 0;
    if (mRetryTimer != 0) platform::clearTimeout(mRetryTimer);
    mRetryTimer = 0;
}

// Writes to the stores do not wait for the disk; this does.
void RestService::flush() {
    mQueue->flush();
    mCache->flush();
}

void RestService::clearQueue() {
    mQueue->clear();
}

void RestService::clearCache() {
    mCache->clear();
}

Json RestService::getFromCache(const std::string& path) {
    return getFromCache(path, Json());
}

// The key is built the same way send builds a GET path. With an eTag given, a value is returned
// only when the stored eTag is a string equal to it.
Json RestService::getFromCache(const std::string& path, const Json& data,
                               const std::optional<std::string>& eTag) {
    const std::string key = utils::isTruthy(data) ? path + "?" + encodeForUri(data) : path;
    if (!mCache->containsKey(key)) return nullptr;
    if (eTag) {
        const Json stored = mCache->getMetaData(key, "eTag");
        if (!stored.is_string() || stored.get<std::string>() != *eTag) return nullptr;
    }
    return mCache->getObject(key);
}

// A case-insensitive check; rfind with position 0 only matches a prefix.
bool RestService::useSecureConnection() const {
    std::string lower = mUrl;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("https", 0) == 0;
}

// Only a leading lowercase "http" or "https" is replaced, so a URL without it is left unchanged.
void RestService::setUseSecureConnection(bool value) {
    static const std::regex scheme("^http[s]?");
    mUrl = std::regex_replace(mUrl, scheme, value ? "https" : "http",
                              std::regex_constants::format_first_only);
}

// A listener already registered for the type is ignored, keeping its first priority. Insertion
// before the first lower priority puts higher priorities first and keeps equal ones in the order
// added.
void RestService::addEventListener(const std::string& type, const platform::Function& listener,
                                   int priority, bool /*useWeakReference*/) {
    for (const auto& entry : mListeners)
        if (entry.type == type && entry.function == listener) return;
    auto at = std::find_if(mListeners.begin(), mListeners.end(),
                           [&](const Listener& entry) { return entry.priority < priority; });
    mListeners.insert(at, Listener{type, listener, priority});
}

// Removes every entry that matches both type and function.
void RestService::removeEventListener(const std::string& type, const platform::Function& listener) {
    std::erase_if(mListeners, [&](const Listener& entry) {
        return entry.type == type && entry.function == listener;
    });
}

bool RestService::hasEventListener(const std::string& type) const {
    return std::any_of(mListeners.begin(), mListeners.end(),
                       [&](const Listener& entry) { return entry.type == type; });
}

// Iterates over a snapshot and skips entries removed meanwhile. Listeners added during dispatch
// wait for the next event.
void RestService::dispatchEvent(QueueEvent& event) {
    // Listeners may add or remove listeners while they run.
    const auto listeners = mListeners;
    for (const auto& entry : listeners) {
        if (entry.type != event.type()) continue;
        const bool stillRegistered =
            std::any_of(mListeners.begin(), mListeners.end(), [&](const Listener& e) {
                return e.type == entry.type && e.function == entry.function;
            });
        if (stillRegistered) entry.function(&event);
    }
}

// JSON text is deflated with zlib, then Base64-encoded, the reverse of decode.
std::string RestService::encode(const Json& object) {
    return utils::Base64::encodeByteArray(deflateZlib(object.dump()));
}

Json RestService::decode(const std::string& text) {
    // An empty body string decodes to null.
    if (text.empty()) return nullptr;
    return platform::parseOutsideJson(inflateZlib(utils::Base64::decodeToByteArray(text)));
}

// Keys and values are percent-encoded except for the RFC 3986 unreserved characters; for example,
// {"a b":1} gives "a%20b=1". A non-object gives an empty query.
std::string RestService::encodeForUri(const Json& object) {
    auto escape = [](const std::string& text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    };
    std::string query;
    if (!object.is_object()) return query;
    for (const auto& item : object.items()) {
        if (!query.empty()) query += "&";
        query += escape(item.key()) + "=" + escape(utils::toText(item.value()));
    }
    return query;
}

// X-Content-Encoding wins over Content-Encoding, and no header means "none". Under "zlib", a
// string body is decoded and any other body becomes null. Any other encoding, such as "gzip",
// throws.
Json RestService::getBodyFromResponse(const Json& response) {
    std::string compression = "none";
    if (response.contains("headers") && response["headers"].is_object()) {
        const Json& headers = response["headers"];
        if (headers.contains("X-Content-Encoding"))
            compression = utils::toText(headers["X-Content-Encoding"]);
        else if (headers.contains("Content-Encoding"))
            compression = utils::toText(headers["Content-Encoding"]);
    }
    const Json body = response.contains("body") ? response["body"] : Json();
    if (compression == "zlib") return body.is_string() ? decode(body.get<std::string>()) : Json();
    if (compression == "none") return body;
    throw platform::Error("Invalid body compression: " + compression);
}

}  // namespace backend
