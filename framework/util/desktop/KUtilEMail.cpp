// One plain e-mail through an SMTP server with libcurl. The message is built here: UTF-8 text,
// a subject encoded for header lines when it is not plain ASCII, CRLF line ends; libcurl does
// the protocol (and the escaping of lines that begin with a dot). STARTTLS is used when the
// server offers it.
#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <string_view>

#include "framework/util/KLogger.h"
#include "framework/util/desktop/KUtilDesktop.h"

namespace Kavro::KUtil {

// Read on every SendEMail call, so a change applies from the next mail on.
std::string SmtpHost;

namespace {

bool BreaksHeader(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A bare address: one "@", nothing that would end or split the address in a header or command.
bool PlainAddress(std::string_view a) {
    auto at = a.find('@');
    return !a.empty() && at != std::string_view::npos && at > 0 && at + 1 < a.size() &&
           a.find('@', at + 1) == std::string_view::npos &&
           a.find_first_of("<>,;: \t\r\n\"") == std::string_view::npos;
}

std::string Base64(std::string_view in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                     (static_cast<unsigned char>(in[i + 1]) << 8) | static_cast<unsigned char>(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out += table[(v >> s) & 63];
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < in.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A single non-ASCII byte makes the whole subject encoded; a pure ASCII one goes out unchanged.
std::string EncodedSubject(const std::string& subject) {
    for (unsigned char c : subject)
        if (c >= 0x80) return "=?UTF-8?B?" + Base64(subject) + "?=";
    return subject;
}

std::string CrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        if (text[i] == '\n')
            out += "\r\n";
        else
            out += text[i];
    }
    return out;
}

// libcurl picks the protocol from the scheme, so a bare host or host:port needs one put in front.
std::string Url(const std::string& host) {
    return host.rfind("smtp://", 0) == 0 || host.rfind("smtps://", 0) == 0 ? host : "smtp://" + host;
}

struct Upload {
    std::string data;
    std::size_t sent = 0;
};

// libcurl calls this repeatedly, each time for at most size * count bytes. `sent` remembers the
// position between calls, and the 0 returned once all is copied tells libcurl that the message is
// complete.
std::size_t ReadMessage(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    std::size_t n = std::min(size * count, upload->data.size() - upload->sent);
    std::memcpy(buffer, upload->data.data() + upload->sent, n);
    upload->sent += n;
    return n;
}

} // namespace

bool SendEMail(const std::string& mail_sender, const std::string& mail_receiver, const std::string& subject,
               const std::string& body) {
    if (SmtpHost.empty()) {
        KLogger::WriteError("KUtil.SendEMail: no SMTP host is set (KUtil::SmtpHost); the mail was not sent.");
        return false;
    }
    if (!PlainAddress(mail_sender) || !PlainAddress(mail_receiver)) {
        KLogger::WriteError(
            "KUtil.SendEMail: \"{0}\" or \"{1}\" is not a plain mail address; the mail was not sent.",
            mail_sender, mail_receiver);
        return false;
    }
    if (BreaksHeader(subject)) {
        KLogger::WriteError("KUtil.SendEMail: the subject holds a line break; the mail was not sent.");
        return false;
    }
    char date[64];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);

    Upload upload;
    upload.data = "Date: " + std::string(date) + "\r\nFrom: <" + mail_sender + ">\r\nTo: <" + mail_receiver +
                  ">\r\nSubject: " + EncodedSubject(subject) +
                  "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; "
                  "charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                  CrLf(body) + "\r\n";

    CURL* curl = curl_easy_init();
    if (!curl) {
        KLogger::WriteError("KUtil.SendEMail: libcurl could not start; the mail was not sent.");
        return false;
    }
    const std::string from = "<" + mail_sender + ">";
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + mail_receiver + ">").c_str());
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, Url(SmtpHost).c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        KLogger::WriteError("KUtil.SendEMail: the mail to {0} was not sent through {1}: {2}", mail_receiver,
                            SmtpHost, std::string(*error ? error : curl_easy_strerror(result)));
        return false;
    }
    return true;
}

} // namespace Kavro::KUtil
