#include "base/process_posix.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>

namespace {

CommandLine make_command(const std::string& program, std::initializer_list<const char*> switches) {
  CommandLine command(FilePath{program});
  for (const char* value : switches)
    command.append_switch(value);
  return command;
}

// Writes everything to a descriptor and closes it.
void write_all_and_close(int descriptor, const std::string& bytes) {
  FILE* stream = fdopen(descriptor, "w");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
  std::fclose(stream);
}

// Reads a descriptor to its end and closes it.
std::string read_all_and_close(int descriptor) {
  FILE* stream = fdopen(descriptor, "r");
  if (!stream)
    return "<fdopen failed>";
  std::string bytes;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof(buffer), stream)) > 0)
    bytes.append(buffer, count);
  std::fclose(stream);
  return bytes;
}

TEST(ProcessTest, ExitCodes) {
  struct Case {
    CommandLine command;
    int expected;
  };
  const Case cases[] = {
      {make_command("/bin/sh", {"-c", "exit 0"}), 0},
      {make_command("/bin/sh", {"-c", "exit 3"}), 3},
      {make_command("/bin/sh", {"-c", "exit 255"}), 255},
      // A name without a slash is searched on $PATH.
      {make_command("sh", {"-c", "exit 3"}), 3},
      // exec fails in the child, which then ends with 127.
      {make_command("/nonexistent/corvalane-no-such-program", {}), 127},
      {make_command("corvalane-no-such-program-on-path", {"--backend", "--test"}), 127},
      // Ended by a signal.
      {make_command("/bin/sh", {"-c", "kill -KILL $$"}), -1},
      {make_command("/bin/sh", {"-c", "kill -TERM $$"}), -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Process process;
    EXPECT_EQ(process.pid(), 0);
    ASSERT_TRUE(process.launch(cases[i].command, nullptr, nullptr)) << "i: " << i;
    EXPECT_GT(process.pid(), 0) << "i: " << i;
    EXPECT_EQ(process.exit_code(), 0) << "i: " << i;
    process.wait();
    EXPECT_EQ(process.exit_code(), cases[i].expected) << "i: " << i;
  }
}

TEST(ProcessTest, FailedExecDoesNotFlushTheParentsBuffers) {
  // fork copies unwritten stdio buffers; a child that fails to exec must not
  // write them out a second time.
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  static char buffer[256];
  ASSERT_EQ(std::setvbuf(file, buffer, _IOFBF, sizeof(buffer)), 0);
  std::fputs("once", file);
  Process process;
  ASSERT_TRUE(
      process.launch(make_command("/nonexistent/corvalane-no-such-program", {}), nullptr, nullptr));
  process.wait();
  EXPECT_EQ(process.exit_code(), 127);
  std::fflush(file);
  std::rewind(file);
  char contents[32] = {};
  size_t length = std::fread(contents, 1, sizeof(contents) - 1, file);
  std::fclose(file);
  EXPECT_EQ(std::string(contents, length), "once");
}

TEST(ProcessTest, ArgumentsArriveUnchanged) {
  CommandLine command = make_command(
      "/bin/sh", {"-c", "printf '%s|' \"$0\" \"$@\"", "zero", "a b", "", "--backend", "$HOME"});
  Pipe output;
  ASSERT_TRUE(output.open());
  Process process;
  ASSERT_TRUE(process.launch(command, &output, nullptr));
  EXPECT_EQ(output.write_fd, -1);
  EXPECT_EQ(read_all_and_close(output.read_fd), "zero|a b||--backend|$HOME|");
  process.wait();
  EXPECT_EQ(process.exit_code(), 0);
}

TEST(ProcessTest, WithoutSwitchesTheProgramIsTheOnlyArgument) {
  // With no arguments the shell reads its script from standard input; $0 is
  // the program as given and $# counts the further arguments.
  Pipe input;
  Pipe output;
  ASSERT_TRUE(input.open());
  ASSERT_TRUE(output.open());
  Process process;
  ASSERT_TRUE(process.launch(CommandLine(FilePath("/bin/sh")), &output, &input));
  EXPECT_EQ(input.read_fd, -1);
  EXPECT_EQ(output.write_fd, -1);
  write_all_and_close(input.write_fd, "printf '%s %s' \"$0\" \"$#\"\n");
  EXPECT_EQ(read_all_and_close(output.read_fd), "/bin/sh 0");
  process.wait();
  EXPECT_EQ(process.exit_code(), 0);
}

TEST(ProcessTest, PipesRoundTrip) {
  // Under the pipe buffer size, so writing everything before reading cannot
  // block; every byte value included.
  std::string sent;
  for (int i = 0; i < 8000; ++i)
    sent.push_back(static_cast<char>((i * 7 + i / 256) & 0xff));
  Pipe input;
  Pipe output;
  ASSERT_TRUE(input.open());
  ASSERT_TRUE(output.open());
  Process process;
  ASSERT_TRUE(process.launch(make_command("cat", {}), &output, &input));
  write_all_and_close(input.write_fd, sent);
  input.write_fd = -1;
  EXPECT_EQ(read_all_and_close(output.read_fd), sent);
  output.read_fd = -1;
  process.wait();
  EXPECT_EQ(process.exit_code(), 0);
}

std::atomic<int> interruptions{0};
void count_interruption(int) {
  interruptions.fetch_add(1);
}

TEST(ProcessTest, WaitIsRetriedWhenASignalInterruptsIt) {
  // A handler installed without SA_RESTART makes a blocked waitpid return
  // EINTR; the signals keep coming until wait has returned.
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = count_interruption;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  Process process;
  ASSERT_TRUE(
      process.launch(make_command("/bin/sh", {"-c", "sleep 0.3; exit 4"}), nullptr, nullptr));
  std::atomic<bool> waited{false};
  const pthread_t waiter = pthread_self();
  std::thread interrupter([&] {
    while (!waited.load()) {
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  process.wait();
  waited.store(true);
  interrupter.join();
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(process.exit_code(), 4);
  EXPECT_GT(interruptions.load(), 0);
}

TEST(ProcessTest, WaitWithoutAChildReapsNothing) {
  Process never_launched;
  never_launched.wait();
  EXPECT_EQ(never_launched.exit_code(), -1);
}

TEST(PipeTest, CloseHandleIgnoresClosedEnds) {
  Pipe pipe;
  Pipe::close_handle(pipe.read_fd);
  ASSERT_TRUE(pipe.open());
  EXPECT_GE(pipe.read_fd, 0);
  EXPECT_GE(pipe.write_fd, 0);
  Pipe::close_handle(pipe.read_fd);
  Pipe::close_handle(pipe.write_fd);
}

TEST(ChannelTest, CloseClosesOnlyItsOwnEnds) {
  Pipe incoming;
  Pipe outgoing;
  ASSERT_TRUE(incoming.open());
  ASSERT_TRUE(outgoing.open());
  {
    Channel channel(incoming, outgoing);
    EXPECT_TRUE(channel.connected());
    channel.close();
    EXPECT_FALSE(channel.connected());
    EXPECT_EQ(channel.incoming().read_fd, -1);
    EXPECT_EQ(channel.outgoing().write_fd, -1);
    EXPECT_EQ(channel.incoming().write_fd, incoming.write_fd);
    EXPECT_EQ(channel.outgoing().read_fd, outgoing.read_fd);
    channel.close();
  }
  // The peer's reading end is still open and sees the end of the stream, since
  // the channel's writing end is gone.
  EXPECT_EQ(read_all_and_close(outgoing.read_fd), "");
  Pipe::close_handle(incoming.write_fd);
}

}  // namespace
