#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorv::test {

// A socket where a sound server would listen that accepts every connection
// and never answers, as a hung server does, in a folder of its own in the
// temporary folder (TMPDIR). Counts the connections made.
class SilentSoundServer {
public:
    SilentSoundServer()
    {
        std::error_code error;
        std::string folder = (std::filesystem::temp_directory_path(error) / "zorv-silent-server.XXXXXX").string();
        if (error || !::mkdtemp(folder.data()))
            return;
        folder_ = folder;
        const std::string path = folder_ + "/native";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(listener_, 16) != 0)
            return;
        address_ = "unix:" + path;
        acceptor_ = std::thread([this] {
            for (int client; (client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                std::lock_guard lock(mutex_);
                clients_.push_back(client);
                ++connections_;
            }
        });
    }
    ~SilentSoundServer()
    {
        if (listener_ >= 0)
            ::shutdown(listener_, SHUT_RDWR); // ends the accept() in progress
        if (acceptor_.joinable())
            acceptor_.join();
        if (listener_ >= 0)
            ::close(listener_);
        for (int client : clients_)
            ::close(client);
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

    // "unix:<path>", for PULSE_SERVER; empty when the socket could not be made.
    const std::string& address() const { return address_; }
    int connections() const { return connections_.load(); }

private:
    std::string folder_;
    std::string address_;
    int listener_ = -1;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> clients_;
    std::atomic<int> connections_{0};
};

} // namespace zorv::test
