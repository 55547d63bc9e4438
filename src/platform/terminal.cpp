/*
 * Prints a failure reason to standard error through WriteToTerminal and hands back exit code 1.
 */
#include "platform/terminal.h"

namespace keppora {

int FailOnTerminal(const std::string& reason) {
    WriteToTerminal(stderr, "keppora：" + reason + "\n");
    return 1;
}

}  // namespace keppora
