// SendEMail against a small SMTP responder the test runs on 127.0.0.1 (a free port): the
// message arrives with its envelope, a Korean subject encoded for the header and the body's
// lines; no host set, header-breaking input and an unreachable server fail with a log line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/desktop/KUtilDesktop.h"
#include "platform/core/Log.h"

namespace Kavro {
namespace {

// Answers one SMTP session: every command is recorded, DATA is read to its lone dot.
class SmtpResponder {
public:
    SmtpResponder() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(listener_, 1);
        thread_ = std::thread([this] { Serve(); });
    }
    ~SmtpResponder() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        Finish();
    }
    int Port() const { return port_; }
    // Waits for the session to end; the records below are complete after it.
    void Finish() {
        if (thread_.joinable()) thread_.join();
    }
    std::vector<std::string> commands;
    std::string data;

private:
    bool ReadLine(int fd, std::string& line) {
        line.clear();
        char c;
        while (read(fd, &c, 1) == 1) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            line += c;
        }
        return false;
    }
    void Send(int fd, const std::string& text) { (void)!write(fd, text.data(), text.size()); }
    void Serve() {
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        Send(fd, "220 sorvane-test ESMTP\r\n");
        std::string line;
        while (ReadLine(fd, line)) {
            commands.push_back(line);
            if (line.rfind("EHLO", 0) == 0)
                Send(fd, "250-sorvane-test\r\n250 8BITMIME\r\n");
            else if (line == "DATA") {
                Send(fd, "354 go on\r\n");
                while (ReadLine(fd, line) && line != ".")
                    data += line + "\n";
                Send(fd, "250 kept\r\n");
            } else if (line == "QUIT") {
                Send(fd, "221 bye\r\n");
                break;
            } else
                Send(fd, "250 ok\r\n");
        }
        close(fd);
    }
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

class DesktopEMailTest : public ::testing::Test {
protected:
    void TearDown() override { KUtil::SmtpHost.clear(); }
    LogCapture log;
};

TEST_F(DesktopEMailTest, AMessageArrivesWithItsEnvelopeSubjectAndBody) {
    SmtpResponder server;
    KUtil::SmtpHost = "127.0.0.1:" + std::to_string(server.Port());
    ASSERT_TRUE(KUtil::SendEMail("teacher@school.example", "parent@home.example", "받아쓰기 결과",
                                 "Score: 120\n.a line that starts with a dot\nbye"));
    server.Finish();
    EXPECT_NE(std::find(server.commands.begin(), server.commands.end(), "MAIL FROM:<teacher@school.example>"),
              server.commands.end());
    EXPECT_NE(std::find(server.commands.begin(), server.commands.end(), "RCPT TO:<parent@home.example>"),
              server.commands.end());
    // "받아쓰기 결과" in UTF-8, base64.
    EXPECT_NE(server.data.find("Subject: =?UTF-8?B?67Cb7JWE7JOw6riwIOqysOqzvA==?=\n"), std::string::npos)
        << server.data;
    EXPECT_NE(server.data.find("From: <teacher@school.example>\n"), std::string::npos);
    EXPECT_NE(server.data.find("To: <parent@home.example>\n"), std::string::npos);
    EXPECT_NE(server.data.find("Content-Type: text/plain; charset=UTF-8\n"), std::string::npos);
    // The dot at a line's start travels doubled, as SMTP requires.
    EXPECT_NE(server.data.find("\n\nScore: 120\n..a line that starts with a dot\nbye\n"), std::string::npos)
        << server.data;
}

TEST_F(DesktopEMailTest, MissingHostBadInputAndAnUnreachableServerAreRefused) {
    EXPECT_FALSE(KUtil::SendEMail("a@b.example", "c@d.example", "hi", "body"));
    EXPECT_TRUE(log.Contains("no SMTP host is set"));

    KUtil::SmtpHost = "127.0.0.1:1";
    EXPECT_FALSE(KUtil::SendEMail("a@b.example", "c@d.example\r\nRCPT TO:<x@y.example>", "hi", "body"));
    EXPECT_FALSE(KUtil::SendEMail("a@b.example", "c@d.example", "hi\r\nBcc: x@y.example", "body"));
    EXPECT_FALSE(KUtil::SendEMail("nobody", "c@d.example", "hi", "body"));
    EXPECT_TRUE(log.Contains("is not a plain mail address"));
    EXPECT_TRUE(log.Contains("the subject holds a line break"));

    // A port that was free a moment ago: nobody listens there.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    KUtil::SmtpHost = "smtp://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    EXPECT_FALSE(KUtil::SendEMail("a@b.example", "c@d.example", "hi", "body"));
    EXPECT_TRUE(
        log.Contains("KUtil.SendEMail: the mail to c@d.example was not sent through smtp://127.0.0.1:"));
}

} // namespace
} // namespace Kavro
