// The program around the server: its help, a port it cannot have, and a
// clean end on SIGTERM and Ctrl+C.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lobby_harness.h"
#include "loopback.h"

namespace {

// quorvane-lobby with its arguments, standard output and error read back.
class Program {
public:
    // The child's standard output and error become the write ends of two pipes, and the parent
    // keeps the read ends in outFd and errFd. A constructed Program is merely started, so the
    // tests wait for it through says() or exitCode().
    explicit Program(const std::vector<std::string>& args) {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            std::vector<char*> argv;
            std::string program = QV_LOBBY_PROGRAM;
            argv.push_back(program.data());
            // execv wants writable character arrays and args is const, so the child points argv at
            // copies of its own. They stay in scope until execv replaces the process.
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached when execv fails. _exit skips the exit handlers and stream buffers inherited
            // from the test process, and 127 matches none of the codes 0, 1 and 2 that the tests
            // expect.
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        outFd = out[0];
        errFd = err[0];
        // Without O_NONBLOCK, read() would block on a program that is running but quiet, and the
        // polling loops could not keep their time limit.
        fcntl(outFd, F_SETFL, O_NONBLOCK);
        fcntl(errFd, F_SETFL, O_NONBLOCK);
    }
    ~Program() {
        // Once waitpid has reaped the child its pid may be reused, so the kill is skipped when
        // ended is set. Otherwise the wait after SIGKILL keeps a zombie from being left behind.
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(outFd);
        close(errFd);
    }
    // The exit code once it ended; -1 when it did not within the patience.
    int exitCode() {
        // Reading on each poll keeps the pipes from filling up, which would block the child in a
        // write before it could exit. The read after the loop collects what was written just
        // before the end. Death by a signal also gives -1, because WIFEXITED is false then.
        int status = 0;
        loopback::eventually([&] {
            read();
            if (waitpid(pid, &status, WNOHANG) == pid) ended = true;
            return ended;
        });
        read();
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool says(const std::string& text) {
        // The search covers the whole output so far, so a line that came in pieces or before this
        // call is found too.
        return loopback::eventually([&] {
            read();
            return out.find(text) != std::string::npos;
        });
    }
    pid_t pid = -1;
    std::string out;
    std::string err;

private:
    void read() {
        char buf[4096];
        long n;
        while ((n = ::read(outFd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        while ((n = ::read(errFd, buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
    }
    int outFd = -1;
    int errFd = -1;
    bool ended = false;
};

TEST(LobbyProgram, HelpNamesThePortAndTheTestMode) {
    Program p({"--help"});
    EXPECT_EQ(p.exitCode(), 0);
    for (const char* word : {"--port N", "--misbehave=LIST", "qnam", "qver", "eprt", "badlobd", "silent"})
        EXPECT_NE(p.out.find(word), std::string::npos) << word;
}

TEST(LobbyProgram, AWrongArgumentIsSaid) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const std::vector<Case> table = {
        {{"--port", "70000"}, "--port needs a port number from 1 to 65535"},
        {{"--misbehave=loud"}, "unknown misbehaviour \"loud\""},
        {{"--motd-file", "/nonexistent/motd.txt"}, "cannot read the message of the day from /nonexistent/motd.txt"},
        {{"--what"}, "unknown option --what (see --help)"},
        {{"--port", "41135", "--bogus"}, "unknown option --bogus"},
        {{"--bogus", "1"}, "unknown option --bogus"},
        {{"--motd"}, "--motd needs a value"},
        {{"extra"}, "unknown argument extra"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.said);
        Program p(c.args);
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
    }
}

TEST(LobbyProgram, APortThatIsTakenIsSaidAndEndsIt) {
    loopback::RawServer taken;
    Program p({"--port", std::to_string(taken.port)});
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_NE(p.err.find("cannot listen on port " + std::to_string(taken.port)), std::string::npos) << p.err;
}

TEST(LobbyProgram, ServesUntilASignalEndsItCleanly) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // Each signal gets a port of its own, so the second round doesn't depend on how quickly
        // the first port is released.
        const int port = loopback::freePort();
        Program p({"--port", std::to_string(port), "--motd", "From the program"});
        ASSERT_TRUE(p.says("listening on port " + std::to_string(port))) << p.err;
        {
            // The inner block closes the peer before the signal is sent.
            LobbyPeer peer(port);
            ASSERT_TRUE(peer.ok());
            peer.login("Ops");
            peer.send("MOTD");
            EXPECT_EQ(peer.nextText(), "MOTD From the program");
            EXPECT_TRUE(p.says("connected: from 127.0.0.1 (slot 0)"));
        }
        // How soon it ends is measured by the lobby benchmark.
        kill(p.pid, sig);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_NE(p.out.find(sig == SIGTERM ? "stopping: SIGTERM" : "stopping: SIGINT"), std::string::npos);
    }
}

}  // namespace
