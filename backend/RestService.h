#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/PersistentQueue.h"
#include "backend/PersistentStore.h"
#include "backend/QueueEvent.h"
#include "backend/entities/Authentication.h"
#include "backend/utils/Json.h"
#include "platform/Function.h"

namespace backend {

// The client's transport. Every call travels as one HTTP POST to the base
// URL carrying a JSON envelope with the real method, resource URL, headers
// and a zlib + Base64 body. Requests either go out directly (`request`) or
// wait in a queue on the device (`requestQueued`) that is sent in order,
// one at a time, whenever the service can be reached. GET answers and saved
// data are cached with their entity tags.
//
// Callbacks: onComplete(body, status) and onError(error text, status,
// cached body); they receive as many arguments as they declare.
class RestService : public std::enable_shared_from_this<RestService> {
public:
    using Json = utils::Json;

    RestService(std::string url, std::string gameID, std::string gameKey);
    ~RestService();

    // Answers are read only up to these sizes: the HTTP answer as received,
    // and a compressed body once inflated. A larger one is an invalid
    // response and is never cached.
    static constexpr std::size_t MAX_ANSWER_BYTES = 4u << 20;
    static constexpr std::size_t MAX_BODY_BYTES = 4u << 20;
    // A queued request that met an unreadable answer is tried again after
    // this delay, doubled with every further such answer up to the maximum.
    static constexpr double FIRST_RETRY_DELAY = 5000;
    static constexpr double MAX_RETRY_DELAY = 300000;

    void request(const std::string& method, const std::string& path, const Json& data,
                 const platform::Function& onComplete, const platform::Function& onError);
    void requestWithAuthentication(const std::string& method, std::string path, Json data,
                                   std::shared_ptr<entities::Authentication> authentication,
                                   const platform::Function& onComplete,
                                   const platform::Function& onError);

    void requestQueued(const std::string& method, const std::string& path);
    void requestQueued(const std::string& method, const std::string& path, const Json& data);
    bool processQueue();
    void flush();
    void clearQueue();
    void clearCache();
    Json getFromCache(const std::string& path);
    Json getFromCache(const std::string& path, const Json& data,
                      const std::optional<std::string>& eTag = std::nullopt);

    const std::string& url() const { return mUrl; }
    const std::string& gameID() const { return mGameID; }
    const std::string& gameKey() const { return mGameKey; }
    bool alwaysFail() const { return mAlwaysFail; }
    void setAlwaysFail(bool value) { mAlwaysFail = value; }
    bool useSecureConnection() const;
    void setUseSecureConnection(bool value);
    PersistentQueue& queue() { return *mQueue; }
    PersistentStore& cache() { return *mCache; }

    // The only event is "queueProcessed" (a QueueEvent*). Listeners with a
    // higher priority hear it first; a listener is known by its identity.
    void addEventListener(const std::string& type, const platform::Function& listener,
                          int priority = 0, bool useWeakReference = false);
    void removeEventListener(const std::string& type, const platform::Function& listener);
    bool hasEventListener(const std::string& type) const;
    void dispatchEvent(QueueEvent& event);

    static std::string encode(const Json& object);
    static Json decode(const std::string& text);
    static std::string encodeForUri(const Json& object);
    static Json getBodyFromResponse(const Json& response);

    // Milliseconds until the queue is tried again after unreadable answers;
    // 0 when no such retry waits.
    double retryDelay() const { return mRetryDelay; }

private:
    struct Listener {
        std::string type;
        platform::Function function;
        int priority;
    };

    std::string mUrl;
    std::string mGameID;
    std::string mGameKey;
    std::unique_ptr<PersistentQueue> mQueue;
    std::unique_ptr<PersistentStore> mCache;
    bool mAlwaysFail = false;
    bool mProcessingQueue = false;
    std::vector<Listener> mListeners;
    double mRetryDelay = 0;
    uint32_t mRetryTimer = 0;

    struct Pending;
    struct Answer;

    void send(const std::string& method, std::string path, Json data,
              std::shared_ptr<entities::Authentication> authentication,
              const platform::Function& onComplete, const platform::Function& onError,
              const platform::Function& onUnreadable);
    Json requestHeaders(const entities::Authentication& authentication) const;
    void useCachedValue(Pending& pending, Json& headers);
    void startLoading(const std::shared_ptr<Pending>& pending, Json headers);
    struct Reading;
    void handleAnswer(const std::shared_ptr<Pending>& pending, const std::string& text);
    void awaitReading(const std::shared_ptr<Pending>& pending,
                      std::shared_ptr<std::future<Reading>> reading);
    void useAnswer(const Pending& pending, const Answer& answer);
    // Runs on a worker: touches nothing but its arguments.
    static Answer readAnswer(const std::string& method, const std::string& text);
    // Stores or drops the cached value as the method asks; answers the result.
    Json updateCache(const Pending& pending, const Answer& answer);
    // Why a queued request record cannot be sent; "" when it can.
    static std::string queuedRecordProblem(const Json& record);
    void scheduleRetry(const std::string& error, int status);
    void resetRetry();
};

}  // namespace backend
