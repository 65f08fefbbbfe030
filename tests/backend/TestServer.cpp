#include "tests/backend/TestServer.h"

#include <nlohmann/json.hpp>

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <functional>

#include "backend/RestService.h"
#include "backend/utils/Base64.h"
#include "backend/utils/DateUtil.h"
#include "platform/Timers.h"
#include "platform/net/HttpLoader.h"

namespace backendtest {

using backend::utils::Base64;
using backend::utils::DateUtil;

namespace {

// Inflates into a fixed 1 MiB buffer; uncompress reports an error for larger or corrupt input, and
// the throw makes handle() mark the request invalid.
std::string inflateText(const std::vector<uint8_t>& bytes) {
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, bytes.data(), bytes.size()) != Z_OK)
        throw std::runtime_error("not zlib");
    // size now holds the inflated length, so the unused zero padding is dropped.
    out.resize(size);
    return out;
}

// `size` zero bytes deflated in the zlib (windowBits 15) or gzip (31) format,
// made without holding them in memory.
std::string deflateZeros(std::size_t size, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> zeros(1 << 16, 0);
    std::string out;
    std::vector<uint8_t> chunk(1 << 16);
    // Feeds the zeros in 64 KiB slices, and the slice that brings done to size is deflated with
    // Z_FINISH. Example: size 100000 gives a slice of 65536, then a final one of 34464. A size of
    // 0 runs once with an empty, finishing slice.
    for (std::size_t done = 0; done <= size;) {
        const std::size_t n = std::min(zeros.size(), size - done);
        done += n;
        const bool last = done == size;
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(n);
        // Repeats while deflate fills the whole chunk, since a full chunk means more output may
        // still be pending.
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<char*>(chunk.data()), chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (last) break;
    }
    deflateEnd(&stream);
    return out;
}

// An answer envelope whose zlib body inflates to `size` zero bytes.
std::string zerosEnvelope(std::size_t size) {
    const std::string zlib = deflateZeros(size, 15);
    Json envelope{
        {"status", 200},
        {"headers", Json{{"X-Content-Encoding", "zlib"}}},
        {"body", Base64::encodeByteArray(std::vector<uint8_t>(zlib.begin(), zlib.end()))}};
    return envelope.dump();
}

// Built once on first call; start() calls this early, and every later request reuses the same
// string.
const std::string& bodyBomb() {
    static const std::string answer = zerosEnvelope(TestServer::BOMB_BYTES);
    return answer;
}

const std::string& fullBody() {
    // Inflates to exactly RestService::MAX_BODY_BYTES, a body sitting right at that limit.
    static const std::string answer = zerosEnvelope(backend::RestService::MAX_BODY_BYTES);
    return answer;
}

const std::string& gzipBomb() {
    static const std::string answer = deflateZeros(TestServer::BOMB_BYTES, 31);
    return answer;
}

// Serialises the JSON, zlib-compresses it at the default level and base64-encodes it;
// compressBound sizes the buffer for the worst case, and the resize keeps only the bytes written.
std::string encodeBody(const Json& value) {
    const std::string text = value.dump();
    uLongf size = compressBound(text.size());
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return Base64::encodeByteArray(out);
}

}  // namespace

// Serving starts at once, so baseURL() is usable as soon as construction returns.
TestServer::TestServer(std::string gameID) : mGameID(std::move(gameID)) {
    start();
}

TestServer::~TestServer() {
    stop();
}

// The client posts every envelope to this one path; the URL inside the envelope selects the
// resource.
std::string TestServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(mPort) + "/api";
}

