// A pseudo-terminal for driving the terminal backend in-process: the backend reads and
// writes the slave side; the test writes key sequences to the master and a thread keeps
// reading what the backend draws (a full pty buffer would block the backend).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace xb::test {

class PtySession {
 public:
  PtySession(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
    reader_ = std::thread([this] { drain(); });
  }
  ~PtySession() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (in_) fclose(in_);
    if (out_) fclose(out_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool ok() const { return in_ && out_; }
  FILE* in() const { return in_; }
  FILE* out() const { return out_; }

  // Bytes as the terminal would send them for keys or mouse reports.
  void type(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // A new size, as a terminal window that was resized (the program gets SIGWINCH).
  void resize(int cols, int rows) const {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // The terminal goes away (its window closed, the connection lost).
  void hangUp() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // Everything drawn so far, and how much.
  std::string drawn() {
    std::lock_guard<std::mutex> l(m_);
    return drawn_;
  }
  size_t drawnBytes() const { return bytes_; }

 private:
  void drain() {
    char buf[65536];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      bytes_ += static_cast<size_t>(n);
      std::lock_guard<std::mutex> l(m_);
      // Only the recent output is kept: a benchmark draws for a long time.
      if (drawn_.size() > (1u << 20)) drawn_.erase(0, drawn_.size() / 2);
      drawn_.append(buf, static_cast<size_t>(n));
    }
  }

  int master_ = -1, slave_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> bytes_{0};
  std::mutex m_;
  std::string drawn_;
};

}  // namespace xb::test
