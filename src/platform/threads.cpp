/*
 * Runs a callable on a new POSIX thread with an explicit stack size and blocks until it returns.
 */
#include "platform/threads.hpp"

#include <pthread.h>

#include <cstring>

namespace kuvela::platform {
namespace {

void* runWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

std::optional<std::string> runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return std::strerror(error);
  int error = pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  if (error == 0) {
    // The callable is passed by address; the join below keeps the caller's reference alive for the
    // whole run.
    error = pthread_create(&thread, &attributes, runWork, const_cast<std::function<void()>*>(&work));
  }
  pthread_attr_destroy(&attributes);
  // The attributes are destroyed on both paths before the error is reported.
  if (error != 0) return std::strerror(error);
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace kuvela::platform
