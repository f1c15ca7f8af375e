/*
 * Exercises NotificationCenter through observe, which hands back a token, and post, which calls
 * the observers registered under a name. The observers are lambdas that write to captured locals,
 * and the tests compare what was recorded. A registration lasts as long as its token: destroying,
 * resetting or overwriting the token ends it. Later tests change the registry or post again from
 * inside a running observer, and let a token outlive its center.
 */
#include "platform/observation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zorv::platform;
using Observation = NotificationCenter::Observation;

TEST(NotificationCenter, PostReachesObserversOfThatNameInOrderWithTheObject)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    const int sender = 0;
    const void* seen = nullptr;
    // The token has to be kept in a variable; dropped as a temporary, it would end the
    // registration before the post.
    auto first = center.observe("ZorvThemeDidChange", [&](const void* object) {
        calls.push_back("first");
        seen = object;
    });
    auto second = center.observe("ZorvThemeDidChange", [&](const void*) { calls.push_back("second"); });
    auto other = center.observe("ZorvShortcutsDidChange", [&](const void*) { calls.push_back("other"); });

    center.post("ZorvThemeDidChange", &sender);
    EXPECT_EQ(calls, (std::vector<std::string> {"first", "second"}));
    EXPECT_EQ(seen, &sender);

    center.post("NobodyListens");
    center.post("ZorvShortcutsDidChange");
    EXPECT_EQ(calls, (std::vector<std::string> {"first", "second", "other"}));
}

TEST(NotificationCenter, TokenLifetimeDecidesTheObserversLifetime)
{
    NotificationCenter center;
    int calls = 0;
    {
        auto token = center.observe("N", [&](const void*) { ++calls; });
        EXPECT_TRUE(token.isActive());
        center.post("N");
    }
    center.post("N"); // the token is gone, so is the observer
    EXPECT_EQ(calls, 1);

    auto token = center.observe("N", [&](const void*) { ++calls; });
    Observation moved = std::move(token); // moving keeps it registered once
    center.post("N");
    EXPECT_EQ(calls, 2);
    moved.reset();
    EXPECT_FALSE(moved.isActive());
    center.post("N");
    EXPECT_EQ(calls, 2);

    // Assigning over a token removes the observer it held.
    Observation slot = center.observe("N", [&](const void*) { calls += 10; });
    slot = center.observe("N", [&](const void*) { calls += 100; });
    // Only the second observer runs: 2 + 100 = 102. Had the first stayed registered, the sum would
    // be 112.
    center.post("N");
    EXPECT_EQ(calls, 102);
}

TEST(NotificationCenter, ObserversOwnedByAnObjectGoAwayWithIt)
{
    struct Owner {
        explicit Owner(NotificationCenter& center, int& calls)
            : token(center.observe("N", [&calls](const void*) { ++calls; }))
        {
        }
        // The lambda captures the counter and not the Owner, so this member's destruction alone
        // ends the registration.
        Observation token;
    };
    NotificationCenter center;
    int calls = 0;
    auto owner = std::make_unique<Owner>(center, calls);
    center.post("N");
    owner.reset();
    center.post("N");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserversMayChangeTheRegistryWhileCalled)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    // Declared ahead of the observers because the first lambda captures them by reference, and as
    // optionals so that it can destroy the tokens with reset().
    std::optional<Observation> self, later, added;

    // The first observer removes itself and a later one, and adds a new one.
    self = center.observe("N", [&](const void*) {
        calls.push_back("self");
        self.reset(); // destroys the token of the running observer
        // From here on the lambda still uses its captures, so the center must keep the running
        // callable alive until it returns, even though its token is gone.
        later.reset();
        added = center.observe("N", [&](const void*) { calls.push_back("added"); });
    });
    later = center.observe("N", [&](const void*) { calls.push_back("later"); });
    auto stays = center.observe("N", [&](const void*) { calls.push_back("stays"); });

    center.post("N");
    // The removed observer is skipped; the added one waits for the next post.
    EXPECT_EQ(calls, (std::vector<std::string> {"self", "stays"}));
    // Cleared so that the second post is judged alone. "stays" comes first because it was
    // registered before "added".
    calls.clear();
    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string> {"stays", "added"}));
}

TEST(NotificationCenter, ObserversMayPostWhileCalled)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    auto outer = center.observe("Outer", [&](const void*) {
        calls.push_back("outer");
        center.post("Inner");
    });
    auto inner = center.observe("Inner", [&](const void*) { calls.push_back("inner"); });
    // The nested post has finished by the time this one returns: the list is checked straight
    // afterwards, with no event loop in between.
    center.post("Outer");
    EXPECT_EQ(calls, (std::vector<std::string> {"outer", "inner"}));
}

TEST(NotificationCenter, TokenMayOutliveItsCenter)
{
    // Declared outside the block so that it is destroyed after the center.
    Observation token;
    {
        NotificationCenter center;
        token = center.observe("N", [](const void*) {});
    }
    token.reset(); // must not touch the destroyed center
    EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenter, SharedIsOneCenter)
{
    int calls = 0;
    // The shared center outlives this test, so the token must remove the observer before `calls`
    // goes away; being declared after `calls`, it is destroyed first.
    auto token = NotificationCenter::shared().observe("ZorvTestShared", [&](const void*) { ++calls; });
    NotificationCenter::shared().post("ZorvTestShared");
    EXPECT_EQ(&NotificationCenter::shared(), &NotificationCenter::shared());
    EXPECT_EQ(calls, 1);
}
