/*
 * These tests check EventLoop and its helpers. run_until_idle runs posted tasks in order and
 * returns how many ran. Timers are driven by an injected ManualClock or by real time on an
 * EventLoopThread. ScopedTimer cancels its timer when destroyed, and quit drops pending work.
 * WeakPtr, bind_to_loop and post_while deliver replies only while their owner still lives.
 */
#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(EventLoopTest, TasksRunInPostOrderThenTimersWhenDue) {
  // The clock starts at 100, so the 2-second timer is due at 102.
  auto clock = std::make_shared<ManualClock>(100.0);
  EventLoop loop(clock);
  std::string trace;
  loop.add_timer(2.0, false, [&] { trace += "T"; });
  loop.post([&] { trace += "a"; });
  loop.post([&] {
    trace += "b";
    loop.post([&] { trace += "c"; });  // Posted while running: still runs this round.
  });
  // The count of 3 covers a, b and c: c was posted while b ran and still ran in the same call,
  // while the timer was not yet due.
  EXPECT_EQ(loop.run_until_idle(), 3u);
  EXPECT_EQ(trace, "abc");
  clock->advance(1.999);
  // At 101.999 the timer is not due; at exactly 102 it fires.
  EXPECT_EQ(loop.run_until_idle(), 0u);
  clock->advance(0.001);
  EXPECT_EQ(loop.run_until_idle(), 1u);
  EXPECT_EQ(trace, "abcT");
  clock->advance(10);
  EXPECT_EQ(loop.run_until_idle(), 0u) << "a one-shot timer fires once";
}

TEST(EventLoopTest, RepeatingTimerSkipsMissedFiringsAndCancelsFromInside) {
  auto clock = std::make_shared<ManualClock>();
  EventLoop loop(clock);
  int fired = 0;
  EventLoop::TimerId id = 0;
  id = loop.add_timer(1.0, true, [&] {
    if (++fired == 3)
      loop.cancel_timer(id);
  });
  clock->advance(1.0);
  EXPECT_EQ(loop.run_until_idle(), 1u);
  // The clock is now at 6.5. The timer fires once, and its next due time, 7.0, stays on the
  // 1-second grid instead of becoming 7.5.
  clock->advance(5.5);  // Late by several periods: one firing, not five.
  EXPECT_EQ(loop.run_until_idle(), 1u);
  clock->advance(0.5);  // Next due at 7.0.
  EXPECT_EQ(loop.run_until_idle(), 1u);
  // The third firing cancels the timer from inside its own callback, so no later advance fires it
  // again.
  EXPECT_EQ(fired, 3);
  clock->advance(10);
  EXPECT_EQ(loop.run_until_idle(), 0u);
}

TEST(EventLoopTest, ScopedTimerCancelsWhenDestroyedOrMoved) {
  auto clock = std::make_shared<ManualClock>();
  EventLoop loop(clock);
  int fired = 0;
  {
    // The timer fires at 1 and at 2. At the end of the block the moved-from timer cancels nothing,
    // and the moved-to one cancels the timer, so fired stays 2.
    ScopedTimer timer(loop, 1.0, true, [&] { ++fired; });
    clock->advance(1.0);
    loop.run_until_idle();
    ScopedTimer moved = std::move(timer);
    EXPECT_FALSE(timer.valid());
    EXPECT_TRUE(moved.valid());
    clock->advance(1.0);
    loop.run_until_idle();
  }
  clock->advance(5.0);
  loop.run_until_idle();
  EXPECT_EQ(fired, 2);
}

TEST(EventLoopTest, PostAndWaitRunsOnTheLoopThreadAndInlineThere) {
  EventLoopThread thread;
  EventLoop& loop = thread.loop();
  std::thread::id ran_on;
  bool nested_inline = false;
  ASSERT_TRUE(loop.post_and_wait([&] {
    ran_on = std::this_thread::get_id();
    // Waiting for the loop from the loop itself must not deadlock.
    EXPECT_TRUE(loop.post_and_wait([&] { nested_inline = loop.on_loop_thread(); }));
  }));
  // The outer task ran on the loop's own thread, not on the test thread.
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(nested_inline);
}

TEST(EventLoopTest, RealTimersFireOnTheLoopThread) {
  EventLoopThread thread;
  std::atomic<int> fired{0};
  // This uses the real clock with a 10 ms period. If timers never fired, the wait loop below would
  // never end.
  thread.loop().add_timer(0.01, true, [&] { ++fired; });
  while (fired.load() < 3)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  SUCCEED();
}

