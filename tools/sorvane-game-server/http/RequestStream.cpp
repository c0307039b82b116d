/*
 * Lets the HTTP library parse a request already in memory as if it came from a connection. Reads
 * move an offset through the request bytes, and writes append to the caller's reply string.
 * Neither buffer is owned, so both must outlive the stream.
 */
#include "tools/sorvane-game-server/http/RequestStream.h"

#include "platform/net/server/SocketAddressText.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace SorvaneServer {

RequestStream::RequestStream(int socket, std::string_view request, std::string remoteIp, int remotePort,
                             std::string& reply)
    : socket_(socket), request_(request), remoteIp_(std::move(remoteIp)), remotePort_(remotePort),
      reply_(reply) {}

ssize_t RequestStream::read(char* ptr, size_t size) {
    // With 10 bytes left and room for 4096, this copies 10; the next call returns 0, the end of
    // input.
    const std::size_t count = std::min(size, request_.size() - readOffset_);
    std::memcpy(ptr, request_.data() + readOffset_, count);
    readOffset_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
    reply_.append(ptr, size);
    return static_cast<ssize_t>(size);
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = remoteIp_;
    port = remotePort_;
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = 0;
    // On failure the caller sees an empty address and port 0.
    if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    ip = Kavro::SocketAddressText(address, port);
}

} // namespace SorvaneServer
