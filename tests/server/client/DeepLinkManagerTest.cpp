// The launch link: its uuid handed to the client, and values read out of a link's query.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "server/DeepLinkManager.h"
#include "server/NetworkManager.h"

namespace {

TEST(DeepLinkManager, GetQueryParameterReadsThePercentDecodedValueOfAKey) {
    struct Case {
        const char* url;
        const char* key;
        std::optional<std::string> value;
    };
    // A repeated key yields its first value, and decoding comes after the split: "ab%2Bc" gives
    // "ab+c", while a bare "+" becomes a space, so "%ED%95%98%EB%8A%98+01" gives "하늘 01". Keys are
    // case-sensitive. A key that is present without a value gives an empty string, an absent one
    // gives nullopt, and a "?" behind "#" belongs to the fragment and starts no query.
    const std::vector<Case> cases = {
        {"sorvane://launch?uuid=3f2a-41", "uuid", "3f2a-41"},
        {"https://game.example.kr/start?grade=3&uuid=ab%2Bc&uuid=second", "uuid", "ab+c"},
        {"https://game.example.kr/start?name=%ED%95%98%EB%8A%98+01", "name", "하늘 01"},
        {"https://game.example.kr:8443/start?uuid=1#fragment", "uuid", "1"},
        {"https://game.example.kr/start?uuid=", "uuid", ""},
        {"https://game.example.kr/start?flag", "flag", ""},
        {"https://game.example.kr/start?uuid=1", "UUID", std::nullopt},
        {"https://game.example.kr/start?grade=3", "uuid", std::nullopt},
        {"https://game.example.kr/start", "uuid", std::nullopt},
        {"https://game.example.kr/start#x?uuid=1", "uuid", std::nullopt},
        {"https://[::1]:18642/start?uuid=v6", "uuid", "v6"},
        {"sorvane:launch?uuid=no-authority", "uuid", "no-authority"},
    };
    // One capture spans all the cases, so the check after the loop also proves that a missing key
    // is an ordinary result and logs nothing.
    Kavro::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(DeepLinkManager::GetQueryParameter(c.url, c.key), c.value);
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST(DeepLinkManager, AnAddressThatCannotBeReadIsLoggedAndGivesNoValue) {
    // Each address breaks one part of the syntax: no scheme, a scheme starting with a digit, an
    // empty host, a port above 65535 or with a letter in it, a forbidden host character, an
    // unclosed IPv6 bracket.
    for (const char* url : {"", "launch?uuid=1", "/start?uuid=1", "3d://x?uuid=1", "https://?uuid=1",
                            "https://", "https://host:99999/?uuid=1", "https://host:80a/?uuid=1",
                            "https://exa mple.kr/?uuid=1", "https://[::1/?uuid=1", "https://ho<st/?uuid=1"}) {
        SCOPED_TRACE(url);
        // A fresh capture for each address keeps the count of exactly one entry per failure.
        Kavro::LogCapture log;
        EXPECT_EQ(DeepLinkManager::GetQueryParameter(url, "uuid"), std::nullopt);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].level, Kavro::LogLevel::Error);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(log.Entries()[0].text.rfind("URL 파싱 중 오류 발생: ", 0), 0u) << log.Entries()[0].text;
    }
}

TEST(DeepLinkManager, DeepLinkHandleHandsANonEmptyUuidToTheClient) {
    // The uuid is static state that outlives a test, hence the reset here and again at the end.
    NetworkManager::ResetState();
    Kavro::Engine engine;
    auto* link = engine.CreateNode("DeepLinkManager")->AddComponent<DeepLinkManager>();
    link->DeepLinkHandle("");
    EXPECT_EQ(NetworkManager::uuid, "");
    link->DeepLinkHandle("4b1e-07");
    EXPECT_EQ(NetworkManager::uuid, "4b1e-07");
    // An empty uuid must not wipe the one already handed over.
    link->DeepLinkHandle("");
    EXPECT_EQ(NetworkManager::uuid, "4b1e-07");
    NetworkManager::ResetState();
}

TEST(DeepLinkManager, RegistersItsSceneFieldsAndItsEntryPoint) {
    const Kavro::TypeInfo* info = Kavro::TypeRegistry::Find<DeepLinkManager>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->FullName(), "DeepLinkManager");
    EXPECT_NE(info->FindField("fileName"), nullptr);
    EXPECT_NE(info->FindField("uuid"), nullptr);
    EXPECT_FALSE(info->FindMethods("DeepLinkHandle").empty());
}

} // namespace