void TestServer::start() {
    // A second start() while running does nothing.
    if (mServer) return;
    mServer = std::make_unique<httplib::Server>();
    // One request per connection, so that stopping never waits for idle ones.
    mServer->set_keep_alive_max_count(1);
    // Made before any request, so that they cost nothing while one is measured.
    bodyBomb();
    gzipBomb();
    fullBody();
    // Runs on the server's worker threads; handle() records the request even for the faults below
    // that discard its text.
    mServer->Post("/api", [this](const httplib::Request& request, httplib::Response& response) {
        int outer = 200;
        std::string text = handle(request.body, outer);
        response.status = outer;
        // Binary content types: the server library leaves them uncompressed.
        switch (mFault.load()) {
            case Fault::Oversized:
                // Streams OVERSIZED_BYTES of spaces in blocks of at most 64 KiB; offset is unused
                // because every byte is the same.
                response.set_content_provider(
                    OVERSIZED_BYTES, "application/octet-stream",
                    [](size_t offset, size_t length, httplib::DataSink& sink) {
                        const std::string block(std::min<size_t>(length, 1 << 16), ' ');
                        (void)offset;
                        return sink.write(block.data(), block.size());
                    });
                return;
            case Fault::GzipBomb:
                // Sends a valid gzip stream of BOMB_BYTES zeros, labelled so that the client must
                // decompress it.
                response.set_header("Content-Encoding", "gzip");
                response.set_content(gzipBomb(), "application/octet-stream");
                return;
            case Fault::Html:
                response.set_content(text, "text/html");
                return;
            default:
                response.set_content(text, "application/json");
        }
    });
    // The first start picks a free port and keeps it in mPort, so a start() after stop() binds the
    // same port and baseURL() stays valid.
    if (mPort == 0)
        mPort = mServer->bind_to_any_port("127.0.0.1");
    else
        mServer->bind_to_port("127.0.0.1", mPort);
    // listen_after_bind blocks until stop(); the raw pointer stays valid because stop() joins the
    // thread before freeing the server.
    mThread = std::thread([server = mServer.get()] { server->listen_after_bind(); });
    // A stop before the loop runs would be lost.
    while (!mServer->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TestServer::stop() {
    if (!mServer) return;
    // Order matters: stop ends the listen loop, the join waits for the thread, and only then is
    // the server freed, which also lets a later start() run again.
    mServer->stop();
    if (mThread.joinable()) mThread.join();
    mServer.reset();
}

std::vector<TestServer::Received> TestServer::received() const {
    std::lock_guard lock(mMutex);
    // Returns a copy, so callers can read it while the server keeps appending.
    return mReceived;
}

std::vector<TestServer::Received> TestServer::received(const std::string& method,
                                                       const std::string& path) const {
    std::vector<Received> list;
    // Filters a snapshot taken by the locking overload, so mMutex is not held during the loop.
    // Paths are relative to the game prefix, e.g. "leaderboards/top".
    for (auto& r : received())
        if (r.method == method && r.path == path) list.push_back(r);
    return list;
}

void TestServer::clearReceived() {
    std::lock_guard lock(mMutex);
    mReceived.clear();
}

int TestServer::scoreCount(const std::string& board) const {
    std::lock_guard lock(mMutex);
    // Uses find rather than operator[], so asking about an unknown board adds nothing and yields
    // 0.
    auto found = mBoards.find(board);
    return found == mBoards.end() ? 0 : static_cast<int>(found->second.size());
}

void TestServer::addScore(const std::string& board, const std::string& playerName, int value,
                          double ageDays) {
    std::lock_guard lock(mMutex);
    // playerId is derived from the value, e.g. 42 gives "p42"; createdAt is moved back by ageDays
    // times 86400000, the day length leaderboard() also uses, so ageDays 2 gives 172800000
    // earlier.
    mBoards[board].push_back(
        {"p" + std::to_string(value), playerName, value, DateUtil::now() - ageDays * 86400000});
}

std::string TestServer::handle(const std::string& body, int& outerStatus) {
    // Read once, so a test that changes the fault mid-request cannot mix two behaviours.
    const Fault fault = mFault;

    Received request;
    // Non-throwing parse: bad text yields a discarded value, and the first at() below then throws,
    // which marks the request invalid.
    const Json envelope = Json::parse(body, nullptr, false);
    const std::string prefix = "/api/games/" + mGameID + "/";
    try {
        request.method = envelope.at("method").get<std::string>();
        std::string url = envelope.at("url").get<std::string>();
        // Only URLs under this game's prefix are accepted. Example: with game g1,
        // "/api/games/g1/leaderboards/top?t=today" gives path "leaderboards/top" and query
        // "t=today".
        if (url.rfind(prefix, 0) != 0) throw std::runtime_error("url");
        url = url.substr(prefix.size());
        const auto q = url.find('?');
        request.path = url.substr(0, q);
        if (q != std::string::npos) request.query = url.substr(q + 1);
        request.headers = envelope.at("headers");
        // The X-Backend header must carry a player object, a gameKey string, zlib body compression
        // and a string dispatchTime.
        const Json& x = request.headers.at("X-Backend");
        if (!x.at("player").is_object() || !x.at("gameKey").is_string() ||
            x.at("bodyCompression") != "zlib" || !x.at("dispatchTime").is_string())
            throw std::runtime_error("X-Backend");
        // Parsed only as a check; the result is not kept.
        DateUtil::parse(x.at("dispatchTime").get<std::string>());
        request.data = Json::parse(
            inflateText(Base64::decodeToByteArray(envelope.at("body").get<std::string>())));
    } catch (const std::exception&) {
        // Fields filled before the failure stay, so tests can inspect what arrived.
        request.valid = false;
    }
    {
        std::lock_guard lock(mMutex);
        // Logged before the Slow delay and before any fault is applied, so every request that
        // reaches the server is visible even when its answer is broken or late.
        mReceived.push_back(request);
    }
    if (fault == Fault::Slow)
        std::this_thread::sleep_for(std::chrono::milliseconds(slowMilliseconds));

    // The faults in this switch replace the whole envelope and apply to malformed requests too.
    switch (fault) {
        case Fault::Outer500:
            outerStatus = 500;
            return "{}";
        case Fault::Outer502:
            outerStatus = 502;
            return "{}";
        case Fault::Outer404:
            outerStatus = 404;
            return "not here";
        case Fault::BrokenJson:
            return "{\"status\": 2";
        case Fault::MissingStatus:
            return R"({"headers": {"X-Content-Encoding": "none"}})";
        case Fault::BadEncoding:
            return R"({"status": 200, "headers": {"X-Content-Encoding": "gzip"}, "body": "x"})";
        case Fault::Html:
            return "<!DOCTYPE html><html><body><h1>Sign in to the network</h1></body></html>";
        case Fault::BodyBomb:
            return bodyBomb();
        case Fault::FullBody:
            return fullBody();
        case Fault::Oversized:
        case Fault::GzipBomb:
            // The HTTP handler sets its own content for these two faults, so this text is unused.
            return "";
        case Fault::DeepEnvelope:
            // Nests 100000 arrays in the envelope itself.
            return R"({"status": 200, "body": )" + std::string(100000, '[') +
                   std::string(100000, ']') + "}";
        // The same nesting, placed inside a valid zlib body and tagged with an ETag.
        case Fault::DeepBody: {
            const std::string deep = std::string(100000, '[') + std::string(100000, ']');
            uLongf size = compressBound(deep.size());
            std::vector<uint8_t> out(size);
            compress(out.data(), &size, reinterpret_cast<const Bytef*>(deep.data()), deep.size());
            out.resize(size);
            return Json{{"status", 200},
                        {"headers", Json{{"X-Content-Encoding", "zlib"}, {"ETag", "\"d\""}}},
                        {"body", Base64::encodeByteArray(out)}}
                .dump();
        }
        case Fault::HugeStatus:
            return R"({"status": 1e300, "headers": {}, "body": null})";
        default:
            break;
    }

    Answer answer;
    // A malformed request gets 400 whatever inner fault is set.
    if (!request.valid) {
        answer = {400, Json::object(), Json{{"message", "Malformed envelope"}}, true};
    } else {
        switch (fault) {
            case Fault::Inner408:
                answer = {408, Json::object(), Json{{"message", "Timeout"}}, true};
                break;
            case Fault::Inner503:
                answer = {503, Json::object(), Json{{"message", "Busy"}}, true};
                break;
            case Fault::Inner500:
                answer = {500, Json::object(), Json{{"message", "Oops"}}, true};
                break;
            case Fault::Inner404:
                answer = {404, Json::object(), Json{{"message", "Not found"}}, true};
                break;
            default: {
                // route() changes the boards, entities and counters, so it runs under the same
                // lock the test accessors use.
                std::lock_guard lock(mMutex);
                answer = route(request);
            }
        }
    }
    Json response = Json::object();
    response["status"] = answer.status;
    Json headers = answer.headers;
    // Answers without a body, such as 201, 204 and 304, are marked none and carry no body field.
    headers["X-Content-Encoding"] = answer.hasBody ? "zlib" : "none";
    response["headers"] = headers;
    if (answer.hasBody) response["body"] = encodeBody(answer.body);
    return response.dump();
}

TestServer::Answer TestServer::leaderboard(const std::string& board, const std::string& scope,
                                           const Json& ifNoneMatch) {
    const double now = DateUtil::now();
    // The window uses the same units as DateUtil::now(): one day for today, seven for thisWeek,
    // and -1 (no limit) for any other scope.
    const double limit = scope == "today" ? 86400000 : scope == "thisWeek" ? 7 * 86400000.0 : -1;
    std::vector<Score> list;
    // operator[] adds an empty board when none exists.
    for (const auto& s : mBoards[board])
        if (limit < 0 || now - s.createdAt < limit) list.push_back(s);
    // Highest value first; stable_sort keeps insertion order among equal values.
    std::stable_sort(list.begin(), list.end(),
                     [](const Score& a, const Score& b) { return a.value > b.value; });
    Json body = Json::array();
    for (const auto& s : list)
        body.push_back(Json{{"playerId", s.playerId},
                            {"playerName", s.playerName},
                            {"value", s.value},
                            {"createdAt", DateUtil::toString(s.createdAt)},
                            {"country", "AT"}});
    // The tag hashes the scope together with the serialised list, so any change to the entries, or
    // the same entries under another scope, gives a new tag.
    const std::string tag =
        "\"" + std::to_string(std::hash<std::string>()(scope + body.dump())) + "\"";
    if (ifNoneMatch.is_string() && ifNoneMatch.get<std::string>() == tag) {
        // mNotModified counts 304 answers for tests.
        ++mNotModified;
        return {304, Json::object(), nullptr, false};
    }
    return {200, Json{{"ETag", tag}}, body, true};
}

TestServer::Answer TestServer::route(Received& request) {
    const std::string& method = request.method;
    const std::string& path = request.path;
    if (method == "post" && path == "logs") return {201, Json::object(), nullptr, false};
    if (path.rfind("leaderboards/", 0) == 0) {
        // 13 is the length of "leaderboards/", so "leaderboards/top" gives board "top".
        const std::string board = path.substr(13);
        if (method == "post") {
            // A missing player id, name or value defaults to empty, empty and 0.
            mBoards[board].push_back({request.headers["X-Backend"]["player"].value("id", ""),
                                      request.data.value("playerName", ""),
                                      request.data.value("value", 0), DateUtil::now()});
            return {201, Json::object(), nullptr, false};
        }
        if (method == "get") {
            std::string scope = "allTime";
            // Only a query starting with t= sets the scope, which is the whole rest of the query;
            // "t=today&x=1" therefore gives an unknown scope with no time limit.
            if (request.query.rfind("t=", 0) == 0) scope = request.query.substr(2);
            return leaderboard(board, scope, request.headers.value("If-None-Match", Json()));
        }
    }
    // Leaderboard paths with methods other than get and post match none of the checks below and
    // end in the final 404.
    if (method == "get" && path == "time")
        return {200, Json::object(), Json{{"time", DateUtil::toString(DateUtil::now())}}, true};
    if (method == "post" && path == "authenticate") {
        const Json& d = request.data;
        // Only emailPwd is checked, against a fixed token; every other auth type succeeds.
        if (d.value("authType", "") == "emailPwd" && d.value("authToken", "") != "right-password")
            return {401, Json::object(), Json{{"message", "Wrong password"}}, true};
        // mNextTag is shared with entity ETags, so ids and tags come from one increasing counter.
        const std::string id = "srv" + std::to_string(mNextTag++);
        const std::string now = DateUtil::toString(DateUtil::now());
        Json body{{"id", id},
                  {"entity", Json{{"id", id},
                                  {"ownerId", id},
                                  {"publicAccess", "r"},
                                  {"createdAt", now},
                                  {"updatedAt", now},
                                  {"authType", d.value("authType", "")}}}};
        // authToken is added only when a test has set mAuthToken.
        if (!mAuthToken.empty()) body["authToken"] = mAuthToken;
        return {200, Json::object(), body, true};
    }
    if (path.rfind("entities/", 0) == 0) {
        // Entities are keyed by the whole relative path, e.g. "entities/save/1".
        auto found = mEntities.find(path);
        if (method == "get") {
            if (found == mEntities.end())
                return {404, Json::object(), Json{{"message", "No such entity"}}, true};
            const Json tag = request.headers.value("If-None-Match", Json());
            if (tag.is_string() && tag.get<std::string>() == found->second.eTag) {
                ++mNotModified;
                return {304, Json::object(), nullptr, false};
            }
            return {200, Json{{"ETag", found->second.eTag}}, found->second.record, true};
        }
        if (method == "put") {
            const Json tag = request.headers.value("If-Match", Json());
            // Answers 412 only when the entity exists and If-Match is a string that differs; a put
            // without If-Match, or to a new path, goes through.
            if (found != mEntities.end() && tag.is_string() &&
                tag.get<std::string>() != found->second.eTag)
                return {412, Json::object(), Json{{"message", "Precondition failed"}}, true};
            const std::string now = DateUtil::toString(DateUtil::now());
            Entity& entity = mEntities[path];
            entity.record = request.data;
            // createdAt is set to now when the entity had not been stored or the data carries
            // none; otherwise the client's value is kept.
            if (found == mEntities.end() || !entity.record.contains("createdAt"))
                entity.record["createdAt"] = now;
            entity.record["updatedAt"] = now;
            // Every put gets a fresh quoted tag, e.g. counter 7 gives e7 in quotes.
            entity.eTag = "\"e" + std::to_string(mNextTag++) + "\"";
            return {200, Json{{"ETag", entity.eTag}},
                    Json{{"createdAt", entity.record["createdAt"]}, {"updatedAt", now}}, true};
        }
        if (method == "delete") {
            // Deleting a missing entity still answers 204.
            mEntities.erase(path);
            return {204, Json::object(), nullptr, false};
        }
    }
    return {404, Json::object(), Json{{"message", "Unknown resource"}}, true};
}

// Pumps the client's HTTP and timer queues and checks done after each round; the final check after
// the deadline still reports a condition met during the last sleep.
bool pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (std::chrono::steady_clock::now() < end) {
        platform::pumpHttp();
        platform::runDueTimers();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

void pumpFor(int milliseconds) {
    // The condition never holds, so this pumps for the whole duration and then returns.
    pumpUntil([] { return false; }, milliseconds);
}

}  // namespace backendtest
