/*
 * Exercises the entity layer on the same fixture: ids, record layout and validation for a
 * test-only Note and for Player, saving, loading with tag-based caching, conflict merging and
 * destroying through the service, replacement of waiting queued saves, requests refused before
 * sending, session timing and persistence, and session renewal after the app is deactivated and
 * activated again. Note puts one text property in front of Entity's own and merges a conflict by
 * appending the remote text, so a conflict shows up both in its counter and in the combined text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/GameSession.h"
#include "backend/HttpStatus.h"
#include "backend/entities/Authentication.h"
#include "backend/entities/Player.h"
#include "platform/Clock.h"
#include "platform/NativeStage.h"
#include "tests/backend/BackendFixture.h"

using namespace backend;
using namespace backend::entities;
using namespace backendtest;

namespace {

// A record class of the game's own kind, for the generic entity paths.
class Note : public Entity {
public:
    // A function-local static, so every Note shares one EntityClass; its factory lets the generic
    // load path create Notes.
    static const EntityClass& classInfo() {
        static const EntityClass info{"backendtest::Note", "", false,
                                      [] { return std::make_shared<Note>(); }};
        return info;
    }
    const EntityClass& getClass() const override { return classInfo(); }
    // This alias is what type() returns and what entity URLs are built from, e.g. "entities/Note".
    std::string recordAlias() const override { return "Note"; }
    std::vector<EntityProperty> properties() const override {
        auto list = Entity::properties();
        // Inserted at the front, so toObject lists text before Entity's id, ownerId, publicAccess,
        // createdAt and updatedAt.
        list.insert(list.begin(),
                    {"text", EntityProperty::Type::Text, true, true, false,
                     [](const Entity& e) { return Json(static_cast<const Note&>(e).text); },
                     [](Entity& e, const Json& v) {
                         // A value that is not a string sets the text to empty.
                         static_cast<Note&>(e).text = v.is_string() ? v.get<std::string>() : "";
                     }});
        return list;
    }
    // Counts each conflict and appends "+" and the remote text, so "mine" merged with "theirs"
    // becomes "mine+theirs".
    void onConflict(const std::shared_ptr<Entity>& remote) override {
        ++conflicts;
        text += "+" + std::static_pointer_cast<Note>(remote)->text;
    }
    std::string text;
    int conflicts = 0;
};

}  // namespace

TEST_F(BackendTest, EntityRecordsAndIds) {
    Note before;
    // Before init there is no current player, so a new entity has no owner.
    EXPECT_FALSE(before.ownerId().has_value());  // no player yet
    init(mServer.baseURL());
    Note note;
    EXPECT_EQ(note.id().size(), 16u);
    EXPECT_EQ(note.publicAccess(), "");
    // A new entity has equal creation and update times, the current player as owner, and empty
    // public access, unlike a guest player's "r".
    EXPECT_EQ(note.createdAt(), note.updatedAt());
    EXPECT_EQ(note.ownerId(), Backend::currentPlayer()->id());
    EXPECT_EQ(note.type(), "Note");
    const Json record = note.toObject();
    std::vector<std::string> keys;
    for (const auto& item : record.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "id", "ownerId", "publicAccess", "createdAt",
                                              "updatedAt"}));
    // Times are written as strings ending in "Z".
    EXPECT_TRUE(record["createdAt"].get<std::string>().ends_with("Z"));

    note.setId("Ab-9_z");
    try {
        // A '.' is rejected and the id keeps its previous value; letters, digits, '-' and '_' are
        // accepted.
        note.setId("a.b");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Invalid id: use only alphanumeric characters, '-', and '_'.");
    }
    EXPECT_EQ(note.id(), "Ab-9_z");
    EXPECT_EQ(Entity::createEntityURL("Note"), "entities/Note");
    // An unregistered type yields nullptr for null data but throws for an object.
    EXPECT_EQ(Entity::fromObject("Unregistered", "x", nullptr), nullptr);
    EXPECT_THROW(Entity::fromObject("Unregistered", "x", Json::object()), platform::Error);

    // Only the keys given are applied: text and updatedAt change, the rest stays.
    Entity::refreshEntity(note, Json{{"text", "hi"}, {"updatedAt", "2026-03-01T09:15:37Z"}});
    EXPECT_EQ(note.text, "hi");
    EXPECT_EQ(utils::DateUtil::toString(note.updatedAt()), "2026-03-01T09:15:37Z");

    Player player;
    EXPECT_EQ(player.toObject().size(), 6u);
    EXPECT_EQ(player.type(), ".player");
    // Setting the same auth type again is allowed; changing it once set throws, as does public
    // access "rw" on a player.
    player.setAuthType(std::string("guest"));
    player.setAuthType(std::string("guest"));
    EXPECT_THROW(player.setAuthType(std::string("key")), platform::Error);
    EXPECT_THROW(player.setPublicAccess("rw"), platform::Error);
}

TEST_F(BackendTest, EntitiesSaveLoadAndDestroyThroughTheService) {
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    auto note = std::make_shared<Note>();
    note->text = "first";
    bool saved = false;
    note->save(platform::Function([&] { saved = true; }), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return saved; }));
    const std::string path = Entity::createEntityURL("Note", note->id());
    // The cache holds a copy of the sent data with the server's times.
    const Json cached = Backend::service()->getFromCache(path);
    EXPECT_EQ(cached["text"], "first");
    EXPECT_EQ(cached["updatedAt"], utils::DateUtil::toString(note->updatedAt()));

    // Loading twice without a cached copy: the second answer is 304 and
    // comes from the cache.
    Backend::service()->cache().removeObject(path);
    std::vector<bool> fromCache;
    for (int i = 0; i < 2; ++i) {
        bool done = false;
        Entity::load(Note::classInfo(), note->id(),
                     platform::Function([&](std::shared_ptr<Note> loaded, bool cachedFlag) {
                         EXPECT_EQ(loaded->text, "first");
                         fromCache.push_back(cachedFlag);
                         done = true;
                     }),
                     nullptr);
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }
    EXPECT_EQ(fromCache, (std::vector<bool>{false, true}));

    // Someone else saved a newer version: the save merges it and retries.
    auto other = std::make_shared<Note>();
    other->setId(note->id());
    other->text = "theirs";
    Backend::service()->cache().removeObject(path);  // the other device has no tag
    saved = false;
    other->save(platform::Function([&] { saved = true; }), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return saved; }));
    // A stale tag makes the server treat the next save as a conflict: onConflict runs once and the
    // merged text is saved.
    Backend::service()->cache().setMetaData(path, "eTag", "\"stale\"");
    saved = false;
    note->text = "mine";
    note->save(platform::Function([&] { saved = true; }), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return saved; }));
    EXPECT_EQ(note->conflicts, 1);
    EXPECT_EQ(note->text, "mine+theirs");

    bool destroyed = false;
    // The destroy callback receives the same shared_ptr; afterwards the cache entry for the path
    // is gone.
    note->destroy(platform::Function([&](std::shared_ptr<Note> n) { destroyed = n == note; }),
                  nullptr);
    ASSERT_TRUE(pumpUntil([&] { return destroyed; }));
    EXPECT_FALSE(Backend::service()->cache().containsKey(path));
}

TEST_F(BackendTest, QueuedSavesOfOnePathReplaceTheWaitingOnes) {
    mServer.stop();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    auto note = std::make_shared<Note>();
    for (const char* text : {"one", "two", "three"}) {
        note->text = text;
        note->saveQueued();
    }
    // The launch record (head) and the newest save remain.
    EXPECT_EQ(queueLength(), 2);
    const std::string path = Entity::createEntityURL("Note", note->id());
    EXPECT_EQ(Backend::service()->getFromCache(path)["text"], "three");
    // The cache holds the newest text and no tag, so the single PUT carries an If-Match header
    // whose value is null.
    EXPECT_TRUE(Backend::service()->cache().getMetaData(path, "eTag").is_null());
    mServer.start();
    Backend::processQueue();
    ASSERT_TRUE(waitForQueue());
    auto puts = mServer.received("put", path);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].data["text"], "three");
    EXPECT_TRUE(puts[0].headers.contains("If-Match"));
    EXPECT_TRUE(puts[0].headers["If-Match"].is_null());
}

TEST_F(BackendTest, RequestsRefusedLocally) {
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    // With no authentication, the request is refused locally with status 403 and nothing is sent.
    Backend::setAuthentication(nullptr);  // a login is under way
    int status = -1;
    std::string error;
    Backend::service()->request(HttpMethod::GET, "time", nullptr, nullptr,
                                platform::Function([&](std::string e, int s) {
                                    error = e;
                                    status = s;
                                }));
    ASSERT_TRUE(pumpUntil([&] { return status != -1; }));
    EXPECT_EQ(error, "Cannot make request while login is in process");
    EXPECT_EQ(status, 403);

    Backend::setAuthentication(std::make_shared<Authentication>());
    // Forced failure fails every request with status 0 and the message "forced failure".
    Backend::service()->setAlwaysFail(true);
    status = -1;
    Backend::getTime(nullptr, platform::Function([&](std::string e, int s) {
                         error = e;
                         status = s;
                     }));
    ASSERT_TRUE(pumpUntil([&] { return status != -1; }));
    EXPECT_EQ(error, "forced failure");
    EXPECT_EQ(status, 0);

    EXPECT_FALSE(Backend::useSecureConnection());
    Backend::setUseSecureConnection(true);
    // Secure connection switches the service URL to https; switching back restores the server's
    // plain URL.
    EXPECT_EQ(Backend::service()->url().rfind("https://127.0.0.1:", 0), 0u);
    Backend::setUseSecureConnection(false);
    EXPECT_EQ(Backend::service()->url(), mServer.baseURL());
}

TEST_F(BackendTest, SessionsCountActiveSecondsAndRotate) {
    // Reporting is turned off before init, so no start record is sent.
    Backend::setReportAnalytics(false);
    init(mServer.baseURL());
    auto session = Backend::session();
    session->start();  // already running: still one timer
    EXPECT_TRUE(session->isRunning());
    session->pause();
    EXPECT_FALSE(session->isRunning());
    session->start();
    pumpFor(2100);
    // The duration counts whole seconds of running time, so 2100 ms gives 2.
    EXPECT_EQ(session->duration(), 2);
    pumpFor(50);
    EXPECT_TRUE(mServer.received().empty());  // no start record without reporting
    Backend::setReportAnalytics(true);

    // Stored sessions come back with their data and no running timer.
    Backend::flushLocalData();
    restart();
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    auto records = mServer.received("post", "logs");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].data["lastDuration"], 2);
}

TEST_F(BackendTest, ActivationContinuesOrStartsASession) {
    platform::NativeStage stage;
    // Skipped where no native stage can be opened; the manual clock then lets the test set the
    // interruption length exactly.
    if (!stage.open(platform::StageOptions{64, 64, true, "test"})) GTEST_SKIP() << "no stage";
    platform::Clock::setManual(true);
    platform::Clock::resetManual(0);
    init(mServer.baseURL());
    ASSERT_TRUE(waitForQueue());
    auto first = Backend::session();
    // A 900-second interruption keeps the session and a 901-second one starts a new session, so
    // the limit lies between the two.
    const std::pair<double, bool> cases[] = {{900, false}, {901, true}};
    for (const auto& [seconds, renewed] : cases) {
        auto before = Backend::session();
        platform::NativeEvent deactivate;
        deactivate.type = platform::NativeEventType::DEACTIVATE;
        stage.dispatch(deactivate);
        EXPECT_FALSE(before->isRunning());
        platform::Clock::advance(seconds * 1000);
        platform::NativeEvent activate;
        activate.type = platform::NativeEventType::ACTIVATE;
        stage.dispatch(activate);
        EXPECT_EQ(Backend::session() != before, renewed) << seconds;
        EXPECT_TRUE(Backend::session()->isRunning());
        EXPECT_TRUE(mTrace->contains(renewed ? "long interruption" : "short interruption"));
    }
    ASSERT_TRUE(waitForQueue());
    // Two log records: the launch record and the one for the session started after the long
    // interruption.
    EXPECT_EQ(mServer.received("post", "logs").size(), 2u);
    // Shutting down and restoring the real clock keeps the manual time from reaching other tests.
    Backend::shutdown();
    platform::Clock::setManual(false);
    stage.close();
}
