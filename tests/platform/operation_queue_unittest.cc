/*
 * Tests for OperationQueue and BlockOperation. A serial queue runs added operations one at a time
 * in the order they were added, and a wide queue runs them together. wait_until_all_finished
 * blocks until every added operation has ended. An operation's completion runs whether its body
 * returned, threw or was cancelled. A completion can also be posted to an EventLoop, where it is
 * called only while the object behind a weak pointer still lives. Bodies run off the test's
 * thread, so they share state with the test only through atomics or a mutex.
 */
#include "platform/operation_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A throw from an operation ends the operation, never the queue's thread
// or the program: it is told as a value and the completion still runs.
TEST(OperationQueueTest, AThrowIsToldAndTheQueueGoesOn) {
  // Pairs a body with the failure text its operation must report afterwards; the empty text means
  // the body ended normally.
  struct Case {
    std::function<void()> body;
    const char* failure;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "out of memory"},
      {[] {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                 "thread");
       },
       "thread: Resource temporarily unavailable"},
      {[] { throw std::runtime_error(""); }, "the operation failed"},
      {[] {}, ""},
  };
  // Serial, so the four operations run one after another and a throw in one must not stop the next
  // from starting.
  platform::OperationQueue queue(platform::OperationQueue::kSerial);
  std::vector<std::shared_ptr<platform::BlockOperation>> operations;
  std::atomic<int> completions{0};
  for (const Case& c : cases) {
    // The body is copied into the operation's own lambda rather than reached through the loop
    // variable.
    auto body = c.body;
    auto operation =
        std::make_shared<platform::BlockOperation>([body](platform::BlockOperation&) { body(); });
    // completions is captured by reference; it outlives every completion because
    // wait_until_all_finished returns before the test's locals go.
    operation->set_completion([&completions] { ++completions; });
    operations.push_back(operation);
    queue.add(operation);
  }
  queue.wait_until_all_finished();
  // Four completions: three after throws and one after a plain return.
  EXPECT_EQ(completions.load(), 4);
  for (size_t i = 0; i < operations.size(); ++i) {
    EXPECT_TRUE(operations[i]->is_finished()) << "i: " << i;
    // For example, bad_alloc is reported as "out of memory", and a runtime_error with an empty
    // message becomes "the operation failed".
    EXPECT_EQ(operations[i]->failure(), cases[i].failure) << "i: " << i;
  }
}

TEST(OperationQueueTest, SerialQueueRunsInOrderOneAtATime) {
  OperationQueue queue(OperationQueue::kSerial);
  std::mutex lock;
  std::string trace;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  for (char c = 'a'; c <= 'h'; ++c) {
    queue.add([&, c] {
      // running counts bodies in flight and most keeps the highest count seen, which a serial
      // queue must hold at 1.
      int now = ++running;
      most = std::max(most.load(), now);
      // The sleep widens the window in which a second body would overlap this one if the queue ran
      // two at once.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      {
        // The lock keeps appends to trace from racing if bodies ever overlap.
        std::lock_guard<std::mutex> guard(lock);
        trace += c;
      }
      --running;
    });
  }
  queue.wait_until_all_finished();
  EXPECT_EQ(trace, "abcdefgh");
  EXPECT_EQ(most.load(), 1);
  // Finished operations are no longer counted by the queue.
  EXPECT_EQ(queue.operation_count(), 0u);
}

TEST(OperationQueueTest, WideQueueRunsOperationsTogether) {
  OperationQueue queue(OperationQueue::kWide);
  std::atomic<int> arrived{0};
  // Each of the three waits for the others: only a queue that runs them at
  // once gets through.
  for (int i = 0; i < 3; ++i) {
    queue.add([&] {
      ++arrived;
      // On a queue that ran these one at a time, the first would spin here forever, because
      // arrived would never reach 3.
      while (arrived.load() < 3)
        std::this_thread::yield();
    });
  }
  queue.wait_until_all_finished();
  EXPECT_EQ(arrived.load(), 3);
}

TEST(OperationQueueTest, CancelledBeforeStartStillCompletes) {
  OperationQueue queue(OperationQueue::kSerial);
  std::atomic<bool> release{false};
  // This operation holds the serial queue until release is set, so the second one is still waiting
  // when it is cancelled.
  queue.add([&] {
    while (!release.load())
      std::this_thread::yield();
  });
  std::atomic<bool> body_ran{false};
  std::atomic<bool> completed{false};
  auto second = std::make_shared<BlockOperation>([&](BlockOperation&) { body_ran = true; });
  second->set_completion([&] { completed = true; });
  queue.add(second);
  second->cancel();
  release = true;
  queue.wait_until_all_finished();
  EXPECT_FALSE(body_ran);
  // The body was skipped, yet the completion still ran and the operation counts as finished.
  EXPECT_TRUE(completed);
  EXPECT_TRUE(second->is_finished());
}

