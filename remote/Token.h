#pragma once
// The remote view's access token: 128 random bits as 32 hex digits in "remote-token"
// under the volume root, created on first use, readable by the program's user only.
#include <string>
#include <string_view>

namespace remote {

constexpr const char* kTokenFileName = "remote-token";
constexpr size_t kTokenBytes = 16;

struct TokenResult {
    std::string token; // empty on failure
    std::string error; // why the file was refused or could not be made
};

// Reads the token file at `path`, or creates it (exclusively, mode 0600) when it is
// missing. A file that is a symbolic link, not a regular file, not ours, open to the
// group or others, or not a token is refused and left as it is.
TokenResult loadOrCreateToken(const std::string& path);

// `bytes` random bytes from the kernel as lower-case hex; empty when none can be had.
std::string randomHex(size_t bytes);

// True when both are equal; the time taken depends only on the length of `expected`.
bool tokenEquals(std::string_view presented, std::string_view expected);

} // namespace remote
