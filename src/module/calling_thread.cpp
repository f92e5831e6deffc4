#include "module/calling_thread.hpp"

#include <exception>

#include "module/farrar_preprocess.hpp"

namespace veltrocamber {

std::atomic<pthread_t> ready_module_thread{};

namespace {

// Forgets the thread that ran the execution slot when that thread ends (its
// thread-local destructors run before its id can be handed on); a later
// execution on another thread has replaced it already.
struct ForgetTheModuleThreadAtExit {
    ~ForgetTheModuleThreadAtExit() {
        pthread_t self = pthread_self();
        ready_module_thread.compare_exchange_strong(self, pthread_t{}, std::memory_order_acq_rel);
    }
};

// The first access to any thread-local of the module allocates the
// module's block of them in this thread, the list of deferred target
// snapshots included; the Farrar code tables also allocate their tables and
// register their destructors at their first use.
thread_local bool thread_ready = false;

}  // namespace

void ready_calling_thread() {
    if (thread_ready)
        return;
    // Asks the C++ runtime for this thread's exception state. The function
    // is declared pure, so an unused result would let the call be dropped.
    [[maybe_unused]] volatile int uncaught = std::uncaught_exceptions();
    ready_farrar_thread_tables();
    thread_ready = true;
}

void ready_module_exec_thread() {
    ready_calling_thread();
    static thread_local ForgetTheModuleThreadAtExit forget;
    (void)forget;
    ready_module_thread.store(pthread_self(), std::memory_order_release);
}

}  // namespace veltrocamber
