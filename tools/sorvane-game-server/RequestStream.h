// The stream one worker serves a request through: reads come from the request's bytes, already
// read in full by the connection server; writes go to the client's socket under a deadline, so a
// client that stops reading cannot hold the worker.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <string_view>

namespace SorvaneServer {

class RequestStream : public httplib::Stream {
public:
    RequestStream(int socket, std::string_view request, std::string remoteIp, int remotePort,
                  std::chrono::milliseconds writeDeadline);

    bool is_readable() const override { return _readOffset < _request.size(); }
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return _socket; }

    // False once a write failed or ran past its deadline.
    bool WritesSucceeded() const { return !_writeFailed; }

private:
    int _socket;
    std::string_view _request;
    std::size_t _readOffset = 0;
    std::string _remoteIp;
    int _remotePort;
    std::chrono::steady_clock::time_point _writeDeadline;
    bool _writeFailed = false;
};

// Writes all of `bytes` to a non-blocking socket before `deadline`; false when it could not.
bool WriteAll(int socket, std::string_view bytes, std::chrono::steady_clock::time_point deadline);

} // namespace SorvaneServer
