#ifndef BASE_PROCESS_POSIX_H_
#define BASE_PROCESS_POSIX_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_path.h"

class Message;

// Starting another program as a child process, wiring its standard input and
// output to pipes, and waiting for its exit code; plain POSIX. Each object
// here belongs to one thread at a time and has no lock.

// A program and its further arguments. The program is both the file to run
// (a name without a slash is searched on $PATH) and the child's argv[0].
class CommandLine {
 public:
  explicit CommandLine(const FilePath& program);

  // Appends the argument unchanged; the caller writes any dashes itself.
  void append_switch(const std::string& value);

  const std::string& program() const { return program_; }
  const std::vector<std::string>& switches() const { return switches_; }

 private:
  std::string program_;
  std::vector<std::string> switches_;
};

// The two ends of a pipe in the order pipe() returns them; -1 marks an end
// that is closed. A plain pair: whoever closes an end sets it to -1.
struct Pipe {
  // Opens a new pipe into read_fd and write_fd. False, with both -1, when the
  // system refuses. The ends stay open across exec so a child can inherit them.
  bool open();

  // Closes the descriptor unless it is -1. The Pipe is not changed: callers
  // set the field to -1 themselves.
  static void close_handle(int descriptor);

  int read_fd = -1;
  int write_fd = -1;
};

// One child process. Destroying the handle neither waits for the child nor
// stops it.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() = default;

  // Starts the program as a child. With an output pipe, the child's standard
  // output goes to its write end and the parent keeps the read end; with an
  // input pipe, the child reads its standard input from the read end and the
  // parent keeps the write end. The parent's copies of the child's ends are
  // closed and set to -1. A null pipe leaves that stream inherited, as are
  // standard error and every other descriptor. Returns true once the child
  // exists; a program that cannot be run makes the child exit with 127.
  // Returns false, logging "fork", when no child could be made.
  bool launch(const CommandLine& command_line, Pipe* output, Pipe* input);

  // REQUIRES: a successful launch. Blocks until the child ends, then sets
  // exit_code to its exit status (0 to 255), or -1 when a signal ended it.
  void wait();

  // 0 before launch; the child's process id, or -1 when fork failed.
  int32_t pid() const { return pid_; }
  // 0 until wait.
  int32_t exit_code() const { return exit_code_; }

 private:
  int32_t pid_ = 0;
  int32_t exit_code_ = 0;
};

// This process's end of a two-pipe channel to a peer process: it reads from
// incoming's read end and writes to outgoing's write end; the other ends
// belong to the peer and are never touched here. Its owner deletes it through
// this base.
class Channel {
 public:
  // How a channel reports to its owner.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void on_message_received(Message* message) = 0;
    virtual void on_channel_connected() = 0;
    virtual void on_channel_error() = 0;
    virtual void on_channel_closed() = 0;
  };

  // Takes over incoming.read_fd and outgoing.write_fd; connected until close.
  Channel(const Pipe& incoming, const Pipe& outgoing);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  // Closes the channel's own ends if close has not.
  virtual ~Channel();

  // Marks the channel disconnected and closes its own two ends; a second
  // call closes nothing.
  void close();

  const Pipe& incoming() const { return incoming_; }
  const Pipe& outgoing() const { return outgoing_; }
  bool connected() const { return connected_; }

 private:
  Pipe incoming_;
  Pipe outgoing_;
  bool connected_ = true;
};

#endif  // BASE_PROCESS_POSIX_H_
