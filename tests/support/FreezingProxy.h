// A TCP relay on 127.0.0.1 between the client library and a database server that can be frozen:
// from freeze() on it stops passing bytes either way but keeps every connection open, as a
// server or a network that stops answering does. Also a listener that accepts and never answers.
// It can lose the server's answers of the connections it has (loseAnswers: the requests still
// reach the server), or do either once a condition holds when an answer comes (loseAnswerWhen,
// freezeWhen: for example "the period's row is committed", which catches the commit's answer).
#pragma once

#include <QElapsedTimer>

#include <functional>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class FreezingProxy {
public:
    // targetPort 0: a listener whose connections are accepted and never answered.
    explicit FreezingProxy(int targetPort) : target_(targetPort)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~FreezingProxy()
    {
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            ::close(fd);
        ::close(listener_);
    }
    int port() const { return port_; }
    void freeze() { frozen_ = true; }
    void thaw() { frozen_ = false; }
    // From now on the answers of every connection open now are dropped; new ones work.
    void loseAnswers() { loseAll_ = true; }
    // Before an answer is passed on, `condition` is asked (on the relay's thread); once it holds,
    // that answer and all later ones of its connection are dropped (loseAnswerWhen), or the relay
    // freezes (freezeWhen), the answer lost too.
    void loseAnswerWhen(std::function<bool()> condition) { arm(std::move(condition), false); }
    void freezeWhen(std::function<bool()> condition) { arm(std::move(condition), true); }
    bool triggered() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return triggered_;
    }
    // Milliseconds since the condition held (-1: not yet).
    qint64 sinceTriggered() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return triggered_ ? clock_.elapsed() : -1;
    }

private:
    void arm(std::function<bool()> condition, bool freeze)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        condition_ = std::move(condition);
        freezeOnCondition_ = freeze;
    }

    // Whether an answer read from the server of client `c` is dropped.
    bool dropAnswer(int c)
    {
        if (deaf_.count(c))
            return true;
        std::function<bool()> condition;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (triggered_ || !condition_)
                return false;
            condition = condition_;
        }
        if (!condition())
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        triggered_ = true;
        clock_.start();
        condition_ = {};
        if (freezeOnCondition_)
            frozen_ = true;
        else
            deaf_.insert(c);
        return true;
    }

    static int connectTo(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void run()
    {
        std::vector<std::pair<int, int>> pairs; // client, server
        while (!stop_) {
            std::vector<pollfd> p{{listener_, POLLIN, 0}};
            if (!frozen_)
                for (auto [c, s] : pairs) {
                    p.push_back({c, POLLIN, 0});
                    p.push_back({s, POLLIN, 0});
                }
            if (loseAll_.exchange(false))
                for (auto [c, s] : pairs)
                    deaf_.insert(c);
            if (::poll(p.data(), p.size(), 50) <= 0)
                continue;
            if (p[0].revents & POLLIN) {
                const int c = ::accept(listener_, nullptr, nullptr);
                fds_.push_back(c);
                if (target_ > 0) {
                    const int s = connectTo(target_);
                    if (s >= 0) {
                        fds_.push_back(s);
                        pairs.push_back({c, s});
                    }
                }
            }
            std::vector<size_t> ended;
            for (size_t i = 1; i < p.size(); ++i) {
                if (frozen_)
                    break;
                if (!(p[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const auto [c, s] = pairs[(i - 1) / 2];
                const int from = p[i].fd;
                const int to = from == c ? s : c;
                char buf[65536];
                const ssize_t n = ::read(from, buf, sizeof buf);
                if (n > 0) {
                    if (from == s && (dropAnswer(c) || frozen_))
                        continue;
                    (void)!::write(to, buf, size_t(n));
                } else {
                    ::shutdown(to, SHUT_WR);
                    ended.push_back((i - 1) / 2);
                }
            }
            for (auto it = ended.rbegin(); it != ended.rend(); ++it)
                if (*it < pairs.size())
                    pairs.erase(pairs.begin() + long(*it));
        }
    }

    int target_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> frozen_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> loseAll_{false};
    std::set<int> deaf_; // clients whose answers are dropped (the relay's thread only)
    mutable std::mutex mutex_;
    std::function<bool()> condition_;
    bool freezeOnCondition_ = false;
    bool triggered_ = false;
    QElapsedTimer clock_;
    std::vector<int> fds_;
    std::thread thread_;
};

} // namespace testsupport
