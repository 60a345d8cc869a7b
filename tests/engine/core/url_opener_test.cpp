/*
 * Checks the gate between a link in the game and the system browser. A fake opener, added to a
 * world as a system, records the addresses it is given, and the tests compare that record with
 * what open_web_address returns and with the lines in the world's log. Three outcomes are told
 * apart: handed over and accepted, refused before the opener is reached, and valid but not opened.
 */
#include "engine/core/url_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the system browser: records what it was handed.
class recording_opener final : public engine::url_opener {
public:
    // The flag sets only what open_url returns. The address is recorded either way, which lets a
    // test tell a failed handover from a refusal.
    explicit recording_opener(bool accept = true) : accept_(accept) {}
    bool open_url(const std::string& address) override {
        opened.push_back(address);
        return accept_;
    }
    std::vector<std::string> opened;

private:
    bool accept_;
};

TEST(UrlOpener, OnlyHttpAndHttpsAddressesWithAHostAreWebAddresses) {
    struct address_case {
        const char* address;
        bool web;
    };
    // Scheme and host may be in any letter case. A space, a line break or the byte 0x7f refuses
    // the whole string, and a scheme followed directly by "/" or "?" has no host.
    const address_case cases[] = {
        {"https://starward.example/privacy", true},
        {"http://starward.example", true},
        {"HTTPS://Starward.Example/Privacy?lang=en#top", true},
        {"https://user@starward.example:8443/p", true},
        {"", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://?q", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://starward.example", false},
        {"starward.example/privacy", false},
        {"https//starward.example", false},
        {" https://starward.example", false},
        {"https://starward.example/a b", false},
        {"https://starward.example/\n--flag", false},
        {"https://starward.example/\x7f", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::is_web_address(c.address), c.web) << '"' << c.address << '"';
}

TEST(UrlOpener, AWebAddressIsHandedToTheSystemUnchanged) {
    engine::world w;
    auto& opener = w.add_system<recording_opener>();
    EXPECT_TRUE(engine::open_web_address(w, "https://starward.example/privacy"));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://starward.example/privacy"});
}

TEST(UrlOpener, EveryOtherAddressIsRefusedWithOneEscapedLogLineAndNeverReachesTheSystem) {
    engine::world w;
    w.log().set_echo(false);
    auto& opener = w.add_system<recording_opener>();
    EXPECT_FALSE(engine::open_web_address(w, "file:///home/player/.ssh/id_rsa"));
    EXPECT_FALSE(engine::open_web_address(w, "https://x.example/\nforged line"));
    EXPECT_TRUE(opener.opened.empty()) << "a refused address must not reach the system";
    // An ASSERT, because the checks below index both lines. The lines are collected even with the
    // echo off.
    ASSERT_EQ(w.log().lines().size(), 2u);
    EXPECT_NE(w.log().lines()[0].find("refused \"file:///home/player/.ssh/id_rsa\""), std::string::npos)
        << w.log().lines()[0];
    EXPECT_EQ(w.log().lines()[1].find('\n'), std::string::npos)
        << "control characters are escaped in the log";
    // The line break in the address is byte 0x0a and is logged as the four characters \x0a, so the
    // text after it cannot pass for a log line of its own.
    EXPECT_NE(w.log().lines()[1].find("\\x0a"), std::string::npos) << w.log().lines()[1];
}

TEST(UrlOpener, WithoutAnOpenerOrWhenTheSystemFailsTheAddressIsOnlyLogged) {
    engine::world headless;
    headless.log().set_echo(false);
    EXPECT_FALSE(engine::open_web_address(headless, "https://starward.example/privacy"));
    ASSERT_EQ(headless.log().lines().size(), 1u);
    EXPECT_NE(headless.log().lines()[0].find("https://starward.example/privacy"), std::string::npos);

    engine::world failing;
    failing.log().set_echo(false);
    auto& opener = failing.add_system<recording_opener>(false);
    EXPECT_FALSE(engine::open_web_address(failing, "https://starward.example/privacy"));
    // The false above came from the opener itself: the address did reach it.
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(failing.log().lines().size(), 1u) << "a failure is not reported as success";
}

}  // namespace
