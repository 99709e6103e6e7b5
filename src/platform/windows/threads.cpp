/*
 * Runs work on a new thread with a chosen stack reservation and blocks until it ends; only a
 * failure to create the thread is reported.
 */
#include "platform/threads.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace kuvela::platform {
namespace {

DWORD WINAPI runWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

}  // namespace

std::optional<std::string> runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work) {
  // The work is passed by address, not copied; the wait below keeps the caller's function object
  // alive for the whole run.
  windows::Handle thread(CreateThread(nullptr, stackBytes, runWork, const_cast<std::function<void()>*>(&work),
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread.valid()) return windows::lastErrorText();
  WaitForSingleObject(thread.get(), INFINITE);
  return std::nullopt;
}

}  // namespace kuvela::platform
