// The stream one worker serves a request through: reads come from the request's bytes, already
// read in full by the connection server; writes are collected into the reply, which the
// connection server's event loop sends, so a client that reads slowly never holds a worker.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace SorvaneServer {

class RequestStream : public httplib::Stream {
public:
    RequestStream(int socket, std::string_view request, std::string remoteIp, int remotePort,
                  std::string& reply);

    bool is_readable() const override { return readOffset_ < request_.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

private:
    int socket_;
    std::string_view request_;
    std::size_t readOffset_ = 0;
    std::string remoteIp_;
    int remotePort_;
    std::string& reply_;
};

} // namespace SorvaneServer