TEST(EventLoopTest, QuitDropsPendingWorkAndReleasesWaiters) {
  auto loop = std::make_unique<EventLoop>();
  std::atomic<bool> released{false};
  bool result = true;
  std::thread waiter([&] {
    result = loop->post_and_wait([] {});
    released = true;
  });
  // The loop never runs: only quit() can release the waiter.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // quit releases the blocked post_and_wait, which returns false.
  loop->quit();
  waiter.join();
  EXPECT_TRUE(released);
  EXPECT_FALSE(result);
  int ran = 0;
  // After quit, post is dropped, post_and_wait returns false at once, and run_until_idle runs
  // nothing.
  loop->post([&] { ++ran; });
  EXPECT_FALSE(loop->post_and_wait([&] { ++ran; }));
  EXPECT_EQ(loop->run_until_idle(), 0u);
  EXPECT_EQ(ran, 0);
}

TEST(EventLoopTest, ManyThreadsPostingLoseNothing) {
  EventLoopThread thread;
  int counter = 0;  // Touched only on the loop thread.
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < 1000; ++i)
        thread.loop().post([&] { ++counter; });
    });
  }
  for (auto& poster : posters)
    poster.join();
  int seen = 0;
  // All posters were joined before this call, and tasks run in post order, so this task runs after
  // every one of the 4000 increments.
  ASSERT_TRUE(thread.loop().post_and_wait([&] { seen = counter; }));
  EXPECT_EQ(seen, 4000);
}

// An owner as the application's classes hold one: the factory last.
struct LoopReplyOwner {
  int answers = 0;
  std::vector<std::thread::id> threads;
  void answer(int value) {
    answers += value;
    threads.push_back(std::this_thread::get_id());
  }
  // Members are destroyed in reverse order, so a factory declared last is destroyed first, before
  // the other members of its owner.
  WeakPtrFactory<LoopReplyOwner> weak_factory{this};
};

TEST(WeakPtrTest, NullOnceTheOwnerIsGone) {
  EXPECT_EQ(WeakPtr<LoopReplyOwner>().get(), nullptr);
  auto owner = std::make_unique<LoopReplyOwner>();
  const WeakPtr<LoopReplyOwner> weak = owner->weak_factory.get_weak_ptr();
  const WeakPtr<LoopReplyOwner> copy = weak;
  EXPECT_EQ(weak.get(), owner.get());
  EXPECT_TRUE(copy);
  // Destroying the owner nulls both the original weak pointer and its copy.
  owner.reset();
  EXPECT_EQ(weak.get(), nullptr);
  EXPECT_FALSE(copy);
}

TEST(WeakPtrTest, InvalidateCutsOffEveryPointerBeforeAndAfter) {
  LoopReplyOwner owner;
  const WeakPtr<LoopReplyOwner> before = owner.weak_factory.get_weak_ptr();
  // Invalidation nulls the pointers handed out earlier and also any handed out afterwards.
  owner.weak_factory.invalidate_weak_ptrs();
  EXPECT_EQ(before.get(), nullptr);
  EXPECT_EQ(owner.weak_factory.get_weak_ptr().get(), nullptr);
}

TEST(BindToLoopTest, ReplyRunsOnTheLoopThreadWithItsArguments) {
  EventLoop loop;
  LoopReplyOwner owner;
  // Calling reply only posts a task; the member function runs later on the thread that calls
  // run_until_idle.
  auto reply = bind_to_loop(loop, owner.weak_factory.get_weak_ptr(), &LoopReplyOwner::answer);
  std::thread worker([&] { reply(5); });
  const std::thread::id worker_id = worker.get_id();
  worker.join();
  EXPECT_EQ(owner.answers, 0) << "posted, not run on the worker";
  EXPECT_EQ(loop.run_until_idle(), 1u);
  EXPECT_EQ(owner.answers, 5);
  ASSERT_EQ(owner.threads.size(), 1u);
  EXPECT_EQ(owner.threads[0], std::this_thread::get_id());
  EXPECT_NE(owner.threads[0], worker_id);
}

TEST(BindToLoopTest, ReplyForAnOwnerThatIsGoneIsDropped) {
  EventLoop loop;
  auto owner = std::make_unique<LoopReplyOwner>();
  int replies = 0;
  auto reply = bind_to_loop(loop, owner->weak_factory.get_weak_ptr(),
                            [&](LoopReplyOwner&, int) { ++replies; });
  reply(1);
  post_while(loop, owner->weak_factory.get_weak_ptr(), [&](LoopReplyOwner&) { ++replies; });
  owner.reset();
  // Both tasks still ran, but each found its owner gone when it ran, so neither callback was
  // called; the check happens at run time, not when the task is posted.
  EXPECT_EQ(loop.run_until_idle(), 2u) << "both tasks ran";
  EXPECT_EQ(replies, 0);
}

}  // namespace
}  // namespace platform
