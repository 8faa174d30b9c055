// quorvane-lobby: the lobby server as a program.
#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "CvConnect.h"
#include "lobby/lobby_options.h"
#include "lobby/lobby_server.h"

namespace {

// Shared with the signal handler, which can interrupt the program at any point.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
std::atomic<lobby::LobbyServer*> running{nullptr};

void onStopSignal(int sig) {
    // The order matters: the signal is stored before the flag so that main can name it, and the
    // flag before the wake so that run finds it set.
    stopSignal.store(sig);
    stopRequested.store(true);
    // The server may be waiting for its clients: a write to its wake-up ends that.
    if (lobby::LobbyServer* s = running.load()) s->wake();
}

void catchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const lobby::CommandLine cl = lobby::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!cl.ok) {
        std::cerr << "quorvane-lobby: " << cl.error << "\n";
        return 2;
    }
    if (cl.help) {
        std::cout << lobby::helpText();
        return 0;
    }
    // Caught before the server exists: a signal during start-up stays in stopRequested, and run
    // then returns without a pass.
    catchStopSignals();
    if (!CvConnect::startup()) {
        std::cerr << "quorvane-lobby: cannot start networking: " << CvConnect::getErrMsg() << "\n";
        return 1;
    }
    int rc = 0;
    {
        // The enclosing block destroys the server before CvConnect::shutdown ends the networking
        // it uses.
        lobby::LobbyServer server(cl.options, lobby::stdoutLog());
        if (server.start()) {
            running.store(&server);
            server.run(stopRequested);
            // Cleared while the server still exists, so a later signal does not wake a destroyed
            // object.
            running.store(nullptr);
            std::cout << "stopping: " << (stopSignal.load() == SIGINT ? "SIGINT" : "SIGTERM") << std::endl;
        } else {
            std::cerr << "quorvane-lobby: cannot listen on port " << cl.options.port << ": " << server.error()
                      << " (is another lobby running there? --port chooses another)\n";
            rc = 1;
        }
    }
    CvConnect::shutdown();
    return rc;
}
