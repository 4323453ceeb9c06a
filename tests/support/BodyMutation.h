#pragma once

// Random damage to a valid request body, for the tests that feed mangled bodies to a parser or a server.

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace TestSupport {

// Applies 1 to `maxEdits` edits at random places of `valid`, each one of: cut the rest off, flip a byte,
// insert one of `splices`, erase up to `maxErase` - 1 bytes. The same generator state gives the same
// body.
std::string MutateBody(const std::string& valid, const std::vector<std::string>& splices, int maxEdits, size_t maxErase,
                       std::mt19937& random);

} // namespace TestSupport
