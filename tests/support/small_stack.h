// Runs a function on a thread with a small stack, so that a test proves code does not
// recurse on the nesting depth of its input: a recursion of a million levels overflows
// 1 MB long before it finishes.
#pragma once

#include <pthread.h>

#include <exception>
#include <functional>
#include <stdexcept>

namespace quillmere::testing {

inline constexpr std::size_t kSmallStackBytes = 1024 * 1024;

// Calls `body` on a new thread whose stack is `stack_bytes` large and waits for it. An
// exception that leaves `body` is raised again on the calling thread.
inline void RunWithSmallStack(const std::function<void()>& body,
                              std::size_t stack_bytes = kSmallStackBytes) {
  struct Job {
    const std::function<void()>* body;
    std::exception_ptr error;
  } job{&body, nullptr};

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        try {
          (*j->body)();
        } catch (...) {
          j->error = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) throw std::runtime_error("pthread_create failed");
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace quillmere::testing
