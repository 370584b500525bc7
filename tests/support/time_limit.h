#pragma once
// For a test step that could block for ever (a FIFO opened for reading): past
// the limit the test program ends with a line saying so, so a hang is a
// failure, not a stuck suite.

#include <csignal>
#include <unistd.h>

namespace quorvel::test {

class TimeLimit {
public:
    explicit TimeLimit(unsigned seconds)
    {
        struct sigaction action {};
        action.sa_handler = [](int) {
            static const char line[] = "\ntime limit reached: the step blocked\n";
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, sizeof line - 1);
            ::_exit(124);
        };
        ::sigaction(SIGALRM, &action, nullptr);
        ::alarm(seconds);
    }
    ~TimeLimit() { ::alarm(0); }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
};

}  // namespace quorvel::test
