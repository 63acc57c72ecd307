#pragma once

#include <string>

namespace kernel {

/// The program path of the running program's file, in which the kernel is linked; empty when it lies outside the
/// paths the program can name.
std::u16string runningModulePath();

}  // namespace kernel
