#include "base/process_posix.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/logging.h"

CommandLine::CommandLine(const FilePath& program) : program_(program.value()) {}

void CommandLine::append_switch(const std::string& value) {
  switches_.push_back(value);
}

bool Pipe::open() {
  int ends[2];
  if (::pipe(ends) != 0) {
    read_fd = write_fd = -1;
    return false;
  }
  read_fd = ends[0];
  write_fd = ends[1];
  return true;
}

void Pipe::close_handle(int descriptor) {
  if (descriptor != -1)
    ::close(descriptor);
}

bool Process::launch(const CommandLine& command_line, Pipe* output, Pipe* input) {
  // Everything the child uses is prepared here: after fork in a process with
  // other threads it may not allocate or take a lock (another thread could
  // have held the allocator's lock at the moment of the fork).
  std::vector<std::string> arguments;
  arguments.reserve(command_line.switches().size() + 1);
  arguments.push_back(command_line.program());
  arguments.insert(arguments.end(), command_line.switches().begin(), command_line.switches().end());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    CV_LOG(kError) << "fork";
    return false;
  }

  if (pid_ > 0) {
    if (output) {
      Pipe::close_handle(output->write_fd);
      output->write_fd = -1;
    }
    if (input) {
      Pipe::close_handle(input->read_fd);
      input->read_fd = -1;
    }
    return true;
  }

  // The child: only dup2, close and exec from here on.
  if (input) {
    Pipe::close_handle(input->write_fd);
    if (input->read_fd != STDIN_FILENO) {
      ::dup2(input->read_fd, STDIN_FILENO);
      Pipe::close_handle(input->read_fd);
    }
  }
  if (output) {
    Pipe::close_handle(output->read_fd);
    if (output->write_fd != STDOUT_FILENO) {
      ::dup2(output->write_fd, STDOUT_FILENO);
      Pipe::close_handle(output->write_fd);
    }
  }
  ::execvp(argv[0], argv.data());
  // _exit, not exit: the parent's atexit handlers and unflushed stdio buffers
  // were copied by fork and must not run or be written a second time.
  ::_exit(127);
}

void Process::wait() {
  // Never call waitpid with 0 or -1: that would reap some other child.
  if (pid_ <= 0) {
    exit_code_ = -1;
    return;
  }
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result == -1 && errno == EINTR);
  if (result == -1) {
    exit_code_ = -1;
    return;
  }
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Channel::Channel(const Pipe& incoming, const Pipe& outgoing)
    : incoming_(incoming), outgoing_(outgoing) {}

Channel::~Channel() {
  close();
}

void Channel::close() {
  connected_ = false;
  Pipe::close_handle(incoming_.read_fd);
  incoming_.read_fd = -1;
  Pipe::close_handle(outgoing_.write_fd);
  outgoing_.write_fd = -1;
}
