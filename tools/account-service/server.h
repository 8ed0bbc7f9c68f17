// The account service as one object: start (bind and set up every part), run, stop.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "service.h"

namespace launcher::service {

class AccountServer {
public:
    AccountServer();
    ~AccountServer();

    // Sets everything up and binds to 127.0.0.1; false with an error sentence.
    bool start(const ServiceOptions& options, std::string& error);
    // The lines a test or script reads: the release key, the certificate path, the admin token,
    // then "listening on " + the base URL (flushed).
    void printBanner(std::ostream& out) const;
    // Serves until stop() (from another thread); false when listening failed.
    bool run();
    void stop();

private:
    Service service_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    bool keyLoaded_ = false;
    std::string certificatePem_;
    std::filesystem::path certificatePath_;
};

}  // namespace launcher::service
