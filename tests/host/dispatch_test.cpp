/*
 * Checks dispatchCall, which takes one JSON call from the page. Malformed calls, rejections and
 * main-thread commands are answered at once through the reply callback. A worker command runs on
 * another thread, and its answer is posted back through PostToMainThread to be delivered on the
 * main thread. MainLoop plays the event loop so the test decides when posted answers arrive. The
 * "lent" command blocks until the test sets the promise, which fixes the order in which answers
 * appear.
 */
#include "host/dispatch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kuvela::host {
namespace {

using nlohmann::json;

// Stands in for the window's event loop: tasks posted from workers queue up
// here and run when the test thread takes them.
class MainLoop {
 public:
  PostToMainThread poster() {
    // The lambda holds this, so the loop must outlive every worker that may still post.
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      ready_.notify_all();
    };
  }
  bool runNext(std::chrono::seconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    // Returns false if nothing is posted within the limit, so a missing answer fails the test
    // instead of hanging.
    if (!ready_.wait_for(lock, limit, [this] { return !tasks_.empty(); })) return false;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // The task runs after the lock is released, so a task that posts again does not deadlock.
    lock.unlock();
    task();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

struct Answer {
  bool received = false;
  CommandOutcome outcome;
  std::thread::id thread;
};

ReplyToPage recordInto(Answer& answer) {
  // The Answer is captured by reference and must outlive the callback.
  return [&answer](const CommandOutcome& outcome) { answer = {true, outcome, std::this_thread::get_id()}; };
}

std::shared_ptr<CommandTable> tableWithThreads(std::thread::id& workerThread, std::future<void>& release) {
  auto table = std::make_shared<CommandTable>();
  table->add("ici", {{"texte", ArgType::Text}}, RunsOn::MainThread,
             [](const json& args) { return CommandOutcome::success(args.at("texte")); });
  // workerThread and release are captured by reference, so both must live as long as the table may
  // run "lent".
  table->add("lent", {}, RunsOn::Worker, [&workerThread, &release](const json&) {
    workerThread = std::this_thread::get_id();
    release.wait();
    return CommandOutcome::success("lent fini");
  });
  table->add("rapide", {}, RunsOn::Worker,
             [](const json&) { return CommandOutcome::success("rapide fini"); });
  table->add("panne", {}, RunsOn::Worker,
             [](const json&) -> CommandOutcome { throw std::runtime_error("disque plein"); });
  return table;
}

// A table whose "lent" worker command waits for `release`, and the loop its
// answers come back through.
class Dispatch : public ::testing::Test {
 protected:
  std::thread::id worker;
  std::promise<void> release;
  // Declared after release because it is built from it, and before table because the table keeps a
  // reference to it.
  std::future<void> released = release.get_future();
  std::shared_ptr<CommandTable> table = tableWithThreads(worker, released);
  MainLoop loop;
};

TEST_F(Dispatch, AnswersMalformedCallsRejectionsAndMainThreadCommandsAtOnce) {
  struct Case {
    json call;
    CommandOutcome expected;
  };
  // A call is malformed when it is not an object or its "command" is missing or not a string.
  // Missing "args" counts as a non-object for that command.
  const Case cases[] = {
      {json::array(), CommandOutcome::failure("Appel de commande invalide")},
      {{{"args", json::object()}}, CommandOutcome::failure("Appel de commande invalide")},
      {{{"command", 3}}, CommandOutcome::failure("Appel de commande invalide")},
      {{{"command", "absente"}, {"args", json::object()}},
       CommandOutcome::failure("Commande inconnue : « absente »")},
      {{{"command", "lent"}},
       CommandOutcome::failure("Arguments invalides pour la commande « lent » : objet attendu")},
      {{{"command", "ici"}, {"args", {{"texte", "bonjour"}}}}, CommandOutcome::success("bonjour")},
  };
  for (const auto& c : cases) {
    Answer answer;
    dispatchCall(table, c.call, recordInto(answer), loop.poster());
    ASSERT_TRUE(answer.received) << c.call;
    EXPECT_EQ(answer.outcome.ok, c.expected.ok) << c.call;
    EXPECT_EQ(answer.outcome.value, c.expected.value) << c.call;
    EXPECT_EQ(answer.outcome.error, c.expected.error) << c.call;
    // Each of these answers arrived on the calling thread before dispatchCall returned.
    EXPECT_EQ(answer.thread, std::this_thread::get_id());
  }
  // The worker id is still the default, so "lent" never ran for the rejected call.
  EXPECT_EQ(worker, std::thread::id());
}

TEST_F(Dispatch, WorkerCommandsRunElsewhereAndAnswerOnTheMainThreadInTheirOwnOrder) {
  Answer slow;
  Answer fast;
  dispatchCall(table, {{"command", "lent"}, {"args", json::object()}}, recordInto(slow), loop.poster());
  dispatchCall(table, {{"command", "rapide"}, {"args", json::object()}}, recordInto(fast), loop.poster());
  EXPECT_FALSE(slow.received);

  // The first posted task is the answer from "rapide", because "lent" is still blocked on the
  // promise.
  ASSERT_TRUE(loop.runNext());
  EXPECT_TRUE(fast.received);
  EXPECT_EQ(fast.outcome.value, "rapide fini");
  EXPECT_FALSE(slow.received);

  release.set_value();
  ASSERT_TRUE(loop.runNext());
  ASSERT_TRUE(slow.received);
  EXPECT_EQ(slow.outcome.value, "lent fini");
  EXPECT_EQ(slow.thread, std::this_thread::get_id());
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST_F(Dispatch, AWorkerThatBreaksOffAnswersTaskInterrupted) {
  Answer answer;
  dispatchCall(table, {{"command", "panne"}, {"args", json::object()}}, recordInto(answer), loop.poster());
  ASSERT_TRUE(loop.runNext());
  EXPECT_FALSE(answer.outcome.ok);
  // An exception thrown in a worker becomes a failure whose text carries the exception message
  // after a fixed prefix.
  EXPECT_EQ(answer.outcome.error, "Tâche interrompue : disque plein");
}

}  // namespace
}  // namespace kuvela::host
