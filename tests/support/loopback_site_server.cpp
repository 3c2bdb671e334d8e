#include "support/loopback_site_server.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace lumetta::test_support {

namespace {

// How long the constructor waits for the server thread to start listening.
constexpr auto START_LIMIT = std::chrono::seconds(10);
// The longest a request is held: a test that forgets to release does not
// hang for ever.
constexpr auto HOLD_LIMIT = std::chrono::seconds(60);

} // namespace

LoopbackSiteServer::LoopbackSiteServer(std::string host, std::string folder)
    : host_(std::move(host)) {
    server_.set_keep_alive_max_count(1);
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        holdIfAsked(request.target);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    std::filesystem::create_directories(folder);
    if (!server_.set_mount_point("/", folder)) {
        throw std::runtime_error("site server: cannot serve " + folder);
    }
    port_ = server_.bind_to_any_port(host_);
    if (port_ <= 0) {
        throw std::runtime_error("site server: cannot listen on " + host_);
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (!server_.is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            server_.stop();
            thread_.join();
            throw std::runtime_error("site server: did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackSiteServer::~LoopbackSiteServer() {
    release();
    server_.stop();
    thread_.join();
}

std::string LoopbackSiteServer::hostPort() const {
    return host_ + ":" + std::to_string(port_);
}

std::string LoopbackSiteServer::url(std::string_view path) const {
    return "http://" + hostPort() + std::string(path);
}

std::size_t LoopbackSiteServer::requestCount() const {
    std::lock_guard lock(lock_);
    return requests_;
}

std::vector<std::string> LoopbackSiteServer::requestTargets() const {
    std::lock_guard lock(lock_);
    return targets_;
}

void LoopbackSiteServer::holdRequestsAfter(std::size_t freeRequests) {
    std::lock_guard lock(lock_);
    freeRequests_ = freeRequests;
}

std::size_t LoopbackSiteServer::heldCount() const {
    std::lock_guard lock(lock_);
    return held_;
}

void LoopbackSiteServer::release() {
    {
        std::lock_guard lock(lock_);
        releasedAll_ = true;
    }
    released_.notify_all();
}

void LoopbackSiteServer::holdIfAsked(const std::string& target) {
    std::unique_lock lock(lock_);
    ++requests_;
    targets_.push_back(target);
    if (requests_ <= freeRequests_ || releasedAll_) {
        return;
    }
    ++held_;
    released_.wait_for(lock, HOLD_LIMIT, [this] { return releasedAll_; });
    --held_;
}

} // namespace lumetta::test_support
