#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace backendtest {

using Json = nlohmann::ordered_json;

// A local stand-in for the scores and analytics service on 127.0.0.1. It
// decodes request envelopes, keeps leaderboards, log records and entities,
// answers with entity tags and 304, and can be switched into fault modes.
class TestServer {
public:
    enum class Fault {
        None,
        Slow,  // answers after `slowMilliseconds`
        Inner408,
        Inner503,
        Inner500,
        Inner404,
        Outer500,
        Outer502,
        Outer404,
        MissingStatus,  // an answer envelope without "status"
        BadEncoding,    // "X-Content-Encoding": "gzip"
        BrokenJson,     // outer 200 with text that is no JSON
        Html,           // outer 200 with a captive portal's page
        Oversized,      // an answer of OVERSIZED_BYTES
        BodyBomb,       // an envelope whose zlib body inflates to BOMB_BYTES
        GzipBomb,       // an HTTP answer whose gzip encoding inflates to BOMB_BYTES
        FullBody,       // an envelope whose zlib body inflates to the most the client reads
        DeepEnvelope,   // an envelope nested 100,000 levels deep
        DeepBody,       // a zlib body nested 100,000 levels deep
        HugeStatus,     // "status": 1e300
    };
    static constexpr std::size_t OVERSIZED_BYTES = 6u << 20;
    static constexpr std::size_t BOMB_BYTES = 64u << 20;

    struct Received {
        std::string method;
        std::string path;   // below /api/games/<gameID>/, without the query
        std::string query;  // the text after "?"
        Json headers;
        Json data;
        bool valid = true;  // the envelope followed the protocol
    };

    explicit TestServer(std::string gameID = "tarnquistell-delvaroon");
    ~TestServer();

    // Starts listening (on the same port as before after a stop).
    void start();
    // Stops listening: connections are refused.
    void stop();
    int port() const { return mPort; }
    std::string baseURL() const;

    void setFault(Fault fault) { mFault = fault; }
    int slowMilliseconds = 1500;

    std::vector<Received> received() const;
    void clearReceived();
    // Received requests of one method and path.
    std::vector<Received> received(const std::string& method, const std::string& path) const;
    int notModifiedCount() const { return mNotModified; }
    // Scores the service has taken on a board.
    int scoreCount(const std::string& board) const;
    // Adds a score directly; `ageDays` back-dates it.
    void addScore(const std::string& board, const std::string& playerName, int value,
                  double ageDays = 0);
    void setAuthToken(std::string token) { mAuthToken = std::move(token); }

private:
    struct Answer {
        int status = 200;
        Json headers = Json::object();
        Json body;
        bool hasBody = false;
    };
    struct Score {
        std::string playerId, playerName;
        int value;
        double createdAt;
    };
    struct Entity {
        Json record;
        std::string eTag;
    };

    std::string handle(const std::string& body, int& outerStatus);
    Answer route(Received& request);
    Answer leaderboard(const std::string& board, const std::string& scope, const Json& ifNoneMatch);

    std::string mGameID;
    int mPort = 0;
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    std::atomic<Fault> mFault{Fault::None};
    mutable std::mutex mMutex;
    std::vector<Received> mReceived;
    std::map<std::string, std::vector<Score>> mBoards;
    std::map<std::string, Entity> mEntities;
    std::atomic<int> mNotModified{0};
    std::string mAuthToken;
    int mNextTag = 1;
};

// How long a wait for what a local round trip brings may last before it
// counts as never: far beyond the milliseconds it takes, so that a busy
// machine is not taken for a fault. A wait that ends early costs nothing.
inline constexpr int kPatienceMilliseconds = 60000;

// Pumps HTTP and timers until `done` answers true or the time is up.
bool pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds = kPatienceMilliseconds);
// Pumps for a while (lets answers that should not come arrive).
void pumpFor(int milliseconds);

}  // namespace backendtest
