#include "module/interrupt_poll.hpp"

#include <Python.h>

#include <chrono>

#include <nanobind/nanobind.h>

#include "module/input_snapshots.hpp"

namespace veltrocamber {

void check_interrupt() {
    // Signal handlers run only on a thread that holds the interpreter lock
    // (it has a current thread state); the check is a no-op on any other.
#if PY_VERSION_HEX >= 0x030D0000
    if (PyThreadState_GetUnchecked() == nullptr)
#else
    if (_PyThreadState_UncheckedGet() == nullptr)
#endif
        return;
    // Signal handlers and the garbage collector run Python code, which may
    // edit a list that a batch still reads in place.
    guard_deferred_snapshots();
    if (PyErr_CheckSignals() != 0)
        throw nanobind::python_error();
}

void InterruptPoll::look_at_the_clock() {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (clock_since_ns_ < 0) {
        clock_since_ns_ = now;
        return;
    }
    if (now - clock_since_ns_ < time_between_checks_ns)
        return;
    clock_since_ns_ = now;
    remaining_ = cells_between_checks;
    check_interrupt();
}

}  // namespace veltrocamber