TEST(OperationQueueTest, CancelAllReachesTheRunningOperation) {
  OperationQueue queue(OperationQueue::kSerial);
  std::atomic<bool> started{false};
  std::atomic<bool> saw_cancel{false};
  // The body polls its own cancelled flag through the BlockOperation& it is handed.
  queue.add(std::make_shared<BlockOperation>([&](BlockOperation& self) {
    started = true;
    while (!self.is_cancelled())
      std::this_thread::yield();
    saw_cancel = true;
  }));
  // Waiting for the body to start makes cancel_all reach a running operation rather than a queued
  // one.
  while (!started.load())
    std::this_thread::yield();
  queue.cancel_all();
  queue.wait_until_all_finished();
  EXPECT_TRUE(saw_cancel);
}

TEST(OperationQueueTest, DestructorFinishesEveryOperation) {
  std::atomic<int> completions{0};
  {
    // The queue is destroyed with operations still pending; all five completions must have run
    // once the block ends.
    OperationQueue queue(OperationQueue::kSerial);
    for (int i = 0; i < 5; ++i) {
      auto operation = std::make_shared<BlockOperation>(
          [](BlockOperation&) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
      operation->set_completion([&] { ++completions; });
      queue.add(operation);
    }
  }
  EXPECT_EQ(completions.load(), 5);
}

// Receives loop-posted completions, counting them and recording the thread that made each call.
struct CompletionOwner {
  int finished = 0;
  std::thread::id finished_on;
  void run_finished() {
    ++finished;
    finished_on = std::this_thread::get_id();
  }
  // The weak pointers handed to set_completion come from this factory; they must stop reaching the
  // object once it is destroyed.
  WeakPtrFactory<CompletionOwner> weak_factory{this};
};

// The run's end is answered on the screen's loop, and only while the screen
// is there; a cancelled run answers too.
TEST(OperationQueueTest, CompletionOnALoopRunsThereWhileItsOwnerLives) {
  EventLoop loop;
  OperationQueue queue(OperationQueue::kSerial);
  CompletionOwner screen;
  std::thread::id body_thread;
  auto run = std::make_shared<BlockOperation>(
      [&](BlockOperation&) { body_thread = std::this_thread::get_id(); });
  // Bound to the loop, so the completion is posted there rather than called on the queue's thread.
  run->set_completion(loop, screen.weak_factory.get_weak_ptr(), &CompletionOwner::run_finished);
  auto cancelled = std::make_shared<BlockOperation>([](BlockOperation&) {});
  cancelled->set_completion(loop, screen.weak_factory.get_weak_ptr(),
                            &CompletionOwner::run_finished);
  // Cancelled before it is added, so only its completion is expected to happen.
  cancelled->cancel();
  queue.add(run);
  queue.add(cancelled);
  queue.wait_until_all_finished();
  // Both operations have finished, but neither completion has been called until the loop runs.
  EXPECT_EQ(screen.finished, 0);
  // run_until_idle returns the number of tasks it ran: the two posted completions.
  EXPECT_EQ(loop.run_until_idle(), 2u);
  EXPECT_EQ(screen.finished, 2);
  EXPECT_EQ(screen.finished_on, std::this_thread::get_id());
  // Both completions ran on the test thread, which pumped the loop, not on the thread that ran the
  // body.
  EXPECT_NE(screen.finished_on, body_thread);

  auto gone = std::make_unique<CompletionOwner>();
  auto late = std::make_shared<BlockOperation>([](BlockOperation&) {});
  late->set_completion(loop, gone->weak_factory.get_weak_ptr(),
                       [](CompletionOwner&) { ADD_FAILURE() << "answered a screen that is gone"; });
  queue.add(late);
  queue.wait_until_all_finished();
  // The owner goes away after its operation finished but before the loop runs the posted
  // completion.
  gone.reset();
  // The posted task still runs and counts, but it does not call into the destroyed owner.
  EXPECT_EQ(loop.run_until_idle(), 1u);
}

}  // namespace
}  // namespace platform
