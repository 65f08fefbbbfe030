#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct curl_slist;

namespace platform {

// One HTTP POST with a text body, answered on the main thread. The transfer
// runs inside libcurl's multi interface; nothing happens until pumpHttp()
// (called by the main loop once a frame) moves it on and delivers results:
// first the HTTP status (0 when no answer arrived), then either the answer's
// text (any HTTP status) or an I/O error text.
//
// An answer is held in memory only up to a limit (setMaxAnswerBytes, after
// any HTTP content decoding): a longer one stops the transfer as soon as it
// passes the limit and ends with an I/O error, answerTooLarge() set and the
// answer's HTTP status.
class HttpLoader : public std::enable_shared_from_this<HttpLoader> {
public:
    using StatusHandler = std::function<void(int status)>;
    using CompleteHandler = std::function<void(const std::string& body)>;
    using ErrorHandler = std::function<void(const std::string& text)>;

    static std::shared_ptr<HttpLoader> create();
    ~HttpLoader();
    HttpLoader(const HttpLoader&) = delete;
    HttpLoader& operator=(const HttpLoader&) = delete;

    void onHttpStatus(StatusHandler handler) { mOnStatus = std::move(handler); }
    void onComplete(CompleteHandler handler) { mOnComplete = std::move(handler); }
    void onIOError(ErrorHandler handler) { mOnIOError = std::move(handler); }

    // Starts the POST; the loader stays alive until its result is delivered
    // or it is closed.
    void post(const std::string& url, const std::string& body,
              const std::string& contentType = "application/json");
    // Cancels a running transfer and drops the handlers.
    void close();
    bool isLoading() const { return mHandle != nullptr; }

    static constexpr std::size_t DEFAULT_MAX_ANSWER_BYTES = 4u << 20;
    void setMaxAnswerBytes(std::size_t bytes) { mMaxAnswerBytes = bytes; }
    std::size_t maxAnswerBytes() const { return mMaxAnswerBytes; }
    // Whether the last transfer ended because its answer was too large.
    bool answerTooLarge() const { return mTooLarge; }

    // No request waits for ever: one without an answer after this time ends
    // with an I/O error and status 0. 30 seconds unless changed (tests).
    static void setTimeoutMilliseconds(long milliseconds);
    static long timeoutMilliseconds();

private:
    HttpLoader() = default;
    friend int pumpHttp();
    void finish(int curlCode);
    void cancel();
    static size_t collect(char* data, size_t size, size_t count, void* user);

    void* mHandle = nullptr;  // CURL*
    uint64_t mOrder = 0;      // which post this is, counted over the process
    std::string mRequestBody;
    std::string mResponseBody;
    char mErrorText[256] = {};
    std::size_t mMaxAnswerBytes = DEFAULT_MAX_ANSWER_BYTES;
    bool mTooLarge = false;
    curl_slist* mHeaders = nullptr;
    StatusHandler mOnStatus;
    CompleteHandler mOnComplete;
    ErrorHandler mOnIOError;
};

// Moves every running transfer on and delivers finished ones. Answers how
// many results were delivered. The main loop calls it once per frame. In a
// fixed-step run (Clock::isFixedStep) it waits until every running transfer
// has ended and delivers them all in the order they were posted: a result
// arrives on the first pass after its post, whatever the network's pace.
int pumpHttp();
// How many transfers are running.
std::size_t activeHttpCount();

}  // namespace platform
