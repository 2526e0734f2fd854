#pragma once
// The first look at a request, on the bytes as they arrive and before Qt's server
// buffers anything: the head must end within a few kilobytes, announce no body (the
// remote view only reads) and ask for no protocol upgrade. Whatever breaks that is
// answered at once and the connection closed, so a request costs at most the bound.
#include <cstddef>

namespace remote {

constexpr size_t kMaxRequestHead = 8192;

struct HeadCheck {
    enum class Verdict {
        incomplete, // no end of the head yet, within the bound
        pass,       // one whole head without a body: Qt's server may have it
        refuse,     // answer `status` with `reason` and close
    };
    Verdict verdict = Verdict::incomplete;
    int status = 0;
    const char* reason = "";
    size_t headLength = 0; // with `pass`: the bytes up to and with the empty line
};

HeadCheck checkRequestHead(const char* data, size_t size, size_t maxHead = kMaxRequestHead);

// The reason phrase of the statuses the gate answers.
const char* statusText(int status);

} // namespace remote
