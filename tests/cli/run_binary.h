#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace brevlo::testing {

// Where a standard stream of the child goes.
enum class Sink {
  Pipe,        // collected by the test
  Terminal,    // a pseudo-terminal in raw mode, collected by the test
  DevFull,     // every write fails with ENOSPC
  Closed,      // the descriptor is closed when the program starts
  ClosedPipe,  // a pipe whose reading end is already closed: writes fail with EPIPE
};

struct Launch {
  std::string executable;
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // "NAME=value", the whole environment
  std::string cwd;                // empty: the test's own
  std::string input;              // a file for standard input; empty: /dev/null
  Sink out = Sink::Pipe;
  Sink err = Sink::Pipe;
};

struct Finished {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

namespace detail {

// The child's end of one stream (-1: closed in the child, or opened there)
// and the test's reading end (-1: nothing to collect).
struct StreamEnds {
  int child = -1;
  int reader = -1;
};

inline StreamEnds open_sink(Sink sink) {
  StreamEnds ends;
  int fds[2];
  switch (sink) {
    case Sink::Pipe:
      if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
      ends.reader = fds[0];
      ends.child = fds[1];
      break;
    case Sink::ClosedPipe:
      if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
      ::close(fds[0]);
      ends.child = fds[1];
      break;
    case Sink::Terminal: {
      int master = -1;
      int slave = -1;
      if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
      // Raw mode: the bytes arrive as written, without "\n" turned into "\r\n".
      termios settings{};
      ::tcgetattr(slave, &settings);
      ::cfmakeraw(&settings);
      ::tcsetattr(slave, TCSANOW, &settings);
      ::fcntl(master, F_SETFD, FD_CLOEXEC);
      ::fcntl(slave, F_SETFD, FD_CLOEXEC);
      ends.reader = master;
      ends.child = slave;
      break;
    }
    case Sink::DevFull:
      ends.child = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      break;
    case Sink::Closed:
      break;
  }
  return ends;
}

// Reads every descriptor to its end; a terminal's end shows as EIO once the
// child and its descendants have closed it.
inline void collect(std::vector<std::pair<int, std::string*>> readers) {
  while (!readers.empty()) {
    std::vector<pollfd> polled;
    for (const auto& [fd, text] : readers) polled.push_back({fd, POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll");
    }
    for (std::size_t i = polled.size(); i-- > 0;) {
      if (polled[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(polled[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        readers[i].second->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(polled[i].fd);
        readers.erase(readers.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

}  // namespace detail

// Runs a program to its end.
inline Finished run_binary(const Launch& launch) {
  const detail::StreamEnds out = detail::open_sink(launch.out);
  const detail::StreamEnds err = detail::open_sink(launch.err);

  std::vector<char*> argv;
  for (const std::string& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& entry : launch.env) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);

  const char* input = launch.input.empty() ? "/dev/null" : launch.input.c_str();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    const int input_fd = ::open(input, O_RDONLY | O_CLOEXEC);
    ::dup2(input_fd, STDIN_FILENO);
    if (out.child >= 0) ::dup2(out.child, STDOUT_FILENO); else ::close(STDOUT_FILENO);
    if (err.child >= 0) ::dup2(err.child, STDERR_FILENO); else ::close(STDERR_FILENO);
    if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
    ::execve(launch.executable.c_str(), argv.data(), env.data());
    ::_exit(127);
  }

  for (int fd : {out.child, err.child}) {
    if (fd >= 0) ::close(fd);
  }
  Finished finished;
  std::vector<std::pair<int, std::string*>> readers;
  if (out.reader >= 0) readers.emplace_back(out.reader, &finished.out);
  if (err.reader >= 0) readers.emplace_back(err.reader, &finished.err);
  detail::collect(std::move(readers));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return finished;
}

}  // namespace brevlo::testing
