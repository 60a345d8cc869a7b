// Checks of the command line made before anything runs: an output file the run could not
// write at its end (a state dump, a screenshot, a recording, the log) is a bad option, found
// at start rather than after a whole match.
#pragma once
#include <string>

namespace starward {

// Empty when `path` can be opened for writing, else why not ("No such file or directory",
// "is a directory"). An existing file is left as it is; a new one is made and removed again.
std::string output_path_problem(const std::string& path);

}  // namespace starward
