/*
 * Lets the HTTP library read a request from memory and write its reply to a non-blocking socket.
 * Reads advance an offset through the stored bytes; writes go through WriteAll, and the first
 * failure marks the stream as unwritable for good.
 */
#include "tools/sorvane-game-server/RequestStream.h"

#include "tools/sorvane-game-server/SocketAddressText.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace SorvaneServer {

// The deadline is fixed here, so all writes of the reply share it, and time spent in the handler
// counts too. `request` is only viewed: its bytes must outlive the stream.
RequestStream::RequestStream(int socket, std::string_view request, std::string remoteIp, int remotePort,
                             std::chrono::milliseconds writeDeadline)
    : _socket(socket), _request(request), _remoteIp(std::move(remoteIp)), _remotePort(remotePort),
      _writeDeadline(std::chrono::steady_clock::now() + writeDeadline) {}

bool RequestStream::is_writable() const {
    return !_writeFailed;
}

ssize_t RequestStream::read(char* ptr, size_t size) {
    // Once all bytes are consumed this is 0, which tells the reader that the input has ended.
    const std::size_t count = std::min(size, _request.size() - _readOffset);
    std::memcpy(ptr, _request.data() + _readOffset, count);
    _readOffset += count;
    return static_cast<ssize_t>(count);
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
    // Part of the reply may already be out, so nothing more is sent after a failure.
    if (_writeFailed) return -1;
    if (!WriteAll(_socket, std::string_view(ptr, size), _writeDeadline)) {
        _writeFailed = true;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = _remoteIp;
    port = _remotePort;
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = 0;
    if (getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    ip = SocketAddressText(address, port);
}

bool WriteAll(int socket, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE, which would
        // by default end the process.
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // Reached only when the socket would take no more bytes. Less than one millisecond left
        // truncates to 0 and counts as past the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd waiting{socket, POLLOUT, 0};
        // A timeout, an interruption and a writable socket all go back to send, which finds out
        // which it was.
        if (::poll(&waiting, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
    return true;
}

} // namespace SorvaneServer
