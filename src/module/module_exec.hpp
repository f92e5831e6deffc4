// The execution slot shared by the extension modules of the package.
//
// It attaches nanobind's shared runtime to the module, then runs the
// module's definition with the Python signal handlers held off
// (HeldSignals). A Python error raised while defining is chained under
// ImportError "Encountered an error while initializing the extension.",
// except one that is no Exception (KeyboardInterrupt from a handler that
// ran before the definition), which is left as it was raised; any other
// exception becomes an ImportError carrying its message. Returns 0 on
// success, -1 with the error set.
#pragma once

#include <Python.h>

#include <signal.h>

#include <array>
#include <atomic>
#include <exception>

#include <nanobind/nanobind.h>

namespace veltrocamber {

// The module's definition runs Python code (nanobind makes an enumeration
// through Python's enum module), where a signal handler may run and raise;
// nanobind takes an error there for a fault of its own and aborts the
// process. So for the definition, every signal whose disposition is a
// handler (Python's own, for a signal with a Python handler) is caught by a
// handler of ours that only records it, and the signals recorded are raised
// again once Python's handlers are back: Python then runs its handlers after
// the module's execution, and a KeyboardInterrupt makes the import fail as
// it would anywhere else. A signal already caught by Python but not yet
// handled is handled first, before the definition begins (start()).
class HeldSignals {
  public:
    HeldSignals() = default;
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;

    // Holds the signals off; false with the error set when a pending handler raised.
    bool start() noexcept {
        struct sigaction recording {};
        recording.sa_handler = record;
        recording.sa_flags = SA_RESTART | SA_ONSTACK;
        sigfillset(&recording.sa_mask);
        for (int sig = 1; sig < NSIG; ++sig) {
            if (synchronous(sig))
                continue;
            struct sigaction &previous = previous_[static_cast<size_t>(sig)];
            if (sigaction(sig, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0 ||
                previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN)
                continue;
            if (sigaction(sig, &recording, nullptr) == 0)
                held_[static_cast<size_t>(sig)] = true;
        }
        return PyErr_CheckSignals() == 0;
    }

    // Gives the handlers back and raises again each signal recorded meanwhile.
    ~HeldSignals() {
        for (int sig = 1; sig < NSIG; ++sig) {
            const auto i = static_cast<size_t>(sig);
            if (!held_[i])
                continue;
            sigaction(sig, &previous_[i], nullptr);
            if (recorded()[i].exchange(false))
                raise(sig);
        }
    }

  private:
    // A fault's signal comes back at once from the instruction that raised
    // it, and must reach its handler.
    static bool synchronous(int sig) noexcept {
        return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
               sig == SIGABRT || sig == SIGSYS;
    }
    static std::array<std::atomic<bool>, NSIG> &recorded() noexcept {
        static std::array<std::atomic<bool>, NSIG> flags{};
        return flags;
    }
    static void record(int sig) noexcept { recorded()[static_cast<size_t>(sig)].store(true); }

    std::array<struct sigaction, NSIG> previous_{};
    std::array<bool, NSIG> held_{};
};

template <typename Define>
int run_module_exec(PyObject *module, Define &&define) noexcept {
    if (!nanobind::register_module(module))
        return -1;
    HeldSignals held;
    if (!held.start())
        return -1;
    try {
        define(nanobind::borrow<nanobind::module_>(module));
        return 0;
    } catch (nanobind::python_error &e) {
        const bool exception = e.matches(PyExc_Exception);
        e.restore();
        if (exception)
            nanobind::chain_error(PyExc_ImportError, "Encountered an error while initializing the extension.");
    } catch (const std::exception &e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    }
    return -1;
}

}  // namespace veltrocamber
