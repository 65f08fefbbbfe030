#include "platform/net/HttpLoader.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/Clock.h"

namespace platform {

namespace {

long sTimeoutMilliseconds = 30000;
uint64_t sPosts = 0;

// The one multi handle of the process, with every loader whose transfer runs
// (kept alive by it). Made once and never destroyed: transfers still running
// at exit are simply abandoned.
struct Multi {
    Multi() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        handle = curl_multi_init();
    }
    CURLM* handle;
    std::map<CURL*, std::shared_ptr<HttpLoader>> running;
};

Multi& multi() {
    static Multi* instance = new Multi;
    return *instance;
}

}  // namespace

size_t HttpLoader::collect(char* data, size_t size, size_t count, void* user) {
    auto* loader = static_cast<HttpLoader*>(user);
    const size_t bytes = size * count;
    if (loader->mResponseBody.size() + bytes > loader->mMaxAnswerBytes) {
        // Anything but the full count makes libcurl stop the transfer.
        loader->mTooLarge = true;
        return 0;
    }
    loader->mResponseBody.append(data, bytes);
    return bytes;
}

std::shared_ptr<HttpLoader> HttpLoader::create() {
    return std::shared_ptr<HttpLoader>(new HttpLoader());
}

HttpLoader::~HttpLoader() {
    if (mHandle) curl_easy_cleanup(static_cast<CURL*>(mHandle));
    if (mHeaders) curl_slist_free_all(mHeaders);
}

void HttpLoader::setTimeoutMilliseconds(long milliseconds) {
    sTimeoutMilliseconds = milliseconds > 0 ? milliseconds : 30000;
}

long HttpLoader::timeoutMilliseconds() {
    return sTimeoutMilliseconds;
}

void HttpLoader::post(const std::string& url, const std::string& body,
                      const std::string& contentType) {
    cancel();
    Multi& m = multi();
    CURL* easy = curl_easy_init();
    mRequestBody = body;
    mResponseBody.clear();
    mTooLarge = false;
    mErrorText[0] = '\0';
    if (mHeaders) curl_slist_free_all(mHeaders);
    mHeaders = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
    // libcurl's own "Expect: 100-continue" would delay every larger body.
    mHeaders = curl_slist_append(mHeaders, "Expect:");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, mRequestBody.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(mRequestBody.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, mHeaders);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // An answer that declares a larger size is refused before its body.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(mMaxAnswerBytes));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, mErrorText);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, sTimeoutMilliseconds);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    mHandle = easy;
    mOrder = ++sPosts;
    m.running[easy] = shared_from_this();
    curl_multi_add_handle(m.handle, easy);
}

void HttpLoader::close() {
    mOnStatus = nullptr;
    mOnComplete = nullptr;
    mOnIOError = nullptr;
    cancel();
}

void HttpLoader::cancel() {
    if (!mHandle) return;
    Multi& m = multi();
    CURL* easy = static_cast<CURL*>(mHandle);
    curl_multi_remove_handle(m.handle, easy);
    curl_easy_cleanup(easy);
    mHandle = nullptr;
    auto keep = shared_from_this();  // the map may hold the last owner
    m.running.erase(easy);
}

void HttpLoader::finish(int curlCode) {
    CURL* easy = static_cast<CURL*>(mHandle);
    if (curlCode == CURLE_FILESIZE_EXCEEDED) mTooLarge = true;
    long status = 0;
    if (curlCode == CURLE_OK || mTooLarge) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The text names what failed, never the address or the request.
    std::string error;
    if (mTooLarge) {
        error = "Error #2032: Stream Error. (The answer is larger than " +
                std::to_string(mMaxAnswerBytes) + " bytes)";
        mResponseBody.clear();
        mResponseBody.shrink_to_fit();
    } else if (curlCode != CURLE_OK) {
        error = std::string("Error #2032: Stream Error. (") +
                curl_easy_strerror(static_cast<CURLcode>(curlCode)) + ")";
    }
    curl_multi_remove_handle(multi().handle, easy);
    curl_easy_cleanup(easy);
    mHandle = nullptr;

    auto onStatus = mOnStatus;
    auto onComplete = mOnComplete;
    auto onIOError = mOnIOError;
    if (onStatus) onStatus(static_cast<int>(status));
    if (curlCode == CURLE_OK) {
        if (onComplete) onComplete(mResponseBody);
    } else if (onIOError) {
        onIOError(error);
    }
}

int pumpHttp() {
    Multi& m = multi();
    if (m.running.empty()) return 0;
    // A fixed-step run hears every transfer that runs now on this pass,
    // waiting for it as long as it takes (each has its time limit): when a
    // result arrives follows the frames, not the network's or the machine's
    // pace.
    const bool waitForAll = Clock::isFixedStep();
    std::vector<std::pair<std::shared_ptr<HttpLoader>, int>> done;
    for (;;) {
        int stillRunning = 0;
        curl_multi_perform(m.handle, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m.handle, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = m.running.find(message->easy_handle);
            if (found == m.running.end()) continue;
            done.emplace_back(found->second, static_cast<int>(message->data.result));
            m.running.erase(found);
        }
        if (!waitForAll || m.running.empty()) break;
        curl_multi_poll(m.handle, nullptr, 0, 50, nullptr);
    }
    if (waitForAll)
        std::sort(done.begin(), done.end(),
                  [](const auto& a, const auto& b) { return a.first->mOrder < b.first->mOrder; });
    // Handlers run after the bookkeeping, so they may start new transfers.
    for (auto& [loader, code] : done) loader->finish(code);
    return static_cast<int>(done.size());
}

std::size_t activeHttpCount() {
    return multi().running.size();
}

}  // namespace platform
