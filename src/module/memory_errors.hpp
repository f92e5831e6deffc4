// MemoryError texts that say what could not be held, never the C++
// exception's own ("std::bad_alloc").
//
// - A block refused by the memory guard (MemoryRefusal) becomes MemoryError
//   "<function>: <what the guard refused>" in a body that runs its work
//   through name_memory_refusals, e.g. "smith_waterman_path: a traceback
//   matrix of 100001 x 100001 cells (9.3 GiB) exceeds the memory available
//   (7.8 GiB)".
// - Any other allocation failure (std::bad_alloc) in a module function
//   becomes MemoryError "<function>: not enough memory to complete the
//   call", and a refusal outside such a body names the function too
//   (naming_memory_errors, which the binding table wraps around every
//   function it defines).
// - What reaches nanobind's translation all the same (a method of a class)
//   becomes MemoryError with the refusal's text, or "not enough memory to
//   complete the call".
// A MemoryError that Python raises itself is left as it is.
#pragma once

#include <new>
#include <utility>

#include "module/memory_guard.hpp"

namespace veltrocamber {

// Registers the translation above with nanobind; idempotent, called at
// module execution.
void register_memory_error_translator();

// Sets MemoryError "<function>: <refusal>" and throws python_error.
[[noreturn]] void raise_memory_refusal(const char *function, const MemoryRefusal &refusal);

// Sets MemoryError "<function>: not enough memory to complete the call" and
// throws python_error.
[[noreturn]] void raise_out_of_memory(const char *function);

// `function` with every allocation failure that leaves it named: a
// MemoryRefusal by raise_memory_refusal, any other std::bad_alloc by
// raise_out_of_memory.
template <typename Result, typename... Args>
auto naming_memory_errors(const char *name, Result (*function)(Args...)) {
    return [name, function](Args... args) -> Result {
        try {
            return function(std::forward<Args>(args)...);
        } catch (const MemoryRefusal &refusal) {
            raise_memory_refusal(name, refusal);
        } catch (const std::bad_alloc &) {
            raise_out_of_memory(name);
        }
    };
}

// Runs `call`, turning a MemoryRefusal into the MemoryError that names
// `function`.
template <typename Call>
decltype(auto) name_memory_refusals(const char *function, Call &&call) {
    try {
        return std::forward<Call>(call)();
    } catch (const MemoryRefusal &refusal) {
        raise_memory_refusal(function, refusal);
    }
}

}  // namespace veltrocamber
