// Starting without a display: one clear line, and a failure exit code.
#include <gtest/gtest.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The test's own environment, copied into the child minus the display variables.
extern char** environ;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string errors;
};

// Runs `program` with the environment less every variable that names a display.
Outcome runWithoutDisplay(const char* program)
{
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable) {
        std::string entry = *variable;
        // rfind(prefix, 0) matches only at position 0, so "DISPLAY=:0" and
        // "WAYLAND_DISPLAY=wayland-0" are dropped while "XDISPLAY=:0" is kept.
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
            environment.push_back(*variable);
    }
    // posix_spawn needs envp to end in a null pointer.
    environment.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child's stderr goes into the pipe; its stdout is not captured.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = { const_cast<char*>(program), nullptr };
    pid_t child = 0;
    int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets read return 0 once the child's copy closes; otherwise
    // the loop below never ends.
    close(pipeEnds[1]);
    Outcome outcome;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        outcome.errors.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    // exitCode stays -1 when the spawn failed or the child died by a signal, so the test can tell
    // those apart from an ordinary failure exit.
    if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

} // namespace

TEST(Start, WithoutADisplayItSaysSoInOneLineAndFails)
{
    Outcome outcome = runWithoutDisplay(START_PROBE_PATH);
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_NE(outcome.exitCode, -1);
    ASSERT_FALSE(outcome.errors.empty());
    // The only newline must be the last character, so the message is exactly one line.
    EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
    EXPECT_NE(outcome.errors.find("display"), std::string::npos) << outcome.errors;
}
