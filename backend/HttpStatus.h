#pragma once

namespace backend {

// HTTP statuses the client tells apart. Static members only.
class HttpStatus {
public:
    HttpStatus();  // always throws: "This class cannot be instantiated."

    static constexpr int UNKNOWN = 0, OK = 200, ACCEPTED = 202, NO_CONTENT = 204,
                         NOT_MODIFIED = 304, BAD_REQUEST = 400, UNAUTHORIZED = 401, FORBIDDEN = 403,
                         NOT_FOUND = 404, REQUEST_TIMEOUT = 408, PRECONDITION_FAILED = 412,
                         TOO_MANY_REQUESTS = 429, INTERNAL_SERVER_ERROR = 500,
                         NOT_IMPLEMENTED = 501, BAD_GATEWAY = 502, SERVICE_UNAVAILABLE = 503,
                         GATEWAY_TIMEOUT = 504;

    static constexpr bool isSuccess(int status) { return status > 0 && status < 400; }
    // Failures worth trying again later: no answer (0), time-outs and server
    // errors that pass (408, 500, 502, 503, 504). A queued request that meets
    // one stays in the queue.
    static constexpr bool isTransientError(int status) {
        return status == UNKNOWN || status == REQUEST_TIMEOUT || status == INTERNAL_SERVER_ERROR ||
               status == BAD_GATEWAY || status == SERVICE_UNAVAILABLE || status == GATEWAY_TIMEOUT;
    }
};

// The REST methods carried inside the request envelope. Static members only.
class HttpMethod {
public:
    HttpMethod();  // always throws: "This class cannot be instantiated."

    static constexpr const char* GET = "get";
    static constexpr const char* POST = "post";
    static constexpr const char* PUT = "put";
    static constexpr const char* DELETE = "delete";
};

// The periods a leaderboard query can cover.
class TimeScope {
public:
    TimeScope();  // always throws: "This class cannot be instantiated."

    static constexpr const char* TODAY = "today";
    static constexpr const char* THIS_WEEK = "thisWeek";
    static constexpr const char* ALL_TIME = "allTime";
};

}  // namespace backend
